#!/bin/sh
# A headless host and one joiner play the duel through tools/netrelay, a UDP relay that delays
# every datagram by 40 ± 20 ms (so they overtake each other) and drops some with a seeded draw
# (run it under cmake/with-temp-home.sh). Two cases:
#   loss  5 % of the datagrams lost: the match plays to its end, "Victoire" is said on both
#         machines, both end with status 0, and their digests agree on every unit at rest.
#   cut   the link cut for 10 s once both matches run: each side holds its turns while its peer
#         is silent (headless network turns go at the clock's pace, so the match is still under
#         way when the link goes), notices its peer is lost (a 3-s time-out), the joiner ends its run (status 1), the host
#         plays on to its match's end.
#   net-relay.sh VARGANTS NETRELAY NETDIGEST loss|cut
set -u
exe=$1
relay=$2
tool=$3
mode=$4
dir=$(mktemp -d "${TMPDIR:-/tmp}/net-relay-XXXXXX")

# shellcheck source=net-peers.sh
. "$(dirname "$0")/net-peers.sh"
port=$(net_free_port 0)
relay_port=$(net_free_port 7)
[ "$relay_port" = "$port" ] && relay_port=$((port + 1))

case $mode in
loss) "$relay" --listen="$relay_port" --to=127.0.0.1:"$port" --loss=5 --seed=74 > "$dir/relay.out" 2>&1 & ;;
cut) "$relay" --listen="$relay_port" --to=127.0.0.1:"$port" --seed=74 --cut-while="$dir/cut" > "$dir/relay.out" 2>&1 & ;;
*) echo "net-relay.sh: loss or cut, not $mode"; exit 2 ;;
esac
relay_pid=$!

peer() {
    name=$1
    shift
    net_peer "$name" 240 "$@"
}

if [ "$mode" = loss ]; then
    peer host -Host="$port" -WaitJoiners=1 -Digest="$dir/host.txt" &
    host_pid=$!
    peer joiner -RemoteHost=127.0.0.1:"$relay_port" -Digest="$dir/joiner.txt" &
    joiner_pid=$!
else
    peer host -Host="$port" -WaitJoiners=1 -NetTimeout=3 -MatchTurns=400 &
    host_pid=$!
    peer joiner -RemoteHost=127.0.0.1:"$relay_port" -NetTimeout=3 &
    joiner_pid=$!
    # Once both matches run, the link goes for 10 s.
    n=0
    until grep -q "the host's match has begun" "$dir/joiner.log" 2>/dev/null; do
        n=$((n + 1))
        [ $n -gt 1200 ] && fail "the joiner's match did not begin"
        kill -0 "$joiner_pid" 2>/dev/null || fail "the joiner ended before its match began"
        sleep 0.1
    done
    sleep 1
    touch "$dir/cut"
    sleep 10
    rm -f "$dir/cut"
fi
wait "$host_pid"
wait "$joiner_pid"
kill "$relay_pid"
wait "$relay_pid"
cat "$dir/relay.out"
host_status=$(cat "$dir/host.status")
joiner_status=$(cat "$dir/joiner.status")

if [ "$mode" = loss ]; then
    [ "$host_status" = 0 ] || fail "the host ended with status $host_status"
    [ "$joiner_status" = 0 ] || fail "the joiner ended with status $joiner_status"
    for name in host joiner; do
        grep -q "^Victoire de" "$dir/$name.log" || fail "the $name did not say who won"
    done
    # The joiner ends with its match: by its own script, or, when the host's end (the winner's
    # message shown for its five seconds) comes first, by the host closing the session.
    grep -q -e "Match of [0-9]* turns ended by its script" -e "Quit : Network play : the host closed the session" "$dir/joiner.log" ||
        fail "the joiner's match did not end with the host's"
    "$tool" "$dir/host.txt" "$dir/joiner.txt" > "$dir/netdigest.out"
    rc=$?
    tail -n 20 "$dir/netdigest.out"
    [ $rc -eq 0 ] || fail "the digests differ (netdigest status $rc)"
    summary=$(grep "^netdigest: [0-9]* group(s) shared" "$dir/netdigest.out")
    rm -rf "$dir"
    echo "PASS net relay loss: $summary"
else
    grep -q "Network play : the host is lost" "$dir/joiner.log" || fail "the joiner did not notice its host was lost"
    grep -q "Network play : player [0-9]* (.*) is lost" "$dir/host.log" || fail "the host did not notice its joiner was lost"
    grep -q "Network play : a player has answered nothing for [0-9]* ms, this match holds its turns" "$dir/host.log" ||
        fail "the host did not hold its turns while its joiner was silent"
    [ "$joiner_status" = 1 ] || fail "the joiner ended with status $joiner_status, not 1"
    [ "$host_status" = 0 ] || fail "the host ended with status $host_status"
    grep -q -e "^Victoire de" -e "Match of [0-9]* turns" "$dir/host.log" || fail "the host did not play on to its match's end"
    rm -rf "$dir"
    echo "PASS net relay cut: both noticed, the joiner ended, the host played on"
fi
