#!/bin/sh
# The developer tools of a computer-only duel driven by an input script (run it under
# cmake/with-temp-home.sh): the data's benchmark started, commented, stopped and saved by its
# keys, the test effect launched with the cursor follower as its parameter (and its gunner's
# shells flying), the single selected warrior described by Ctrl + Shift + A, the resource lists of the match written by Ctrl + Shift + Z, and the warriors
# killed by Ctrl + U and Ctrl + Shift + B; the interface, debug interface, land and sea toggled,
# the heap status written, the texture groups reloaded, a terrain type set under the mouse and
# the types saved, the debug files written, the overdraw measured, the case grid's views stepped,
# the null clipper, memory check, preloader list, render test, units built under the mouse and
# the high-resolution picture, and the match ended by Ctrl + Shift + P; then each unit type's
# list written as it loads when started with -modeGeneration.
#   developer-tools.sh VARGANTS SOURCE_DIR
set -u
exe=$1
source=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/developer-tools-XXXXXX")
log=$dir/run.log
data=${XDG_DATA_HOME:-$HOME/.local/share}/VargantsArena

fail() {
    echo "FAIL: $*"
    grep -v -e "bufferunderrun" -e "since last call" -e "Input script : frame" -e "Game mode : " "$log" | tail -n 80
    exit 1
}
expect() { grep -q -F -- "$1" "$log" || fail "no line \"$1\""; }

rm -f "$data"/Bench*.qdl "$data"/TypeTerrain*.mbp
# The debug information files go where the developer made their folder.
mkdir -p "$data/TaskHistory"
VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 -IAContreIA=1 \
    -devmode=1 -seed=7 -QuitAfterTurns=230 -enregistrePreCharger=1 \
    -InputScript="$source/data/Kardun/Data/Test/Input/Outils.txt" > "$log" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "the run ended with status $rc"

# Start-up: every step filled, every import slot filled (the sound's by the sound engine), and no
# class left pending.
! grep -q -e "Pending step : " -e "Import waiting : " -e "Import missing : " "$log" ||
    fail "start-up left something waiting: $(grep -e "Pending step : " -e "Import waiting : " -e "Import missing : " "$log" | head -n 5)"
pending=$(sed -n 's/.*Class registration : pending \(.*\)/\1/p' "$log")
[ -z "$pending" ] || fail "classes still pending: $pending"

# Ctrl+Y then Ctrl+D: the test effect triggered the cursor follower, its parameter, and brought in
# a gunner whose shells (the default projectile) flew to their impact.
expect "Debug follower : click marker at "
expect "Projectile : Effet/Combat/ImpactCanon at "
expect "Bounding box : TypeWarrior/CadreCanonnier"
# and its last part found the match frame's minimap control through its description.
expect "Message to all : Test : controle de la minimap vise"
expect "Crowd : 2 group(s), 6 seat(s) from Data\\XFiles3\\Demo\\PlacementFoule.qdl"

# The benchmark: three names sampled every turn from Ctrl+Shift+N to Ctrl+Shift+O, then saved.
expect "Benchmark : started, 3 propert(ies) sampled"
frames=$(sed -n 's/.*Benchmark : stopped after \([0-9]*\) frame(s).*/\1/p' "$log")
[ -n "$frames" ] && [ "$frames" -ge 150 ] || fail "the benchmark sampled ${frames:-no} frame(s)"
bench=$data/Bench0000.qdl
expect "Benchmark : result saved as $bench"
[ -f "$bench" ] || fail "no $bench"
grep -q -F 'FrameCommentList = STRINGLIST["Commentaire (Ctrl + shift T)"]' "$bench" || fail "the comment is in no frame"
# The volley of five bells two seconds in: two heard at once on the channel of two.
grep -q -F "ValueList = SINGLELIST[1.0,0.0,2.0]" "$bench" || fail "the volley on the channel of two was not sampled"

# Ctrl+Shift+A, then the test effect's selection narrowed to one warrior by its icon: what that
# warrior is doing, once a second in the log (and on screen) until the bomb leaves no one.
expect "Debug selected unit : on"
grep -q -E "Debug unit : decision (Pas de Decideur|Decideur Inactif|Decideur Actif, mais pas de Decision|T[A-Za-z_]+)" "$log" ||
    fail "no decision text of the selected unit"
expect "Debug unit : chemin "
expect "Debug unit : ordre "
described=$(grep -c "Debug unit : decision " "$log")
[ "$described" -ge 2 ] || fail "the selected unit was described $described time(s), not once a second"

# Ctrl+U, then Ctrl+Shift+B: the warriors around the ground under the mouse, then every one left.
expect "Tue tout (around pick) : "
killed=$(sed -n 's/.*Bombe atomique : \([0-9]*\) warrior(s) killed.*/\1/p' "$log")
[ -n "$killed" ] && [ "$killed" -gt 0 ] || fail "Ctrl+Shift+B killed ${killed:-no} warrior(s)"

# The world and interface keys, each pressed once (Ctrl+F5 twice), each answering with its line.
while IFS='|' read -r key line; do
    grep -q -F -- "$line" "$log" || fail "$key: no line \"$line\""
done <<EOF
Ctrl+F5|Interface : hidden
Ctrl+F5 again|Interface : shown
Ctrl+Shift+D|Debug interface : off
Ctrl+Shift+C|Hide Land3D : on
Ctrl+Shift+E|Hide Sea : on
Ctrl+J|Heap status : written to $data/HeapStatusAnalysor/HeapStatus_ObjectList.qdl
Ctrl+G|Texture groups reloaded : 
Ctrl+Shift+F3|Terrain type : 2 at 
Ctrl+Shift+U|Debug info : 1 of 1 file(s) written
Ctrl+Shift+F12|Overdraw : meter attached to Interface_2D
the next frame|OverDraw = 
Ctrl+O thrice|Case debug view : 3
Ctrl+Shift+W|Null clipper : on
Ctrl+S|PreCharger : 
Ctrl+Shift+L|Render test : the reflection scene
Ctrl+Shift+L again|Render test : the shadow scene
Ctrl+Shift+L thrice|Render test : the arena on the screen
Ctrl+F8|Build : TypeWarrior/BT_LocalTechnique at 
Ctrl+F2|Build : TypeWarrior/TypeWarriorDropZone at 
Ctrl+Shift+F5|Terrain types : saved as $data/TypeTerrain0001.mbp
Ctrl+Shift+P|Replay same map
EOF
# Ctrl+F2's drop zone stands with its machine.
expect "TypeWarriorDropZone animated by TAnimStateMachineDropZone"
# Ctrl+I twice: the leak checker ignores what is allocated in between, then watches again.
if ! grep -q -F "MemCheck : this build has no memory checker" "$log"; then
    expect "MemCheck : off"
    expect "MemCheck : on"
fi
precharger="$data/Mode Generation PreCharger/XalKeyEventHandler.qdl"
expect "file(s) listed in $precharger"
grep -q -F "Data" "$precharger" || fail "the preloader's list names no file"
# Ctrl+Shift+Print Screen: the arena in 8 x 8 tiles, one picture of 8 times the screen.
hires=$(sed -n 's/.*ScreenShot HiRes : \(.*\)/\1/p' "$log" | head -n 1)
[ -n "$hires" ] && [ -s "$hires" ] || fail "no high-resolution picture"
screen=$(sed -n 's/.* at \([0-9]*\)x\([0-9]*\)x[0-9]* in a window.*/\1 \2/p' "$log" | head -n 1)
size=$(od -An -tu2 -j12 -N4 "$hires" | tr -s ' ' | sed 's/^ //')
[ -n "$screen" ] && [ "$size" = "$(echo "$screen" | awk '{print $1 * 8, $2 * 8}')" ] ||
    fail "the high-resolution picture is $size for a screen of $screen"
[ -s "$data/TaskHistory/DebugXalXFile.txt" ] || fail "no debug information in $data/TaskHistory/DebugXalXFile.txt"
[ -s "$data/TypeTerrain0001.mbp" ] || fail "no terrain types in $data/TypeTerrain0001.mbp"

# Ctrl+Shift+Z: the resource lists of the match's unit types, terrain, interface and scripts.
expect "lists written under $data/Mode Generation/"
for f in TypeWarrior/RessourceMap.QDL TypeWarrior/RessourceChampionVargant.QDL GameWorlds/RessourceMap.QDL \
    Interface2D/RessourceInterface2D.QDL EffetMap/RessourceEffetMap.QDL QDLDatabase/AllObjects.QDL; do
    [ -f "$data/Mode Generation/$f" ] || fail "no resource list $f"
done
# -modeGeneration: the mode is there from start-up, so every unit type's list is written as the
# type loads, with no key pressed.
rm -rf "$data/Mode Generation"
VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 -IAContreIA=1 \
    -devmode=1 -seed=7 -QuitAfterTurns=1 -modeGeneration=1 > "$log" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "the run with -modeGeneration ended with status $rc"
for f in TypeWarrior/RessourceChampionVargant.QDL TypeWarrior/RessourceChampionKardun.QDL; do
    [ -f "$data/Mode Generation/$f" ] || fail "-modeGeneration wrote no $f at start-up"
done
[ ! -f "$data/Mode Generation/TypeWarrior/RessourceMap.QDL" ] || fail "-modeGeneration ran the whole key command"
rm -rf "$dir"
echo "PASS developer tools"
