#!/bin/sh
# looks.sh VARGANTS: what a player sees, from pictures the game saves on virtual X servers of
# their own (run it under cmake/with-temp-home.sh):
# - the main menu on a wide screen (1600 x 900): its content in the middle;
# - a duel on 1024 x 768 (tests/game/looks-duel.txt): the player's soldiers dragged into the
#   selection show their boxes and their type's icons in the panel, right of the caption; forty
#   wheel steps out show the whole arena, the two camps' units in their colours and the
#   minimap's points of both camps;
# - the same duel headless with the player's camp: an attack rings the bell on the minimap.
set -u
exe=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d "${TMPDIR:-/tmp}/looks-XXXXXX") || exit 1
fail() {
    echo "FAIL: $*"
    # XAL_LOOKS_KEEP=DIR keeps the pictures and logs to look at.
    [ -n "${XAL_LOOKS_KEEP:-}" ] && cp "$out"/* "$XAL_LOOKS_KEEP/"
    for log in "$out"/*.log; do
        [ -f "$log" ] || continue
        echo "---- $log ----"
        tail -n 60 "$log"
    done
    rm -rf "$out"
    exit 1
}
# run NAME SCREEN ARGS...: the game on a virtual display of that size; its pictures and log kept.
run() {
    name=$1 screen=$2
    shift 2
    OUT="$out" NAME="$name" XAL_XVFB_SCREEN="$screen" "$source/cmake/with-xvfb.sh" sh -c '
        "$@" > "$OUT/$NAME.log" 2>&1
        echo "status $?" >> "$OUT/$NAME.log"
        for f in "$XDG_DATA_HOME"/VargantsArena/*.tga; do [ -f "$f" ] && cp "$f" "$OUT/$NAME-$(basename "$f")"; done
        true' sh "$exe" -directx=1 -devmode=1 -seed=7 -son=0 -noxaldebug=0 -intro=0 "$@"
    grep -q "^status 0$" "$out/$name.log" || fail "the $name run did not end with status 0"
}

# The main menu on a wide screen; the script saves it and clicks "Quit" (at the middle's place).
printf '0 move 800 300\n2 key down Snapshot\n3 key up Snapshot\n6 move 800 600\n8 button down Left 800 600\n9 button up Left 800 600\n' \
    > "$out/menu.txt"
run menu 1600x900x24 -InputScript="$out/menu.txt"
[ -f "$out/menu-Interface_2D0001.tga" ] || fail "no picture of the main menu"

run duel 1024x768x24 -StartWindow=0 -map=Duel -IAContreIA=1 -QuitAfterTurns=85 -InputScript="$source/tests/game/looks-duel.txt"
[ -f "$out/duel-Scene_3D_Principale0001.tga" ] && [ -f "$out/duel-Scene_3D_Principale0002.tga" ] ||
    fail "fewer than two pictures of the duel"
# Forty steps out take the camera far above the arena, the whole of it in sight (its first
# place is 3600 high).
height=$(sed -n 's/.*Input script : frame 80 : camera top view at [-0-9]* [-0-9]* \([-0-9]*\),.*/\1/p' "$out/duel.log")
[ -n "$height" ] && [ "$height" -ge 9000 ] || fail "the camera zoomed out only to a height of '$height'"
selected=$(sed -n 's/.*Input script : frame 24 : .*, selected \([0-9]*\),.*/\1/p' "$out/duel.log")
[ -n "$selected" ] && [ "$selected" -ge 2 ] || fail "the drag selected '$selected' unit(s)"

# Headless, the duel with the player's camp: an attack on his units rings the bell on a mark of
# the minimap, at the minimap's point of the attack (112 units for the arena's 10880). The camps
# start out of each other's reach and meet once the arena closes in, a minute (1200 turns) in.
VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=Duel -intro=0 -seed=7 -MatchTurns=1500 -noxaldebug=0 \
    > "$out/alert.log" 2>&1 || fail "the headless duel ended with status $?"
mark=$(sed -n 's/.*Minimap : a mark at (\([0-9]*\), \([0-9]*\)) for the point (\([0-9]*\), \([0-9]*\)) of the world/\1 \2 \3 \4/p' \
    "$out/alert.log" | head -1)
[ -n "$mark" ] || fail "no attack alert played on the minimap"
set -- $mark
[ $(($3 * 112 / 10880 - $1)) -le 1 ] && [ $(($1 - $3 * 112 / 10880)) -le 1 ] &&
    [ $(($4 * 112 / 10880 - $2)) -le 1 ] && [ $(($2 - $4 * 112 / 10880)) -le 1 ] ||
    fail "the minimap's mark ($1, $2) is not at the world's point ($3, $4)"

python3 - "$out" <<'PY' || fail "the pictures do not show what a player should see"
import struct, sys
out = sys.argv[1]
def picture(name):
    data = open(out + "/" + name, "rb").read()
    idlen, itype = data[0], data[2]
    w, h, bpp, desc = struct.unpack("<HHBB", data[12:18])
    assert itype == 2 and bpp in (24, 32), (name, itype, bpp)
    px, step, top_down = data[18 + idlen:], bpp // 8, desc & 0x20
    def rgb(x, y):
        o = ((y if top_down else h - 1 - y) * w + x) * step
        return px[o + 2], px[o + 1], px[o]
    return w, h, rgb
def count(pic, box, near, tolerance):
    # Pixels of the box (left, top, right, bottom) within `tolerance` of a colour on each channel.
    w, h, rgb = pic
    n = 0
    for y in range(box[1], min(box[3], h)):
        for x in range(box[0], min(box[2], w)):
            p = rgb(x, y)
            if all(abs(a - b) <= tolerance for a, b in zip(p, near)):
                n += 1
    return n

# The menu: its lit letters stand in the middle of the wide screen.
w, h, rgb = menu = picture("menu-Interface_2D0001.tga")
xs = [x for y in range(0, h, 2) for x in range(0, w, 2) if sum(rgb(x, y)) > 200]
assert len(xs) > 200, ("an empty menu", len(xs))
middle = sum(xs) / len(xs)
assert abs(middle - w / 2) < w * 0.03, ("the menu stands off the middle", middle, w)

# The selection: the boxes' green, the icons' light frames in the panel (design 400..640 x
# 478..598, scaled by 1.28) and none over the caption (design 16..380 x 560..590).
selection = picture("duel-Scene_3D_Principale0001.tga")
frame = (200, 190, 150)
green = count(selection, (0, 0, 1024, 690), (0, 255, 0), 60) + count(selection, (0, 0, 1024, 690), (128, 255, 128), 40)
in_panel = count(selection, (512, 612, 820, 766), frame, 16)
on_caption = count(selection, (20, 716, 487, 756), frame, 16)
assert green > 30, ("no selection box", green)
assert in_panel > 100, ("no icon in the panel", in_panel)
assert on_caption == 0, ("icons over the caption", on_caption)

# From afar: both camps' colours on the arena (rings, marks over the heads) and on the minimap
# (design 8..120 x 420..532).
arena = picture("duel-Scene_3D_Principale0002.tga")
red, blue = (232, 40, 20), (20, 80, 255)
field = (0, 0, 1024, 680)
minimap = (11, 538, 153, 680)
seen = {"red on the arena": count(arena, field, red, 50), "blue on the arena": count(arena, field, blue, 50),
        "red on the minimap": count(arena, minimap, red, 50), "blue on the minimap": count(arena, minimap, blue, 50)}
for what, n in seen.items():
    assert n >= 8, (what, seen)
print("menu middle", round(middle), "of", w, "| boxes", green, "icons", in_panel, "| camps", seen)
PY
rm -rf "$out"
echo "PASS looks"
