#!/bin/sh
# Tour of a new user's first start, driven with xdotool under Xvfb:
# no settings at all, the first-start message, a new hosts file made in the
# hosts-file window, three hosts pasted from text (Edit > Paste), two of them
# put into a group, the group woken from the group list's menu with the
# packets recorded on loopback, exit, and a second start that must show the
# same hosts and group again.
#
#   sudo scripts/tour-firststart.sh [DISPLAY_NUMBER]
# Screenshots go to build/tours/firststart (TOUR_OUT to change).
set -eu
cd "$(dirname "$0")/.."
. ./scripts/tour-lib.sh
tour_init firststart "${1:-57}"

say "first start, no settings"
zuvo_start
message=$(window '^First start$')
[ -n "$message" ] || fail "no first-start message"
shot "$message" first-start-message
focus "$message"
keys Return

chooser=$(window '^Quorvel$')
[ -n "$chooser" ] || fail "no hosts-file window"
shot "$chooser" hostsfile-window

say "Create File: office"
click_in "$chooser" 491 115
ask=$(window '^Create empty file$')
[ -n "$ask" ] || fail "no name box for the new file"
shot "$ask" create-file-name
focus "$ask"
keys ctrl+a
type_text office
keys Return
sleep 0.5
shot "$chooser" hostsfile-created
[ -f "$HOME_DIR/data/Tessvan/Quorvel/office.xml" ] || fail "office.xml was not created"

say "use office.xml as the standard file, then OK"
click_in "$chooser" 80 117
click_in "$chooser" 195 357
shot "$chooser" hostsfile-standard
click_in "$chooser" 422 417
main=$(window 'office.xml')
[ -n "$main" ] || fail "no main window"
xdotool windowmove "$main" 0 0 windowsize "$main" 900 600
shot "$main" main-window-empty

say "three hosts from text onto the clipboard, then Edit > Paste"
days="False;0;0;0;False;0;0;0;False;0;0;0;False;0;0;0;False;0;0;0;False;0;0;0;False;0;0;0;"
line() { # IP NAME MAC COMMENT
    printf '\r\n%s\t%s\t%s\tFalse\tFalse\t%s\t0\t127.0.0.0\t255.255.255.0\t%s\t\t0\t\t0\t0\tFalse' \
        "$1" "$2" "$3" "$days" "$4"
}
{
    printf '#Dornquill Hosts'
    line 127.0.0.11 pc-anna 00:16:3e:00:00:11 "Anna, 2nd floor"
    line 127.0.0.12 pc-ben 00:16:3e:00:00:12 "Ben, 2nd floor"
    line 127.0.0.13 printer 00:16:3e:00:00:13 "Hall"
} | xclip -selection clipboard
click_in "$main" 56 8
shot root menu-edit-paste
xdotool mousemove 85 141 sleep 0.2 click 1
sleep 1
shot "$main" pasted
grep -c '<Host>' "$HOME_DIR/data/Tessvan/Quorvel/office.xml" | grep -qx 3 || fail "the three hosts were not saved"

say "Edit > Edit Groups: add the group Office"
click_in "$main" 56 8
xdotool mousemove 103 165 sleep 0.2 click 1
groups=$(window '^Groups$')
[ -n "$groups" ] || fail "no groups dialog"
shot "$groups" groups-dialog
click_in "$groups" 381 80
ask=$(window '^New Group$')
[ -n "$ask" ] || fail "no name box for the new group"
shot "$ask" new-group-name
focus "$ask"
keys ctrl+a
type_text Office
keys Return
shot "$groups" groups-dialog-office
click_in "$groups" 301 337
sleep 0.5
grep -q '<GroupName>Office</GroupName>' "$HOME_DIR/data/Tessvan/Quorvel/office.xml" || fail "group not saved"

say "View > View Groups"
click_in "$main" 97 8
shot root menu-view
xdotool mousemove 144 28 sleep 0.2 click 1
sleep 0.5
shot "$main" group-list-shown

say "select pc-anna and pc-ben, then Edit > Set Group > Office"
xdotool mousemove 242 108 click 1 sleep 0.3 keydown ctrl mousemove 350 108 click 1 keyup ctrl
sleep 0.3
click_in "$main" 56 8
shot root menu-edit-selected
xdotool mousemove 98 187
sleep 0.8
shot root menu-set-group
xdotool mousemove 268 187 sleep 0.2 mousemove 268 209 sleep 0.2 click 1
sleep 1
grep -c '<Groups>Office</Groups>' "$HOME_DIR/data/Tessvan/Quorvel/office.xml" | grep -qx 2 || fail "the group was not saved"

say "select the group Office, wake it from the group menu"
xdotool mousemove 45 118 click 1
sleep 0.5
shot "$main" group-office
capture_start "$OUT/wake.pcap"
xdotool mousemove 45 118 click 3
sleep 0.5
shot root menu-group
xdotool mousemove 117 128 sleep 0.2 click 1
sleep 2
shot "$main" group-woken
capture_stop
packets=$(tcpdump -n -r "$OUT/wake.pcap" 2>/dev/null | tee "$OUT/wake.txt" | grep -c 'length 102')
say "wake packets seen on loopback: $packets"
cat "$OUT/wake.txt"
[ "$packets" -eq 4 ] || fail "expected 4 magic packets (2 hosts, 2 each), saw $packets"

say "File > Exit"
click_in "$main" 20 8
shot root menu-file
xdotool mousemove 45 139 sleep 0.2 click 1
zuvo_wait_exit || fail "File > Exit did not end zuvo"
cp "$HOME_DIR/config/Tessvan/Quorvel.conf" "$OUT/Quorvel.conf"
cp "$HOME_DIR/data/Tessvan/Quorvel/office.xml" "$OUT/office.xml"

say "second start: the same file, hosts and group, without the first-start questions"
zuvo_start
main=$(window 'office.xml')
[ -n "$main" ] || fail "no main window at the second start"
xdotool search --onlyvisible --name '^First start$' >/dev/null && fail "first-start message again"
xdotool windowmove "$main" 0 0 windowsize "$main" 900 600
shot "$main" second-start
xdotool mousemove 45 118 click 1
sleep 0.5
shot "$main" second-start-office
[ "$(grep -c '<Host>' "$OUT/office.xml")" -eq 3 ] || fail "hosts lost"
[ "$(grep -c '<Groups>Office</Groups>' "$OUT/office.xml")" -eq 2 ] || fail "group membership lost"
click_in "$main" 20 8
xdotool mousemove 45 139 sleep 0.2 click 1
zuvo_wait_exit || fail "File > Exit did not end zuvo"
say "tour done"
