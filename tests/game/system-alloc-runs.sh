#!/bin/sh
# Short runs of the program with every object on the system allocator (XAL_SYSTEM_ALLOC=1, set
# here), so that the leak checker of a sanitized build sees each object the game leaves behind
# (run it under cmake/with-temp-home.sh): a computer-only duel, the random-kill test task (it
# kills map objects, whose save records must go too), a save and its load, a host and a
# joiner. Each must end with status 0, which a leak report would change; the save's digest and
# the loaded one must agree.
#   system-alloc-runs.sh VARGANTS NETDIGEST
set -u
exe=$1
tool=$2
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

run() {
    name=$1
    shift
    "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 -seed=7 "$@" > "$dir/$name.log" 2>&1 ||
        fail "$name: the run ended with status $?"
    echo "$name: status 0"
}

run duel -IAContreIA=1 -MatchTurns=100
run random-kill -TaskTest=RandomKill -MatchTurns=300
grep -q "Test tasks : RandomKill asked, 1 running" "$dir/random-kill.log" || fail "random-kill: the task did not start"
run save -IAContreIA=1 -SaveAtTurn=20 -Digest="$dir/a.txt"
run load -IAContreIA=1 -LoadSave=QUICKSAVE -MatchTurns=0 -Digest="$dir/b.txt"
cmp -s "$dir/a.txt" "$dir/b.txt" || fail "the loaded save's digest differs from the saved one"
# The network play's own checks, on a short match of one host and one joiner.
JOINERS=1 SHOT=0 TMPDIR=$dir sh "$here/net-play.sh" "$exe" "$tool" 40 > "$dir/net-play.log" 2>&1 ||
    fail "host and joiner: $(grep FAIL "$dir/net-play.log")"
echo "host and joiner: status 0"
rm -rf "$dir"
echo "PASS system-allocator runs"
