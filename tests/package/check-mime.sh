#!/usr/bin/env bash
# The submission files' type as a desktop finds it, in a home of its own: the shared-mime-info
# XML installed there, its cache made, and a .vlf file asked about through xdg-mime.
# Usage: check-mime.sh MIME_XML DESKTOP_ENTRY
set -euo pipefail
xml=$1
entry=$2
type=application/x-velocast-submission

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/share/mime/packages"
cp "$xml" "$home/share/mime/packages/"
update-mime-database "$home/share/mime" >/dev/null
printf 'x\n' >"$home/x.vlf"
found=$(HOME=$home XDG_DATA_HOME=$home/share XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$home/x.vlf")
[[ $found == "$type" ]] || { echo "check-mime: x.vlf is $found, not $type" >&2; exit 1; }
grep -qx "MimeType=$type;" "$entry" || { echo "check-mime: $entry does not open $type" >&2; exit 1; }
grep -q '^Exec=velocast %f$' "$entry" || { echo "check-mime: $entry does not pass the file" >&2; exit 1; }
