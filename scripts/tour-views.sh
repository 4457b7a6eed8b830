#!/bin/sh
# Tour of the host list's four views, driven with xdotool under Xvfb: in each
# view one host is chosen with the mouse and its properties are opened with
# Enter, a double click, the toolbar's Properties, Edit > Edit... and the
# context menu's Edit..., its timer with Edit > Set timer... and the context
# menu's Set timer...; every dialog must be the one of that host. The toolbar
# must end in Shut down (the shutdown plug-ins of build/bin/PlugIns are
# loaded), and a long name must be cut short in the small-icon and list views.
#
#   sudo scripts/tour-views.sh [DISPLAY_NUMBER]
# Screenshots go to build/tours/views (TOUR_OUT to change).
set -eu
cd "$(dirname "$0")/.."
. ./scripts/tour-lib.sh
tour_init views "${1:-59}"

folder="$HOME_DIR/data/Tessvan/Quorvel"
mkdir -p "$folder" "$HOME_DIR/config/Tessvan"
sed 's#<HostName>lab-build-02</HostName>#<HostName>lab-build-02-in-the-basement-next-to-the-boiler</HostName>#' \
    data/hosts/office.xml >"$folder/office.xml"

# start_in_view LISTTYPE: zuvo with the sample file in that view, its window at 0,0 in 900x600.
start_in_view() {
    [ -n "$ZUVO_PID" ] && { kill "$ZUVO_PID"; wait "$ZUVO_PID" 2>/dev/null || true; ZUVO_PID=; }
    printf '[Settings]\nFirstStart=0\nCheckForUpdate=0\nStandartHostsFile=%s\nUseGroupView=1\nListType=%s\n' \
        "$folder/office.xml" "$1" >"$HOME_DIR/config/Tessvan/Quorvel.conf"
    printf 'AutoArrangeIcons=1\nLanguage=English.lng\nHeader1=2100\nHeader2=1500\n' \
        >>"$HOME_DIR/config/Tessvan/Quorvel.conf"
    zuvo_start
    main=$(window 'office.xml')
    [ -n "$main" ] || fail "no main window"
    xdotool windowmove "$main" 0 0 windowsize "$main" 900 600
    sleep 1.5
}

# expect TITLE NAME: a dialog titled TITLE (a pattern) is open; screenshot, then Escape closes it.
expect() {
    dialog=$(window "$1")
    [ -n "$dialog" ] || fail "$2: no window '$1'"
    shot root "$2"
    focus "$dialog"
    keys Escape
    sleep 0.5
}

# open_every_way NAME X Y: the host at X,Y (screen pixels), lab-scope, opened in each way.
open_every_way() {
    x=$2
    y=$3
    click_in "$main" "$x" "$y"
    focus "$main"
    keys Return
    expect '^lab-scope ' "$1-enter"
    xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
    expect '^lab-scope ' "$1-double-click"
    click_in "$main" "$x" "$y"
    click_in "$main" 202 50
    expect '^lab-scope ' "$1-toolbar"
    # The Edit menu hangs from 41,19; its entries Edit... and Set timer... are 54 and 214 pixels down.
    click_in "$main" 56 8
    click_in "$main" 86 73
    expect '^lab-scope ' "$1-edit-menu"
    click_in "$main" 56 8
    click_in "$main" 100 233
    expect '^Timer$' "$1-edit-menu-timer"
    click_in "$main" "$x" "$y" 3
    shot root "$1-context-menu"
    click_in "$main" $((x + 45)) $((y + 54))
    expect '^lab-scope ' "$1-context-menu-edit"
    click_in "$main" "$x" "$y" 3
    click_in "$main" $((x + 45)) $((y + 214))
    expect '^Timer$' "$1-context-menu-timer"
}

say "large icons"
start_in_view 0
shot root large-icons
open_every_way large-icons 566 175

say "small icons: the long name is cut short"
start_in_view 1
shot root small-icons
open_every_way small-icons 410 141
click_in "$main" 780 119
focus "$main"
keys Return
expect 'boiler' small-icons-long-name

say "list"
start_in_view 2
shot root list
open_every_way list 240 295

say "details"
start_in_view 3
shot root details
open_every_way details 240 277

say "done: screenshots in $OUT"
