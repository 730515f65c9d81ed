#!/bin/sh
# Two players at two screens (a virtual X server each) set up a network duel through the windows
# alone: every click is made of window events (the X pointer moved over the control, a left
# button pressed and released; VARGANTS_FORM_EVENTS), none is a form's own answer. The host goes
# "Multi-player game", "Launch", "Create", "Create", a fighter and the first team; the joiner,
# given the host's address on its command line, waits for the host's session to be listed, picks
# its row, "Join", a fighter and the second team. Both then play TURNS turns of the duel (the
# computer commands the camps) and write their digests, which tools/netdigest must find alike.
# The joiner starts first, so it has to keep looking until the host's session exists. Then a host
# that nobody joins stops its waits from their window and plays alone.
# With SHOT_DIR set, the pictures of both screens (each window before its click) are kept there.
#   net-lobby.sh VARGANTS NETDIGEST [TURNS]
set -u
exe=$1
tool=$2
turns=${3:-100}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/net-lobby-XXXXXX")

NET_LOG_LINES=60
NET_LOG_ALSO="[form]"
# shellcheck source=net-peers.sh
. "$here/net-peers.sh"
port=$(net_free_port 0)

start="StartWindow:Read Me First;ReadMeFirst:OK;StartWindow:Multi-player game;fmSelectID:BtnLaunch"
host_clicks="$start;fmSelectYourSession:BtnCreate;fmCreateSession:BtnCreateSession;fmSelectVargant:Button1;fmSelectYourTeam:Button1"
joiner_clicks="$start;fmSelectYourSession:SessionListView#0;fmSelectYourSession:BtnJoinSession;fmSelectVargant:Button1;fmSelectYourTeam:Button2"

# peer NAME CLICKS ARGS...: one player on a screen of its own, in folders of its own.
peer() {
    name=$1
    clicks=$2
    shift 2
    net_peer_folders "$name"
    mkdir -p "$dir/$name/pictures"
    # Pictures of the arena too, when they are kept.
    [ -n "${SHOT_DIR:-}" ] && set -- -ShotEvery=3 "$@"
    # shellcheck disable=SC2086
    env XAL_XVFB_SCREEN=1024x768x24 "$here/../../cmake/with-xvfb.sh" env XDG_CONFIG_HOME="$dir/$name/config" \
        XDG_DATA_HOME="$dir/$name/data" XDG_CACHE_HOME="$dir/$name/cache" VARGANTS_FORM_EVENTS="$clicks" \
        VARGANTS_FORM_PICTURES="$dir/$name/pictures" timeout 600 "$exe" -directx=1 -son=0 -StartWindow=1 \
        -map=MapDuel -intro=0 -noxaldebug=0 -IAContreIA=1 -seed=7 -MatchTurns="$turns" -Digest="$dir/$name.txt" \
        "$@" > "$dir/$name.log" 2>&1
    echo $? > "$dir/$name.status"
}

peer joiner "$joiner_clicks" -RemoteHost=127.0.0.1:"$port" &
joiner_pid=$!
# The joiner looks for a session nobody hosts yet.
sleep 5
peer host "$host_clicks" -Host="$port" -WaitJoiners=1 &
host_pid=$!
wait "$host_pid"
wait "$joiner_pid"
for name in host joiner; do
    [ "$(cat "$dir/$name.status")" = 0 ] || fail "the $name ended with status $(cat "$dir/$name.status")"
done

# Every click of each player was made of window events, and no form answered itself.
for name in host joiner; do
    eval "clicks=\$${name}_clicks"
    n=$(echo "$clicks" | tr ';' '\n' | grep -c .)
    got=$(grep -c "clicked by window events" "$dir/$name.log")
    [ "$got" -eq "$n" ] || fail "the $name's windows took $got of its $n clicks"
    grep -q -e "(policy)" -e "(default)" -e "(scripted)" -e "answered without a window" "$dir/$name.log" &&
        fail "a form of the $name answered itself: $(grep -e "(policy)" -e "(default)" -e "answered without" "$dir/$name.log" | head -n 3)"
done
grep -q "Network play : hosting" "$dir/host.log" || fail "the host did not create its session"
grep -q "Network play : joining session 0" "$dir/joiner.log" || fail "the joiner did not join the session"
asks=$(grep -c "Network play : looking for sessions at 127.0.0.1" "$dir/joiner.log")
[ "$asks" -ge 2 ] || fail "the joiner looked for sessions $asks time(s): it found one nobody hosted yet?"
grep -q "Network play stopped" "$dir"/*.log && fail "a network action failed"
owners() { sed -n 's/^owner \([0-9]*\) .*/\1/p' "$1" | sort -u | tr '\n' ' '; }
for name in host joiner; do
    grep -q "Match of [0-9]* turns played" "$dir/$name.log" || fail "the $name did not play its $turns turns"
    [ -s "$dir/$name.txt" ] || fail "the $name wrote no digest"
    [ "$(owners "$dir/$name.txt" | wc -w)" -eq 2 ] || fail "the $name's digest does not hold both players' units"
done
"$tool" "$dir/host.txt" "$dir/joiner.txt" > "$dir/netdigest.out"
rc=$?
head -n 20 "$dir/netdigest.out"
summary=$(grep "^netdigest: [0-9]* group(s) shared" "$dir/netdigest.out")
[ $rc -le 1 ] || fail "netdigest could not read the digests (status $rc)"
shared=$(echo "$summary" | sed 's/^netdigest: \([0-9]*\) group.*/\1/')
[ "${shared:-0}" -gt 0 ] || fail "the players' digests share no (owner, index)"
differ=$(grep "^owner .*: unit " "$dir/netdigest.out")
[ -z "$differ" ] || fail "the players' digests differ: $(echo "$differ" | head -n 20)"
# A host nobody joins waits in a window that is drawn and answers: its "Stop waiting", clicked
# at both waits (the joiners' camps before the map, their catching up before the first turn),
# starts the match alone.
peer alone "$host_clicks;fmWaitForPlayers:BtnStop;fmWaitForPlayers:BtnStop" -Host="$port" -WaitJoiners=1 -MatchTurns=20
[ "$(cat "$dir/alone.status")" = 0 ] || fail "the host alone ended with status $(cat "$dir/alone.status")"
[ "$(grep -c 'fmWaitForPlayers: "BtnStop" clicked by window events' "$dir/alone.log")" -eq 2 ] ||
    fail "the host alone did not stop both waits from their window"
grep -q "Network play : the player stopped waiting for 1 joiner(s) to catch up" "$dir/alone.log" ||
    fail "the host alone did not say it stopped waiting"
grep -q "Match of 20 turns played" "$dir/alone.log" || fail "the host alone did not play its match"
if [ -n "${SHOT_DIR:-}" ]; then
    for name in host joiner alone; do
        for p in "$dir/$name/pictures"/*.tga $(sed -n 's/.*Screenshot : //p' "$dir/$name.log"); do
            [ -f "$p" ] && cp "$p" "$SHOT_DIR/$name-$(basename "$p")"
        done
    done
fi
rm -rf "$dir"
echo "PASS net lobby: $summary"
