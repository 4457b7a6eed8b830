#!/bin/sh
# Shows that two builds of zuvo write the same bytes: every hosts file of tests/data/hosts and
# data/hosts, and three settings files (none, hand-typed, every key changed), go through a
# `/Close` run of each build, which loads the hosts file and the settings and writes both back on
# exit. The runs happen in a network namespace of their own with no interface up, so nothing can
# leave the machine whatever the files hold.
#
#   scripts/compare-saved-files.sh OLD_BIN_DIR NEW_BIN_DIR
#
# Prints one line per case and "same" or the differing files; exits 1 when any case differs.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 OLD_BIN_DIR NEW_BIN_DIR" >&2
    exit 2
fi
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Settings as a user might have left them: values typed by hand, tools, a plug-in section.
hand_typed() {
    cat <<'EOF'
[Settings]
FirstStart=0
CheckForUpdate=0
DisableSplashscreen=1
Ping_TimeOut= 250
RefreshTime=2000
ShowLog=True
UseMutiThreading=false
ListType=3
Header1=1000.5
Language=English.lng
EvtStateChange=notify-send "%name% is %state%"
bEvtStateChange=-1
BindToAddress=127.0.0.1
ZuvoDestinationPort=7

[Settings/Tools]
Tool0=Ping|ping %ip%
Tool1=SSH|ssh %name%

[DornquillWinShutdown]
Domain=OFFICE
EOF
}

# Every key with a value other than its default.
all_changed() {
    cat <<'EOF'
[Settings]
AutoArrangeIcons=1
BindToAddress=192.0.2.1
CheckForUpdate=0
DisableInstanceCheck=1
DisableSplashscreen=1
DisplayStateChangedNotification=0
DoNotUnloadForms=1
EvtAfterWake=echo after %name%
EvtBeforeWake=echo before %name%
EvtStateChange=echo state %name%
FirstStart=0
Header1=100
Header2=200
Header3=300
Header4=400
Header5=500
Header6=600
HelpFile=help.html
Language=English.lng
ListType=2
MinimizeToTray=0
OneIconPerHost=1
Ping_TimeOut=900
RefreshTime=9000
ShowActiveTimer=0
ShowConnectionType=0
ShowLog=1
ShowOnlineState=0
ShowTooltipsInListview=0
ShutdownPln=DornquillWinShutdown.cWinShutdown
StandartHostsFile=/nonexistent/Hosts.xml
ThreadPriority=4
UseGroupView=1
UseMutiThreading=0
WindowPos_Height=7000
WindowPos_Left=300
WindowPos_Top=450
WindowPos_Width=9000
WindowState=0
ZUVO_TimeOut=30
ZuvoDestinationPort=4000
bEvtAfterWake=1
bEvtBeforeWake=1
bEvtStateChange=1
EOF
}

# run BIN_DIR HOME HOSTS_FILE SETTINGS_KIND: one /Close run in HOME; prints its exit code.
run() {
    bin=$1 home=$2 hosts=$3 kind=$4
    mkdir -p "$home/config/Tessvan" "$home/runtime" "$home/data"
    chmod 700 "$home/runtime"
    case $kind in
    none) ;;
    hand-typed) hand_typed >"$home/config/Tessvan/Quorvel.conf" ;;
    all-changed) all_changed >"$home/config/Tessvan/Quorvel.conf" ;;
    esac
    cp "$hosts" "$home/data/"
    code=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/data" \
        unshare --net "$bin/zuvo" /WakeGroup no-such-group-here /WakeFile "$home/data/$(basename "$hosts")" \
        /Close >"$home/output" 2>&1 </dev/null || code=$?
    echo "$code" >"$home/exit-code"
}

differences=0
cases=0
for hosts in "$source_dir"/tests/data/hosts/* "$source_dir"/data/hosts/*; do
    for kind in none hand-typed all-changed; do
        name="$(basename "$hosts") with settings $kind"
        case_dir="$work/$cases"
        run "$old" "$case_dir/old" "$hosts" "$kind"
        run "$new" "$case_dir/new" "$hosts" "$kind"
        cases=$((cases + 1))
        differing=""
        for file in exit-code "data/$(basename "$hosts")" config/Tessvan/Quorvel.conf; do
            if ! cmp -s "$case_dir/old/$file" "$case_dir/new/$file"; then
                differing="$differing $file"
            fi
        done
        rewritten=kept
        cmp -s "$hosts" "$case_dir/new/data/$(basename "$hosts")" || rewritten=rewritten
        if [ -z "$differing" ]; then
            echo "same (exit code $(cat "$case_dir/old/exit-code"), hosts file $rewritten): $name"
        else
            echo "DIFFERENT:$differing: $name"
            differences=$((differences + 1))
        fi
    done
done
echo "$cases cases, $differences different"
[ "$differences" -eq 0 ]
