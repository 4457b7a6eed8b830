#!/bin/sh
# Screenshots of the SSH power plug-in's options while trusting a host: the
# fingerprint question, the page after Yes, and the Settings page. A real sshd (own host key and
# configuration) runs in a host of the virtual LAN of tests/lan, so nothing
# leaves the machine; an Xvfb display of its own. Needs a built tree
# (build/tests/sshpowershowcase), openssh-server, Xvfb, xdotool and ImageMagick.
#
#   sudo scripts/screenshot-sshpower.sh [DISPLAY_NUMBER]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
display=${1:-57}
if [ "${ZUVO_SHOT_INSIDE:-}" != 1 ]; then
    exec env ZUVO_SHOT_INSIDE=1 "$here/tests/lan/virtual-lan.sh" 1 "$0" "$display"
fi
out=$here/docs/screenshots

echo "192.0.2.11 nas.lan" >> /etc/hosts
work=$(mktemp -d /tmp/quorvel-XXXXXX)
mkdir -p "$work/config/Tessvan" "$work/runtime" "$work/data"
chmod 700 "$work/runtime"
# sshd's privilege separation folder, private to this mount namespace.
mkdir -p /run/sshd
mount -t tmpfs -o mode=0755 zuvo-sshd /run/sshd
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
cat > "$work/sshd_config" <<CONFIG
Port 22
ListenAddress 192.0.2.11
HostKey $work/host_key
PidFile $work/sshd.pid
UsePAM no
PasswordAuthentication no
CONFIG
ip netns exec h1 /usr/sbin/sshd -D -f "$work/sshd_config" &
sshd=$!
printf '[SshPowerSettings]\nUser=admin\nTimeOut=5\n' > "$work/config/Tessvan/Quorvel.conf"
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb $sshd 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=":$display" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=xcb
"$here/build/tests/sshpowershowcase" nas.lan trust &
showcase=$!
question=$(xdotool search --sync --onlyvisible --name "ZUVO SSH Power Plugin Configuration" | tail -n 1)
sleep 3
# The whole screen: the question stands over the dialog.
import -window root "$work/screen.png"
convert "$work/screen.png" -trim +repage "$out/sshpower-trust.png"
xdotool key Alt+y
sleep 1
import -window root "$work/screen.png"
convert "$work/screen.png" -trim +repage "$out/sshpower-trusted.png"
xdotool mousemove 88 64 click 1 # the Settings tab
sleep 0.5
import -window root "$work/screen.png"
convert "$work/screen.png" -trim +repage "$out/sshpower-settings.png"
echo "fingerprint on the host side: $(ssh-keygen -lf "$work/host_key.pub")"
echo "trusted file:"; cat "$work/config/Tessvan/Quorvel-ssh_known_hosts"
kill "$showcase"
wait "$showcase" 2>/dev/null || true
echo "screenshots: $out/sshpower-trust.png $out/sshpower-trusted.png $out/sshpower-settings.png"
