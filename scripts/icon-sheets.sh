#!/bin/sh
# Draws docs/screenshots/icons-light.png and icons-dark.png: every host icon
# and overlay that the build renders into build/bin/ListIcons (and any .png a
# user put there), at 32 and 16 pixels, on a light and on a dark background.
#
#   scripts/icon-sheets.sh
set -eu
cd "$(dirname "$0")/.."
cmake --build --preset default --target zuvo_listicons >/dev/null
OUT=docs/screenshots
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

# Host icons first, then the overlays; an .ico holds 16, 24, 32 and 48 pixel pictures, a .png one.
frames() { # SIZE_INDEX
    for dir in build/bin/ListIcons build/bin/ListIcons/Overlays; do
        for file in "$dir"/*.ico "$dir"/*.png; do
            [ -f "$file" ] || continue
            case "$file" in
            *.ico) echo "$file[$1]" ;;
            *) echo "$file" ;;
            esac
        done
    done
}
large=$(frames 2)
small=$(frames 0)
[ -n "$large" ] || { echo "no icons in build/bin/ListIcons"; exit 1; }

for bg in "#f4f4f4:light" "#2b2b2b:dark"; do
    colour="${bg%%:*}"
    name="${bg##*:}"
    # shellcheck disable=SC2086 # one word per picture
    montage $large -background "$colour" -geometry 32x32+6+6 -tile 11x "$WORK/large.png"
    # shellcheck disable=SC2086
    montage $small -background "$colour" -geometry 16x16+14+4 -tile 11x "$WORK/small.png"
    convert "$WORK/large.png" "$WORK/small.png" -background "$colour" -append +repage "$OUT/icons-$name.png"
    echo "$OUT/icons-$name.png"
done
