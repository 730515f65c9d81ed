#!/bin/sh
# A seed plays the same match whatever compiler or build made the program (run it under
# cmake/with-temp-home.sh): the seed 7 duel played by the computer for 1400 turns (the camps
# start out of each other's reach and meet once the arena closes in, at 1200), each wound and
# death logged, with the units left at its end, and the four test tasks' counts over 200 turns
# of the same seed, set against the table recorded in TABLE. Any line that differs fails, and the
# difference is shown. With --record the table is written instead (from a build that plays the
# match as it should), for instance after a change of the data or of the rules. Where Xvfb exists
# the duel is also played in a window on the virtual X server: it either finds the table's duel
# lines or had units in view, which the rules that time units by the view (listed in the README)
# treat otherwise; a window's match that differs with no unit ever in view fails (something the
# screen does moved the simulation).
#   recorded-match.sh VARGANTS TABLE [--record]
# After a change meant to play another match, from the checkout (build/asan built):
#   cmake/with-temp-home.sh sh tests/game/recorded-match.sh build/asan/game/vargants tests/game/recorded-match.txt --record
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

# The same duel in a window.
screen="no virtual X server"
if command -v Xvfb > /dev/null 2>&1; then
    "$(dirname "$0")/../../cmake/with-xvfb.sh" "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 \
        -seed=7 -son=0 -MatchTurns=200 -IAContreIA=1 -XalLogCombat=1 > "$dir/screen.log" 2>&1 ||
        fail "screen: the run ended with status $?"
    grep -q -F "Match of 200 turns played (-MatchTurns)" "$dir/screen.log" || fail "screen: the match did not play 200 turns"
    sed -n 's/^\[information\] \(TypeWarrior\/[^ :]*: .*\)$/duel | \1/p; s/^\[information\] \(Unit : .*\)$/duel | \1/p' \
        "$dir/screen.log" > "$dir/screen.txt"
    # The table's duel runs longer than a window's run: the same 200 turns played headless.
    run head200 200 -IAContreIA=1 -XalLogCombat=1
    sed -n 's/^\[information\] \(TypeWarrior\/[^ :]*: .*\)$/duel | \1/p; s/^\[information\] \(Unit : .*\)$/duel | \1/p' \
        "$dir/head200.log" > "$dir/duel.txt"
    inView=$(sed -n 's/^.*Match end : at most \([0-9]*\) unit(s) in view at once.*$/\1/p' "$dir/screen.log" | tail -n 1)
    [ -n "$inView" ] || fail "screen: the run did not say how many units were in view"
    if cmp -s "$dir/duel.txt" "$dir/screen.txt"; then
        screen="the window's duel alike"
    elif [ "$inView" -gt 0 ]; then
        screen="the window's duel differs in $(diff "$dir/duel.txt" "$dir/screen.txt" | grep -c '^[<>]') line(s), with up to $inView unit(s) in view, which the view's rules time otherwise (README: scans and vision passes, the AI's waits, timed changes of mobiles, keys from properties, lists played only in view, ambient creatures)"
    else
        echo "The duel in a window differs from the same turns played headless with no unit in view (- recorded, + played):"
        diff -u "$dir/duel.txt" "$dir/screen.txt" | sed -n '3,60p'
        fail "screen: the match changed with nothing in view"
    fi
fi
echo "PASS recorded match: $(wc -l < "$table") lines alike; $screen"
rm -rf "$dir"
