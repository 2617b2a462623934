# Two commands for people: `make run` and `make test`. Everything else is for contributors.
JOBS ?= $(shell nproc)
# Seconds each fuzz target runs in `make fuzz`; `make test` runs each for a few.
FUZZ_SECONDS ?= 60
CMAKE_COMMON = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: run test bench screenshots package fuzz tidy format deps build build-test build-bench build-package build-fuzz clean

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

# The short fuzz runs go first, so that the last line is the summary of the main tests.
test: build-test build-fuzz
	@cd build-fuzz && ctest --output-on-failure -j $(JOBS)
	@cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Pictures of every window for the README, rendered on the offscreen platform.
screenshots: build-test
	@build-test/tests/screenshots/velocast-screenshots docs/screenshots

# libFuzzer needs clang; this build holds only the core library and the fuzz targets.
build-fuzz: deps
	@cmake -S . -B build-fuzz $(CMAKE_COMMON) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	  -DVELOCAST_SANITIZE=ON -DVELOCAST_WERROR=ON -DVELOCAST_TESTS=OFF -DVELOCAST_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzzers

fuzz: build-fuzz
	@cd build-fuzz && VELOCAST_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --output-on-failure -j $(JOBS) --timeout $$(($(FUZZ_SECONDS) + 300))

# clang-tidy over src/ with the checks in .clang-tidy; the build folder only needs configuring.
tidy:
	@scripts/install-deps.sh clang-tidy
	@cmake -S . -B build-tidy $(CMAKE_COMMON) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DVELOCAST_TESTS=OFF >/dev/null
	@run-clang-tidy -p build-tidy -j $(JOBS) -quiet '^$(CURDIR)/src/.*\.cpp$$' >build-tidy/clang-tidy.log 2>&1 \
	  || { grep -v -e '^clang-tidy' -e 'warnings generated' -e '^Suppressed' -e 'Use -header-filter' -e 'NOLINT' build-tidy/clang-tidy.log; exit 1; }
	@echo "clang-tidy: no findings in src/"

# The layout of the code, by the rules in .clang-format.
format:
	@scripts/install-deps.sh clang-format
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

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
	rm -rf build build-test build-bench build-package build-fuzz build-tidy
