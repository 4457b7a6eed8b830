#!/bin/sh
# Screenshots of the main window while the SSH power plug-in shuts two hosts
# down: one behind a tarpit (takes the connection, never speaks SSH), one
# whose sshd refuses the key. The status bar shows each host's step, the
# window keeps answering (a row is selected meanwhile), and the refusal
# comes in a message with ssh's words. Then the host's SSH settings from its
# properties, with the right user typed in, and the Test button's steps.
# Everything runs in the virtual LAN of
# tests/lan and an Xvfb display of its own. Needs a built tree,
# openssh-server, socat, Xvfb, xdotool and ImageMagick.
#
#   sudo scripts/screenshot-sshpower-window.sh [DISPLAY_NUMBER] [OUT_DIR]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
display=${1:-58}
out=${2:-$here/docs/screenshots}
if [ "${ZUVO_SHOT_INSIDE:-}" != 1 ]; then
    exec env ZUVO_SHOT_INSIDE=1 "$here/tests/lan/virtual-lan.sh" 2 "$0" "$display" "$out"
fi
mkdir -p "$out"
work=$(mktemp -d /tmp/quorvel-XXXXXX)
mkdir -p "$work/config/Tessvan" "$work/runtime" "$work/data"
chmod 700 "$work/runtime"
mkdir -p /run/sshd
mount -t tmpfs -o mode=0755 zuvo-sshd /run/sshd
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
# A key the server does not know: the login is refused with ssh's own words.
ssh-keygen -q -t ed25519 -N '' -f "$work/client_key"
# The account the Test logs in with, in this mount namespace only: its login shell prints the
# plug-in's start line and answers sudo -l as a host that allows poweroff and reboot; it runs
# nothing else.
cp "$work/client_key.pub" "$work/authorized_keys"
mkdir -p "$work/bin" "$work/home"
cat > "$work/bin/sudo" <<'SUDO'
#!/bin/sh
[ "$1 $2" = '-n -l' ] || exit 1
shift 2
case "$*" in 'systemctl poweroff'|'systemctl reboot') exit 0 ;; esac
exit 1
SUDO
cat > "$work/shell" <<SHELL
#!/bin/sh
echo 'quorvel-ssh-power: command started'
case "\$2" in *'sudo -n -l'*) PATH="$work/bin:\$PATH" exec sh -c "\$2" ;; esac
SHELL
chmod 755 "$work" "$work/bin" "$work/bin/sudo" "$work/shell"
cp /etc/passwd "$work/passwd"
echo "quorvelshot:x:4243:4243::$work/home:$work/shell" >> "$work/passwd"
mount --bind "$work/passwd" /etc/passwd
cat > "$work/sshd_config" <<CONFIG
Port 22
ListenAddress 192.0.2.11
HostKey $work/host_key
PidFile $work/sshd.pid
AuthorizedKeysFile $work/authorized_keys
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
AllowUsers quorvelshot
PermitRootLogin no
CONFIG
ip netns exec h1 /usr/sbin/sshd -D -f "$work/sshd_config" &
sshd=$!
ip netns exec h2 socat TCP-LISTEN:22,bind=192.0.2.12,reuseaddr,fork EXEC:"sleep 60" &
tarpit=$!
# boss laptop's key, trusted under its MAC address.
echo "quorvel-021122334401 $(cut -d' ' -f1,2 "$work/host_key.pub")" > "$work/config/Tessvan/Quorvel-ssh_known_hosts"
# Two hosts on the sample file's pattern: its first host, renamed and readdressed.
python3 - "$here/data/hosts/sample.xml" "$work/hosts.xml" <<'HOSTS'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
first = re.search(r"    <Host>.*?</Host>\n", text, re.S).group(0)
def host(name, address, mac):
    h = re.sub(r"<HostName>.*?</HostName>", "<HostName>%s</HostName>" % name, first)
    h = re.sub(r"<IPAddress>.*?</IPAddress>", "<IPAddress>%s</IPAddress>" % address, h)
    h = re.sub(r"<MACAddress>.*?</MACAddress>", "<MACAddress>%s</MACAddress>" % mac, h)
    h = re.sub(r"<SubnetAddress>.*?</SubnetAddress>", "<SubnetAddress>192.0.2.255</SubnetAddress>", h)
    h = re.sub(r"<SubnetMask>.*?</SubnetMask>", "<SubnetMask>255.255.255.0</SubnetMask>", h)
    return re.sub(r"<Comment>.*?</Comment>", "<Comment></Comment>", h)
hosts = host("boss laptop", "192.0.2.11", "02:11:22:33:44:01") + host("Reception PC", "192.0.2.12", "02:11:22:33:44:02")
start = text.index("    <Host>")
end = text.rindex("</Host>\n") + len("</Host>\n")
open(sys.argv[2], "w", encoding="utf-8").write(text[:start] + hosts + text[end:])
HOSTS
printf '[Settings]\nFirstStart=0\nStandartHostsFile=%s\nShutdownPln=DornquillSshPower.cSshPower\nListType=3\nHeader1=2600\n\n[SshPowerSettings]\nUser=admin\nTimeOut=5\nKeyFile=%s\n' \
    "$work/hosts.xml" "$work/client_key" > "$work/config/Tessvan/Quorvel.conf"
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb $sshd $tarpit ${zuvo:-} 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=":$display" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=xcb
"$here/build/bin/zuvo" &
zuvo=$!
sleep 4
window=$(xdotool search --onlyvisible --pid "$zuvo" | head -n 1)
xdotool getwindowname "$window" || true
xdotool windowmove "$window" 20 20 windowsize "$window" 900 520
sleep 3
shot() { import -window root "$work/screen.png"; convert "$work/screen.png" -crop ${CROP:-1000x760+0+0} -trim +repage "$out/$1"; }
shot sshpower-window-start.png
if [ "${ZUVO_SHOT_LOOK:-}" = 1 ]; then exit 0; fi
# Both hosts selected, then the toolbar's Shut down.
xdotool mousemove 85 135 click 1 key ctrl+a
xdotool mousemove 604 70 click 1
sleep 0.1
shot sshpower-window-progress.png
sleep 2
shot sshpower-window-failure.png
# The window answers while the tarpit still holds its ssh: the message goes, a row is chosen.
xdotool search --onlyvisible --name "^Error$" windowactivate --sync key Return || true
xdotool mousemove 90 153 click 1
sleep 0.5
shot sshpower-window-answering.png
sleep 10
shot sshpower-window-end.png
# The messages go (OK of each), then boss laptop's properties, its SSH settings, the right user, Test.
xdotool mousemove 658 273 click 1 sleep 0.3 click 1
xdotool mousemove 85 135 click --repeat 2 1
sleep 1.5
shot sshpower-properties.png
[ "${ZUVO_SHOT_STAGE:-}" = 2 ] && exit 0
xdotool mousemove ${SETTINGS_BUTTON:-470 363} click 1
sleep 1.5
shot sshpower-host-settings.png
[ "${ZUVO_SHOT_STAGE:-}" = 3 ] && exit 0
xdotool mousemove ${USER_BOX:-658 155} click 1 type quorvelshot
xdotool mousemove ${TEST_BUTTON:-389 433} click 1
sleep 3
shot sshpower-host-test.png
grep -a "SSH power plug-in" "$work/config/Tessvan/"*.log 2>/dev/null | tail -5 || true
