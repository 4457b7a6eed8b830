#!/bin/sh
# Checks that the code keeps one naming dialect: clang-tidy's readability-identifier-naming with the
# rules of .clang-tidy (case, m_ members), and a search for the old dialect's marks that case rules
# cannot see (type prefixes such as sName or bFlag, Visual Basic handler names such as x_Click).
# The plug-in contract's published names (app/pluginhost/api) are exempt.
# Usage: scripts/check-naming.sh [BUILD_DIR] [FILE...]   (BUILD_DIR: a configured build, default build)
set -u
cd "$(dirname "$0")/.." || exit 1
build=${1:-build}
[ $# -gt 0 ] && shift
if [ ! -f "$build/compile_commands.json" ]; then
    echo "no $build/compile_commands.json: configure first (cmake --preset default)" >&2
    exit 2
fi
# Generated headers must exist before clang-tidy reads the sources.
cmake --build "$build" --target zuvo_lang >/dev/null || exit 2
status=0
contract=$(grep -ho 'virtual [^(]*\bf[A-Z][A-Za-z]*(' app/pluginhost/api/*.h | sed 's/.*\b\(f[A-Z][A-Za-z]*\)(/\1/' | sort -u | tr '\n' '|')
if [ $# -gt 0 ]; then files="$*"; else
    files=$(find app plugins tools tests bench fuzz -name '*.cpp' ! -name '*_win.cpp' | sort)
fi
# shellcheck disable=SC2086
old=$(grep -nHE '\b((f|s|b|i|n|l|v)[A-Z][a-z][A-Za-z0-9]*|(mnu|cmd|chk|lbl|txt|cbo|lst|sld|pic|tmr)[A-Z][A-Za-z0-9]*|[A-Za-z0-9]+_(Click|Timer|Change))\b' \
    $(find app plugins tools tests bench fuzz -name '*.cpp' -o -name '*.h') |
    sed -e 's/"\([^"\\]\|\\.\)*"//g' -e "s/'\\\\.'//g" -e 's://.*$::' |
    grep -E '\b((f|s|b|i|n|l|v)[A-Z][a-z][A-Za-z0-9]*|(mnu|cmd|chk|lbl|txt|cbo|lst|sld|pic|tmr)[A-Z][A-Za-z0-9]*|[A-Za-z0-9]+_(Click|Timer|Change))\b' |
    grep -vE "\b(${contract}bPhysAddr)\b" || true)
if [ -n "$old" ]; then
    echo "Old-style names (type prefix or handler name):"
    echo "$old"
    status=1
fi
# clang cannot read GCC's precompiled headers: clang-tidy reads the compile commands without them (they
# hold only Qt's headers, which every file includes itself).
database=$(mktemp -d)
trap 'rm -rf "$database"' EXIT
sed -E 's# -Winvalid-pch -include [^ ]*/cmake_pch\.hxx##g' "$build/compile_commands.json" > "$database/compile_commands.json"
# shellcheck disable=SC2086
run-clang-tidy -quiet -p "$database" $files 2>/dev/null | grep -E 'warning: invalid case style' | sort -u > "$build/naming-warnings.txt"
if [ -s "$build/naming-warnings.txt" ]; then
    cat "$build/naming-warnings.txt"
    echo "$(wc -l < "$build/naming-warnings.txt") names do not follow .clang-tidy"
    status=1
fi
[ $status -eq 0 ] && echo "naming: all names follow the rules"
exit $status
