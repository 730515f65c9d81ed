#!/bin/sh
# Each save has its picture (run it under cmake/with-temp-home.sh): the computer-only duel saved
# at its twentieth turn in plain folders (-SauvegardeQDL=1), headless and, where Xvfb exists,
# in a window on the virtual X server. Headless the save is made whatever the null device gives
# for a picture (a picture, if any, is square: 512 or 256 pixels a side); in a window the picture
# is the arena drawn, of many colours: 512 x 512 on a 1280 x 1024 screen, 256 x 256 on 640 x 480.
#   save-picture.sh VARGANTS
set -u
exe=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/save-picture-XXXXXX")
saves=${XDG_DATA_HOME:-$HOME/.local/share}/VargantsArena/SaveQDL

fail() {
    echo "FAIL: $*"
    for f in "$dir"/*.log; do
        [ -f "$f" ] || continue
        echo "---- $f"
        tail -n 40 "$f"
    done
    exit 1
}

# The picture of the one save there: its path, or nothing.
picture() {
    find "$saves" -name '*_SH.tga' -type f 2>/dev/null | head -n 1
}

# A Targa's width and height (little-endian at bytes 12 and 14).
size_of() {
    od -An -tu2 -j12 -N4 "$1" | awk '{print $1 "x" $2}'
}

args="-directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 -son=0 -IAContreIA=1 -seed=7 -SauvegardeQDL=1 -SaveAtTurn=20"

rm -rf "$saves"
# shellcheck disable=SC2086
VARGANTS_HEADLESS=1 "$exe" $args > "$dir/headless.log" 2>&1 || fail "headless: the run ended with status $?"
grep -q "Saved game : QUICKSAVE saved at turn 20" "$dir/headless.log" || fail "headless: no quick save at turn 20"
shot=$(picture)
headless="no picture"
if [ -n "$shot" ]; then
    size=$(size_of "$shot")
    [ "$size" = 512x512 ] || [ "$size" = 256x256 ] || fail "headless: the picture is $size"
    headless="a $size picture"
fi

# In a window the picture is 512 pixels a side, 256 on a screen smaller than 512 either way.
screen="no virtual X server"
if command -v Xvfb > /dev/null 2>&1; then
    screen=
    for case in 1280x1024x24:512 640x480x24:256; do
        xscreen=${case%%:*}
        side=${case##*:}
        rm -f "$dir/screen.tga"
        # On a server and in per-user folders of their own: the picture is copied out before they go.
        EXE=$exe ARGS=$args DIR=$dir XAL_XVFB_SCREEN=$xscreen "$source/cmake/with-xvfb.sh" sh -c '
            # shellcheck disable=SC2086
            "$EXE" $ARGS > "$DIR/screen.log" 2>&1 || exit 1
            shot=$(find "${XDG_DATA_HOME:-$HOME/.local/share}/VargantsArena/SaveQDL" -name "*_SH.tga" -type f | head -n 1)
            [ -z "$shot" ] || cp "$shot" "$DIR/screen.tga"' || fail "screen $xscreen: the run ended with status $?"
        grep -q "Saved game : QUICKSAVE saved at turn 20" "$dir/screen.log" || fail "screen $xscreen: no quick save at turn 20"
        shot=$dir/screen.tga
        [ -f "$shot" ] || fail "screen $xscreen: the save has no picture"
        size=$(size_of "$shot")
        [ "$size" = "${side}x${side}" ] || fail "screen $xscreen: the picture is $size, not ${side}x${side}"
        # Past the 18-byte header: the arena drawn has many colours, an empty target one or two.
        colours=$(od -An -tx1 -v -j18 -w4 "$shot" | sort -u | wc -l)
        [ "$colours" -ge 50 ] || fail "screen $xscreen: the picture has $colours colour(s)"
        # SAVE_PICTURE_KEEP=FILE keeps the (first) picture to look at.
        [ -z "${SAVE_PICTURE_KEEP:-}" ] || [ -n "$screen" ] || cp "$shot" "$SAVE_PICTURE_KEEP"
        screen="$screen${screen:+, }a $size picture of $colours colours in a window on $xscreen"
    done
fi
rm -rf "$dir"
echo "PASS save picture: $headless headless; $screen"
