#!/bin/sh
# Tour with names that look like markup, driven with xdotool under Xvfb: a hosts file named
# "<i>ital<u>x.xml" made the standard file in the hosts-file window, the delete question for it
# (answered No), and the host properties of a host named "<script>alert(1)</script>". Each must
# show the names with their brackets, never as italics or with the name swallowed.
#
#   sudo scripts/tour-markupnames.sh [DISPLAY_NUMBER]
# Screenshots go to build/tours/markupnames (TOUR_OUT to change).
set -eu
cd "$(dirname "$0")/.."
. ./scripts/tour-lib.sh
tour_init markupnames "${1:-61}"

mkdir -p "$HOME_DIR/config/Tessvan" "$HOME_DIR/data/Tessvan/Quorvel"
printf '[Settings]\nFirstStart=1\nDisableSplashscreen=1\nCheckForUpdate=0\nLanguage=English.lng\n' \
    >"$HOME_DIR/config/Tessvan/Quorvel.conf"
file="$HOME_DIR/data/Tessvan/Quorvel/<i>ital<u>x.xml"
sed 's|<HostName>this-machine</HostName>|<HostName>\&lt;script\&gt;alert(1)\&lt;/script\&gt;</HostName>|' \
    data/hosts/sample.xml >"$file"
cp data/hosts/sample.xml "$HOME_DIR/data/Tessvan/Quorvel/other.xml"

say "first start: the hosts-file window lists the file"
zuvo_start
message=$(window '^First start$')
[ -n "$message" ] || fail "no first-start message"
focus "$message"
keys Return
chooser=$(window '^Quorvel$')
[ -n "$chooser" ] || fail "no hosts-file window"
shot "$chooser" hostsfile-window

say "the file becomes the standard file"
click_in "$chooser" 80 117
click_in "$chooser" 195 357
shot "$chooser" hostsfile-standard

say "Delete File asks for the file by its name; No keeps it"
click_in "$chooser" 491 145
question=$(window '^Delete file')
[ -n "$question" ] || fail "no delete question"
shot "$question" delete-question
focus "$question"
keys Escape
[ -f "$file" ] || fail "the file was deleted"

say "OK opens it; the host's properties from the details view"
click_in "$chooser" 422 417
main=$(window 'ital')
[ -n "$main" ] || fail "no main window"
xdotool windowmove "$main" 0 0 windowsize "$main" 900 600
click_in "$main" 97 8
xdotool mousemove 134 119 sleep 0.8 mousemove 340 119 sleep 0.3 mousemove 348 185 sleep 0.3 click 1
sleep 1
shot "$main" details-view
click_in "$main" 60 115
keys Return
props=$(window 'alert')
[ -n "$props" ] || fail "no host properties"
shot "$props" host-properties
