#!/bin/sh
# Takes the screenshots of docs/screenshots: zuvo under Xvfb with the sample
# hosts file data/hosts/office.xml, in each view of the host list, plus the
# drawn icons on a light and a dark background.
#
# Needs root: zuvo runs in a private network namespace whose loopback device
# carries only some of the sample's 127.0.0.x addresses, so those hosts answer
# and the rest show offline. No packet leaves that namespace.
#
#   sudo scripts/take-screenshots.sh [DISPLAY_NUMBER]
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --screenshots
[ "$(id -u)" -eq 0 ] || { echo "take-screenshots.sh needs root (network namespace)"; exit 1; }
NUM="${1:-52}"
OUT=docs/screenshots
mkdir -p "$OUT"
WORK="$(mktemp -d)"
trap 'kill $XVFB 2>/dev/null || true; rm -rf "$WORK"' EXIT

Xvfb ":$NUM" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
sleep 1

# shot NAME LISTTYPE ONEICON ACTIVEGROUPS [ACTION]
# Rows start below the command toolbar (the first at y 115).
# ACTION "tooltip": select two hosts more with Ctrl, then rest the mouse on the merged fileserver.
# ACTION "menu-file": open the File menu; "menu-edit": select backup-nas, then open the Edit menu.
shot() {
    home="$WORK/$1"
    mkdir -p "$home/Tessvan"
    sed "s#<ActiveGroups>All</ActiveGroups>#<ActiveGroups>$4</ActiveGroups>#" data/hosts/office.xml >"$home/hosts.xml"
    cat >"$home/Tessvan/Quorvel.conf" <<CONF
[Settings]
FirstStart=0
StandartHostsFile=$home/hosts.xml
UseGroupView=1
ListType=$2
OneIconPerHost=$3
AutoArrangeIcons=1
ShowLog=0
RefreshTime=1000
WindowState=0
Header1=2100
Header2=1500
Header3=2450
Header4=1300
Header5=1300
Header6=3000
CONF
    unshare -n sh -c '
        ip link set lo up
        ip addr del 127.0.0.1/8 dev lo
        for a in 1 2 3 4 5 6 7 8 9; do ip addr add 127.0.0.$a/32 dev lo; done
        exec "$@"' zuvo env XDG_CONFIG_HOME="$home" DISPLAY=":$NUM" ./build/bin/zuvo &
    pid=$!
    sleep 6
    win="$(DISPLAY=":$NUM" xdotool search --sync --onlyvisible --name 'Quorvel' | head -n 1)"
    DISPLAY=":$NUM" xdotool windowmove "$win" 0 0 windowsize "$win" 900 560
    sleep 1
    if [ "${5:-}" = "tooltip" ]; then
        DISPLAY=":$NUM" xdotool mousemove 250 132 click 1 keydown ctrl mousemove 250 168 click 1 \
            mousemove 250 186 click 1 keyup ctrl
        sleep 0.5
        DISPLAY=":$NUM" xdotool mousemove 240 188 sleep 0.3 mousemove 245 187
        sleep 2
    fi
    if [ "${5:-}" = "menu-file" ]; then
        DISPLAY=":$NUM" xdotool mousemove 20 8 click 1
        sleep 1
    fi
    if [ "${5:-}" = "menu-edit" ]; then
        DISPLAY=":$NUM" xdotool mousemove 250 133 click 1 sleep 0.5 mousemove 56 8 click 1
        sleep 1
    fi
    DISPLAY=":$NUM" import -window root -crop 900x560+0+0 +repage "$OUT/$1.png"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

shot large-icons 0 0 All
shot small-icons 1 0 All
shot list 2 0 All
shot details 3 1 All
shot groups-filtered 3 1 "Office,Servers"
shot tooltip 3 1 All tooltip
shot menu-file 3 1 All menu-file
shot menu-edit 3 1 All menu-edit

# Every shipped icon at 32 and 16 pixels, on a light and on a dark background.
./scripts/icon-sheets.sh
echo "Screenshots written to $OUT"
