#!/bin/sh
# Screenshot of the first start under Xvfb: past the first-start message, the
# hosts-file window, in a home of its own. Usage: screenshot-hostsfile-window.sh [DISPLAY]
set -eu
cd "$(dirname "$0")/.."
display=${1:-:57}
out=docs/screenshots
mkdir -p "$out"
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
mkdir -p "$home/config/Tessvan" "$home/data/Tessvan/Quorvel" "$home/runtime"
chmod 700 "$home/runtime"
printf '[Settings]\nFirstStart=1\nDisableSplashscreen=1\nCheckForUpdate=0\nLanguage=English.lng\n' \
    >"$home/config/Tessvan/Quorvel.conf"
for name in Office.xml Lab.xml Home.mp; do
    cp data/hosts/sample.xml "$home/data/Tessvan/Quorvel/$name"
done

DISPLAY=$display XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
    ./build/bin/zuvo &
pid=$!
shot() { # window id, file
    sleep 0.7
    import -display "$display" -window "$1" "$out/$2"
    echo "$out/$2"
}
message=$(DISPLAY=$display xdotool search --sync --onlyvisible --name '^First start$' | head -1)
DISPLAY=$display xdotool key --window "$message" Return
window=$(DISPLAY=$display xdotool search --sync --onlyvisible --name '^Quorvel$' | head -1)
shot "$window" hostsfile-window.png
DISPLAY=$display xdotool key --window "$window" Escape
