#!/bin/sh
# Takes docs/screenshots/search-*.png: the main window's search bar over the details view, typed into and
# with a state chosen by xdotool as a user would, and the column chooser of the header. Xvfb, zuvo and
# xdotool all run in one network namespace of its own whose loopback carries only some of the sample's
# 127.0.0.x addresses, so those hosts answer and the rest show offline. No packet leaves that namespace.
#
#   sudo scripts/screenshot-search.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [ "${ZUVO_SEARCH_SHOT_INSIDE:-}" != 1 ]; then
    [ "$(id -u)" -eq 0 ] || { echo "screenshot-search.sh needs root (network namespace)"; exit 1; }
    ZUVO_SEARCH_SHOT_INSIDE=1 exec unshare -n sh "$0" "$build"
fi
ip link set lo up
ip addr del 127.0.0.1/8 dev lo
for a in 1 2 3 4 5 6 7 8 9; do ip addr add 127.0.0.$a/32 dev lo; done
out="$root/docs/screenshots"
home=$(mktemp -d)
export DISPLAY=:57
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$zuvo" 2>/dev/null; wait "$zuvo" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$home"' EXIT
sleep 1
mkdir -p "$home/Tessvan"
cp "$root/data/hosts/office.xml" "$home/hosts.xml"
# The details view sorted by state, newest first, as the last run left it.
cat >"$home/Tessvan/Quorvel.conf" <<CONF
[Settings]
FirstStart=0
DisableSplashscreen=1
CheckForUpdate=0
StandartHostsFile=$home/hosts.xml
UseGroupView=1
ListType=3
ShowLog=0
RefreshTime=1000
WindowState=0
Header1=2100
Header2=1500
Header3=2450
Header4=1300
Header5=1300
Header6=3000
HostListSortColumn=3
HostListSortDescending=1
CONF
XDG_CONFIG_HOME="$home" "$build/bin/zuvo" &
zuvo=$!
sleep 6
win="$(xdotool search --sync --onlyvisible --name 'Quorvel' | head -n 1)"
xdotool windowmove "$win" 0 0 windowsize "$win" 900 560
sleep 1
shot() {
    import -window root -crop 900x560+0+0 +repage "$out/$1"
    echo "docs/screenshots/$1"
}
# Ctrl+F from the list, then a few letters: the list narrows with each one.
xdotool mousemove 400 300 click 1 sleep 0.3 key ctrl+f sleep 0.3 type --delay 120 'lab'
sleep 1
shot search-typed.png
# The text goes, the state filter (next in the tab order) chooses "Online" by keyboard.
xdotool key ctrl+a BackSpace Tab Down
sleep 1
shot search-online.png
# The header's column chooser; unchecking MAC Address hides that column.
xdotool key Up
sleep 0.5
xdotool mousemove 400 122 click 3
sleep 1
shot search-columns.png
xdotool mousemove 460 176 click 1
sleep 1
shot search-nomac.png
