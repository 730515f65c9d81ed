#!/bin/sh
# Short runs of the program with every object on the system allocator (XAL_SYSTEM_ALLOC=1, set
# here), so that the leak checker of a sanitized build sees each object the game leaves behind
# (run it under cmake/with-temp-home.sh): both maps played by the computer alone to their ends
# (the duel's champions, the rampart's missiles, transports and lift), a match played again in
# one process (the soak's replay, as after a victory), the random-kill test task (it kills map
# objects, whose save records must go too), a save and its load, a host and a joiner. Each must
# end with status 0, which a leak report would change; the save's digest and the loaded one
# must agree.
#   system-alloc-runs.sh VARGANTS NETDIGEST SOAK
set -u
exe=$1
tool=$2
soak=$3
here=$(dirname "$0")
dir=$(mktemp -d "${TMPDIR:-/tmp}/system-alloc-XXXXXX")
export XAL_SYSTEM_ALLOC=1 VARGANTS_HEADLESS=1

fail() {
    echo "FAIL: $*"
    for f in "$dir"/*.log; do
        [ -f "$f" ] || continue
        echo "---- $f"
        grep -q "LeakSanitizer" "$f" && sed -n '/LeakSanitizer/,$p' "$f" | head -n 80 || tail -n 40 "$f"
    done
    exit 1
}

# run NAME MAP OPTIONS...
run() {
    name=$1
    map=$2
    shift 2
    "$exe" -directx=1 -StartWindow=0 -map="$map" -intro=0 -noxaldebug=0 -seed=7 "$@" > "$dir/$name.log" 2>&1 ||
        fail "$name: the run ended with status $?"
    echo "$name: status 0"
}
# A map to its end: its script names a winner well before the turn limit.
to_end() {
    run "$1" "$2" -IAContreIA=1 -MatchTurns=4000
    grep -q -E "^Match end : turn [0-9]+$" "$dir/$1.log" || fail "$1: the match did not end by its script"
}

to_end duel MapDuel
to_end rampart Rempart
# The map loaded again for a second match in the same process.
"$soak" --map=Duel --matches=3 --match-turns=20 > "$dir/replay.log" 2>&1 ||
    fail "replay: the soak ended with status $?"
echo "replay: status 0"
run random-kill MapDuel -TaskTest=RandomKill -MatchTurns=300
grep -q "Test tasks : RandomKill asked, 1 running" "$dir/random-kill.log" || fail "random-kill: the task did not start"
run save MapDuel -IAContreIA=1 -SaveAtTurn=20 -Digest="$dir/a.txt"
run load MapDuel -IAContreIA=1 -LoadSave=QUICKSAVE -MatchTurns=0 -Digest="$dir/b.txt"
cmp -s "$dir/a.txt" "$dir/b.txt" || fail "the loaded save's digest differs from the saved one"
# The network play's own checks, on a short match of one host and one joiner.
JOINERS=1 SHOT=0 TMPDIR=$dir sh "$here/net-play.sh" "$exe" "$tool" 40 > "$dir/net-play.log" 2>&1 ||
    fail "host and joiner: $(grep FAIL "$dir/net-play.log")"
echo "host and joiner: status 0"
rm -rf "$dir"
echo "PASS system-allocator runs"
