#!/bin/sh
# A computer-only duel saved early (turn 40, in a pack) and mid-fight (turn 100, in plain folders,
# -SauvegardeQDL) and loaded back (run it under cmake/with-temp-home.sh): right after the load the
# units are those of the save, line for line, and the match counts its turns from the save's.
# Then two damaged packs, one cut in its table and one overwritten in its middle: each save is
# refused whole, the message says it is damaged and names the file, and the run ends with 1.
#   save-load.sh VARGANTS
set -u
exe=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/save-load-XXXXXX")

fail() {
    echo "FAIL: $*"
    for f in "$dir"/*.log; do
        echo "---- $f"
        grep -v -e "bufferunderrun" -e "since last call" "$f" | tail -n 60
    done
    exit 1
}

run() {
    log=$1
    shift
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 -IAContreIA=1 -seed=7 \
        "$@" > "$log" 2>&1
}

for case in pack:40 plain:100; do
    mode=${case%%:*}
    turn=${case#*:}
    plain=-SauvegardeQDL=0
    [ $mode = plain ] && plain=-SauvegardeQDL=1
    run "$dir/save-$mode.log" $plain -SaveAtTurn=$turn -Digest="$dir/at-save-$mode.txt" ||
        fail "$mode: the saving run ended with status $?"
    grep -q "Saved game : QUICKSAVE saved at turn $turn" "$dir/save-$mode.log" || fail "$mode: no quick save at turn $turn"
    [ -s "$dir/at-save-$mode.txt" ] || fail "$mode: no digest written at the save"
    run "$dir/load-$mode.log" $plain -LoadSave=quicksave -MatchTurns=0 -Digest="$dir/at-load-$mode.txt" ||
        fail "$mode: the loading run ended with status $?"
    grep -q "Saved game : quicksave loads first" "$dir/load-$mode.log" || fail "$mode: the save was not found"
    grep -q "Map objects : [1-9][0-9]* object(s) from SaveQDL\\\\NoCVS\\\\" "$dir/load-$mode.log" ||
        fail "$mode: no object rebuilt from the save"
    grep -q -F "Saved game : match resumed at turn $turn" "$dir/load-$mode.log" ||
        fail "$mode: the loaded match did not go on from turn $turn"
    if ! cmp -s "$dir/at-save-$mode.txt" "$dir/at-load-$mode.txt"; then
        diff "$dir/at-save-$mode.txt" "$dir/at-load-$mode.txt" | head -n 40
        fail "$mode: the loaded save's digest differs from the saved one"
    fi
    # The match goes on from the save's turn: -MatchTurns=0 ends it at its first turn after the load.
    grep -q "Match end : $turn turns, " "$dir/load-$mode.log" || fail "$mode: the loaded match does not count from turn $turn"
    echo "$mode: saved at turn $turn, $(wc -l < "$dir/at-save-$mode.txt") unit(s) alike at the load"
done

packs=${XDG_DATA_HOME:-$HOME/.local/share}/VargantsArena/Save
set -- "$packs"/*.dat
[ $# -eq 1 ] && [ -f "$1" ] || fail "not one pack in $packs: $*"
pack=$1
cp "$pack" "$dir/whole.dat"
size=$(wc -c < "$pack")
for damage in table middle; do
    cp "$dir/whole.dat" "$pack"
    if [ $damage = table ]; then
        # The pack's table is at its end: the last bytes go.
        head -c $((size - 24)) "$dir/whole.dat" > "$pack"
    else
        printf 'DAMAGED-DAMAGED-' | dd of="$pack" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
    fi
    run "$dir/damaged-$damage.log" -SauvegardeQDL=0 -LoadSave=quicksave -MatchTurns=0
    rc=$?
    [ $rc -eq 1 ] || fail "the save damaged in its $damage: status $rc, not 1"
    grep -q -F "$(basename "$pack")" "$dir/damaged-$damage.log" || fail "the save damaged in its $damage: the file is not named"
    grep -q "Saved game \"quicksave\" .*damaged" "$dir/damaged-$damage.log" ||
        fail "the save damaged in its $damage: no message that it is damaged"
    ! grep -q "Map objects : [0-9]* object(s) from SaveQDL" "$dir/damaged-$damage.log" ||
        fail "the save damaged in its $damage was loaded in part"
    echo "damaged in its $damage: refused whole"
done
rm -rf "$dir"
echo "PASS save and load"
