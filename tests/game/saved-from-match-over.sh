#!/bin/sh
# The in-match menu once the match is over (run it under cmake/with-temp-home.sh):
# data/Kardun/Data/Test/Input/MatchOverMenu.txt plays the duel to its end; on the frame the end
# offers, Escape opens the in-match menu over it (the match stopped), "Continue" comes back to
# that frame, and the menu opened again saves the ended match under a typed name and loads it.
# Then data/Kardun/Data/Test/Input/RempartLoadedToItsEnd.txt saves Rempart mid-match from the
# in-match menu and loads it at once: the loaded match plays to its winner and its end's frame.
#   saved-from-match-over.sh VARGANTS
set -u
exe=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
log=${TMPDIR:-/tmp}/saved-from-match-over-$$.log
fail() {
    echo "FAIL: $*"
    grep -v -e "bufferunderrun" -e "since last call" "$log" | tail -n 80
    exit 1
}
VARGANTS_HEADLESS=1 "$exe" -directx=1 -intro=0 -noxaldebug=0 -seed=7 \
    -InputScript="$source/data/Kardun/Data/Test/Input/MatchOverMenu.txt" > "$log" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "the run ended with status $rc"
! grep -q "^\[dialog\]" "$log" || fail "a box was shown"
grep -q -F "Input script : frame 680 : quit" "$log" || fail "the script did not end the run"
frame() { sed -n "s/.*Input script : frame $1 : //p" "$log" | grep -v -x "shot" | head -1; }
modal() { frame "$1" | sed -n 's/.*, modal \([^ ,]*\),.*/\1/p'; }
paused() { frame "$1" | grep -q ", turn [0-9]* paused"; }
grep -q -E "^Victoire de [A-Za-z]+ !$" "$log" || fail "no winner was named"
[ "$(modal 595)" = "M3D/MENUQUIT/MenuFin" ] || fail "no end frame: $(frame 595)"
# Escape over the end's frame: the in-match menu, the match stopped; Escape again goes back.
[ "$(modal 600)" = "M3D/MENUQUIT/MenuJeu" ] && paused 600 || fail "Escape did not open the menu over the end's frame: $(frame 600)"
[ "$(modal 606)" = "M3D/MENUQUIT/MenuFin" ] && ! paused 606 || fail "Continue did not go back to the end's frame: $(frame 606)"
[ "$(modal 612)" = "M3D/MENUQUIT/MenuJeu" ] || fail "Escape did not open the menu again: $(frame 612)"
# The ended match saved under the typed name, then loaded from the load menu.
[ "$(modal 617)" = "M3D/MENUSAVE/Frame" ] || fail "Save did not open the save menu: $(frame 617)"
grep -q -F 'Saved game "END" written for map Duel' "$log" || fail "the ended match was not saved as END"
[ "$(modal 630)" = "M3D/MENUQUIT/MenuJeu" ] || fail "the save did not go back to the menu: $(frame 630)"
[ "$(modal 635)" = "M3D/MENULOAD/Frame" ] || fail "Load did not open the load menu: $(frame 635)"
grep -q -F " object(s) from SaveQDL\\NoCVS\\Duel\\Objets3D" "$log" || fail "the save was not loaded"
case $(frame 670) in *", frame M3D/INTERFACE2D/Frame") ;; *) fail "the loaded match has no match frame: $(frame 670)" ;; esac
# The menus went with the load (the end's frame may be offered again: the loaded match is over).
case $(modal 670) in ""|M3D/MENUQUIT/MenuFin) ;; *) fail "a menu stayed over the loaded match: $(frame 670)" ;; esac
rm -f "$log"

# Rempart saved and loaded from the in-match menu mid-match (the same map played on: its data
# stays loaded) plays on by itself to its frag rule's winner and the end's frame.
log=${TMPDIR:-/tmp}/saved-from-match-over-rempart-$$.log
VARGANTS_HEADLESS=1 "$exe" -directx=1 -intro=0 -noxaldebug=0 -seed=7 \
    -InputScript="$source/data/Kardun/Data/Test/Input/RempartLoadedToItsEnd.txt" > "$log" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "Rempart: the run ended with status $rc"
! grep -q "^\[dialog\]" "$log" || fail "Rempart: a box was shown"
grep -q -F "Input script : frame 2510 : quit" "$log" || fail "Rempart: the script did not end the run"
grep -q -F 'Saved game "MID" written for map Rempart' "$log" || fail "Rempart: the match was not saved as MID"
grep -q -F " object(s) from SaveQDL\\NoCVS\\Rempart\\Objets3D" "$log" || fail "Rempart: the save was not loaded"
# The winner is named after the load, and the end's frame comes up over the match.
sed -n '/Saved game : match resumed at turn/,$p' "$log" | grep -q -E "^Victoire de [A-Za-z]+ !$" ||
    fail "Rempart: the loaded match named no winner"
ended=""
for f in 1000 1250 1500 1750 2000 2250 2500; do
    [ "$(modal $f)" = "M3D/MENUQUIT/MenuFin" ] && ended=$f && break
done
[ -n "$ended" ] || fail "Rempart: the loaded match offered no end's frame: $(frame 2500)"
echo "PASS saved from match over (Rempart loaded from the menu ends by frame $ended)"
rm -f "$log"
