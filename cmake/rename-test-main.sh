#!/bin/sh
# rename-test-main.sh ENTRY OBJECT...: renames the symbol main in each object to ENTRY, so that the
# tests of one folder link into one program (see ZuvoTesting.cmake).
set -eu
entry=$1
shift
for object in "$@"; do
    objcopy --redefine-sym "main=$entry" "$object"
done
