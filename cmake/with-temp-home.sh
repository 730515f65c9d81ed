#!/bin/sh
# Runs one test program with per-user folders of its own, removed afterwards, so that no test
# reads or overwrites the user's settings, logs, data or caches (the GL driver keeps its shader
# cache under XDG_CACHE_HOME), and temporary files of two runs at once never meet.
d=$(mktemp -d "${TMPDIR:-/tmp}/xaltest-home-XXXXXX") || exit 1
mkdir -p "$d/home" "$d/tmp"
TMPDIR="$d/tmp" HOME="$d/home" XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" XDG_CACHE_HOME="$d/cache" "$@"
rc=$?
rm -rf "$d"
exit $rc
