# shellcheck shell=sh disable=SC2154
# Sourced by the network play scripts once $dir (the run's folder) and $exe are set: a free UDP
# port, the failure that shows each peer's log, and a peer's run of the duel in folders of its own.

# net_free_port N: a UDP port nobody holds now (the kernel's choice), else one drawn from the
# dynamic range (N tells apart two drawn in one script).
net_free_port() {
    python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null ||
        echo $((49152 + ($$ + ${1:-0}) % 16000))
}

# fail MESSAGE: the message, then the end of every log of the run (NET_LOG_LINES lines, 40 unless
# set) and the lines of each that hold NET_LOG_ALSO; a relay still running is stopped.
fail() {
    echo "FAIL: $*"
    for f in "$dir"/*.log "$dir"/relay.out; do
        [ -f "$f" ] || continue
        echo "---- $f"
        grep -v -e "bufferunderrun" -e "since last call" -e "duel end rule" "$f" | tail -n "${NET_LOG_LINES:-40}"
        [ -n "${NET_LOG_ALSO:-}" ] && grep -F "$NET_LOG_ALSO" "$f"
    done
    [ -n "${relay_pid:-}" ] && kill "$relay_pid" 2>/dev/null
    exit 1
}

# net_peer_folders NAME: the peer's per-user folders under $dir, with its own copy of the warm
# cache.
net_peer_folders() {
    mkdir -p "$dir/$1/config" "$dir/$1/data" "$dir/$1/cache"
    if [ -n "${XDG_CACHE_HOME:-}" ] && [ -d "$XDG_CACHE_HOME" ]; then cp -Rp "$XDG_CACHE_HOME/." "$dir/$1/cache/"; fi
}

# net_peer NAME BOUND ARGS...: one headless peer's duel (computer players, seed 7) in its own
# folders, its forms answering themselves, ended after BOUND seconds; its log is $dir/NAME.log and
# its status $dir/NAME.status.
net_peer() {
    name=$1
    bound=$2
    shift 2
    net_peer_folders "$name"
    env XDG_CONFIG_HOME="$dir/$name/config" XDG_DATA_HOME="$dir/$name/data" XDG_CACHE_HOME="$dir/$name/cache" \
        VARGANTS_HEADLESS=1 VARGANTS_FORM_ANSWERS=default timeout "$bound" "$exe" -directx=1 -StartWindow=1 \
        -map=MapDuel -intro=0 -noxaldebug=0 -IAContreIA=1 -seed=7 "$@" > "$dir/$name.log" 2>&1
    echo $? > "$dir/$name.status"
}
