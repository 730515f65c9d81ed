#!/bin/sh
# Runs one test program with per-user folders of its own, removed afterwards, so that no test
# reads or overwrites the user's settings, logs, data or caches (the GL driver keeps its shader
# cache under XDG_CACHE_HOME), and temporary files of two runs at once never meet.
# Nothing it runs waits for a person or for hardware: message boxes are answered by their
# unattended default (VARGANTS_DIALOG_ANSWER=default, so a Retry never loops and a Yes/No is
# No), and sound goes to SDL's dummy output (SDL_AUDIODRIVER=dummy). A value the caller set is
# kept: a test may ask for another answer or for a real sound output.
# With a display in the calling shell SDL's video start opens D-Bus: no session bus is started
# for it, and the buffers libdbus keeps to the end are named in the leak checker's suppressions
# (foreign libraries only: the project's own leaks stay reported).
here=$(cd "$(dirname "$0")" && pwd)
case "${LSAN_OPTIONS:-}" in
  *suppressions=*) ;;
  *) LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"; export LSAN_OPTIONS ;;
esac
DBUS_SESSION_BUS_ADDRESS=disabled:
export DBUS_SESSION_BUS_ADDRESS
# The checkout's data is read, never written: a run from it makes its generated files ("zzGen"
# folders) in the cache below, as for a tree it cannot write.
XAL_READ_ONLY_DATA="${XAL_READ_ONLY_DATA:-$(dirname "$here")/data}"
export XAL_READ_ONLY_DATA
d=$(mktemp -d "${TMPDIR:-/tmp}/xaltest-home-XXXXXX") || exit 1
mkdir -p "$d/home" "$d/tmp"
# XAL_WARM_CACHE names a cache folder a setup run filled: copied in, the run starts from the
# binaries it made instead of compiling every data text again (one cold start is tested once),
# with their times: a generated file older than what it was made from is made again.
if [ -n "${XAL_WARM_CACHE:-}" ] && [ -d "$XAL_WARM_CACHE" ]; then
  mkdir -p "$d/cache" && cp -Rp "$XAL_WARM_CACHE/." "$d/cache/"
fi
# XAL_GL_SHADER_CACHE names a shader cache the software GL driver shares between the runs of
# one test session (test.sh puts it in the build tree): a run then reads the shaders an earlier
# one compiled instead of compiling them again, a third of a short drawn run's CPU. What it
# draws is the same either way.
if [ -n "${XAL_GL_SHADER_CACHE:-}" ]; then
  mkdir -p "$XAL_GL_SHADER_CACHE" && MESA_SHADER_CACHE_DIR=$XAL_GL_SHADER_CACHE && export MESA_SHADER_CACHE_DIR
fi
TMPDIR="$d/tmp" HOME="$d/home" XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" XDG_CACHE_HOME="$d/cache" \
    VARGANTS_DIALOG_ANSWER="${VARGANTS_DIALOG_ANSWER:-default}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$@"
rc=$?
rm -rf "$d"
exit $rc
