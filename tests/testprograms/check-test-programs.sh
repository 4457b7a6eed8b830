#!/bin/sh
# check-test-programs.sh BUILD_DIR SOURCE_DIR: the tests of a folder share one program (cmake/ZuvoTesting.cmake).
# Checks that each program runs exactly the test it is asked for, under every name, that a name it
# does not know fails instead of passing with nothing run, and that no two tests of one program define
# the same symbol in their own sources (the linker would keep one of two inline definitions silently).
set -u
build=$1
sources=$2
tests_dir=$build/tests
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

programs=$(find "$tests_dir" -maxdepth 1 -type f -name 'tests_*' -perm -u+x | sort)
[ -n "$programs" ] || { echo "FAIL: no test programs in $tests_dir"; exit 1; }
for program in $programs; do
    folder=${program##*/tests_}
    usage=$("$program" 2>&1 >/dev/null)
    code=$?
    [ $code -eq 2 ] || fail "$program without a test name ended with $code, not 2"
    "$program" tst_nosuchtest >/dev/null 2>&1
    code=$?
    [ $code -eq 2 ] || fail "$program tst_nosuchtest ended with $code, not 2"
    names=$(printf '%s\n' "$usage" | sed -n 's/^  \(tst_[A-Za-z0-9_]*\)$/\1/p')
    [ -n "$names" ] || fail "$program lists no tests"
    classes=""
    for name in $names; do
        link=$tests_dir/$name
        [ "$(readlink "$link")" = "tests_$folder" ] || fail "$link does not lead to tests_$folder"
        # A function no test has: Qt Test names the class and runs nothing.
        started=$("$link" zuvoNoSuchFunction 2>&1 | sed -n 's/^\*\*\*\*\*\*\*\*\* Start testing of \([A-Za-z0-9_]*\) .*/\1/p')
        byArgument=$("$program" "$name" zuvoNoSuchFunction 2>&1 | sed -n 's/^\*\*\*\*\*\*\*\*\* Start testing of \([A-Za-z0-9_]*\) .*/\1/p')
        [ -n "$started" ] || fail "$name started through its link runs no Qt Test class"
        [ "$started" = "$byArgument" ] || fail "$name runs $started through its link but $byArgument by argument"
        source=$sources/tests/$folder/$name.cpp
        declared=$(grep -ohE '(QTEST_[A-Z_]*MAIN|ZUVO_LAN_TEST_MAIN(_WITH)?)\((Test[A-Za-z0-9_]*)' "$source" 2>/dev/null | sed 's/.*(//')
        if [ -n "$declared" ] && [ "$declared" != "$started" ]; then
            fail "$name runs $started, its source declares $declared"
        fi
        classes="$classes $started"
    done
    twice=$(printf '%s\n' $classes | sort | uniq -d)
    [ -z "$twice" ] || fail "tests_$folder runs $twice under more than one name"

    # Symbols defined in a test's own source file, per test (the line table names the file, also in
    # a batch of several tests); one defined by two tests is a clash.
    objects=$(find "$build/tests/$folder/CMakeFiles/tests_$folder.dir" -name '*.o')
    clashes=$(for object in $objects; do
        nm -C -l --defined-only "$object" 2>/dev/null |
            awk -F'\t' '$2 ~ /\/tests\/[^\/]*\/tst_[^\/]*\.cpp:/ && $1 ~ /^[0-9a-f]+ [TDBRVWu] / {
                s = $1; sub(/^[0-9a-f]+ [A-Za-z] /, "", s)
                t = $2; sub(/\.cpp:.*/, "", t); sub(/.*\//, "", t)
                if (s !~ /^zuvoTestEntry_/) print s "\t" t }'
    done | sort -u | awk -F'\t' '{ n[$1]++; where[$1] = where[$1] " " $2 } END {
        for (s in n) if (n[s] > 1) print s ":" where[s] }')
    [ -z "$clashes" ] || fail "tests of tests_$folder define the same symbols: $clashes"
done
[ $status -eq 0 ] && echo "every test program runs the test it is asked for; no clashes"
exit $status
