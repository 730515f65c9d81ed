#!/bin/sh
# Compiler launcher of test.sh's gcc warnings check: gcc reads each source with every warning
# of its front end and writes no code; the object file is left empty, so that ninja knows
# the source is checked and checks it again only when it or a header changes. The table
# generator alone is compiled for real: the tree runs it to make the parse tables; so is a
# precompiled header, which the checks of the sources read.
case "$*" in
    *parsegen/ParseGen.cpp*|*/cmake_pch.hxx.cxx*) exec "$@" ;;
esac
out=
prev=
for a in "$@"; do
    if [ "$prev" = "-o" ]; then out=$a; fi
    prev=$a
done
"$@" -fsyntax-only || exit $?
if [ -n "$out" ]; then : > "$out"; fi
