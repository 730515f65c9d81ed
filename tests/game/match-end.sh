#!/bin/sh
# The duel map played by the computer alone to its end (run it under cmake/with-temp-home.sh):
# a turn limit far beyond the end (a match that stalls fails at it, not at the test's timeout);
# the map's script starts the camps' clocks, waits for the duel's end rule, says who won (in the
# match frame's message box, for its five seconds) and ends the match, and the program quits
# with status 0, telling the turn it ended and writing the digest of the units (-Digest). The
# units fought on the way: wounds were logged (-XalLogCombat), a champion died, the host's clock
# ran and the kills were scored. With the same seed each run names the same winner at the same
# turn ("once": one run). The camps start out of each other's reach; the arena closes in after a
# minute (the map's "Resserrement" script), so every seed ends well before the clock.
#   match-end.sh VARGANTS [once|twice] [SEED]
set -u
exe=$1
runs=${2:-twice}
seed=${3:-7}
log=${TMPDIR:-/tmp}/match-end-$$
fail() {
    echo "FAIL: $*"
    for f in "$log.1" "$log.2"; do
        [ -f "$f" ] && { echo "---- $f ----"; grep -v -e "bufferunderrun" -e "since last call" "$f" | tail -n 80; }
    done
    exit 1
}
run() {
    rm -f "$1.digest"
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 -IAContreIA=1 \
        -seed=$seed -XalLogCombat=1 -MatchTurns=4000 -Digest="$1.digest" > "$1" 2>&1
    rc=$?
    [ $rc -eq 0 ] || fail "the match ended with status $rc"
    grep -q -F "turns played (-MatchTurns)" "$1" && fail "the match did not end within 4000 turns"
    grep -q -E "^Victoire de [A-Za-z]+ !$" "$1" || fail "no winner was announced"
    grep -q -E "Text box on screen : Victoire de [A-Za-z]+ !$" "$1" || fail "the winner's message was not on the screen"
    [ -s "$1.digest" ] || fail "no digest at the match's end"
    grep -q -F "| camp " "$1.digest" || fail "the digest lists no unit"
    grep -q -E "^Match end : turn [0-9]+$" "$1" || fail "the end turn was not told"
    grep -q -F "turns ended by its script" "$1" || fail "the match did not end by its script"
    grep -q -F "Blessure" "$1" || fail "nobody was wounded"
    grep -q -E "TypeWarrior/Champion[A-Za-z]+: Mort" "$1" || fail "no champion died"
    # The script started the camps' clocks: the host's ran through the match.
    grep -q -E "duel end rule, .*: over, .*, host's clock [1-9][0-9.]* s" "$1" || fail "the host's clock did not run"
    # The kills were counted in the camps' scores, which the rule reads when the clock ends a duel.
    grep -q -E "duel end rule, .*: over, .*, scores Rouge [0-9]+, Bleu [0-9]+$" "$1" || fail "the rule read no scores"
    grep -E "duel end rule, .*: over, " "$1" | tail -n 1 | grep -q -E "scores .*[1-9]" || fail "no kill was scored"
    # A match past a minute of game time (1200 turns) saw the arena close in.
    turn=$(sed -n -E 's/^Match end : turn ([0-9]+)$/\1/p' "$1")
    if [ "${turn:-0}" -gt 1200 ]; then
        grep -q -F "Le cercle se resserre sur MapDuel !" "$1" || fail "the arena did not close in"
    fi
}
# The winner's line and the end turn.
outcome() { grep -E "^(Victoire de .* !|Match end : turn [0-9]+)$" "$1"; }

run "$log.1"
outcome "$log.1" > "$log.o1"
if [ "$runs" = twice ]; then
    run "$log.2"
    outcome "$log.2" > "$log.o2"
    cmp -s "$log.o1" "$log.o2" || fail "the two runs differ: $(tr '\n' ' ' < "$log.o1")/ $(tr '\n' ' ' < "$log.o2")"
fi
echo "PASS match end: $(tr '\n' ' ' < "$log.o1")"
rm -f "$log.1" "$log.2" "$log.o1" "$log.o2" "$log.1.digest" "$log.2.digest"
