#!/bin/sh
# Starts the built program; without a display it says so instead of failing in the toolkit.
set -eu
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display is available (DISPLAY is not set), so the window of zuvo cannot be shown."
    echo "Run 'make run' from a desktop session, or use zuvo's command-line actions with /Close."
    exit 0
fi
exec ./build/bin/zuvo "$@"
