#!/bin/sh
# check-run-benchmarks.sh SCRIPT: scripts/run-benchmarks.sh on a folder of three stand-in programs, the
# first of which fails and the second refuses: all three run, each is reported, and the script fails.
set -u
script=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
for name in bench_a:3 bench_b:77 bench_c:0; do
    program=$folder/${name%%:*}
    printf '#!/bin/sh\ntouch "%s.ran"\nexit %s\n' "$program" "${name##*:}" >"$program"
    chmod +x "$program"
done
output=$("$script" "$folder")
code=$?
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
[ $code -ne 0 ] || fail "the script passed although bench_a failed"
for name in bench_a bench_b bench_c; do
    [ -e "$folder/$name.ran" ] || fail "$name did not run"
done
printf '%s\n' "$output" | grep -qx 'passed: bench_c' || fail "bench_c not reported as passed"
printf '%s\n' "$output" | grep -qx 'failed: bench_a(exit 3) bench_b(refused)' || fail "failures not reported"
[ $status -eq 0 ] || printf '%s\n' "$output"
exit $status
