#!/bin/sh
# Photographs every dialog in English and German under a private X server
# (Xvfb) into docs/screenshots/. Needs a built tree (build/tests/dialogshowcase),
# Xvfb, xdotool and ImageMagick's import.
#   scripts/dialog-screenshots.sh [DISPLAY_NUMBER]
set -eu
cd "$(dirname "$0")/.."
number="${1:-56}"
showcase=build/tests/dialogshowcase
out=docs/screenshots
mkdir -p "$out"
Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=":$number"
export QT_QPA_PLATFORM=xcb
sleep 1
for lang in English German; do
    case "$lang" in English) tag=en ;; *) tag=de ;; esac
    for dialog in newhost hostproperties options-0 options-1 options-2 options-3 options-4 options-5 options-6 options-7 \
        groups find about timer; do
        "$showcase" "$dialog" "data/lang/$lang.lng" &
        pid=$!
        window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
        sleep 0.5
        import -window "$window" "$out/$dialog-$tag.png"
        kill "$pid"
        wait "$pid" 2>/dev/null || true
    done
done
