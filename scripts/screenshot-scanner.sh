#!/bin/sh
# Screenshot of the scanner window after a scan, taken inside the virtual LAN
# of tests/lan (its own network namespace: the scan never leaves it), on an
# Xvfb display of its own.
#
#   sudo scripts/screenshot-scanner.sh [DISPLAY_NUMBER] [OUTPUT.png]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
display=${1:-54}
out=${2:-$here/docs/screenshots/scanner-window.png}
if [ "${ZUVO_SHOT_INSIDE:-}" != 1 ]; then
    exec env ZUVO_SHOT_INSIDE=1 "$here/tests/lan/virtual-lan.sh" 6 "$0" "$display" "$out"
fi

# Inside the LAN: names for a few hosts, listeners for two of them.
cat >> /etc/hosts <<HOSTS
192.0.2.11 desk-pc.lan
192.0.2.12 nas.lan
192.0.2.13 printer.lan
192.0.2.15 media-player.lan
HOSTS
ip netns exec h2 socat UDP4-RECVFROM:7,fork PIPE >/dev/null 2>&1 &
echo_listener=$!
ip netns exec h4 socat -u UDP4-RECV:7 OPEN:/dev/null >/dev/null 2>&1 &
silent_listener=$!
ip -n h6 link set eth0 down

home=$(mktemp -d)
mkdir -p "$home/config" "$home/runtime" "$home/data"
chmod 700 "$home/runtime"
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb $echo_listener $silent_listener 2>/dev/null; rm -rf "$home"' EXIT
sleep 1
export DISPLAY=":$display" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/data"
"$here/build/bin/zuvo" --scan-window &
zuvo=$!
sleep 2
window=$(xdotool search --sync --name "Network scanner" | head -n 1)
xdotool windowmove "$window" 40 40
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.5
xdotool key --window "$window" Return # the default button: Start Scan
sleep 3
import -window "$window" "$out"
kill "$zuvo"
wait "$zuvo" 2>/dev/null || true
echo "screenshot: $out"
