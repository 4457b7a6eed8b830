#!/bin/sh
# Runs inside the namespace of run.sh: one server at a time, wrk at 8 and at 64 connections.
set -eu
out=$1
zuvo=${2:-}
ip link set lo up
if [ -n "$zuvo" ]; then
    export XDG_CONFIG_HOME="$out/config" XDG_RUNTIME_DIR="$out/runtime" XDG_DATA_HOME="$out/data"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    cp "$3" "$out/hosts.xml"
    token=$("$zuvo" --add-token bench 2>/dev/null)
fi
measure() {
    name=$1; connections=$2; url=$3; shift 3
    "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 1
    wrk -t2 -c"$connections" -d10s --latency ${token:+-H "Authorization: Bearer $token"} "$url" > "$out/$name.txt"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    rps=$(awk '/Requests\/sec/ {print $2}' "$out/$name.txt")
    p99=$(awk '$1 == "99%" {print $2}' "$out/$name.txt")
    bad=$(awk '/Non-2xx/ {print "non-2xx " $4}' "$out/$name.txt")
    echo "$name	$connections conn	$rps req/s	p99 $p99	$bad"
}
for c in 8 64; do
    measure qthttpserver $c http://127.0.0.1:8788/hello "$out/qt" 8788
    measure cpp-httplib $c http://127.0.0.1:8789/hello "$out/httplib" 8789
    if [ -n "$zuvo" ]; then
        measure "zuvo-page" $c http://127.0.0.1:8790/ "$zuvo" --serve --listen 127.0.0.1:8790 --wake-file "$out/hosts.xml"
        measure "zuvo-hosts" $c http://127.0.0.1:8790/api/v1/hosts "$zuvo" --serve --listen 127.0.0.1:8790 \
            --wake-file "$out/hosts.xml"
    fi
done
