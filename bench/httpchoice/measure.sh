#!/bin/sh
# Runs inside the namespace of run.sh: one server at a time, wrk at 8 and at 64 connections.
set -eu
out=$1
ip link set lo up
measure() {
    name=$1; connections=$2; url=$3; shift 3
    "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 1
    wrk -t2 -c"$connections" -d10s --latency ${ZUVO_BENCH_TOKEN:+-H "Authorization: Bearer $ZUVO_BENCH_TOKEN"} "$url" \
        > "$out/$name.txt"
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
    [ -z "${2:-}" ] || measure zuvo-serve $c http://127.0.0.1:8790/api/v1/hello "$2" --serve --listen 127.0.0.1:8790
done
