# Shared steps of the user tours (scripts/tour-*.sh), sourced by them.
#
# A tour runs zuvo as a new user would: under its own Xvfb, with settings and
# hosts files in a temporary home, driven by xdotool. It re-starts itself in a
# private network namespace (root needed) whose only device is loopback, so
# every wake packet and echo request of the tour stays inside it; tcpdump
# records the wake packets there.

tour_init() { # NAME DISPLAY_NUMBER
    TOUR=$1
    NUM=$2
    if [ -z "${TOUR_NAMESPACE:-}" ]; then
        [ "$(id -u)" -eq 0 ] || { echo "$TOUR needs root (network namespace)"; exit 1; }
        ./scripts/install-deps.sh --tours
        exec unshare -n env TOUR_NAMESPACE=1 "$0" "$NUM"
    fi
    ip link set lo up
    export DISPLAY=":$NUM"
    OUT=${TOUR_OUT:-build/tours/$TOUR}
    rm -rf "$OUT"
    mkdir -p "$OUT"
    HOME_DIR=$(mktemp -d)
    mkdir -p "$HOME_DIR/config" "$HOME_DIR/data" "$HOME_DIR/runtime"
    chmod 700 "$HOME_DIR/runtime"
    ZUVO_PID=
    XVFB_PID=
    CAPTURE_PID=
    trap tour_cleanup EXIT
    Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    i=0
    until xdpyinfo >/dev/null 2>&1 || [ $i -ge 50 ]; do sleep 0.1; i=$((i + 1)); done
    STEP=0
}

tour_cleanup() {
    [ -n "$ZUVO_PID" ] && kill "$ZUVO_PID" 2>/dev/null
    [ -n "$CAPTURE_PID" ] && kill "$CAPTURE_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    rm -rf "$HOME_DIR"
}

say() { echo "[$TOUR] $*"; }

zuvo_start() {
    XDG_CONFIG_HOME="$HOME_DIR/config" XDG_DATA_HOME="$HOME_DIR/data" XDG_RUNTIME_DIR="$HOME_DIR/runtime" \
        ./build/bin/zuvo >>"$OUT/zuvo.out" 2>&1 &
    ZUVO_PID=$!
}

# Waits until zuvo has ended by itself (File > Exit); fails after 15 s.
zuvo_wait_exit() {
    i=0
    while kill -0 "$ZUVO_PID" 2>/dev/null; do
        [ $i -ge 150 ] && { say "zuvo did not exit"; return 1; }
        sleep 0.1
        i=$((i + 1))
    done
    wait "$ZUVO_PID" 2>/dev/null || true
    ZUVO_PID=
}

# The id of the visible window whose title matches the pattern; waits up to 15 s.
window() {
    timeout 15 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}

# Screenshot of one window (or the whole screen with "root") as NN-NAME.png.
shot() { # WINDOW NAME
    sleep 0.8
    STEP=$((STEP + 1))
    file=$(printf '%s/%02d-%s.png' "$OUT" "$STEP" "$2")
    if [ "$1" = root ]; then
        import -window root "$file"
    else
        import -window "$1" "$file"
    fi
    say "screenshot $file"
}

# Clicks at a position inside a window (window-relative pixels).
click_in() { # WINDOW X Y [BUTTON]
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.2 click "${4:-1}"
    sleep 0.7
}

type_text() { xdotool type --delay 30 "$1"; }

keys() { xdotool key --delay 80 "$@"; sleep 0.3; }

# Gives a window the keyboard focus (there is no window manager under Xvfb).
focus() { xdotool windowfocus --sync "$1"; sleep 0.2; }

# Records the UDP packets to the wake port on loopback.
capture_start() { # FILE
    tcpdump -i lo -n -l -U -w "$1" udp port 9 >/dev/null 2>&1 &
    CAPTURE_PID=$!
    sleep 1
}

capture_stop() {
    sleep 1
    kill "$CAPTURE_PID" 2>/dev/null
    wait "$CAPTURE_PID" 2>/dev/null || true
    CAPTURE_PID=
}

fail() {
    say "FAILED: $*"
    exit 1
}
