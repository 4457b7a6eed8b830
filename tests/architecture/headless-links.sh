#!/bin/sh
# What runs without a window loads no graphics stack: zuvod's shared libraries, with everything they
# pull in, hold neither Qt Gui nor Qt Widgets. (The configuration already refuses such a link; this
# checks the program as the loader sees it.)
# Usage: headless-links.sh PROGRAM...
set -eu
status=0
for program in "$@"; do
    libraries=$(ldd "$program") || { echo "FAIL: ldd cannot read $program" >&2; exit 1; }
    if echo "$libraries" | grep -E 'libQt6(Gui|Widgets|OpenGL|Svg)\.so'; then
        echo "FAIL: $program loads the libraries above" >&2
        status=1
    else
        echo "$program: $(echo "$libraries" | grep -c '=>') libraries, none of Qt Gui or Widgets"
    fi
done
exit $status
