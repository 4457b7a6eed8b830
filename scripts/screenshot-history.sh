#!/bin/sh
# Photographs the history: the page's cards with last seen and timelines (headless Chromium, phone
# and desktop size, light and dark) and the window's Last seen column and host properties (Xvfb),
# into docs/screenshots/history-*.png. Runs itself inside a network namespace of its own (only
# loopback), with a home of its own holding four hosts and a month of made-up history.
#   scripts/screenshot-history.sh
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
if [ "${ZUVO_IN_NAMESPACE:-}" != 1 ]; then
    exec env ZUVO_IN_NAMESPACE=1 unshare -n "$0" "$@"
fi
ip link set lo up
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/config/Tessvan/Quorvel" "$home/runtime" "$home/data/Tessvan/Quorvel"
chmod 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/data"
python3 - "$work" <<'PY'
import random, sqlite3, sys, time
work = sys.argv[1]
timer = '<Timer>' + ''.join('<Day_%d><WakeHour>0</WakeHour><WakeMinute>0</WakeMinute><WakeSecond>0</WakeSecond>'
                            '<WakeEnabled>0</WakeEnabled></Day_%d>' % (d, d) for d in range(1, 8)) + '</Timer>'
hosts = [('workstation', '127.0.0.1', '01', 'Lab', 'Desk 4'), ('nas', '127.0.0.2', '02', 'Lab', ''),
         ('build-server', '192.0.2.50', '03', '', ''), ('printer', '192.0.2.51', '04', '', '')]
xml = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Dornquill>\n<Hosts>\n'
for name, ip, mac, groups, comment in hosts:
    xml += ('<Host><HostName>%s</HostName><IPAddress>%s</IPAddress><MACAddress>00:11:22:33:44:%s</MACAddress>'
            '<SubnetAddress>%s</SubnetAddress><SubnetMask>255.255.255.255</SubnetMask><IsDynamicHost>0</IsDynamicHost>'
            '<WakeOnAlarm>0</WakeOnAlarm><Comment>%s</Comment><Groups>%s</Groups><ConnectionType>0</ConnectionType>'
            '<IconFile/><GridPositionX>0</GridPositionX><GridPositionY>0</GridPositionY>'
            '<NotifyOnStateChanges>0</NotifyOnStateChanges>%s</Host>\n') % (name, ip, mac, ip, comment, groups, timer)
xml += ('</Hosts>\n<Groups><ActiveGroups/>\n<Group><GroupName>Lab</GroupName><WakeOnAlarm>0</WakeOnAlarm>'
        '<Comment/>%s</Group>\n</Groups>\n</Dornquill>\n') % timer
open(work + '/hosts.xml', 'w').write(xml)
# The history store's own schema, filled with a month of states and wakes.
db = sqlite3.connect(work + '/home/data/Tessvan/Quorvel/history.sqlite')
db.executescript('''
CREATE TABLE hosts(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE intervals(host INTEGER NOT NULL, state INTEGER NOT NULL, from_ms INTEGER NOT NULL, to_ms INTEGER);
CREATE INDEX intervals_by_host ON intervals(host, from_ms);
CREATE TABLE actions(host INTEGER NOT NULL, kind INTEGER NOT NULL, at_ms INTEGER NOT NULL, by TEXT NOT NULL,
                     succeeded INTEGER);
CREATE INDEX actions_by_host ON actions(host, at_ms);
CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER);''')
now = int(time.time() * 1000)
hour = 3600 * 1000
random.seed(4)
for number, (name, *_rest) in enumerate(hosts, 1):
    db.execute('INSERT INTO hosts VALUES (?, ?)', (number, name))
    t = now - 31 * 24 * hour
    while t < now - hour:
        up = random.randint(20, 90) * hour if name == 'nas' else random.randint(2, 14) * hour
        db.execute('INSERT INTO intervals VALUES (?, 1, ?, ?)', (number, t, min(t + up, now - hour)))
        t += up
        down = random.randint(1, 3) * hour // 2 if name == 'nas' else random.randint(1, 12) * hour
        db.execute('INSERT INTO intervals VALUES (?, 2, ?, ?)', (number, t, min(t + down, now - hour)))
        t += down
        db.execute('INSERT INTO actions VALUES (?, 0, ?, ?, 1)', (number, t, 'token:ci' if number % 2 else 'timer'))
db.execute("INSERT INTO meta VALUES ('alive', ?)", (now - hour,))
db.commit()
PY
zuvo="$root/build/bin/zuvo"
out="$root/docs/screenshots"
token=$("$zuvo" --add-token screenshots --read-only | head -n 1)
"$zuvo" --serve --listen 127.0.0.1:8799 --wake-file "$work/hosts.xml" >"$work/serve.log" 2>&1 &
serve=$!
sleep 4
for scheme in light dark; do
    case "$scheme" in light) preferred=1 ;; *) preferred=0 ;; esac
    for size in 390,1100 1280,800; do
        chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars \
            --blink-settings=preferredColorScheme=$preferred --window-size=$size --virtual-time-budget=6000 \
            --user-data-dir="$work/chromium" --screenshot="$out/history-page-$scheme-${size%%,*}.png" \
            "http://127.0.0.1:8799/#token=$token" >/dev/null 2>&1
    done
done
kill "$serve"
wait "$serve" || true

printf '[Settings]\nFirstStart=0\nDisableSplashscreen=1\nCheckForUpdate=0\nStandartHostsFile=%s\nListType=3\nHeader1=2100\nHeader3=2450\n' \
    "$work/hosts.xml" >"$home/config/Tessvan/Quorvel.conf"
Xvfb :71 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:71 QT_QPA_PLATFORM=xcb
sleep 1
"$zuvo" >"$work/window.log" 2>&1 &
window=$!
id=$(xdotool search --sync --onlyvisible --pid "$window" | head -n 1)
xdotool windowmove "$id" 0 0 windowsize "$id" 1100 520
sleep 4
import -window root -crop 1100x520+0+0 +repage "$out/history-window-details.png"
# The properties of nas: a double click on its row.
xdotool mousemove 90 134 click --repeat 2 --delay 80 1
sleep 3
import -window root -crop 770x680+335+0 +repage "$out/history-window-properties.png"
kill "$window" "$xvfb"
