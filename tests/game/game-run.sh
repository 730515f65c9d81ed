#!/bin/sh
# The game plays the duel map through its own start-up (run it under cmake/with-temp-home.sh).
#   game-run.sh headless VARGANTS   the null device: a few turns of the duel map, the log
#                                   checked; a map that is not installed; a map missing files
#   game-run.sh shots VARGANTS      the OpenGL device (under xvfb-run): two screenshots of the
#                                   arena in the game's window, terrain colours checked
set -u
mode=$1
exe=$2
log=${TMPDIR:-/tmp}/game-run-$$.log
shots=${XDG_DATA_HOME:-$HOME/.local/share}/VargantsArena

fail() {
    echo "FAIL: $*"
    echo "---- log of the run ----"
    cat "$log"
    exit 1
}
expect() {
    grep -q -F -- "$1" "$log" || fail "the log has no line with: $1"
}

# Rows of subsystems 4 to 8 still waiting; the effect maps' rows come with the map scripts.
pending_rows() {
    grep -E "(Waiting|Pending step) : .*\(subsystem [4-8]," "$log" |
        grep -v -e "the map's default effect folder" -e "the effect maps of the player's choices" \
            -e "TLoadEffetMap.LaunchMains" -e "the save's effect map" -e "unload the effect maps"
}

case $mode in
headless)
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=Duel -intro=0 -noxaldebug=0 -QuitAfterTurns=40 \
        -seed=7 > "$log" 2>&1
    rc=$?
    [ $rc -eq 0 ] || fail "the duel map's run ended with status $rc"
    rows=$(pending_rows)
    [ -z "$rows" ] || fail "rows of subsystems 4 to 8 not run: $rows"
    expect "DirectX8Init - Adapter 0 : "
    expect ", null)"
    expect "Match object GAMEWORLD/PartieKardun : MapAJouer \"Duel\""
    expect "Match seed : 7"
    expect "Game world : floors ready"
    expect "the world's floor over"
    expect "Main arena scene : world of Data\\Cartes\\MapDuel\\ loaded, terrain, sea"
    expect "Scene3D_Reflet : "
    expect "Match of 40 turns played"

    # The map's folder name for the map's name plays the same map.
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 -QuitAfterTurns=2 \
        > "$log" 2>&1 || fail "-map=MapDuel did not play the duel map"
    expect "Main arena scene : world of Data\\Cartes\\MapDuel\\ loaded"

    # A map that is not installed: named with the folders searched; headless, a failure.
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=NoSuchMap -intro=0 > "$log" 2>&1
    rc=$?
    [ $rc -ne 0 ] || fail "-map=NoSuchMap ended with status 0"
    expect "Map \"NoSuchMap\" not found: no folder Data\\Cartes\\MapNoSuchMap\\"

    # A map with its world file only: the missing description and lighting are named once
    # each, and the match runs.
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=Arene -intro=0 -noxaldebug=0 -QuitAfterTurns=20 \
        > "$log" 2>&1 || fail "the map without its description did not run"
    expect "Map file Data\\Cartes\\MapArene\\Map.QDL missing or unreadable"
    expect "Map file Data\\Cartes\\MapArene\\Environment.qdl missing or unreadable"
    [ "$(grep -c -F "Map file Data\\Cartes\\MapArene\\Environment.qdl missing" "$log")" -eq 2 ] ||
        fail "the missing lighting was not named exactly once (log and stderr)"
    expect "Match of 20 turns played"
    ;;
shots)
    rm -f "$shots"/Scene_3D_Principale*.tga
    "$exe" -directx=1 -StartWindow=0 -map=Duel -intro=0 -noxaldebug=0 -backend=gl -ShotEvery=1 -QuitAfterTurns=50 \
        -seed=7 > "$log" 2>&1
    rc=$?
    [ $rc -eq 0 ] || fail "the duel map's run ended with status $rc"
    expect ", gl)"
    set -- "$shots"/Scene_3D_Principale*.tga
    [ $# -ge 2 ] && [ -f "$1" ] || fail "fewer than two screenshots in $shots"
    for shot in "$1" "$2"; do
        python3 - "$shot" <<'PY' || fail "the screenshot $shot does not show the arena"
import struct, sys
data = open(sys.argv[1], "rb").read()
idlen, cmtype, itype = data[0], data[1], data[2]
w, h, bpp, desc = struct.unpack("<HHBB", data[12:18])
assert itype == 2 and bpp in (24, 32), (itype, bpp)
px = data[18 + idlen:]
step = bpp // 8
top_down = desc & 0x20
def rgb(x, y):
    row = y if top_down else h - 1 - y
    o = (row * w + x) * step
    b, g, r = px[o], px[o + 1], px[o + 2]
    return r, g, b
# The duel arena from the map's camera (tolerant: software GL, fog): the sea over its brick
# seabed fills the lower half (blue above red, never black, not one flat colour); the green
# shore and the fogged land are along the top, brighter than the sea.
lower = [rgb(int(w * fx), int(h * fy)) for fx in (0.05, 0.2, 0.5, 0.8, 0.95) for fy in (0.6, 0.7, 0.8, 0.9)]
top = [rgb(int(w * fx), int(h * 0.05)) for fx in (0.05, 0.2, 0.5, 0.8, 0.95)]
assert all(b > r + 8 and r + g + b > 30 for r, g, b in lower), ("no sea in the lower half", lower)
assert len(set(lower)) >= 4, ("a flat lower half", lower)
assert any(g > b and g > r + 15 for r, g, b in top), ("no green shore along the top", top)
assert sum(map(sum, top)) / len(top) > sum(map(sum, lower)) / len(lower) + 60, ("the top is not brighter", top, lower)
print(sys.argv[1], w, "x", h, "sea", lower[:4], "shore", top)
PY
    done
    ;;
*)
    echo "game-run.sh headless|shots VARGANTS"
    exit 2
    ;;
esac
rm -f "$log"
echo "PASS $mode"
