#!/bin/sh
# Tour of the dialogs, driven with xdotool under Xvfb: three hosts added
# through the host properties dialog, a group made in the groups dialog, a
# weekday timer set for it, the language changed to German and back in the
# options, a host found by its address, and a second start that must show
# everything as it was.
#
#   sudo scripts/tour-dialogs.sh [DISPLAY_NUMBER]
# Screenshots go to build/tours/dialogs (TOUR_OUT to change).
set -eu
cd "$(dirname "$0")/.."
. ./scripts/tour-lib.sh
tour_init dialogs "${1:-58}"

# A user who has been through the first start: an empty hosts file is the standard file.
folder="$HOME_DIR/data/Tessvan/Quorvel"
mkdir -p "$folder" "$HOME_DIR/config/Tessvan"
printf '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Dornquill/>\n' >"$folder/lab.xml"
printf '[Settings]\nFirstStart=0\nCheckForUpdate=0\nStandartHostsFile=%s\n' "$folder/lab.xml" \
    >"$HOME_DIR/config/Tessvan/Quorvel.conf"

zuvo_start
main=$(window 'lab.xml')
[ -n "$main" ] || fail "no main window"
xdotool windowmove "$main" 0 0 windowsize "$main" 900 600
shot "$main" main-window-empty

# add_host NAME IP MAC: New host on the toolbar, the fields typed in tab order, Enter.
add_host() {
    click_in "$main" 40 50
    dialog=$(window '^New host$')
    [ -n "$dialog" ] || fail "no new-host dialog"
    focus "$dialog"
    type_text "$1"
    keys Tab
    type_text "$2"
    keys Tab Tab
    type_text 255.255.255.0
    keys Tab
    type_text 127.0.0.0
    keys Tab Tab
    type_text "$3"
    [ "${4:-}" = shot ] && shot "$dialog" new-host-filled
    keys Return
    sleep 0.5
}

say "three hosts through New host"
add_host ws-1 127.0.0.21 00:16:3e:00:00:21 shot
add_host ws-2 127.0.0.22 00:16:3e:00:00:22
add_host nas 127.0.0.23 00:16:3e:00:00:23
shot "$main" three-hosts
[ "$(grep -c '<Host>' "$folder/lab.xml")" -eq 3 ] || fail "the three hosts were not saved"

say "Edit > Edit Groups: add Lab"
click_in "$main" 56 8
xdotool mousemove 103 165 sleep 0.2 click 1
groups=$(window '^Groups$')
[ -n "$groups" ] || fail "no groups dialog"
click_in "$groups" 381 80
ask=$(window '^New Group$')
[ -n "$ask" ] || fail "no name box for the new group"
focus "$ask"
keys ctrl+a
type_text Lab
keys Return
click_in "$groups" 301 337
sleep 0.5

say "ws-1 and ws-2 into Lab (Edit > Set Group > Lab), group list shown"
xdotool mousemove 165 108 click 1 sleep 0.3 keydown ctrl mousemove 273 108 click 1 keyup ctrl
sleep 0.3
click_in "$main" 56 8
xdotool mousemove 98 187 sleep 0.8 mousemove 268 187 sleep 0.2 mousemove 268 209 sleep 0.2 click 1
sleep 0.5
[ "$(grep -c '<Groups>Lab</Groups>' "$folder/lab.xml")" -eq 2 ] || fail "group membership not saved"
click_in "$main" 97 8
xdotool mousemove 144 28 sleep 0.2 click 1
sleep 0.5

say "Lab's group menu > Set timer: workdays at 07:30"
xdotool mousemove 45 118 click 1
sleep 0.3
xdotool mousemove 45 118 click 3
sleep 0.5
shot root menu-group
xdotool mousemove 89 198 sleep 0.2 click 1
timer=$(window 'Timer|Wake')
[ -n "$timer" ] || fail "no timer dialog"
shot "$timer" timer-dialog
click_in "$timer" 150 120 3
sleep 0.3
shot root timer-day-menu
xdotool mousemove 397 250 sleep 0.2 click 1
sleep 0.3
click_in "$timer" 293 108
click_in "$timer" 307 155
type_text 07
keys Return
click_in "$timer" 369 155
type_text 30
keys Return
click_in "$timer" 325 195
shot "$timer" timer-workdays
click_in "$timer" 381 337
sleep 0.5
grep -q '<WakeOnAlarm>-1</WakeOnAlarm>' "$folder/lab.xml" || fail "the group timer was not saved"
shot "$main" timer-set

say "Edit > Settings: German"
click_in "$main" 56 8
shot root menu-edit
xdotool mousemove 99 349 sleep 0.2 click 1
options=$(window '^Program Options$')
[ -n "$options" ] || fail "no options dialog"
shot "$options" options
click_in "$options" 110 83
shot "$options" options-view
click_in "$options" 70 156
click_in "$options" 550 372
sleep 0.5
grep -q '^Language=German.lng' "$HOME_DIR/config/Tessvan/Quorvel.conf" || fail "language not saved"
click_in "$main" 70 8
shot root menu-edit-de

say "Bearbeiten > Einstellungen: back to English"
keys Escape
click_in "$main" 70 8
xdotool mousemove 99 349 sleep 0.2 click 1
options=$(window '^Programmoptionen$|^Optionen$|^Einstellungen$')
[ -n "$options" ] || fail "no options dialog in German"
shot "$options" options-de
click_in "$options" 130 83
shot "$options" options-de-view
click_in "$options" 70 141
click_in "$options" 643 372
sleep 0.5
grep -q '^Language=English.lng' "$HOME_DIR/config/Tessvan/Quorvel.conf" || fail "language not saved"
shot "$main" english-again

say "Edit > Find: by the address 127.0.0.22"
click_in "$main" 56 8
xdotool mousemove 87 325 sleep 0.2 click 1
find=$(window '^Find')
[ -n "$find" ] || fail "no find dialog"
shot "$find" find-dialog
click_in "$find" 16 45
click_in "$find" 217 45
type_text 127.0.0.22
keys Return
sleep 0.5
shot root found-by-address
click_in "$find" 288 78

say "File > Exit, then a second start"
click_in "$main" 20 8
xdotool mousemove 45 139 sleep 0.2 click 1
zuvo_wait_exit || fail "File > Exit did not end zuvo"
cp "$HOME_DIR/config/Tessvan/Quorvel.conf" "$OUT/Quorvel.conf"
cp "$folder/lab.xml" "$OUT/lab.xml"
zuvo_start
main=$(window 'lab.xml')
[ -n "$main" ] || fail "no main window at the second start"
xdotool windowmove "$main" 0 0 windowsize "$main" 900 600
click_in "$main" 45 98
shot "$main" second-start
click_in "$main" 45 118 3
xdotool mousemove 89 198 sleep 0.2 click 1
timer=$(window 'Timer')
[ -n "$timer" ] || fail "no timer dialog at the second start"
shot "$timer" second-start-timer
click_in "$timer" 467 337
[ "$(grep -c '<Host>' "$OUT/lab.xml")" -eq 3 ] || fail "hosts lost"
[ "$(grep -c '<Groups>Lab</Groups>' "$OUT/lab.xml")" -eq 2 ] || fail "group membership lost"
grep -q '^Language=English.lng' "$OUT/Quorvel.conf" || fail "language lost"
click_in "$main" 20 8
xdotool mousemove 45 139 sleep 0.2 click 1
zuvo_wait_exit || fail "File > Exit did not end zuvo"
say "tour done"
