#!/bin/sh
# The Windows branches of the code (the *_win.cpp files and the Q_OS_WIN blocks) are not built on
# Linux. Compiling them for Windows with MinGW against Qt's headers catches what would break the
# Windows build: wrong names, wrong types, missing includes. Syntax and types only, nothing is linked.
# Usage: check-windows-sources.sh SOURCE_DIR
set -u
source_dir=$1
compiler=x86_64-w64-mingw32-g++-posix
if ! command -v "$compiler" >/dev/null 2>&1; then
    echo "$compiler is missing (scripts/install-deps.sh installs it)"
    exit 77
fi
qt=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
cd "$source_dir" || exit 1
files=$( (find app plugins tools -name '*_win.cpp'; grep -rl 'Q_OS_WIN' app plugins tools --include='*.cpp') | sort -u)
# One compiler a core: each file is a separate check of two seconds or so, most of it Qt's headers.
jobs=$(nproc 2>/dev/null || echo 2)
export compiler qt
failures=$(printf '%s\n' $files | xargs -P "$jobs" -I{} sh -c '
    "$compiler" -std=c++20 -fsyntax-only -fPIC -Wno-attributes -DUNICODE -D_UNICODE \
        -DZUVO_VERSION="\"0.0.0\"" -DZUVO_BUILD_DATE="\"Jan  1 2000\"" -DZUVO_BUILD_TIME="\"00:00:00\"" \
        -DZUVO_INSTALL_PLUGIN_DIR="\"\"" \
        -I"$qt" -I"$qt/QtCore" -I"$qt/QtGui" -I"$qt/QtWidgets" -I"$qt/QtNetwork" \
        -Iapp -Iapp/pluginhost/api -I"$(dirname "$1")" "$1" >&2 || echo "FAILED: $1"' sh {})
echo "$(echo "$files" | wc -w) Windows sources checked"
if [ -n "$failures" ]; then
    echo "$failures"
    exit 1
fi
exit 0
