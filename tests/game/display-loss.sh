#!/bin/sh
# display-loss.sh VARGANTS: a game waiting at its start window on a virtual X server of this
# script's own; the server is killed under it, and the game must end within a few seconds with a
# failure status and its reason (run it under cmake/with-temp-home.sh). It once kept running,
# deaf to SIGTERM: Xlib's exit ran the destructors into SDL, which waited on the dead connection.
set -u
exe=$1
d=$(mktemp -d "${TMPDIR:-/tmp}/display-loss-XXXXXX") || exit 1
log=$d/game.log
game=
server=
fail() {
    echo "FAIL: $*"
    echo "---- log of the game ----"
    cat "$log" 2>/dev/null
    [ -n "$game" ] && kill -9 "$game" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$d"
    exit 1
}
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$d/display" 2>"$d/server.log" &
server=$!
waited=0
until grep -q '^[0-9][0-9]*$' "$d/display" 2>/dev/null; do
    kill -0 "$server" 2>/dev/null && [ $waited -lt 300 ] || fail "the virtual X server did not start"
    sleep 0.1
    waited=$((waited + 1))
done
# Nobody answers the start window: it waits for a person, as on a desktop.
env -u VARGANTS_HEADLESS -u VARGANTS_FORM_ANSWERS DISPLAY=":$(cat "$d/display")" \
    "$exe" -directx=1 -StartWindow=1 -son=0 -noxaldebug=0 > "$log" 2>&1 &
game=$!
waited=0
until grep -q -F "Start window : up, waiting for a choice" "$log" 2>/dev/null; do
    kill -0 "$game" 2>/dev/null || fail "the game ended before its start window"
    [ $waited -lt 1200 ] || fail "no start window after two minutes"
    sleep 0.1
    waited=$((waited + 1))
done
# The window's loop is running; then the display goes.
sleep 1
kill "$server"
wait "$server" 2>/dev/null
server=
waited=0
while kill -0 "$game" 2>/dev/null; do
    [ $waited -lt 100 ] || fail "the game still runs 10 s after its display went away"
    sleep 0.1
    waited=$((waited + 1))
done
wait "$game"
rc=$?
game=
[ $rc -ne 0 ] || fail "the game ended with status 0 without its display"
grep -q -F "the connection to the display was lost" "$log" || fail "the game did not say why it ended"
tail -n 3 "$log"
rm -rf "$d"
echo "PASS display loss (status $rc)"
