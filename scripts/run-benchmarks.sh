#!/bin/sh
# run-benchmarks.sh [FOLDER]: runs every benchmark program in FOLDER (build/bench, what the build
# made), one after another, each to its end, and reports each: passed, refused (no sandbox of its own: run as root) or failed with its exit
# code. Exits nonzero when any did not pass. Each program enters a network namespace of its own
# before it does anything (bench/benchsandbox.h), so nothing it sends can reach a real network.
set -u
cd "$(dirname "$0")/.."
refused=77
folder=${1:-build/bench}
passed="" failed="" found=0
for b in "$folder"/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    found=$((found + 1))
    name=${b##*/}
    echo "== $name"
    "$b"
    code=$?
    case $code in
    0) passed="$passed $name" ;;
    $refused) failed="$failed $name(refused)" ;;
    *) failed="$failed $name(exit $code)" ;;
    esac
done
echo "== summary"
if [ "$found" -eq 0 ]; then
    echo "no benchmark programs in $folder"
    exit 1
fi
echo "passed:${passed:- none}"
echo "failed:${failed:- none}"
[ -z "$failed" ]
