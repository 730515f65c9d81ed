#!/bin/sh
# Rempart saved while a gunner's shell is in flight and its earlier shells' stuns still run
# (run it under cmake/with-temp-home.sh): the load launches the shell again and puts the stuns
# back on their units, nobody is wounded while the load rebuilds the match, and the shell strikes
# where the unsaved match's did.
#   saved-shots.sh VARGANTS TURN
# TURN: a turn of the match, seed 7, with a shell in flight and units stunned.
set -u
exe=$1
turn=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/saved-shots-XXXXXX")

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
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=Rempart -intro=0 -noxaldebug=0 -IAContreIA=1 -seed=7 \
        -son=0 "$@" > "$log" 2>&1
}

# The impacts a log shows, in order.
impacts() { grep -o "Projectile : .* at [-0-9]* [-0-9]* [-0-9]*" "$1"; }

run "$dir/unsaved.log" -MatchTurns=$((turn + 40)) || fail "the unsaved run ended with status $?"
run "$dir/save.log" -SaveAtTurn="$turn" || fail "the saving run ended with status $?"
grep -q "Saved game : QUICKSAVE saved at turn $turn" "$dir/save.log" || fail "no quick save at turn $turn"
run "$dir/load.log" -LoadSave=QUICKSAVE -MatchTurns=$((turn + 40)) -XalLogCombat=1 || fail "the loading run ended with status $?"
grep -q "Saved game : a shot of .* flies on from" "$dir/load.log" || fail "no shell in flight was launched again"
grep -q "Saved game : .* goes on on TypeWarrior/" "$dir/load.log" || fail "no stun was put back on its unit"
# Rebuilding the match wounds nobody: a machine the load brings back to a state fires no shot
# the saved match had not fired yet.
sed -n "/Saved game : clocks set back to turn $turn,/,/Saved game : match resumed at turn $turn\$/p" "$dir/load.log" |
    grep "^\[information\] TypeWarrior/.*: Blessure" && fail "a unit was wounded while the load rebuilt the match"
before=$(impacts "$dir/save.log" | wc -l)
first=$(impacts "$dir/unsaved.log" | sed -n "$((before + 1))p")
[ -n "$first" ] || fail "the unsaved match has no impact within 40 turns of turn $turn"
sed -n "/Saved game : match resumed at turn $turn\$/,\$p" "$dir/load.log" > "$dir/played.txt"
loaded=$(impacts "$dir/played.txt" | sed -n 1p)
[ "$first" = "$loaded" ] || fail "the loaded match's first impact ($loaded) is not the unsaved one's ($first)"
rm -rf "$dir"
echo "PASS saved shots: $first"
