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
# Most files are compiled inside a batch file, the libraries' by CMake's unity build, the tests' by
# cmake/ZuvoTesting.cmake: give each one the batch's command, with the macros the batch defines for it.
python3 - "$database/compile_commands.json" <<'PY'
import json, re, shlex, sys
path = sys.argv[1]
entries = json.load(open(path))
added = []
for entry in entries:
    if not re.search(r"(/tests_[A-Za-z0-9]+_[0-9]+\.cpp|/Unity/unity_[0-9]+_cxx\.cxx)$", entry["file"]):
        continue
    macros = []
    for line in open(entry["file"]):
        define = re.match(r"#define (\w+) (.*)$", line)
        include = re.match(r'#include "(.*)"$', line)
        if define and define.group(1) != "main":
            macros.append("-D%s=%s" % (define.group(1), define.group(2)))
        elif include:
            command = entry["command"].replace(entry["file"], include.group(1))
            command = command.replace(" -c ", " %s -c " % " ".join(shlex.quote(m) for m in macros), 1)
            added.append({"directory": entry["directory"], "command": command, "file": include.group(1)})
        elif line.startswith("#undef main"):
            macros = []
json.dump(entries + added, open(path, "w"), indent=1)
PY
# shellcheck disable=SC2086
# clang-tidy colours its findings even into a pipe; the colours go before the search. Code that moc
# generated (in the build folder) follows moc's names.
run-clang-tidy -quiet -p "$database" $files 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' |
    grep -E 'warning: invalid case style' | grep -v "^$(cd "$build" && pwd)/" | sort -u > "$build/naming-warnings.txt"
if [ -s "$build/naming-warnings.txt" ]; then
    cat "$build/naming-warnings.txt"
    echo "$(wc -l < "$build/naming-warnings.txt") names do not follow .clang-tidy"
    status=1
fi
[ $status -eq 0 ] && echo "naming: all names follow the rules"
exit $status
