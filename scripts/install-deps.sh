#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Velocast need.
# Silent when everything is present; works as root or through sudo.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-qpa-plugins fonts-dejavu-core
  # the run history: Qt SQL's SQLite driver, SQLite's own interface for the largest reads, and
  # the sqlite3 shell its tests query it with
  libqt6sql6-sqlite libsqlite3-dev sqlite3
  libcurl4-openssl-dev libssl-dev libcpp-httplib-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  # `make package` (dpkg-shlibdeps, file) and the checks of the desktop entry and metainfo
  dpkg-dev file desktop-file-utils appstream
  # the check that velocast-cli's manual page renders without warnings
  groff-base
  # the checks of the shell completion scripts and of the .vlf file type
  zsh fish xdg-utils shared-mime-info
)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "install-deps: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
