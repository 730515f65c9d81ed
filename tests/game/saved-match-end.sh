#!/bin/sh
# A computer-only duel saved at its hundredth turn and loaded back (run it under
# cmake/with-temp-home.sh): the save carries the map scripts' running orders beside the scripts,
# the loaded match resumes them, its end rule is asked again and the match ends with a winner
# named, by its script, at a turn counted from the match's start.
#   saved-match-end.sh VARGANTS
set -u
exe=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/saved-match-end-XXXXXX")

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

run "$dir/save.log" -map=MapDuel -SaveAtTurn=100 || fail "the saving run ended with status $?"
grep -q "Saved game : QUICKSAVE saved at turn 100" "$dir/save.log" || fail "no quick save at turn 100"
run "$dir/load.log" -LoadSave=QUICKSAVE -MatchTurns=4000 || fail "the loading run ended with status $?"
# The scanners' tree was written by the first map after installation; the next reads it.
grep -q -F "Scanner tree : read from " "$dir/load.log" || fail "the second run did not read the scanner tree's file"
grep -q -E "Map scripts : [1-9][0-9]* running order tree\(s\) resumed" "$dir/load.log" ||
    fail "no running script was resumed"
grep -q -F "turns played (-MatchTurns)" "$dir/load.log" && fail "the loaded match did not end within 4000 turns"
grep -q -F "Game mode : duel end rule" "$dir/load.log" || fail "the end rule was never asked after the load"
grep -q -E "^Victoire de [A-Za-z]+ !$" "$dir/load.log" || fail "no winner was announced"
grep -q -F "turns ended by its script" "$dir/load.log" || fail "the match did not end by its script"
# Its turns count from the match's start, not from the load.
end=$(sed -n 's/^Match end : turn \([0-9]*\)$/\1/p' "$dir/load.log")
[ -n "$end" ] && [ "$end" -gt 100 ] || fail "the loaded match ended at turn \"$end\", not after the save's turn 100"
echo "$(grep -E "^(Victoire de .* !|Match end : turn [0-9]+)$" "$dir/load.log" | tr '\n' ' ')"
rm -rf "$dir"
echo "PASS saved match end"
