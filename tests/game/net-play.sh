#!/bin/sh
# A headless host and one joiner play the duel together over the loopback (run it under
# cmake/with-temp-home.sh): the start window takes the network game and the launcher's forms
# answer themselves, the joiner finds the host's session, gets its camp and the host's game
# state, and both play TURNS turns of the match writing, owner by owner, the digest of each
# player's units at each of his message indexes; tools/netdigest sets the two files side by side
# and the two must agree on every unit of an (owner, index) both wrote: the same units, types,
# camps and names, the hit points the owner had sent, and the place and heading of every unit at
# rest. Any difference fails.
# HOST ARGS go to the host alone (-TaskTest=Combat: the host keeps two armies fighting, which its
# joiner sees as copies). JOINERS (default 1) joiners play, each with a camp of its own.
# With SHOT=1 the first joiner draws on a display (xvfb-run, OpenGL; its forms still answer
# themselves) and saves pictures of its match, which must show units of the host's camp.
# Each peer has per-user folders of its own (and its own copy of the warm cache).
#   [JOINERS=N] [SHOT=1] net-play.sh VARGANTS NETDIGEST [TURNS [HOST ARGS...]]
set -u
exe=$1
tool=$2
turns=${3:-100}
shift $(($# < 3 ? $# : 3))
joiners=${JOINERS:-1}
shot=${SHOT:-0}
peers="host $(seq -f 'joiner%g' 1 "$joiners" | tr '\n' ' ')"
dir=$(mktemp -d "${TMPDIR:-/tmp}/net-play-XXXXXX")

NET_LOG_LINES=60
NET_LOG_ALSO="Network play"
# shellcheck source=net-peers.sh
. "$(dirname "$0")/net-peers.sh"
port=$(net_free_port 0)

peer() {
    name=$1
    shift
    net_peer_folders "$name"
    # Headless, or on a virtual display of its own with software GL (whose per-user folders the
    # env below sets back to this peer's).
    on=
    headless=1
    if [ "$shot" = 1 ] && [ "$name" = joiner1 ]; then
        on="env XAL_XVFB_SCREEN=640x480x24 $(dirname "$0")/../../cmake/with-xvfb.sh"
        headless=
        set -- -ShotEvery=1 "$@"
    fi
    # A peer that waits for the other in vain ends at its own bound; this one ends the rest. It is
    # wide: a joiner drawing with software GL under the sanitizers on a loaded machine needed 213 s.
    # shellcheck disable=SC2086
    $on env XDG_CONFIG_HOME="$dir/$name/config" XDG_DATA_HOME="$dir/$name/data" XDG_CACHE_HOME="$dir/$name/cache" \
        VARGANTS_HEADLESS=$headless VARGANTS_FORM_ANSWERS=default timeout 600 "$exe" -directx=1 -StartWindow=1 \
        -map=MapDuel -intro=0 -noxaldebug=0 -IAContreIA=1 -seed=7 -MatchTurns="$turns" -Digest="$dir/$name.txt" \
        "$@" > "$dir/$name.log" 2>&1
}

peer host -Host="$port" -WaitJoiners="$joiners" "$@" &
pids=$!
for name in $peers; do
    [ "$name" = host ] && continue
    peer "$name" -RemoteHost=127.0.0.1:"$port" &
    pids="$pids $!"
done
n=1
for pid in $pids; do
    wait "$pid"
    rc=$?
    [ $rc -eq 0 ] || fail "the $(echo $peers | cut -d' ' -f$n) ended with status $rc"
    n=$((n + 1))
done

grep -q "Network play : hosting" "$dir/host.log" || fail "the host did not create its session"
grep -q "Network play : $joiners of $joiners joiner(s) caught up" "$dir/host.log" || fail "the joiners did not catch up with the host"
for name in $peers; do
    [ "$name" = host ] && continue
    grep -q "Network play : joining session 0" "$dir/$name.log" || fail "the $name did not join the session"
    grep -q "Network play : the host's match has begun" "$dir/$name.log" || fail "the $name started before its host"
done
grep -q "Network play stopped" "$dir"/*.log && fail "a network action failed"
for arg in "$@"; do
    case $arg in
    -TaskTest=*)
        tasks=${arg#-TaskTest=}
        asked=$(echo "$tasks" | tr '+' '\n' | grep -c .)
        grep -q -F "Test tasks : $tasks asked, $asked running" "$dir/host.log" || fail "the host's test tasks did not start"
        ;;
    esac
done
owners() { sed -n 's/^owner \([0-9]*\) .*/\1/p' "$1" | sort -u | tr '\n' ' '; }
files=
for name in $peers; do
    # Each peer plays on (a minute at most) until the other players' units are written there.
    grep -q "Match of [0-9]* turns played" "$dir/$name.log" || fail "the $name did not play its $turns turns"
    [ -s "$dir/$name.txt" ] || fail "the $name wrote no digest"
    echo "$name's digest: owners $(owners "$dir/$name.txt"), $(wc -l < "$dir/$name.txt") line(s)"
    # Each machine has every other's units: the joiners' copies at the host, and the others' at
    # each joiner (those of the messages sent after it joined, which ran once it caught up).
    [ "$(owners "$dir/$name.txt" | wc -w)" -eq $((joiners + 1)) ] || fail "the $name's digest does not hold every player's units"
    files="$files $dir/$name.txt"
done
# shellcheck disable=SC2086
"$tool" $files > "$dir/netdigest.out"
rc=$?
head -n 40 "$dir/netdigest.out"
summary=$(grep "^netdigest: [0-9]* group(s) shared" "$dir/netdigest.out")
[ $rc -le 1 ] || fail "netdigest could not read the digests (status $rc)"
shared=$(echo "$summary" | sed 's/^netdigest: \([0-9]*\) group.*/\1/')
[ "${shared:-0}" -gt 0 ] || fail "the peers' digests share no (owner, index)"
# Something stood still to be compared: a digest of marching units only would prove little.
still=$(echo "$summary" | sed -n 's/.* \([0-9]*\) unit line(s) compared (\([0-9]*\) moving.*/\1 \2/p')
[ -n "$still" ] && [ "${still% *}" -gt "${still#* }" ] || fail "no unit at rest was compared: $summary"
differ=$(grep "^owner .*: unit " "$dir/netdigest.out")
[ -z "$differ" ] || fail "the peers' digests differ: $(echo "$differ" | head -n 20)"
# Each joiner rebuilt the host's map objects from the game state, each a copy at the host's place.
sed -n 's/.*\(Map object [A-Za-z]* \[[^]]*\] type [^ ]* at [^ ]*\).*/\1/p' "$dir/host.log" | sort -u > "$dir/objects.txt"
for name in $peers; do
    [ "$name" = host ] && continue
    grep -q "Map objects : [1-9][0-9]* object(s) from the host's game state" "$dir/$name.log" ||
        fail "the $name did not get the host's map objects"
    while read -r line; do grep -qF "$line id " "$dir/$name.log" || echo "$line"; done < "$dir/objects.txt" > "$dir/missing.txt"
    [ -s "$dir/missing.txt" ] && fail "the $name lacks the host's $(tr '\n' ';' < "$dir/missing.txt")"
done
if [ "$shot" = 1 ]; then
    grep -q -F ", gl)" "$dir/joiner1.log" || fail "the joiner1 did not draw with OpenGL"
    pictures=$(sed -n 's/.*Screenshot : //p' "$dir/joiner1.log")
    [ -n "$pictures" ] || fail "the joiner1 saved no picture on its display"
    for p in $pictures; do [ -s "$p" ] || fail "the joiner1's picture $p is missing"; done
    echo "joiner1 saved $(echo "$pictures" | wc -l) picture(s) on its display"
    [ -n "${SHOT_DIR:-}" ] && cp $pictures "$SHOT_DIR"
fi
rm -rf "$dir"
echo "PASS net play: $summary"
