#!/bin/sh
# Tour of the Options' Web access page, driven with xdotool under Xvfb: web
# access is on (every card, port 8787; the tour's namespace gets a dummy card
# with 192.0.2.1, as pairing refuses loopback), a phone is paired and its QR code shown;
# the code is read back with zbarimg and its token asked for the hosts. Takes
# docs/screenshots/options-webaccess.png.
#
#   sudo scripts/tour-webaccess.sh [DISPLAY_NUMBER]
# Screenshots go to build/tours/webaccess (TOUR_OUT to change).
set -eu
cd "$(dirname "$0")/.."
. ./scripts/tour-lib.sh
tour_init webaccess "${1:-59}"
# A card of the tour's own namespace that a phone could reach: pairing refuses loopback.
ip link add phone0 type dummy
ip addr add 192.0.2.1/24 dev phone0
ip link set phone0 up

folder="$HOME_DIR/data/Tessvan/Quorvel"
mkdir -p "$folder" "$HOME_DIR/config/Tessvan"
cp data/hosts/office.xml "$folder/office.xml"
printf '[Settings]\nFirstStart=0\nCheckForUpdate=0\nStandartHostsFile=%s\nWebAccess=1\nWebAccessAddress=0.0.0.0\nWebAccessPort=8787\n' \
    "$folder/office.xml" >"$HOME_DIR/config/Tessvan/Quorvel.conf"

zuvo_start
main=$(window 'office.xml')
[ -n "$main" ] || fail "no main window"
xdotool windowmove "$main" 0 0 windowsize "$main" 900 600
curl -sk -o /dev/null -w '%{http_code}' https://127.0.0.1:8787/api/v1/openapi.json | grep -q 200 ||
    fail "the window does not serve on port 8787"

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
https://192.0.2.1:8787/#token=zv_*) ;;
*) fail "the QR code does not read as the page's address with a token: $url" ;;
esac
token=${url#*#token=}
printf 'header = "Authorization: Bearer %s"\n' "$token" >"$HOME_DIR/curl-token"
curl -sk -K "$HOME_DIR/curl-token" https://192.0.2.1:8787/api/v1/hosts | grep -q '"name"' ||
    fail "the paired token does not read the hosts"
cp "$OUT/dialog.png" docs/screenshots/options-webaccess.png
keys Escape
say "done"
