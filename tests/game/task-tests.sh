#!/bin/sh
# The automated test tasks in a headless match of the duel map (run it under
# cmake/with-temp-home.sh): the tasks asked on the command line run for a number of turns with
# the seed 7, twice. Every report stays within the limits, shows each asked task at work, and
# both runs report the same counts ("once": one run, for the single tasks, whose sameness the
# four together already show).
#   task-tests.sh VARGANTS TASKS TURNS [once]      TASKS as "-TaskTest" takes it: Plancher+Combat+...
set -u
exe=$1
tasks=$2
turns=$3
runs=${4:-twice}
log=${TMPDIR:-/tmp}/task-tests-$$
fail() {
    echo "FAIL: $*"
    for f in "$log.1" "$log.2"; do
        [ -f "$f" ] && { echo "---- $f ----"; tail -n 60 "$f"; }
    done
    exit 1
}
run() {
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 -seed=7 \
        "-TaskTest=$tasks" "-MatchTurns=$turns" > "$1" 2>&1
    rc=$?
    [ $rc -eq 0 ] || fail "the run ended with status $rc"
    grep -q -F "Match of $turns turns played (-MatchTurns)" "$1" || fail "the match did not play its $turns turns"
}
# The reports alone: "turn T, fighters F, buildings B, side A A, side B B, altars N, kills K".
reports() { sed -n 's/.*Test tasks : turn \([0-9].*\)$/\1/p' "$1"; }

run "$log.1"
asked=$(echo "$tasks" | tr '+' '\n' | grep -c .)
grep -q -F "Test tasks : $tasks asked, $asked running" "$log.1" || fail "not every asked task started"
! grep -q -F "stays false" "$log.1" || fail "a task found no unit type to build"
reports "$log.1" > "$log.r1"
[ "$(wc -l < "$log.r1")" -ge 2 ] || fail "fewer than two reports in $turns turns"

# Every report within the limits.
awk -F', ' '{
    split($2, f, " "); split($3, b, " "); split($4, a, " "); split($5, s, " "); split($6, al, " ");
    if (f[2] > 50 || b[2] > 12 || a[3] > 50 || s[3] > 50 || al[2] > 10) { print "over a limit: " $0; bad = 1 }
} END { exit bad }' "$log.r1" || fail "a limit was passed"

# The camps' own units outlive any random kill: each is in the list at the end.
for camp in Neutre Rouge Bleu; do
    grep -q -E "\] Unit : TUnitBaliseWarrior : type TypeWarrior/TypeWarriorUnitBaliseCamp, .*, camp $camp, " "$log.1" ||
        fail "the camp unit of $camp did not survive"
done

# The last report shows each asked task at work.
last=$(tail -n 1 "$log.r1")
field() { echo "$last" | tr ',' '\n' | grep -F "$1" | awk '{print $NF}'; }
for t in $(echo "$tasks" | tr '+' ' '); do
    case $t in
    Plancher) [ "$(field fighters)" -gt 0 ] && [ "$(field buildings)" -gt 0 ] || fail "no fighters or buildings: $last" ;;
    Combat) [ "$(field 'side A')" -gt 0 ] && [ "$(field 'side B')" -gt 0 ] || fail "an army is empty: $last" ;;
    Altar) [ "$(field altars)" -gt 0 ] || fail "no altars: $last" ;;
    RandomKill) [ "$(field kills)" -gt 0 ] || fail "nothing killed: $last" ;;
    esac
done

# The same seed plays the same match.
if [ "$runs" = once ]; then
    echo "PASS task tests $tasks: $(wc -l < "$log.r1") reports, last: $last"
    rm -f "$log.1" "$log.r1"
    exit 0
fi
run "$log.2"
reports "$log.2" > "$log.r2"
cmp -s "$log.r1" "$log.r2" || fail "the two runs differ: $(diff "$log.r1" "$log.r2" | head -n 6)"
echo "PASS task tests $tasks: $(wc -l < "$log.r1") reports, last: $last"
rm -f "$log.1" "$log.2" "$log.r1" "$log.r2"
