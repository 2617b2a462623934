#!/usr/bin/env bash
# Packs the already built tree into a .deb, unpacks it into a temporary root and checks that
# every file sits where a desktop looks for it and that the package depends on the libraries
# the program loads, including the Qt plugins dpkg-shlibdeps cannot see.
# Usage: check-package.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
id=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

root=$work/root
dpkg-deb -x "$deb" "$root"
for program in usr/bin/velocast usr/bin/velocast-cli usr/bin/velocast-sandbox; do
  [[ -f $root/$program && -x $root/$program ]] || fail "missing executable $program"
done
for file in "usr/share/applications/$id.desktop" \
            "usr/share/metainfo/$id.metainfo.xml" \
            "usr/share/icons/hicolor/scalable/apps/$id.svg" \
            "usr/share/man/man1/velocast-cli.1.gz" \
            "usr/share/man/man1/velocast.1.gz" \
            "usr/share/mime/packages/$id.xml" \
            "usr/share/bash-completion/completions/velocast-cli" \
            "usr/share/zsh/vendor-completions/_velocast-cli" \
            "usr/share/fish/vendor_completions.d/velocast-cli.fish"; do
  [[ -f $root/$file ]] || fail "missing $file"
done
# Checks the installed tree as a software centre reads it: the metainfo and the desktop entry
# it names as its launchable.
appstreamcli validate-tree --no-net "$root" || fail "appstream rejects the installed tree"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in 'qt6-qpa-plugins' 'libqt6svg6' 'libcurl[0-9a-z-]*' 'libqt6widgets6'; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done
