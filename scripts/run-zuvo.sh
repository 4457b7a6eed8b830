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
exec ./build/bin/zuvo "$@"
