#!/bin/sh
# Takes docs/screenshots/web-*.png: the page of `zuvo --serve` in headless Chromium, phone (390x844) and
# desktop (1280x800), light and dark, on the sample hosts file; two of them sorted and filtered by state. Everything runs in a network namespace of its
# own with only loopback (addresses 127.x answer, the 192.0.2.x ones of the file are unreachable there).
# Needs chromium (scripts/install-deps.sh --screenshots). Usage: scripts/screenshot-web.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [ "${ZUVO_WEB_SHOT_INSIDE:-}" != 1 ]; then
    ZUVO_WEB_SHOT_INSIDE=1 exec unshare -rn sh "$0" "$build"
fi
ip link set lo up
home=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$home"' EXIT
export XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/data" HOME="$home"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Three hosts that do not answer, so that the page shows more than one state.
sed -e 's|127.0.0.31<|192.0.2.31<|' -e 's|127.0.0.33<|192.0.2.33<|' -e 's|127.0.0.35<|192.0.2.35<|' \
    "$root/data/hosts/office.xml" > "$home/hosts.xml"
zuvo="$build/bin/zuvo"
token=$("$zuvo" --add-token screenshots 2>/dev/null)
"$zuvo" --serve --listen 127.0.0.1:8787 --wake-file "$home/hosts.xml" > "$home/serve.log" 2>&1 &
server=$!
for _ in 1 2 3 4 5 6 7 8 9 10; do
    grep -q serving "$home/serve.log" 2>/dev/null && break
    sleep 0.5
done
# Two hosts just woken: they show "Starting" until they answer.
for host in boss-laptop lab-scope; do
    curl -s -o /dev/null -X POST -H "Authorization: Bearer $token" "http://127.0.0.1:8787/api/v1/hosts/$host/wake"
done
shoot() {
    name=$1; size=$2; shift 2
    chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --hide-scrollbars --user-data-dir="$home/chromium" \
        --window-size="$size" --virtual-time-budget=4000 --screenshot="$root/docs/screenshots/$name" "$@" \
        "http://127.0.0.1:8787/#token=$token$view" > /dev/null 2>&1
    echo "docs/screenshots/$name"
}
# The view (sort, state filter) rides in the fragment beside the token, as a bookmark keeps it.
view=
shoot web-phone.png 390,844
shoot web-desktop.png 1280,800
shoot web-phone-dark.png 390,844 --force-dark-mode --blink-settings=preferredColorScheme=0
view='&sort=state'
shoot web-phone-sorted.png 390,844
view='&state=offline&sort=name'
shoot web-desktop-offline-dark.png 1280,800 --force-dark-mode --blink-settings=preferredColorScheme=0
