#!/bin/sh
# Links planted at every name the program writes into the user's folders (run it under
# cmake/with-temp-home.sh): a first start (from the data pack) writes its settings, its cache
# and its statistics; each of those files is then replaced by a link to a file outside, and a
# second start must replace the links with files of its own, leaving the outside file as it was.
set -u
exe=$1
work=${TMPDIR:-/tmp}/user-folder-links-$$
log=$work/log
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
folders="${XDG_CONFIG_HOME:-$HOME/.config}/VargantsArena ${XDG_DATA_HOME:-$HOME/.local/share}/VargantsArena ${XDG_CACHE_HOME:-$HOME/.cache}/VargantsArena"

fail() {
    echo "FAIL: $*"
    echo "---- log of the run ----"
    cat "$log"
    exit 1
}

run() {
    : > "$log"
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -noxaldebug=0 >> "$log" 2>&1 &
    pid=$!
    tries=0
    until grep -q "Loop : M3D/INTRO" "$log"; do
        tries=$((tries + 1))
        if [ $tries -gt 900 ] || ! kill -0 $pid 2>/dev/null; then break; fi
        sleep 0.1
    done
    kill -INT $pid 2>/dev/null
    wait $pid
    status=$?
    [ "$status" -eq 0 ] || fail "status $status"
    if grep -q "Sanitizer" "$log"; then fail "sanitizer report"; fi
}

run
names=$(find $folders -type f 2>/dev/null)
[ -n "$names" ] || fail "the first start wrote nothing into the user's folders"
echo "outside" > "$work/outside"
count=0
for f in $names; do
    rm -f "$f"
    ln -s "$work/outside" "$f"
    count=$((count + 1))
done
run
[ "$(cat "$work/outside")" = "outside" ] || fail "a planted link was written through"
for f in $names; do
    case "$f" in *.lock) continue ;; esac
    [ -L "$f" ] && fail "still a link after the start: $f"
done
echo "user's folders: $count planted links, none written through"
