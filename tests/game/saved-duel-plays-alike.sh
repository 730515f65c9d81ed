#!/bin/sh
# A computer-only duel saved early (turn 40) and loaded back plays on as the unsaved match does
# (run it under cmake/with-temp-home.sh): the clocks, the generators and every timed task of
# the saved units go on from where they stood, so both runs' digests at a later turn are the
# same, line for line.
#   saved-duel-plays-alike.sh VARGANTS SAVE_TURN LATER_TURN
set -u
exe=$1
save=$2
later=$3
dir=$(mktemp -d "${TMPDIR:-/tmp}/saved-alike-XXXXXX")

fail() {
    echo "FAIL: $*"
    for f in "$dir"/*.log; do
        echo "---- $f"
        grep -v -e "bufferunderrun" -e "since last call" "$f" | tail -n 40
    done
    exit 1
}

run() {
    log=$1
    shift
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 -IAContreIA=1 -seed=7 \
        "$@" > "$log" 2>&1
}

run "$dir/unsaved.log" -MatchTurns="$later" -Digest="$dir/unsaved.txt" || fail "the unsaved run ended with status $?"
run "$dir/save.log" -SaveAtTurn="$save" || fail "the saving run ended with status $?"
grep -q "Saved game : QUICKSAVE saved at turn $save" "$dir/save.log" || fail "no quick save at turn $save"
run "$dir/load.log" -LoadSave=QUICKSAVE -MatchTurns="$later" -Digest="$dir/loaded.txt" ||
    fail "the loading run ended with status $?"
grep -q "Saved game : clocks set back to turn $save," "$dir/load.log" || fail "the save's clocks were not set back"
grep -q -F "Match end : $later turns" "$dir/load.log" || fail "the loaded match did not end at turn $later"
[ -s "$dir/unsaved.txt" ] || fail "no digest of the unsaved run"
if ! cmp -s "$dir/unsaved.txt" "$dir/loaded.txt"; then
    diff "$dir/unsaved.txt" "$dir/loaded.txt" | head -n 20
    fail "at turn $later the loaded match differs from the unsaved one"
fi
rm -rf "$dir"
echo "PASS saved duel plays alike"
