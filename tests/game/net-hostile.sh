#!/bin/sh
# A headless host plays the duel with an honest joiner while a hostile joiner (test_session's
# HostileJoiner test) joins its session and sends, as valid frames, what the game never sends:
# effects on the whole match, creations, positions and deaths for the host's units, the host's
# own parameter messages, a game state asked without a camp, an unknown message id (run it under
# cmake/with-temp-home.sh). The host refuses each with a line naming the hostile player, keeps
# its duel (no other map, no end before its turns) and ends with status 0; the honest joiner's
# digest agrees with the host's.
#   net-hostile.sh VARGANTS TEST_SESSION NETDIGEST DATA_ROOT
set -u
exe=$1
hostile=$2
tool=$3
# The sessions' application GUID, which the hostile joiner's enumeration must name.
guid=$(sed -n "s/.*AppGUID = '\(.*\)'.*/\1/p" "$4/DataLight/GlobalParam/NetworkEngineConfiguration.qdl")
dir=$(mktemp -d "${TMPDIR:-/tmp}/net-hostile-XXXXXX")

# shellcheck source=net-peers.sh
. "$(dirname "$0")/net-peers.sh"
port=$(net_free_port 0)
peer() {
    name=$1
    shift
    net_peer "$name" 240 -MatchTurns=240 -Digest="$dir/$name.txt" "$@"
}

peer host -Host="$port" -WaitJoiners=1 &
host_pid=$!
peer joiner -RemoteHost=127.0.0.1:"$port" &
joiner_pid=$!
# Once the host's match runs, the hostile joiner comes.
n=0
until grep -q "joiner(s) caught up, the match starts" "$dir/host.log" 2>/dev/null; do
    n=$((n + 1))
    [ $n -gt 1200 ] && fail "the host's match did not begin"
    kill -0 "$host_pid" 2>/dev/null || fail "the host ended before its match began"
    sleep 0.1
done
XAL_HOSTILE_HOST=127.0.0.1:"$port" XAL_HOSTILE_GUID="$guid" "$hostile" --gtest_filter=HostileJoiner.* > "$dir/hostile.log" 2>&1 ||
    fail "the hostile joiner did not send what it meant to"
grep -q "\[  PASSED  \] 1 test" "$dir/hostile.log" || fail "the hostile joiner did not run"
wait "$host_pid"
wait "$joiner_pid"
[ "$(cat "$dir/host.status")" = 0 ] || fail "the host ended with status $(cat "$dir/host.status")"
[ "$(cat "$dir/joiner.status")" = 0 ] || fail "the joiner ended with status $(cat "$dir/joiner.status")"
grep -q "Match of 240 turns played" "$dir/host.log" || fail "the host did not play its duel's 240 turns"
grep -q -e "Map \".*\" refused" -e "Execute EffetChangeMap" "$dir/host.log" && fail "the host was asked to change its map"
intruder=$(sed -n 's/.*Network play : player \([0-9]*\) (.*) left the session.*/\1/p' "$dir/host.log" | head -n 1)
[ -n "$intruder" ] || fail "the host did not see the hostile joiner leave"
for kind in \
    "a batch refused: class \[TEffetChangeMap\] is not allowed here" \
    "a batch refused: class \[TEffetReplaySameMap\] is not allowed here" \
    "a batch refused: class \[TEffetQDLDatabaseModificator\] is not allowed here" \
    "a batch refused: class \[TEffetExecuteScript\] is not allowed here" \
    "a batch refused: class \[TEffet_CleanRamDisk\] is not allowed here" \
    "a unit creation that is not a copy" \
    "a copy's creation for a unit it does not own" \
    "a position for a unit it does not own" \
    "an effect on a unit it does not own" \
    "TGameStateMessage: only the host sends it" \
    "TStartMultiplayerGameMessage: only the host sends it" \
    "TReplaySameCarteCleanUpMessage: only the host sends it" \
    "TReplaySameCarteRunMessage: only the host sends it" \
    "TSetNomCarteMessage: only the host sends it" \
    "a game state asked before its camp" \
    "a message of unknown id (12345)"; do
    grep -q "refused from player $intruder: $kind" "$dir/host.log" || fail "no line for: $kind"
done
# Forty forged positions and forty forged deaths: a line each second at most, then their count.
# They leave the hostile joiner within a second or two, but a loaded host may take them over
# several seconds: a line for each would be forty.
lines=$(grep -c "refused from player $intruder: an effect on a unit it does not own" "$dir/host.log")
[ "$lines" -le 10 ] || fail "$lines lines for forty refusals of one kind"
"$tool" "$dir/host.txt" "$dir/joiner.txt" > "$dir/netdigest.out" || fail "the digests differ: $(tail -n 5 "$dir/netdigest.out")"
refused=$(grep -c "refused from player $intruder" "$dir/host.log")
rm -rf "$dir"
echo "PASS net hostile: the host kept its duel and told $refused refusal line(s)"
