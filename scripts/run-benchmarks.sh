#!/bin/sh
# Runs every benchmark program that the build made in build/bench.
set -eu
cd "$(dirname "$0")/.."
for b in build/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $b"
    "$b"
done
