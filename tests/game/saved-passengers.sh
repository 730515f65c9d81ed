#!/bin/sh
# The rampart map played by the computer alone, saved while passengers ride in the chariots and
# loaded back (run it under cmake/with-temp-home.sh): the digest at the load is the one at the
# save but for the names the units were filed under, every passenger still aboard, and the loaded
# match goes on to its end with them getting out of their chariots.
#   saved-passengers.sh VARGANTS TURN
# TURN: a turn of the match, seed 7, when the chariots carry their passengers.
set -u
exe=$1
turn=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/saved-passengers-XXXXXX")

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
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -intro=0 -noxaldebug=0 -IAContreIA=1 -seed=7 "$@" \
        > "$log" 2>&1
}

run "$dir/save.log" -map=Rempart -SaveAtTurn=$turn -Digest="$dir/at-save.txt" || fail "the saving run ended with status $?"
grep -q "Saved game : QUICKSAVE saved at turn $turn" "$dir/save.log" || fail "no quick save at turn $turn"
aboard=$(grep -c -F "| aboard" "$dir/at-save.txt")
[ "$aboard" -gt 0 ] || fail "nobody rides a chariot at turn $turn: the test needs a turn when they do"
run "$dir/load.log" -LoadSave=QUICKSAVE -MatchTurns=0 -Digest="$dir/at-load.txt" || fail "the loading run ended with status $?"
# The names the map's units were filed under while the map was played are not the save's to keep.
for f in at-save at-load; do
    sed 's/ | names [^|]*//' "$dir/$f.txt" > "$dir/$f-unnamed.txt"
done
if ! cmp -s "$dir/at-save-unnamed.txt" "$dir/at-load-unnamed.txt"; then
    diff "$dir/at-save-unnamed.txt" "$dir/at-load-unnamed.txt" | head -n 40
    fail "the units after the load are not those of the save"
fi
# The map's scripts (the referee's phases, its cursor rules) read back as they were written: the
# load refused nothing.
! grep -q "^\[dialog\]" "$dir/load.log" || fail "the load showed a box: $(grep -m1 -A2 "^\[dialog\]" "$dir/load.log")"
run "$dir/resumed.log" -LoadSave=QUICKSAVE -MatchTurns=4000 || fail "the resumed run ended with status $?"
grep -q -F "turns ended by its script" "$dir/resumed.log" || fail "the resumed match did not end by its script"
grep -q -E "Transport : TypeWarrior/Passager gets out of TypeWarrior/(UnitBalise/)?Chariot" "$dir/resumed.log" ||
    fail "no passenger got out of a chariot after the load"
# The sheepfold's herd came back with the save: its fold takes its sheep back and makes none
# more until it has removed some out of sight.
grep -q -F "Ambient creatures : 6 creature(s) of TypeWarrior/Mouton taken back" "$dir/resumed.log" ||
    fail "the herd did not take its sheep back after the load"
awk '/Herd : [0-9]+ creature\(s\) of .* out of sight removed/ { removed = 1 }
     /Herd : [1-9][0-9]* creature\(s\) of .* created/ { if (!removed) doubled = 1; removed = 0 }
     END { exit doubled }' "$dir/resumed.log" || fail "the loaded herd made sheep beside those it took back"
rm -rf "$dir"
echo "PASS saved passengers: $aboard aboard at turn $turn"
