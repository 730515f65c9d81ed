#!/bin/sh
# place-move-save.sh VARGANTS SOURCE: the tournament editor driven by tools/editor/place-move-save.txt
# on a copy of the demo data (run it under cmake/with-temp-home.sh), with the mouse and keys alone:
# two trees created; the first taken again by a click and dragged about two cases, the second taken
# by a rectangle, scaled, copied and pasted; all saved into the duel map's Objets3D, while the duel
# never starts nor ends under the editor. Then a run without that script loads the map again and
# lists the same objects, each where it was left and at its scale. Headless on the null device, or on
# OpenGL when a display is there (xvfb-run); a picture after each step either way (KEEP_SHOTS=DIR
# keeps them for a look).
set -u
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source=$(cd "$2" && pwd)
work=${TMPDIR:-/tmp}/place-move-save-$$
log=$work/log
shots=${XDG_DATA_HOME:-$HOME/.local/share}/VargantsArena
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    echo "---- log of the run ----"
    cat "$log"
    exit 1
}
expect() {
    grep -q -F -- "$1" "$log" || fail "the log has no line with: $1"
}

# The data tree copied: the save writes into it, never into the repository. What the game
# generates beside the data stays behind (the run makes its own): other runs on the source tree
# may be writing it while this copies.
mkdir -p "$work/copy"
tar -C "$source/data" --exclude='[zZ][zZ][gG][eE][nN]*' --exclude=NePasEditer --exclude='*$Opacity.bmp' -cf - Kardun |
    tar -C "$work/copy" -xf - || fail "cannot copy the data tree"
# -datapath is taken below the program's folder: climb to the root, then down to the copy.
up=$(dirname "$exe" | sed 's|[^/][^/]*|..|g; s|^/||')
datapath="$up$work/copy"
objects=$work/copy/Kardun/Data/Cartes/MapDuel/Objets3D

# The warm cache of the match tests, when there is one, spares compiling the data again.
if [ -n "${XAL_WARM_CACHE:-}" ] && [ -d "$XAL_WARM_CACHE" ]; then
    mkdir -p "${XDG_CACHE_HOME:-$HOME/.cache}" && cp -Rp "$XAL_WARM_CACHE/." "${XDG_CACHE_HOME:-$HOME/.cache}/"
fi

if [ -n "${DISPLAY:-}" ] && [ -z "${VARGANTS_HEADLESS:-}" ]; then device=gl; else device=null; fi

run() {
    : > "$log"
    VARGANTS_DIALOG_ANSWER=default "$exe" -directx=1 -datapacker=0 -datapath="$datapath" -StartWindow=0 \
        -map=MapDuel -intro=0 -noxaldebug=0 -devmode=1 -seed=7 -Editor=1 "$@" >> "$log" 2>&1
    rc=$?
    [ $rc -eq 0 ] || fail "the run ended with status $rc"
    ! grep -q "Sanitizer" "$log" || fail "sanitizer report"
    expect ", $device)"
}
pictures() { ls "$shots"/Scene_3D_Principale*.tga 2>/dev/null | wc -l; }
keep() {
    [ -n "${KEEP_SHOTS:-}" ] || return 0
    mkdir -p "$KEEP_SHOTS" && for f in "$shots"/Scene_3D_Principale*.tga; do cp "$f" "$KEEP_SHOTS/$1-$(basename "$f")"; done
}

# ---- placed, selected, moved, scaled, pasted, saved ----
rm -f "$shots"/Scene_3D_Principale*.tga
# The script ends the run itself (the turn limit only guards against a script that would not).
run -QuitAfterTurns=600 -InputScript="$source/tools/editor/place-move-save.txt"
expect "Tournament editor : shown"
expect "Input script : frame 400 : quit"
! grep -q "Input script : .* failed: " "$log" || fail "$(grep "Input script : .* failed: " "$log")"
# The map stays as its markers: its scripts never run, so the duel neither starts nor ends, and
# nothing loads the map again over the edits.
expect "Map scripts : not launched, the tournament editor is open"
! grep -q "main script(s) launched" "$log" || fail "the map's scripts ran under the editor"
! grep -q "Victoire de\|Execute EffetMap/Match/Termine" "$log" || fail "the duel ended under the editor: $(grep "Victoire de\|Execute EffetMap/Match/Termine" "$log" | head -1)"
[ "$(grep -c "Map objects : " "$log")" -eq 1 ] || fail "the map was loaded again under the editor"
created() { sed -n 's/.*Editor creation : \[[^]]*\] type Decors\/Arbre at \([-0-9.]*\);\([-0-9.]*\);.*/\1 \2/p' "$log" | sed -n "$1p"; }
first=$(created 1) second=$(created 2)
[ -n "$first" ] && [ -n "$second" ] || fail "not two trees created by the right clicks"
! grep -q "Land click : right press" "$log" || fail "the editor's right press reached the game: $(grep "Land click : right press" "$log" | head -1)"
# The trees are seen with their mesh at their type's scale (under the fog of war a decor of the
# neutral camp once stood unseen, and the editor's scale of 1 replaced the type's 150), as are the
# map's own decors; the box models are the data's.
grep -q "Editor creation : \[[^]]*\] type Decors/Arbre at .*, its mesh shown at scale 150;150;150" "$log" ||
    fail "the tree placed shows no mesh at its type's scale"
expect "Decor meshes : 2 of 2 decor(s) shown with their mesh"
expect "Box models : 4 model(s) from DataLight\\BoundingBox\\BoundingBox.qdl, default BoundingBoxSimple"
! grep -q "Pending step : .* : editor hook of decor meshes" "$log" || fail "the decor meshes' row is still pending"
set -- $first
x0=$1 y0=$2
set -- $second
x2=$1 y2=$2
# The selection's log names each object by its place, in whole units.
selected() { echo "Editor selection : 1 object(s), [] Decors/Arbre at ${1%.*};${2%.*}"; }
# Taken again after the second tree was placed: the first by the click, then, after the drag, the
# second by the rectangle.
sed -n '/Editor creation : /,$p' "$log" | sed '1,/Editor creation : /d' |
    grep -q -F "$(selected "$x0" "$y0")" || fail "the click did not select the first tree again"
sed -n '/Editor drag : /,$p' "$log" | grep -q -F "$(selected "$x2" "$y2")" || fail "the rectangle did not select the second tree"
moved=$(sed -n 's/.*Editor drag : 1 object(s) moved by \([-0-9.]*\);\([-0-9.]*\);.*, \[[^]]*\] now at \([-0-9.]*\);\([-0-9.]*\);.*/\1 \2 \3 \4/p' "$log" | tail -1)
[ -n "$moved" ] || fail "the right drag did not move the tree"
set -- $moved
dx=$1 dy=$2 x1=$3 y1=$4
# Dragged about two cases (680 each: the pixels the script drags cover more or less land with the
# window's size); the point it reached snapped to the centre of its case.
awk -v x0="$x0" -v y0="$y0" -v dx="$dx" -v dy="$dy" -v x1="$x1" -v y1="$y1" 'BEGIN {
    d = sqrt(dx * dx + dy * dy); cx = x1 / 680 - 0.5; cy = y1 / 680 - 0.5
    ex = x1 - (x0 + dx); ey = y1 - (y0 + dy)
    ok = d >= 1.25 * 680 && d <= 2.75 * 680 && cx == int(cx) && cy == int(cy) && ex * ex <= 340 * 340 && ey * ey <= 340 * 340
    exit !ok }' || fail "the tree went from $x0 $y0 by $dx $dy to $x1 $y1: not a two-case drag onto a case's centre"
expect "Input script : frame 55 : click \"Tournament Editor\" \"Enregistrer\""
saved=$(sed -n 's/.*Editor save : \([0-9]*\) editable object(s) into .*/\1/p' "$log" | tail -1)
[ "$saved" = 7 ] || fail "the save listed ${saved:-no} object(s), not the map's four, the two trees and the copy"
grep -q -i "IEditable sauvegard" "$log" || fail "no save report"
grep -q -r -F "TypeWarrior/Decors/Arbre" "$objects" || fail "no tree record in $objects"
head -n 1 "$objects/Objets3D.qdl" | grep -q -F "// The duel map's placed objects" ||
    fail "the save dropped the head comments of Objets3D.qdl"
sed -n 's/.*Editor save : object \(.*\)/\1/p' "$log" | sort > "$work/saved"
# The first tree where it was dragged, at its type's scale (the editor's 1); the second and its
# pasted copy where the second was placed, 1.2 times bigger.
[ "$(grep -c -F "type Decors/Arbre at $x1;$y1;" "$work/saved")" = 1 ] &&
    grep -F "type Decors/Arbre at $x1;$y1;" "$work/saved" | grep -q " scale 1;1;1$" ||
    fail "the first tree was not saved where it was dragged, at its scale: $(cat "$work/saved")"
[ "$(grep -c -F "type Decors/Arbre at $x2;$y2;" "$work/saved")" = 2 ] &&
    [ "$(grep -F "type Decors/Arbre at $x2;$y2;" "$work/saved" | grep -c " scale 1.2;1.2;1.2$")" = 2 ] ||
    fail "the second tree and its copy were not saved where it was placed, 1.2 times bigger: $(cat "$work/saved")"
[ "$(pictures)" -eq 3 ] || fail "$(pictures) picture(s) of the three asked"
keep placed

# ---- the map loaded again, without the script ----
rm -f "$shots"/Scene_3D_Principale*.tga
# A rectangle about where the first tree was dragged takes it again, loaded this time.
printf '2 move 840 520\n3 button down Left 840 520\n5 move 960 640\n6 button up Left 960 640\n8 key down Snapshot\n9 key up Snapshot\n' > "$work/shot.txt"
run -QuitAfterTurns=14 -InputScript="$work/shot.txt"
expect "Map objects : 7 object(s) from "
grep -q -F "$(selected "$x1" "$y1")" "$log" || fail "the rectangle did not take the first tree, loaded"
expect "Decor meshes : 5 of 5 decor(s) shown with their mesh"
sed -n 's/.*Map object \(.*\)/\1/p' "$log" | sort > "$work/loaded"
diff "$work/saved" "$work/loaded" > "$work/diff" || fail "the objects loaded are not those saved: $(cat "$work/diff")"
[ "$(pictures)" -eq 1 ] || fail "no picture of the map loaded again"
keep reloaded
echo "the files of $objects:"
(cd "$objects" && find . -type f | sort)
echo "saved and loaded:"
cat "$work/loaded"
echo "PASS editor place move save"
