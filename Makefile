# Two commands for people: `make run` and `make test`. Everything else is for contributors.
JOBS ?= $(shell nproc)
CMAKE_COMMON = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: run test bench screenshots package deps build build-test build-bench build-package clean

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B build $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOCAST_TESTS=OFF >/dev/null
	@cmake --build build -j $(JOBS)

run: build
	@scripts/run.sh build

# The package test runs cpack in this tree while other tests run; skipping the install's
# dependency on `all` keeps cpack from starting a build there.
build-test: deps
	@cmake -S . -B build-test $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DVELOCAST_SANITIZE=ON -DVELOCAST_WERROR=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
	@cmake --build build-test -j $(JOBS)

test: build-test
	@cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Pictures of every window for the README, rendered on the offscreen platform.
screenshots: build-test
	@build-test/tests/screenshots/velocast-screenshots docs/screenshots

build-bench:
	@scripts/install-deps.sh nginx-light
	@cmake -S . -B build-bench $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DVELOCAST_BENCHMARKS=ON -DVELOCAST_TESTS=OFF >/dev/null
	@cmake --build build-bench -j $(JOBS)

bench: build-bench
	@scripts/bench.sh build-bench

build-package: deps
	@cmake -S . -B build-package $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DVELOCAST_TESTS=OFF >/dev/null
	@cmake --build build-package -j $(JOBS)

package: build-package
	@cd build-package && cpack -G DEB

clean:
	rm -rf build build-test build-bench build-package
