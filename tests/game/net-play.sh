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
# joiner sees as copies).
# Each peer has per-user folders of its own (and its own copy of the warm cache).
#   net-play.sh VARGANTS NETDIGEST [TURNS [HOST ARGS...]]
set -u
exe=$1
tool=$2
turns=${3:-100}
shift $(($# < 3 ? $# : 3))
dir=$(mktemp -d "${TMPDIR:-/tmp}/net-play-XXXXXX")

fail() {
    echo "FAIL: $*"
    for f in "$dir"/*.log; do
        [ -f "$f" ] || continue
        echo "---- $f"
        grep -v -e "bufferunderrun" -e "since last call" "$f" | tail -n 60
    done
    exit 1
}

# A UDP port nobody holds now (the kernel's choice), else one drawn from the dynamic range.
port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null) ||
    port=$((49152 + $$ % 16000))

peer() {
    name=$1
    shift
    mkdir -p "$dir/$name/config" "$dir/$name/data" "$dir/$name/cache"
    [ -n "${XDG_CACHE_HOME:-}" ] && [ -d "$XDG_CACHE_HOME" ] && cp -R "$XDG_CACHE_HOME/." "$dir/$name/cache/"
    # A peer that waits for the other in vain ends at its own bound; this one ends the rest.
    XDG_CONFIG_HOME="$dir/$name/config" XDG_DATA_HOME="$dir/$name/data" XDG_CACHE_HOME="$dir/$name/cache" \
        VARGANTS_HEADLESS=1 timeout 240 "$exe" -directx=1 -StartWindow=1 -map=MapDuel -intro=0 -noxaldebug=0 \
        -IAContreIA=1 -seed=7 -MatchTurns="$turns" -Digest="$dir/$name.txt" "$@" > "$dir/$name.log" 2>&1
}

peer host -Host="$port" -WaitJoiners=1 "$@" &
host=$!
peer joiner -RemoteHost=127.0.0.1:"$port" &
joiner=$!
wait $host
hrc=$?
wait $joiner
jrc=$?
[ $hrc -eq 0 ] || fail "the host ended with status $hrc"
[ $jrc -eq 0 ] || fail "the joiner ended with status $jrc"

grep -q "Network play : hosting" "$dir/host.log" || fail "the host did not create its session"
grep -q "Network play : 1 of 1 joiner(s) caught up" "$dir/host.log" || fail "the joiner did not catch up with the host"
grep -q "Network play : joining session 0" "$dir/joiner.log" || fail "the joiner did not join the session"
grep -q "Network play stopped" "$dir/joiner.log" "$dir/host.log" && fail "a network action failed"
for arg in "$@"; do
    case $arg in
    -TaskTest=*)
        tasks=${arg#-TaskTest=}
        asked=$(echo "$tasks" | tr '+' '\n' | grep -c .)
        grep -q -F "Test tasks : $tasks asked, $asked running" "$dir/host.log" || fail "the host's test tasks did not start"
        ;;
    esac
done
for name in host joiner; do
    grep -q "Match of $turns turns played" "$dir/$name.log" || fail "the $name did not play its $turns turns"
    [ -s "$dir/$name.txt" ] || fail "the $name wrote no digest"
done
owners() { sed -n 's/^owner \([0-9]*\) .*/\1/p' "$1" | sort -u | tr '\n' ' '; }
echo "host's digest: owners $(owners "$dir/host.txt"), $(wc -l < "$dir/host.txt") line(s)"
echo "joiner's digest: owners $(owners "$dir/joiner.txt"), $(wc -l < "$dir/joiner.txt") line(s)"
# Each machine has the other's units: the joiner's copies at the host, and the host's at the
# joiner (those of the messages sent after it joined, which ran once it caught up).
for name in host joiner; do
    [ "$(owners "$dir/$name.txt" | wc -w)" -eq 2 ] || fail "the $name's digest does not hold both players' units"
done
"$tool" "$dir/host.txt" "$dir/joiner.txt" > "$dir/netdigest.out"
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
# The joiner rebuilt the host's map objects from the game state, each a copy at the host's place.
grep -q "Map objects : [1-9][0-9]* object(s) from the host's game state" "$dir/joiner.log" ||
    fail "the joiner did not get the host's map objects"
sed -n 's/.*\(Map object [A-Za-z]* \[[^]]*\] type [^ ]* at [^ ]*\).*/\1/p' "$dir/host.log" | sort -u |
    while read -r line; do grep -qF "$line id " "$dir/joiner.log" || echo "$line"; done > "$dir/missing.txt"
[ -s "$dir/missing.txt" ] && fail "the joiner lacks the host's $(tr '\n' ';' < "$dir/missing.txt")"
rm -rf "$dir"
echo "PASS net play: $summary"
