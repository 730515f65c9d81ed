#!/bin/sh
# A computer-only duel saved at a turn and loaded back (run it under cmake/with-temp-home.sh):
# the digest of every unit written when the save was made and the one written from the loaded
# save agree line for line, with the save packed and with it in plain folders (-SauvegardeQDL).
# Then the pack damaged in its middle: the save is refused whole, said, and the run ends with 1.
#   save-load.sh VARGANTS
set -u
exe=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/save-load-XXXXXX")

fail() {
    echo "FAIL: $*"
    for f in "$dir"/*.log; do
        echo "---- $f"
        tail -n 60 "$f"
    done
    exit 1
}

run() {
    log=$1
    shift
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 -IAContreIA=1 -seed=7 \
        "$@" > "$log" 2>&1
}

for mode in pack plain; do
    plain=-SauvegardeQDL=0
    [ $mode = plain ] && plain=-SauvegardeQDL=1
    run "$dir/save-$mode.log" $plain -SaveAtTurn=20 -Digest="$dir/a-$mode.txt" || fail "$mode: the saving run ended with status $?"
    grep -q "Saved game : QUICKSAVE saved at turn 20" "$dir/save-$mode.log" || fail "$mode: no quick save at turn 20"
    [ -s "$dir/a-$mode.txt" ] || fail "$mode: no digest written at the save"
    run "$dir/load-$mode.log" $plain -LoadSave=quicksave -MatchTurns=0 -Digest="$dir/b-$mode.txt" ||
        fail "$mode: the loading run ended with status $?"
    grep -q "Saved game : quicksave loads first" "$dir/load-$mode.log" || fail "$mode: the save was not found"
    grep -q "Map objects : [1-9][0-9]* object(s) from SaveQDL\\\\NoCVS\\\\" "$dir/load-$mode.log" ||
        fail "$mode: no object rebuilt from the save"
    if ! cmp -s "$dir/a-$mode.txt" "$dir/b-$mode.txt"; then
        diff "$dir/a-$mode.txt" "$dir/b-$mode.txt" | head -n 40
        fail "$mode: the loaded save's digest differs from the saved one"
    fi
    echo "$mode: $(wc -l < "$dir/a-$mode.txt") unit(s) alike"
done

packs=${XDG_DATA_HOME:-$HOME/.local/share}/VargantsArena/Save
set -- "$packs"/*.dat
[ $# -eq 1 ] && [ -f "$1" ] || fail "not one pack in $packs: $*"
size=$(wc -c < "$1")
printf 'DAMAGED-DAMAGED-' | dd of="$1" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
run "$dir/damaged.log" -SauvegardeQDL=0 -LoadSave=quicksave -MatchTurns=0
rc=$?
[ $rc -eq 1 ] || fail "the damaged save: status $rc, not 1"
grep -q "Saved game \"quicksave\" cannot be loaded: .* is damaged" "$dir/damaged.log" || fail "the damaged save: no message"
! grep -q "Map objects : [0-9]* object(s) from SaveQDL" "$dir/damaged.log" || fail "the damaged save was loaded in part"
echo "damaged: refused whole"
rm -rf "$dir"
echo "PASS save and load"
