#!/bin/sh
# Tour of the Options' Web access page, driven with xdotool under Xvfb: web
# access is on (loopback, port 8787), a phone is paired and its QR code shown;
# the code is read back with zbarimg and its token asked for the hosts. Takes
# docs/screenshots/options-webaccess.png.
#
#   sudo scripts/tour-webaccess.sh [DISPLAY_NUMBER]
# Screenshots go to build/tours/webaccess (TOUR_OUT to change).
set -eu
cd "$(dirname "$0")/.."
. ./scripts/tour-lib.sh
tour_init webaccess "${1:-59}"

folder="$HOME_DIR/data/Tessvan/Quorvel"
mkdir -p "$folder" "$HOME_DIR/config/Tessvan"
cp data/hosts/office.xml "$folder/office.xml"
printf '[Settings]\nFirstStart=0\nCheckForUpdate=0\nStandartHostsFile=%s\nWebAccess=1\nWebAccessPort=8787\n' \
    "$folder/office.xml" >"$HOME_DIR/config/Tessvan/Quorvel.conf"

zuvo_start
main=$(window 'office.xml')
[ -n "$main" ] || fail "no main window"
xdotool windowmove "$main" 0 0 windowsize "$main" 900 600
curl -s -o /dev/null -w '%{http_code}' http://127.0.0.1:8787/api/v1/openapi.json | grep -q 200 ||
    fail "the window does not serve on 127.0.0.1:8787"

say "Edit > Settings > Web access, Pair a phone"
click_in "$main" 56 8
xdotool mousemove 99 371 sleep 0.2 click 1
options=$(window 'Options$')
[ -n "$options" ] || fail "no options dialog"
focus "$options"
click_in "$options" 466 83
shot "$options" options-webaccess-before
click_in "$options" 76 397
shot "$options" options-webaccess
import -window "$options" "$OUT/dialog.png"

url=$(zbarimg --raw -q "$OUT/dialog.png" | head -n 1)
case "$url" in
http://127.0.0.1:8787/#token=zv_*) ;;
*) fail "the QR code does not read as the page's address with a token: $url" ;;
esac
token=${url#*#token=}
printf 'header = "Authorization: Bearer %s"\n' "$token" >"$HOME_DIR/curl-token"
curl -s -K "$HOME_DIR/curl-token" http://127.0.0.1:8787/api/v1/hosts | grep -q '"name"' ||
    fail "the paired token does not read the hosts"
cp "$OUT/dialog.png" docs/screenshots/options-webaccess.png
keys Escape
say "done"
