#!/bin/sh
# pointer-session.sh VARGANTS SOURCE: the tournament editor over the duel map as a modder drives
# it, with pointer and key events of the X server alone (xdotool on the game's window; run it
# under cmake/with-xvfb.sh), on a copy of the demo data. The program tells where each control of
# the editor is drawn (-EditorLayoutLog=1); the test clicks there. Two trees placed; the first
# taken again by a click and dragged, the second by a rectangle, made bigger, turned and raised;
# copied and pasted twice (Ctrl+C, Ctrl+V), the last copy deleted; a property typed in the
# inspector; all saved through the folder dialog (Enter). The duel never ends under the editor,
# though the run lasts past its close. A second run loads the map again and finds every object
# as saved: place, heading, scale and height. Pictures of the screen are kept with KEEP_SHOTS=DIR.
set -u
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source=$(cd "$2" && pwd)
work=${TMPDIR:-/tmp}/pointer-session-$$
log=$work/log
pid=
mkdir -p "$work"
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    shot failed
    echo "---- log of the run ----"
    grep -v "^Editor layout : " "$log"
    exit 1
}
shot() {
    [ -n "${KEEP_SHOTS:-}" ] || return 0
    mkdir -p "$KEEP_SHOTS" && xwd -root -silent | convert xwd:- "$KEEP_SHOTS/$1.png" 2>/dev/null
}
[ -n "${DISPLAY:-}" ] || fail "no X display (run under cmake/with-xvfb.sh)"
command -v xdotool > /dev/null || fail "xdotool is missing"

# The data tree copied: the save writes into it, never into the repository.
mkdir -p "$work/copy"
tar -C "$source/data" --exclude='[zZ][zZ][gG][eE][nN]*' --exclude=NePasEditer --exclude='*$Opacity.bmp' -cf - Kardun |
    tar -C "$work/copy" -xf - || fail "cannot copy the data tree"
up=$(dirname "$exe" | sed 's|[^/][^/]*|..|g; s|^/||')
datapath="$up$work/copy"
objects=$work/copy/Kardun/Data/Cartes/MapDuel/Objets3D
if [ -n "${XAL_WARM_CACHE:-}" ] && [ -d "$XAL_WARM_CACHE" ]; then
    mkdir -p "${XDG_CACHE_HOME:-$HOME/.cache}" && cp -Rp "$XAL_WARM_CACHE/." "${XDG_CACHE_HOME:-$HOME/.cache}/"
fi

# Message boxes (the save's report) take their default; the folder dialog is answered by a key.
start() {
    : > "$log"
    VARGANTS_DIALOG_ANSWER=default "$exe" -directx=1 -datapacker=0 -datapath="$datapath" -StartWindow=0 -son=0 \
        -map=MapDuel -intro=0 -noxaldebug=0 -devmode=1 -seed=7 -Editor=1 -EditorLayoutLog=1 "$@" >> "$log" 2>&1 &
    pid=$!
}
# wait_for TEXT [SECONDS [COUNT]]: until the log holds COUNT lines (1) with TEXT.
wait_for() {
    n=0
    while [ "$(grep -c -F -- "$1" "$log")" -lt "${3:-1}" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for: $1"
        [ "$n" -lt "$((${2:-60} * 10))" ] || fail "no line with \"$1\" after ${2:-60} s"
        sleep 0.1
        n=$((n + 1))
    done
}
count() { grep -c -F -- "$1" "$log"; }
# The last layout the program logged, one line a control: NAME LEFT TOP WIDTH HEIGHT (FORM, the
# main window by default).
layout() {
    sed -n 's/.*Editor layout : //p' "$log" |
        awk -v form="${1:-TournamentEditorMainForm}" '$0 == "end" { last = cur; cur = ""; next }
            $1 == form { line = $2; for (i = 3; i <= NF - 4; ++i) line = line " " $i
                         cur = cur line "\t" $(NF-3) " " $(NF-2) " " $(NF-1) " " $NF "\n" }
            END { printf "%s", last }'
}
# The rectangle of a control in the last layout.
rect() { layout "${2:-TournamentEditorMainForm}" | awk -F '\t' -v name="$1" '$1 == name { print $2 }' | tail -n 1; }
# Waits until a control is drawn, for a click.
drawn() {
    n=0
    while [ -z "$(rect "$1" "${2:-TournamentEditorMainForm}")" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $1 to be drawn"
        [ "$n" -lt 300 ] || fail "$1 not drawn after 30 s"
        sleep 0.1
        n=$((n + 1))
    done
}
centre() { rect "$1" "${2:-TournamentEditorMainForm}" | awk '{ print int($1 + $3 / 2), int($2 + $4 / 2) }'; }
press() {  # X Y BUTTON
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.4
    xdotool mousedown "$3"
    sleep 0.3
    xdotool mouseup "$3"
    sleep 0.6
}
drag() {  # X0 Y0 X1 Y1 BUTTON, in a few steps
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.4
    xdotool mousedown "$5"
    sleep 0.5
    for i in 1 2 3 4; do
        xdotool mousemove --window "$wid" "$(($1 + ($3 - $1) * i / 4))" "$(($2 + ($4 - $2) * i / 4))"
        sleep 0.4
    done
    xdotool mouseup "$5"
    sleep 0.6
}
click_on() {  # CONTROL [FORM]
    drawn "$1" "${2:-TournamentEditorMainForm}"
    set -- $(centre "$1" "${2:-TournamentEditorMainForm}")
    press "$1" "$2" 1
}
# A tree node's arrow opens it (a click on its text only selects it); an open one stays so.
open_node() {
    drawn "$1"
    layout | grep -q "^$1/" && return 0
    set -- $(rect "$1" | awk '{ print $1 + 8, int($2 + $4 / 2) }')
    press "$1" "$2" 1
}
# A key with Ctrl, each change in a frame of its own: the game reads the keys once a turn.
ctrl_key() {
    xdotool keydown ctrl
    sleep 0.4
    xdotool keydown "$1"
    sleep 0.4
    xdotool keyup "$1"
    sleep 0.4
    xdotool keyup ctrl
    sleep 0.6
}
selected() { echo "Editor selection : 1 object(s), [] Decors/Arbre at ${1%.*};${2%.*}"; }
created() { sed -n 's/.*Editor creation : \[[^]]*\] type Decors\/Arbre at \([-0-9.]*\);\([-0-9.]*\);\([-0-9.]*\).*/\1 \2 \3/p' "$log" | sed -n "$1p"; }

# ---- the session ----
started=$(date +%s)
start
wait_for "Tournament editor : shown over the game" 300
wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window of the program on the display"
eval "$(xdotool getwindowgeometry --shell "$wid")"
# With no window manager the keys go nowhere until a window takes the focus, as a click on its
# title would give it.
xdotool windowfocus --sync "$wid"
echo "the game's window: ${WIDTH}x$HEIGHT"
xdotool mousemove --window "$wid" 10 10
click_on CreationTabSheet.tab
open_node "CreationDecorsTV/Decors"
# The tree's type is under one of the families of decors.
tree=
for node in $(layout | cut -f 1 | grep "^CreationDecorsTV/Decors/[^/]*$" | tr ' ' '#'); do
    node=$(echo "$node" | tr '#' ' ')
    open_node "$node"
    sleep 1
    tree=$(layout | cut -f 1 | grep "^CreationDecorsTV/Decors/.*/Arbre$" | head -n 1)
    [ -n "$tree" ] && break
done
[ -n "$tree" ] || fail "no tree type in the creation panel: $(layout | cut -f 1 | grep CreationDecorsTV)"
click_on "$tree"
drawn CreationDecorsCourantLbl
shot creation
# The land right of the layer window and under the editor's.
cx=$((WIDTH * 70 / 100)) cy=$((HEIGHT * 80 / 100))
press "$cx" "$cy" 3
wait_for "Editor creation : " 30 1
press $((cx - 200)) "$cy" 3
wait_for "Editor creation : " 30 2
first=$(created 1) second=$(created 2)
set -- $first
x0=$1 y0=$2 z0=$3
set -- $second
x2=$1 y2=$2 z2=$3
! grep -q "Land click : right press" "$log" || fail "the editor's right press reached the game"
shot placed

click_on EditionTabSheet.tab
drawn EditionScaleUpUpBtn
# The first tree taken again by a click a little above its foot, then dragged right.
before=$(count "Editor selection : ")
press "$cx" $((cy - 10)) 1
wait_for "$(selected "$x0" "$y0")" 30 1
drag "$cx" "$cy" $((cx + 300)) "$cy" 3
wait_for "Editor drag : " 30
moved=$(sed -n 's/.*Editor drag : 1 object(s) moved by .*, \[[^]]*\] now at \([-0-9.]*\);\([-0-9.]*\);.*/\1 \2/p' "$log" | tail -n 1)
set -- $moved
x1=$1 y1=$2
awk -v x0="$x0" -v y0="$y0" -v x1="$x1" -v y1="$y1" 'BEGIN { exit !((x1 - x0) ^ 2 + (y1 - y0) ^ 2 > 300 ^ 2) }' ||
    fail "the right drag moved the first tree from $x0 $y0 only to $x1 $y1"
# The second by a rectangle around it alone.
drag $((cx - 260)) $((cy - 60)) $((cx - 140)) $((cy + 40)) 1
wait_for "$(selected "$x2" "$y2")" 30 1
shot selected
click_on EditionScaleUpUpBtn              # 1.2 times bigger
click_on EditionOrientationRightBtn       # heading 90
click_on EditionAltitudeBigUpBtn          # 50 higher
# Copied and pasted twice with the keys, the pointer over the land; the second copy deleted.
xdotool mousemove --window "$wid" "$cx" $((cy + 80))
sleep 0.4
sel=$(count "Editor selection : ")
ctrl_key c
ctrl_key v
wait_for "Editor selection : " 30 $((sel + 1))
ctrl_key v
wait_for "Editor selection : " 30 $((sel + 2))
sel=$(count "Editor selection : 0 object(s)")
click_on EditionSupprimerBtn
wait_for "Editor selection : 0 object(s)" 30 $((sel + 1))
shot edited
# The first tree, where it was dragged, taken again and renamed in the inspector (Ctrl+F11).
press $((cx + 300)) $((cy - 10)) 1
wait_for "$(selected "$x1" "$y1")" 30 1
ctrl_key F11
wait_for "Inspector : TUnitBaliseDecorsASE shown" 30
click_on XalZPropList1/EditName fmNewPropFrm
xdotool key ctrl+a
xdotool type --delay 80 Chene
xdotool key Return
sleep 1
shot inspected

# Saved through the folder dialog, its own window: Enter takes the folder it proposes.
click_on GeneralTabSheet.tab
click_on EnregistrerBtn
dialog=
n=0
while [ -z "$dialog" ] && [ $n -lt 300 ]; do
    dialog=$(xdotool search --onlyvisible --name "Sauvegarder objets3D" 2>/dev/null | head -n 1)
    sleep 0.1
    n=$((n + 1))
done
[ -n "$dialog" ] || fail "no folder dialog after \"Enregistrer\""
sleep 1
shot dialog
xdotool windowfocus --sync "$dialog"
xdotool mousemove --window "$dialog" 40 40
sleep 0.4
xdotool key Return
sleep 1
xdotool windowfocus --sync "$wid"
wait_for "Editor save : " 60
wait_for "IEditable sauvegard" 30
shot saved

# The duel's arena closes 60 s after its start when its script runs: the run outlasts that.
while [ $(($(date +%s) - started)) -lt 75 ]; do sleep 1; done
kill -TERM "$pid"
wait "$pid"
rc=$?
pid=
[ $rc -eq 0 ] || fail "the run ended with status $rc"
! grep -q "Sanitizer" "$log" || fail "sanitizer report"
grep -q "Map scripts : not launched, the tournament editor is open" "$log" || fail "the map's scripts were not held back"
! grep -q "Victoire de\|Execute EffetMap/Match/Termine" "$log" || fail "the duel ended under the editor"
[ "$(grep -c "Map objects : " "$log")" -eq 1 ] || fail "the map was loaded again under the editor"
saved=$(sed -n 's/.*Editor save : \([0-9]*\) editable object(s) into .*/\1/p' "$log" | tail -n 1)
[ "$saved" = 7 ] || fail "the save listed ${saved:-no} object(s), not the map's four, the two trees and one copy"
grep -q -r -F "TypeWarrior/Decors/Arbre" "$objects" || fail "no tree record in $objects"
sed -n 's/.*Editor save : object \(.*\)/\1/p' "$log" | sort > "$work/saved"
[ "$(grep -c -F "type Decors/Arbre at $x1;$y1;" "$work/saved")" = 1 ] &&
    grep -F "type Decors/Arbre at $x1;$y1;" "$work/saved" | grep -q "\[Chene\] .* heading 0 scale 1;1;1$" ||
    fail "the first tree was not saved where it was dragged, unturned, at its scale, with the name typed: $(cat "$work/saved")"
# The second and its copy: 1.2 times bigger, turned to 90 degrees, 50 higher than placed.
[ "$(grep -F "type Decors/Arbre at $x2;$y2;" "$work/saved" | grep -c " heading 90 scale 1.2;1.2;1.2$")" = 2 ] ||
    fail "the second tree and its copy were not saved turned and bigger where it was placed: $(cat "$work/saved")"
grep -F "type Decors/Arbre at $x2;$y2;" "$work/saved" | sed 's/.* at [^;]*;[^;]*;\([-0-9.]*\) .*/\1/' |
    awk -v z="$z2" '{ if ($1 - z < 49.9 || $1 - z > 50.1) bad = 1 } END { exit bad }' ||
    fail "the second tree and its copy are not 50 higher than the $z2 where it was placed: $(cat "$work/saved")"

# ---- the map loaded again ----
start -QuitAfterTurns=10
wait "$pid"
rc=$?
pid=
[ $rc -eq 0 ] || fail "the second run ended with status $rc"
grep -q "Map objects : 7 object(s) from " "$log" || fail "the map did not load the seven objects saved"
sed -n 's/.*Map object \(.*\)/\1/p' "$log" | sort > "$work/loaded"
diff "$work/saved" "$work/loaded" > "$work/diff" || fail "the objects loaded are not those saved: $(cat "$work/diff")"
echo "saved and loaded:"
cat "$work/loaded"
echo "PASS editor pointer session"
