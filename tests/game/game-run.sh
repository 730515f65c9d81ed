#!/bin/sh
# The game plays the duel map through its own start-up (run it under cmake/with-temp-home.sh).
#   game-run.sh headless VARGANTS   the null device: a few turns of the duel map, the log
#                                   checked; a map that is not installed; a map missing files
#   game-run.sh shots VARGANTS      the OpenGL device (under a virtual display): two screenshots
#                                   of the arena in the game's window, the demo input script
#                                   moving the camera between them
#   game-run.sh keys VARGANTS       the null device, developer keys on: the key-command input
#                                   script drags a selection over several of the player's
#                                   soldiers, selects them by key, stores and recalls them as
#                                   group 1, puts the top view over them and saves pictures
#   game-run.sh interface VARGANTS  the null device on a 1280 x 1024 screen: the interface's
#                                   input script, written in the frames' design space, clicks
#                                   "Duel" in the main menu, drags a selection over the player's
#                                   soldiers, clicks the first icon, sends him walking by a right
#                                   press on the land, then another on the minimap, selects the
#                                   reinforcement tower (its icon lists the recruit inside) and quits
#   game-run.sh menu VARGANTS       the null device reading the data pack, no developer key: the
#                                   in-match menu's input script stores and recalls a group,
#                                   follows a unit, stops the match under the menu (Escape,
#                                   "[Menu]"), pages to the keys, saves under a typed name, shows
#                                   the save and its picture in the load menu and loads it
#   game-run.sh match VARGANTS      the duel map played by the computer alone, headless, for an
#                                   exact number of turns: the camps' units made by the map's
#                                   script and the camps' own units, listed at the end; then a
#                                   start over damaged caches, made again without a question
set -u
mode=$1
exe=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
log=${TMPDIR:-/tmp}/game-run-$$.log
# The runs from the folders play on a copy of the data tree (data-copy.sh).
work=${TMPDIR:-/tmp}/game-run-$$.data
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/data-copy.sh"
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

# The statues' static shadow, as the duel map's shadow description asks for it.
sun=Sun_512_262_462
statue_shadow="Data\\IMTexture\\NewGeneratedOmbre\\NoCVS\\MapDuel\\$sun\\Figurine_rot_270.tga"
statue_shadow_file="Data/IMTexture/NewGeneratedOmbre/NoCVS/MapDuel/$sun/Figurine_rot_270.tga"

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
    # The map's shadow scene draws the statues' picture from the sun and saves it.
    expect "Scene3D_Ombre : generation des ombres de [Data\\Cartes\\MapDuel\\] sous $sun"
    expect "Scene3D_Ombre : image [$statue_shadow] enregistree"
    [ -f "$shots/$statue_shadow_file" ] || fail "no statue shadow picture $shots/$statue_shadow_file"
    # The pack ships the meshes' generated forms: the statues are drawn from it, none made again.
    ! grep -q -F "n'a que sa source" "$log" || fail "a mesh of the pack came without its generated forms"
    made=$(find "${XDG_CACHE_HOME:-$HOME/.cache}" -iname '*.kvo2' 2>/dev/null)
    [ -z "$made" ] || fail "meshes generated again instead of read from the pack: $made"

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
    # The refused map above was no crash: this start asks nothing about the settings.
    ! grep -q -F "did not shutdown properly" "$log" || fail "the refused map made the next start ask"
    ;;
match)
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 -IAContreIA=1 \
        -seed=7 -MatchTurns=40 -XalLogCombat=1 > "$log" 2>&1
    rc=$?
    [ $rc -eq 0 ] || fail "the computer-only match ended with status $rc"
    expect "Match seed : 7"
    expect "Match turns : exact, without sleep (computer-only match)"
    expect "Computer-only match : "
    # Forty turns of 50 ms each on the game clock, whatever the machine's speed.
    expect "Match end : 40 turns, 2.000 game seconds"
    expect "Match of 40 turns played (-MatchTurns)"
    expect "Quit : process ends with status 0"
    # The rows of the match's world and scripts ran.
    rows=$(grep -E "(Waiting|Pending step) : .*(LoadWorld of the main arena scene|floors of the game world|the map's default effect folder|TLoadEffetMap\.LaunchMains)" "$log")
    [ -z "$rows" ] || fail "rows of the match not run: $rows"
    expect "Main arena scene : world of Data\\Cartes\\MapDuel\\ loaded"
    expect "Game world : floors ready"
    expect "Map scripts : loaded Data\\Cartes\\MapDuel\\EffetMap"
    expect "Map scripts : 7 main script(s) launched"
    # The map's placed objects, rebuilt from their save records.
    expect "Map objects : 4 object(s) from Data\\Cartes\\MapDuel\\Objets3D"
    for name in StatueOuest FigurineEst PassageSud Centre; do expect "[$name] type "; done
    # The list at the end: as many lines as it announces.
    listed=$(sed -n 's/.*Match end : \([0-9]*\) unit(s) on the map.*/\1/p' "$log")
    [ -n "$listed" ] || fail "no list of the units at the end"
    [ "$(grep -c "\] Unit : " "$log")" -eq "$listed" ] || fail "the list does not hold its $listed unit(s)"
    # Each of the nineteen units of the match's script (eighteen of the camps, the neutral tower)
    # is on the map, died in the fight (the first shots come before two seconds) or is named as
    # not built. A shot's impact marker is no unit of the script.
    built=$(grep -E "\] Unit : .*, camp (Rouge|Bleu), " "$log" | grep -v "TUnitBaliseProjectile" |
        grep -c -v "TypeWarriorUnitBaliseCamp")
    died=$(grep -c -E "TypeWarrior/[A-Za-z]+: Mort" "$log")
    tower=$(grep -c -E "\] Unit : .*type TypeWarrior/TourDeRenfort, " "$log")
    refused=$(grep -c -i "Unit creation : EffetMap/Match/" "$log")
    [ $((built + died + tower + refused)) -eq 19 ] ||
        fail "the match's nineteen units: $built of the camps and $tower tower on the map, $died died, $refused refused"
    # Beside them, each camp's own unit, made afresh for the map.
    ! grep -q -F "prepare the camps (subsystem" "$log" || fail "the camps' units were not prepared"
    for camp in Neutre Rouge Bleu; do
        grep -q -E "\] Unit : TUnitBaliseWarrior : type TypeWarrior/TypeWarriorUnitBaliseCamp, .*, camp $camp, " "$log" ||
            fail "no camp unit of $camp in the list"
    done

    # Damaged caches (the scanner tree's text cut short with no binary of it, a data binary cut
    # short): each is made again without a question to the player nor an error in the status.
    cache=${XDG_CACHE_HOME:-$HOME/.cache}
    tree=$(find "$cache" -name ScannerTreeRoot.qdl | head -1)
    binary=$(find "$cache" -name DiversMetaData.qdlBin | head -1)
    [ -n "$tree" ] && [ -n "$binary" ] || fail "no scanner tree cache or data binary to damage under $cache"
    for f in "$tree" "$binary"; do
        head -c 100 "$f" > "$f.cut" && mv "$f.cut" "$f"
    done
    find "$cache" -name 'ScannerTreeRoot.qdlBin' -exec rm -f {} +
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 -IAContreIA=1 \
        -seed=7 -MatchTurns=2 > "$log" 2>&1
    rc=$?
    [ $rc -eq 0 ] || fail "the start over damaged caches ended with status $rc"
    expect "refused (no scanner-tree root first), built again"
    expect "Binaire regenere : DataLight\\GlobalParam\\zzGen\\DiversMetaData.qdlBin"
    ! grep -q -F "[dialog]" "$log" || fail "a damaged cache was put to the player"
    ;;
keys)
    rm -f "$shots"/Scene_3D_Principale*.tga
    data_copy "$exe" "$work" || fail "cannot copy the data tree"
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -datapacker=0 -datapath="$datapath" -StartWindow=0 -map=MapDuel -intro=0 -noxaldebug=0 \
        -devmode=1 -seed=7 -QuitAfterTurns=130 \
        -InputScript="$source/data/Kardun/Data/Test/Input/Commandes.txt" > "$log" 2>&1
    rc=$?
    [ $rc -eq 0 ] || fail "the key-command run ended with status $rc"
    ! grep -q -e "EffetTest/Test absent" -e "LoadClickEffects : no effect" "$log" ||
        fail "the test effect or a click effect is missing"
    # Ctrl+D selected the player's soldiers, Ctrl+1 stored them, 1 brought them back.
    stored=$(sed -n 's/.*Selection : group 1 holds \([0-9]*\) unit(s).*/\1/p' "$log" | tail -1)
    [ -n "$stored" ] && [ "$stored" -gt 0 ] || fail "group 1 holds no unit"
    # The duel is fought meanwhile: the soldiers of the group who died are no longer in it.
    recalled=$(sed -n 's/.*Selection : group 1 selected, \([0-9]*\) unit(s).*/\1/p' "$log" | head -1)
    [ -n "$recalled" ] && [ "$recalled" -gt 0 ] && [ "$recalled" -le "$stored" ] ||
        fail "group 1 brought back ${recalled:-no} unit(s) of its $stored"
    # The second press of 1 put the top view over the group instead of selecting it again.
    [ "$(grep -c "Selection : group 1 selected" "$log")" -eq 1 ] || fail "the second press of 1 selected group 1 again"
    [ -f "$shots/Scene_3D_Principale0001.tga" ] || fail "Print Screen saved no picture in $shots"
    # The script's own trace: after each of its frames with events, the camera, the selection,
    # group 1 and the cursor as the game saw them the turn after.
    frame() { sed -n "s/.*Input script : frame $1 : //p" "$log" | head -1; }
    for f in 0 18 21 40 45 62 73 81 91 93 100 116; do [ -n "$(frame $f)" ] || fail "no trace of the script's frame $f"; done
    place() { frame "$1" | sed -n 's/^camera [a-z ]* at \([-0-9]* [-0-9]* [-0-9]*\),.*/\1/p'; }
    count() { frame "$1" | sed -n "s/.*, $2 \([0-9]*\),.*/\1/p"; }
    # The drag over the player's soldiers selected several of them, at most 20.
    dragged=$(count 18 selected)
    [ -n "$dragged" ] && [ "$dragged" -ge 2 ] && [ "$dragged" -le 20 ] || fail "the drag selected ${dragged:-no} soldier(s): $(frame 18)"
    # Up pans the camera, the wheel zooms it.
    [ "$(place 21)" != "$(place 40)" ] || fail "Up did not pan the camera: $(frame 21) / $(frame 40)"
    [ "$(place 40)" != "$(place 45)" ] || fail "the wheel did not zoom: $(frame 40) / $(frame 45)"
    [ "$(count 62 selected)" -gt 0 ] || fail "Ctrl+D selected nothing: $(frame 62)"
    # (the duel is fought meanwhile: a soldier may die between the keys)
    [ "$(count 73 'group 1')" -gt 0 ] && [ "$(count 73 'group 1')" -le "$(count 62 selected)" ] ||
        fail "Ctrl+1 did not store the selection: $(frame 73)"
    case $(frame 81) in "camera follow "*", following a unit,"*) ;; *) fail "K follows no unit: $(frame 81)" ;; esac
    case $(frame 93) in "camera top view "*) ;; *) fail "1 twice did not put the top view over group 1: $(frame 93)" ;; esac
    [ "$(place 91)" != "$(place 100)" ] || fail "the top view did not move over the group: $(frame 91) / $(frame 100)"
    # The point the top view looks at is the group's barycentre (the soldiers walk a little).
    over=$(frame 93 | sed -n 's/.*, top view over \([-0-9]* [-0-9]*\),.*/\1/p')
    centre=$(frame 93 | sed -n 's/.*, group 1 at \([-0-9]* [-0-9]*\),.*/\1/p')
    [ -n "$over" ] && [ -n "$centre" ] || fail "no top view point or group centre in the trace: $(frame 93)"
    set -- $over $centre
    dx=$(( $1 - $3 )); dy=$(( $2 - $4 ))
    [ $(( dx * dx + dy * dy )) -le 90000 ] || fail "the top view looks at $over, not at group 1 at $centre"
    # The cursor's image went to the device.
    images=$(frame 116 | sed -n 's/.*cursor images \([0-9]*\) .*/\1/p')
    [ -n "$images" ] && [ "$images" -gt 0 ] || fail "no cursor image given to the device: $(frame 116)"
    expect "[form] fmSkullRingHelp"
    ;;
interface)
    rm -f "$shots"/*.tga
    # No map asked for: the game opens its main menu, where the script clicks "Duel". The
    # script's positions are the frames' (800 x 600): on this screen they are scaled by 1.6.
    data_copy "$exe" "$work" || fail "cannot copy the data tree"
    VARGANTS_HEADLESS=1 VARGANTS_HEADLESS_SCREEN=1280x1024 "$exe" -directx=1 -datapacker=0 -datapath="$datapath" \
        -intro=0 -noxaldebug=0 -devmode=1 -seed=7 \
        -InputScript="$source/data/Kardun/Data/Test/Input/Interface.txt" > "$log" 2>&1
    rc=$?
    [ $rc -eq 0 ] || fail "the interface run ended with status $rc"
    expect "Interface : M3D/OUTGAME/MainFrame on 1280 x 1024, scale 1.6"
    # The script ends the run.
    expect "Input script : frame 125 : quit"
    frame() { sed -n "s/.*Input script : frame $1 : //p" "$log" | head -1; }
    count() { frame "$1" | sed -n "s/.*, $2 \([0-9]*\),.*/\1/p"; }
    first() { frame "$1" | sed -n 's/.*, first at \([-0-9]* [-0-9]*\),.*/\1/p'; }
    shown() { frame "$1" | sed -n 's/.*, frame \([^ ,]*\)$/\1/p'; }
    for f in 2 10 11 28 43 53 91; do [ -n "$(frame $f)" ] || fail "no trace of the script's frame $f"; done
    # The main menu, then the loading screen and the duel map its button asked for, under the
    # match frame from the turn after the click.
    [ "$(shown 2)" = "M3D/OUTGAME/MainFrame" ] || fail "no main menu at the script's start: $(frame 2)"
    [ "$(shown 10)" = "M3D/OUTGAME/MainFrame" ] || fail "the menu left before its button was clicked: $(frame 10)"
    ! grep -q -e "Loading screen : no frame" -e "Interface : no frame" -e "no frame M3D/" "$log" ||
        fail "a screen of the interface is missing"
    expect "Loading screen : M3D/LOADING/MainFrame_FirstLoading shown"
    expect "Loading screen : M3D/LOADING/MainFrame shown"
    expect "Main arena scene : world of Data\\Cartes\\MapDuel\\ loaded"
    [ "$(shown 11)" = "M3D/INTERFACE2D/Frame" ] || fail "no match frame after the click on \"Duel\": $(frame 11)"
    # The left press and drag on the land selected (the land click starts the game's selection),
    # and the click on the first icon leaves that soldier alone selected (at the panel's next update).
    dragged=$(count 28 selected)
    [ -n "$dragged" ] && [ "$dragged" -ge 1 ] || fail "the drag selected no soldier: $(frame 28)"
    [ "$(count 47 selected)" = 1 ] || fail "the icon click did not leave one soldier selected: $(frame 47)"
    # The icon takes the mouse: its click is the interface's, the land heard only the drag's press
    # and the tower's click.
    [ "$(grep -c "Land click : left press" "$log")" -eq 2 ] || fail "the icon's click reached the land"
    # The right press on the land orders him there; the one on the minimap's middle orders him to
    # the arena's middle (16 cases of 680 units a side).
    grep -q "Land click : right press at [0-9-]* [0-9-]*\($\|, on \)" "$log" || fail "no right press on the land"
    at=$(sed -n 's/.*Land click : right press at \([0-9-]*\) \([0-9-]*\) (minimap)$/\1 \2/p' "$log" | head -1)
    [ -n "$at" ] || fail "the right press on the minimap was no press on the land"
    set -- $at
    [ $(( ($1 - 5440) * ($1 - 5440) + ($2 - 5440) * ($2 - 5440) )) -lt $((120 * 120)) ] ||
        fail "the minimap's middle is not the arena's middle: $at"
    # (the duel is fought meanwhile: he may fall before the second press)
    [ -n "$(first 53)" ] && { [ "$(count 91 selected)" = 0 ] || [ "$(first 53)" != "$(first 91)" ]; } ||
        fail "the soldier did not move after the right press: $(frame 53) / $(frame 91)"
    # The reinforcement tower clicked: its icon lists the recruit it holds, in each of the
    # carrier's lists.
    for list in Transport DropZone Warp; do
        expect "Unit list : TXalWinControlFor$list of TypeWarrior/TourDeRenfort : 1 unit(s)"
    done
    # Print Screen: the menu drawn by the interface scene, the match by the arena's.
    [ -f "$shots/Interface_2D0001.tga" ] || fail "Print Screen saved no picture of the main menu in $shots"
    set -- "$shots"/Scene_3D_Principale*.tga
    [ $# -ge 4 ] || fail "Print Screen saved $# picture(s) of the match, of the four asked in $shots"
    ;;
menu)
    # A release's start: the data pack, no -devmode.
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -intro=0 -noxaldebug=0 -seed=7 \
        -InputScript="$source/data/Kardun/Data/Test/Input/MenuJeu.txt" > "$log" 2>&1
    rc=$?
    [ $rc -eq 0 ] || fail "the menu run ended with status $rc"
    expect "Input script : frame 175 : quit"
    ! grep -q "^\[dialog\]" "$log" || fail "a box was shown"
    frame() { sed -n "s/.*Input script : frame $1 : //p" "$log" | grep -v -x "shot" | head -1; }
    count() { frame "$1" | sed -n "s/.*, $2 \([0-9]*\),.*/\1/p"; }
    turn() { frame "$1" | sed -n 's/.*, turn \([0-9]*\).*/\1/p'; }
    paused() { frame "$1" | grep -q ", turn [0-9]* paused"; }
    modal() { frame "$1" | sed -n 's/.*, modal \([^ ,]*\),.*/\1/p'; }
    # The game keys: Ctrl+1 stored the dragged army, 1 brought it back, K follows one of them.
    [ "$(count 31 'group 1')" -ge 5 ] || fail "Ctrl+1 stored no group: $(frame 31)"
    case $(frame 49) in *", following a unit,"*) ;; *) fail "K follows no unit: $(frame 49)" ;; esac
    # The developer keys are not there: P pauses nothing, F12 shows no help.
    ! paused 51 || fail "P paused the match of a release: $(frame 51)"
    ! grep -q -F "[form] fmSkullRingHelp" "$log" || fail "F12 showed the help in a release"
    # Escape and "[Menu]" stop the match under the in-match menu; "Continue" lets it go on.
    [ "$(modal 36)" = "M3D/MENUQUIT/MenuJeu" ] && paused 36 || fail "Escape did not open the menu: $(frame 36)"
    [ "$(turn 40)" = "$(turn 36)" ] || fail "the match ran under the menu: $(frame 36) / $(frame 40)"
    [ -z "$(modal 41)" ] && ! paused 41 || fail "Continue did not close the menu: $(frame 41)"
    [ "$(modal 59)" = "M3D/MENUQUIT/MenuJeu" ] && paused 59 || fail "[Menu] did not open the menu: $(frame 59)"
    # The save menu saved the name typed into its edit box, then went back to the menu.
    [ "$(modal 79)" = "M3D/MENUSAVE/Frame" ] || fail "Save did not open the save menu: $(frame 79)"
    expect 'Saved game "DUEL1" written for map Duel'
    [ "$(modal 99)" = "M3D/MENUQUIT/MenuJeu" ] || fail "the save did not go back to the menu: $(frame 99)"
    # The load menu listed it; loaded, its match plays, running, in the match frame.
    [ "$(modal 103)" = "M3D/MENULOAD/Frame" ] || fail "Load did not open the load menu: $(frame 103)"
    # The save has its picture, which the load menu shows for the checked save (read from its pack).
    grep -q "^\[information\] Generation : .*_SH\.tga$" "$log" || fail "the load menu read no picture of the save"
    [ "$(modal 115)" = "M3D/MENUQUIT/MenuJeu" ] || fail "Back did not go back to the menu: $(frame 115)"
    [ -z "$(modal 119)" ] && ! paused 119 || fail "Continue did not let the match go on: $(frame 119)"
    expect " object(s) from SaveQDL\\NoCVS\\Duel\\Objets3D"
    case $(frame 143) in *", turn "*" paused"*|*", modal "*) fail "the loaded match is stopped: $(frame 143)" ;; esac
    case $(frame 143) in *", frame M3D/INTERFACE2D/Frame") ;; *) fail "the loaded match has no match frame: $(frame 143)" ;; esac
    [ "$(turn 170)" -gt "$(turn 143)" ] || fail "the loaded match does not run: $(frame 143) / $(frame 170)"
    ;;
shots)
    rm -f "$shots"/Scene_3D_Principale*.tga
    "$exe" -directx=1 -StartWindow=0 -map=Duel -intro=0 -noxaldebug=0 -ShotEvery=1 -QuitAfterTurns=70 \
        -seed=7 -InputScript="$source/data/Kardun/DataLight/Demo/DuelCamera.txt" > "$log" 2>&1
    rc=$?
    [ $rc -eq 0 ] || fail "the duel map's run ended with status $rc"
    expect ", gl)"
    set -- "$shots"/Scene_3D_Principale*.tga
    [ $# -ge 2 ] && [ -f "$1" ] && [ -f "$2" ] || fail "fewer than two screenshots in $shots"
    # The first and the last: the script has panned and turned the camera between them.
    eval "last=\${$#}"
    set -- "$1" "$last"
    python3 - "$1" "$2" <<'PY' || fail "the screenshots $1 and $2 do not show the arena under a moving camera"
import struct, sys
def picture(name):
    data = open(name, "rb").read()
    idlen, itype = data[0], data[2]
    w, h, bpp, desc = struct.unpack("<HHBB", data[12:18])
    assert itype == 2 and bpp in (24, 32), (itype, bpp)
    px, step, top_down = data[18 + idlen:], bpp // 8, desc & 0x20
    def rgb(x, y):
        o = ((y if top_down else h - 1 - y) * w + x) * step
        return px[o + 2], px[o + 1], px[o]
    return [rgb(int(w * (i + 0.5) / 16), int(h * (j + 0.5) / 12)) for i in range(16) for j in range(12)]
# The arena's ground from the map's camera (tolerant: software GL, fog): lit, textured (the
# bricks and grass of the ground's parquets give many colours), and another view in the second
# picture, the input script having panned and turned the camera between them.
first, second = picture(sys.argv[1]), picture(sys.argv[2])
for name, grid in ((sys.argv[1], first), (sys.argv[2], second)):
    assert sum(map(sum, grid)) / len(grid) > 40, ("a dark picture", name)
    assert len(set(grid)) >= 40, ("a flat picture", name, len(set(grid)))
moved = sum(1 for a, b in zip(first, second) if sum(abs(p - q) for p, q in zip(a, b)) > 30)
assert moved >= len(first) // 4, ("the camera did not move between the pictures", moved)
print("shots", sys.argv[1], sys.argv[2], "distinct", len(set(first)), len(set(second)), "moved", moved)
PY
    # The statue's shadow drawn by OpenGL: its white silhouette on the black it was cleared to.
    python3 - "$shots/$statue_shadow_file" <<'PY' || fail "the statue's shadow picture shows no silhouette"
import struct, sys
data = open(sys.argv[1], "rb").read()
w, h, bpp = struct.unpack("<HHB", data[12:17])
step = bpp // 8
px = data[18 + data[0]:]
grey = [px[i] for i in range(0, w * h * step, step)]
white = sum(1 for g in grey if g > 200)
black = sum(1 for g in grey if g < 30)
assert white >= len(grey) // 10 and black >= len(grey) // 10, (w, h, white, black)
print("statue shadow", w, "x", h, "white", white, "black", black)
PY
    ;;
*)
    echo "game-run.sh headless|shots|keys|interface|menu|match VARGANTS"
    exit 2
    ;;
esac
rm -f "$log"
echo "PASS $mode"
