#!/bin/sh
# A headless host plays the duel with an honest joiner while a hostile joiner (test_session's
# HostileJoiner test) joins its session, announces its camp and sends, as valid frames, what the
# game never sends: effects on the whole match, creations, positions and deaths for the host's
# units, an army of its own copies in the host's camps, types and counts its side does not field,
# places off the map, a batch of 20,000 envelopes, the host's own parameter messages, a game state
# asked without a camp, an unknown message id (run it under cmake/with-temp-home.sh). The host
# refuses each with a line naming the hostile player, keeps its duel (no other map, no end before
# its turns, none of the forged copies among its units) within the memory of a run where the same
# joiner only announced its camp (which refuses nothing), and ends with status 0; the honest
# joiner's digest agrees with the host's.
#   net-hostile.sh VARGANTS TEST_SESSION NETDIGEST DATA_ROOT
set -u
game=$1
hostile=$2
tool=$3
# The sessions' application GUID, which the hostile joiner's enumeration must name.
guid=$(sed -n "s/.*AppGUID = '\(.*\)'.*/\1/p" "$4/DataLight/GlobalParam/NetworkEngineConfiguration.qdl")
dir=$(mktemp -d "${TMPDIR:-/tmp}/net-hostile-XXXXXX")

# shellcheck source=net-peers.sh
. "$(dirname "$0")/net-peers.sh"
# Each peer's peak memory in kB, beside its folders, when the system's time(1) can tell it.
exe=$game
if [ -x /usr/bin/time ]; then
    exe=$dir/measured.sh
    printf '#!/bin/sh\nexec /usr/bin/time -f %%M -o "$XDG_CONFIG_HOME/../peak-kb" "%s" "$@"\n' "$game" > "$exe"
    chmod +x "$exe"
fi
peer() {
    name=$1
    shift
    net_peer "$name" 240 -MatchTurns=240 -Digest="$dir/$name.txt" "$@"
}

# match RUN BENIGN: the host (RUN-host) and the honest joiner (RUN-joiner) play the duel; once the
# host's match runs, the hostile joiner comes (only to announce its camp when BENIGN is set).
match() {
    run=$1
    port=$(net_free_port "$2")
    peer "$run-host" -Host="$port" -WaitJoiners=1 &
    host_pid=$!
    peer "$run-joiner" -RemoteHost=127.0.0.1:"$port" &
    joiner_pid=$!
    n=0
    until grep -q "joiner(s) caught up, the match starts" "$dir/$run-host.log" 2>/dev/null; do
        n=$((n + 1))
        [ $n -gt 1200 ] && fail "the host's match did not begin ($run)"
        kill -0 "$host_pid" 2>/dev/null || fail "the host ended before its match began ($run)"
        sleep 0.1
    done
    XAL_HOSTILE_HOST=127.0.0.1:"$port" XAL_HOSTILE_GUID="$guid" XAL_HOSTILE_BENIGN="$2" "$hostile" \
        --gtest_filter=HostileJoiner.* > "$dir/$run-hostile.log" 2>&1 ||
        fail "the hostile joiner did not send what it meant to ($run)"
    grep -q "\[  PASSED  \] 1 test" "$dir/$run-hostile.log" || fail "the hostile joiner did not run ($run)"
    wait "$host_pid"
    wait "$joiner_pid"
    for p in host joiner; do
        [ "$(cat "$dir/$run-$p.status")" = 0 ] || fail "the $p ended with status $(cat "$dir/$run-$p.status") ($run)"
    done
    grep -q "Match of 240 turns played" "$dir/$run-host.log" || fail "the host did not play its duel's 240 turns ($run)"
}
match calm 1
match attacked ""
grep -q -e "Map \".*\" refused" -e "Execute EffetChangeMap" "$dir/attacked-host.log" && fail "the host was asked to change its map"
intruder=$(sed -n 's/.*refused from player \([0-9]*\): a game state asked before its camp.*/\1/p' "$dir/attacked-host.log" | head -n 1)
[ -n "$intruder" ] || fail "the host did not refuse the hostile joiner's first ask"
grep -q -e "Network play : player $intruder (Intrus) left the session" -e "Network play : player $intruder (Intrus) is lost" \
    "$dir/attacked-host.log" || fail "the host did not see the hostile joiner go"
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
    "a message of unknown id (12345)" \
    "a copy in camp Camp/Rouge, not its own (type TypeWarrior/ChampionVargant)" \
    "a copy in camp Camp/Bleu, not its own (type TypeWarrior/ChampionVargant)" \
    "a copy of a type its side does not field (type TypeWarrior/Champion" \
    "more copies than its side fields (type TypeWarrior/TypeWarriorUnitBaliseCamp, 1 in the map)" \
    "a position outside the map (" \
    "a batch of more envelopes than a game sends (20000 envelopes)"; do
    grep -q "refused from player $intruder: $kind" "$dir/attacked-host.log" || fail "no line for: $kind"
done
# Forty forged positions and forty forged deaths: a line each second at most, then their count.
# They leave the hostile joiner within a second or two, but a loaded host may take them over
# several seconds: a line for each would be forty.
lines=$(grep -c "refused from player $intruder: an effect on a unit it does not own" "$dir/attacked-host.log")
[ "$lines" -le 10 ] || fail "$lines lines for forty refusals of one kind"
# Each refusal of the copies counted, a line a second at most: a hundred copies in each camp, a
# type nobody fields and one its side does not, three past the one camp unit it may have, a
# creation and three places off the map.
told() { # told KIND: how many refusals of KIND the host's lines tell, first ones and counts
    grep -F "refused from player $intruder: $1" "$dir/attacked-host.log" | awk -v k="refused from player $intruder: $1" '
        { rest = substr($0, index($0, k) + length(k))
          if (match(rest, /^, [0-9]+ more time/)) { n += substr(rest, 3, RLENGTH - 12); next }
          n += 1
          if (match(rest, /and [0-9]+ more before it/)) n += substr(rest, RSTART + 4, RLENGTH - 19) }
        END { print n + 0 }'
}
for expected in "100 a copy in camp Camp/Rouge, not its own" "100 a copy in camp Camp/Bleu, not its own" \
    "2 a copy of a type its side does not field" "3 more copies than its side fields" "4 a position outside the map"; do
    kind=${expected#* }
    [ "$(told "$kind")" = "${expected%% *}" ] || fail "$(told "$kind") refusal(s) told for: $kind, not ${expected%% *}"
    lines=$(grep -c -F "refused from player $intruder: $kind" "$dir/attacked-host.log")
    [ "$lines" -le 10 ] || fail "$lines lines for: $kind"
done
# The honest run: no line refuses anything, the hostile joiner's camp included.
grep "refused from player" "$dir/calm-host.log" && fail "the host refused something of an honest run"
# None of the forged copies stands in the host's match: of the hostile joiner's units the host
# wrote only the camp unit it may field, where it was made, and no camp ends with a second
# champion. (Two runs of a network match keep its seed's course but not its every step, the
# peers going at the clock's pace: the honest run's units are no measure of the attacked one's.)
grep "^owner $intruder " "$dir/attacked-host.txt" > "$dir/intruder.txt"
[ -s "$dir/intruder.txt" ] || fail "the host wrote none of the hostile joiner's units"
grep -v "| id $intruder.2003 | type TypeWarrior/TypeWarriorUnitBaliseCamp | camp CampIntrus | at 3000 3000 " \
    "$dir/intruder.txt" && fail "a forged copy stands in the host's match"
for camp in Rouge Bleu; do
    n=$(grep -c "Unit : TMarine : type TypeWarrior/Champion[A-Za-z]*, .*, camp $camp," "$dir/attacked-host.log")
    [ "$n" -le 1 ] || fail "$n champions of camp $camp at the host's end"
done
# Nor in its memory: what was refused was let go.
if [ -f "$dir/calm-host/peak-kb" ] && [ -f "$dir/attacked-host/peak-kb" ]; then
    calm=$(tail -n 1 "$dir/calm-host/peak-kb")
    attacked=$(tail -n 1 "$dir/attacked-host/peak-kb")
    [ "$attacked" -le $((calm + calm / 4)) ] || fail "the attacked host peaked at $attacked kB, the honest one at $calm kB"
    memory=", peak memory $attacked kB against $calm kB"
fi
"$tool" "$dir/attacked-host.txt" "$dir/attacked-joiner.txt" > "$dir/netdigest.out" || fail "the digests differ: $(tail -n 5 "$dir/netdigest.out")"
refused=$(grep -c "refused from player $intruder" "$dir/attacked-host.log")
rm -rf "$dir"
echo "PASS net hostile: the host kept its duel and told $refused refusal line(s)${memory:-}"
