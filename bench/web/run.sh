#!/bin/sh
# Measures `zuvo --serve` on a 100-host file in a network namespace of its own (loopback only):
# GET /api/v1/hosts with wrk at 64 connections beside nginx (Debian's, own config and prefix, stopped by
# PID) serving the same JSON as a static file, wake request to magic packet on the wire, and 1,000 open
# event streams (memory, and the time until every one has a state change). Needs root and nginx
# (scripts/install-deps.sh --bench). Usage: bench/web/run.sh [ZUVO]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
zuvo=${1:-$here/../../build/bin/zuvo}
exec unshare -n /usr/bin/python3 "$here/measure.py" "$(cd "$(dirname "$zuvo")" && pwd)/$(basename "$zuvo")"
