#!/bin/sh
# A seed plays the same match whatever compiler or build made the program (run it under
# cmake/with-temp-home.sh): the seed 7 duel played by the computer for 1400 turns (the camps
# start out of each other's reach and meet once the arena closes in, at 1200), each wound and
# death logged, with the units left at its end, and the four test tasks' counts over 200 turns
# of the same seed, set against the table recorded in TABLE. Any line that differs fails, and the
# difference is shown. With --record the table is written instead (from a build that plays the
# match as it should), for instance after a change of the data or of the rules:
#   cmake/with-temp-home.sh sh tests/game/recorded-match.sh build/asan/game/vargants tests/game/recorded-match.txt --record
#   recorded-match.sh VARGANTS TABLE [--record]
set -u
exe=$1
table=$2
record=${3:-}
dir=$(mktemp -d "${TMPDIR:-/tmp}/recorded-match-XXXXXX")

fail() {
    echo "FAIL: $*"
    for f in "$dir"/*.log; do
        [ -f "$f" ] || continue
        echo "---- $f"
        tail -n 30 "$f"
    done
    exit 1
}

# run NAME TURNS OPTIONS...
run() {
    name=$1
    turns=$2
    shift 2
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 -seed=7 -son=0 \
        -MatchTurns=$turns "$@" > "$dir/$name.log" 2>&1 || fail "$name: the run ended with status $?"
    grep -q -F "Match of $turns turns played (-MatchTurns)" "$dir/$name.log" ||
        fail "$name: the match did not play $turns turns"
}

run duel 1400 -IAContreIA=1 -XalLogCombat=1
run tasks 200 -TaskTest=Plancher+Combat+Altar+RandomKill
{
    # The combat log (a unit type, then what befell it) and the units at the end.
    sed -n 's/^\[information\] \(TypeWarrior\/[^ :]*: .*\)$/duel | \1/p; s/^\[information\] \(Unit : .*\)$/duel | \1/p' \
        "$dir/duel.log"
    sed -n 's/^\[information\] \(Test tasks : turn .*\)$/tasks | \1/p' "$dir/tasks.log"
} > "$dir/played.txt"
[ "$(grep -c '^duel | Unit : ' "$dir/played.txt")" -gt 0 ] || fail "the duel listed no unit"
[ "$(grep -c '^tasks | ' "$dir/played.txt")" -eq 2 ] || fail "the test tasks did not report twice"

if [ "$record" = --record ]; then
    cp "$dir/played.txt" "$table" || fail "the table could not be written"
    echo "RECORDED $(wc -l < "$table") lines in $table"
    rm -rf "$dir"
    exit 0
fi
if ! cmp -s "$table" "$dir/played.txt"; then
    echo "The match played differs from the recorded table (- recorded, + played):"
    diff -u "$table" "$dir/played.txt" | sed -n '3,60p'
    fail "$(diff "$table" "$dir/played.txt" | grep -c '^[<>]') line(s) differ"
fi
echo "PASS recorded match: $(wc -l < "$table") lines alike"
rm -rf "$dir"
