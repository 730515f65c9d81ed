#!/bin/sh
# A player's duel played by an input script from the main menu to the match's end (run it under
# cmake/with-temp-home.sh): data/Kardun/Data/Test/Input/Duel.txt clicks "Duel", drags over the
# red army, pans the camera east and right-clicks the blue champion, who waits there; the red
# units fire (the blue champion is wounded), a winner is named, the match's end offers "Play
# again" and "Main menu", "Play again" starts a second match and the script's quit ends the run. Twice on a 1024 x 768 screen,
# which must play the same match (the script's trace, every wound and the winner alike), then on
# a 1280 x 1024 screen, where the script, written in the frames' design space, plays it too.
# Last DuelMoveIntoFight.txt: the army sent by a plain move order into the blue army fights back
# once wounded on its way (red kills blue units), where it used to walk on and die unanswered;
# at the match's end "Main menu" brings the main menu back.
#   scripted-player.sh VARGANTS
set -u
exe=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
log=${TMPDIR:-/tmp}/scripted-player-$$
# The runs play from the folders on one copy of the data tree (data-copy.sh): the first run's
# generated binaries serve the next ones, as they would in the player's tree.
work=${TMPDIR:-/tmp}/scripted-player-$$.data
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/data-copy.sh"
fail() {
    echo "FAIL: $*"
    for f in "$log".*; do
        [ -f "$f" ] && { echo "---- $f ----"; grep -v -e "bufferunderrun" -e "since last call" "$f" | tail -n 60; }
    done
    exit 1
}
data_copy "$exe" "$work" || fail "cannot copy the data tree"
# play SCREEN N SCRIPT: one run of the script on that screen size into $log.N.
play() {
    VARGANTS_HEADLESS=1 VARGANTS_HEADLESS_SCREEN=$1 "$exe" -directx=1 -datapacker=0 -datapath="$datapath" -intro=0 \
        -noxaldebug=0 -seed=7 -XalLogCombat=1 -InputScript="$source/data/Kardun/Data/Test/Input/$3" > "$log.$2" 2>&1
    rc=$?
    [ $rc -eq 0 ] || fail "the run of $3 on $1 ended with status $rc"
}
# run SCREEN N: one run of Duel.txt on that screen size into $log.N, checked.
run() {
    play "$1" "$2" Duel.txt
    f=$log.$2
    grep -q -F "Interface : M3D/OUTGAME/MainFrame on $(echo "$1" | sed 's/x/ x /')," "$f" || fail "the main menu was not on a $1 screen"
    grep -q -F "Match turns : exact, without sleep (input script)" "$f" || fail "the match did not count exact turns"
    # The drag selected the army (the champion and his soldiers), the right press named the
    # blue champion as its target.
    selected=$(sed -n 's/.*Input script : frame 28 : .*, selected \([0-9]*\),.*/\1/p' "$f")
    [ -n "$selected" ] && [ "$selected" -ge 5 ] || fail "the drag on $1 selected ${selected:-no} unit(s)"
    grep -q "Land click : right press at .*, on TypeWarrior/ChampionKardun of camp Bleu$" "$f" ||
        fail "the right press on $1 was not on the blue champion"
    grep -q -F "TypeWarrior/ChampionKardun: Blessure" "$f" || fail "the red army never wounded the blue champion on $1"
    grep -q -E "^Victoire de [A-Za-z]+ !$" "$f" || fail "no winner was named on $1"
    # The end's frame, then "Play again": a second match, without the frame.
    case $(frame "$f" 595) in *", modal M3D/MENUQUIT/MenuFin,"*) ;; *) fail "no end frame on $1: $(frame "$f" 595)" ;; esac
    [ "$(grep -c -F "Message to all : Que le duel commence" "$f")" -eq 2 ] || fail "\"Play again\" started no second match on $1"
    case $(frame "$f" 640) in *", modal "*) fail "the end frame stayed on $1: $(frame "$f" 640)" ;; esac
    grep -q -F "Input script : frame 700 : quit" "$f" || fail "the script did not end the run on $1"
}
# frame LOG N: the script's trace at frame N.
frame() { sed -n "s/.*Input script : frame $2 : //p" "$1" | grep -v -x "shot" | head -1; }
# What must be alike from one run to the next: the script's trace, the presses, the wounds, the
# deaths and the first winner (the turn is in the trace around it).
outcome() {
    grep -o -e "Input script : frame .*" -e "Land click : .*" -e "TypeWarrior/[A-Za-z/]*: Blessure.*" \
        -e "TypeWarrior/[A-Za-z/]*: Mort" -e "^Victoire de .*" "$1" | sed 's/cursor images [0-9]* positions [0-9]*//'
}
winner() { grep -m1 -E "^Victoire de [A-Za-z]+ !$" "$1"; }
# The game seconds of the match at its end, on the host's clock.
ended() { grep -m1 -B3 -F "Message to all : Victoire" "$1" | sed -n "s/.*host's clock \([0-9.]*\) s.*/\1/p" | tail -1; }

run 1024x768 1
run 1024x768 2
outcome "$log.1" > "$log.o1"
outcome "$log.2" > "$log.o2"
cmp -s "$log.o1" "$log.o2" || fail "two runs of the script differ: $(diff "$log.o1" "$log.o2" | head -4 | tr '\n' ' ')"
run 1280x1024 3
# The other screen clicks elsewhere on the same units: the same winner.
[ "$(winner "$log.3")" = "$(winner "$log.1")" ] ||
    fail "the 1280 x 1024 run named $(winner "$log.3") at $(ended "$log.3") s, not $(winner "$log.1") at $(ended "$log.1") s"
# The move into the fight: the red army answers (red scores: it killed blue units).
play 1024x768 4 DuelMoveIntoFight.txt
grep -q "Land click : right press at [0-9]* [0-9]*$" "$log.4" || fail "the move order's press was not on the land"
grep -q -E "^Victoire de [A-Za-z]+ !$" "$log.4" || fail "no winner was named after the move into the fight"
redScore=$(grep -F "Message to all : Victoire" -B3 "$log.4" | sed -n 's/.*scores Rouge \([0-9]*\),.*/\1/p' | tail -1)
[ -n "$redScore" ] && [ "$redScore" -gt 0 ] ||
    fail "the red army sent into the fight killed nobody (red's score ${redScore:-unknown})"
# The end's frame, then "Main menu": the main menu again.
case $(frame "$log.4" 795) in *", modal M3D/MENUQUIT/MenuFin,"*) ;; *) fail "no end frame: $(frame "$log.4" 795)" ;; esac
[ "$(grep -c -F "Interface : M3D/OUTGAME/MainFrame on " "$log.4")" -eq 2 ] || fail "\"Main menu\" did not bring the main menu back"
grep -q -F "Input script : frame 900 : quit" "$log.4" || fail "the script did not end the run after the main menu"
echo "PASS scripted player: $(winner "$log.1") after $(ended "$log.1") game seconds, $(grep -c "Blessure recue" "$log.1") wounds; moved into the fight, red scored $redScore"
rm -f "$log".*
