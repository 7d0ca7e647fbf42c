#!/bin/sh
# Validates the desktop entry and the AppStream metainfo, and checks that the icon they name
# exists in every hicolor size. Usage: check_metadata.sh SOURCE_DIR
set -eu
src=$1
desktop-file-validate "$src/src/wizard/kestrix.desktop"
appstreamcli validate --no-net --pedantic "$src/data/org.example.Kestrix.metainfo.xml" >/dev/null \
  || appstreamcli validate --no-net "$src/data/org.example.Kestrix.metainfo.xml"
icon=$(sed -n 's/^Icon=//p' "$src/src/wizard/kestrix.desktop")
[ "$icon" = kestrix ] || { echo "desktop entry names icon '$icon'" >&2; exit 1; }
test -f "$src/data/icons/hicolor/scalable/apps/$icon.svg"
for size in 16 24 32 48 64 128 256; do
  png="$src/data/icons/hicolor/${size}x${size}/apps/$icon.png"
  test -f "$png" || { echo "missing $png" >&2; exit 1; }
  # PNG header: the width and height are the 4-byte big-endian words at offsets 16 and 20.
  set -- $(od -An -tu1 -j16 -N8 "$png")
  width=$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 ))
  height=$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))
  [ "$width" = "$size" ] && [ "$height" = "$size" ] ||
    { echo "$png is ${width}x${height}, not ${size}x${size}" >&2; exit 1; }
done
echo "desktop entry, metainfo and icons: ok"
