#!/bin/sh
# Compares the HTTP libraries considered for `zuvo --serve` on one fixed answer, with wrk on loopback,
# inside a network namespace of its own. Usage: bench/httpchoice/run.sh [ZUVO_BINARY]
# With ZUVO_BINARY the program's own server is measured too: the page (GET /) and GET /api/v1/hosts of
# the sample hosts file (13 hosts), with a token made for the run.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -O2 -std=c++20 -fPIC "$here/qthttpserver_hello.cpp" -o "$out/qt" \
    $(pkg-config --cflags --libs Qt6HttpServer Qt6Core)
g++ -O2 -std=c++17 "$here/httplib_hello.cpp" -o "$out/httplib" $(pkg-config --cflags --libs cpp-httplib) -lpthread
exec unshare -rn sh "$here/measure.sh" "$out" "${1:-}" "$here/../../data/hosts/office.xml"
