#!/bin/sh
# Starts the built program. Without a display it cannot show its window, so it
# probes the hosts of the sample hosts file once instead (zuvo --status).
set -eu
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display is available (DISPLAY is not set), so the window of zuvo cannot be shown."
    echo "Instead: zuvo --status --wake-file data/hosts/sample.xml (name, address, state, round trip):"
    rc=0
    ./build/bin/zuvo --status --wake-file data/hosts/sample.xml || rc=$?
    echo "zuvo --status ended with exit code $rc (0: every host answered)."
    echo "Actions without a window: zuvo /Wake \"pc1;pc2\" /WakeFile FILE /Close (see zuvo --help)."
    exit 0
fi
# With a display: the window, on the sample hosts file data/hosts/office.xml
# (a dozen hosts in three groups on 127.0.0.x addresses). It runs with its
# own settings folder, build/run-home, so your own settings and hosts files
# stay untouched; ZUVO_OWN_SETTINGS=1 runs it with your settings instead.
if [ "${ZUVO_OWN_SETTINGS:-0}" != "1" ]; then
    home="$(pwd)/build/run-home"
    mkdir -p "$home/Tessvan"
    [ -f "$home/hosts.xml" ] || cp data/hosts/office.xml "$home/hosts.xml"
    if [ ! -f "$home/Tessvan/Quorvel.conf" ]; then
        printf '[Settings]\nFirstStart=0\nStandartHostsFile=%s\nUseGroupView=1\nListType=3\nHeader1=2100\nHeader3=2450\n' \
            "$home/hosts.xml" >"$home/Tessvan/Quorvel.conf"
    fi
    export XDG_CONFIG_HOME="$home"
fi
exec ./build/bin/zuvo "$@"
