#!/bin/sh
# The rampart map played by the computer alone to its end (run it under cmake/with-temp-home.sh),
# its combat logged (-XalLogCombat): the frag mode's rule names a winner at a turn told, well before
# the clock, and on the way every kind of unit of the map did what its data asks:
#   - the models' machines: the chariot a walking transport, the war top a roller, the drake a
#     flying shooter, the jumper a walking flyer-shooter, the sacred tree an actionable;
#   - the chariots took their passengers in and let them out under fire; the barracks let their
#     recruits out once built (the carrier's warp decision);
#   - the lift tower built its roof and its lift, marked its ground's small cells, and the scout
#     climbed to the roof;
#   - the drake's turret turned toward what it shot at and fired;
#   - the drakes' missiles burst on units (splash), the armour of the chariot (plates) and of the
#     war top (plates and ward) turned part of the first hit, the tree's blessing put its spells on
#     a pilgrim while the tree swelled along its progress curve;
#   - the gunners (each in its box) fired shells that flew to their targets and stunned what they
#     struck (every other spell of the game), and watched by radar while reloading;
#   - the spectators took their seats; at the end the camera effects showed the survivors and set
#     the trophy where the view stopped;
#   - the sheepfold's herd came when the fold came into view (headless, the map's view).
# Then a player (data/Kardun/Data/Test/Input/Rempart.txt, on a 1024 x 768 screen): from the main
# menu's "Rempart", the camera zoomed out, the red chariot clicked once its passengers are in: it
# alone is selected, its icon lists its two passengers, and a right press on the land orders it;
# then the mouse goes over the land around and the middle button is pressed, and the cursor rules
# it met say so.
#   rampart.sh VARGANTS
set -u
exe=$1
log=${TMPDIR:-/tmp}/rampart-$$.log
fail() {
    echo "FAIL: $*"
    grep -v -e "bufferunderrun" -e "since last call" "$log" | tail -n 80
    exit 1
}
expect() {
    grep -q -E -- "$1" "$log" || fail "the log has no line matching: $1"
}
VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=Rempart -intro=0 -noxaldebug=0 -IAContreIA=1 \
    -seed=7 -XalLogCombat=1 -MatchTurns=4000 > "$log" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "the match ended with status $rc"
grep -q -F "turns played (-MatchTurns)" "$log" && fail "the match did not end within 4000 turns"
expect "^Victoire de (Rouge|Bleu) !$"
# Half a minute in, each camp weighs its army (strength, numbers, health, units under fire) and,
# fit at seed 7, advances.
expect "^Les troupes rouges avancent sur Rempart !$"
expect "^Les troupes bleues avancent sur Rempart !$"
expect "^Match end : turn [0-9]+$"
expect "frag end rule, 2 player\(s\): over, leader (Rouge|Bleu), host's clock [0-9.]+ s, frags Rouge [0-9]+, Bleu [0-9]+"
for machine in "Chariot animated by TAnimStateMachineTransportWalker" \
    "Toupie animated by TAnimStateMachineRouleurToujoursMvt" \
    "Drake animated by TAnimStateMachineVolantTireur" \
    "Sauteur animated by TAnimStateMachineWalkerTireurVolantTireur" \
    "ArbreSacre animated by TAnimStateMachineActionable" \
    "Caserne animated by TAnimStateMachineDropZone"; do
    expect "Unit model : TypeWarrior/(UnitBalise/)?$machine$"
done
expect "Transport : TypeWarrior/Passager gets into TypeWarrior/(UnitBalise/)?Chariot"
expect "Transport : TypeWarrior/Passager gets out of TypeWarrior/(UnitBalise/)?Chariot"
expect "Transport : TypeWarrior/Fantassin gets out of TypeWarrior/Caserne"
expect "Floor : TypeWarrior/(UnitBalise/)?TourAscenseur carries Terrasse, 2 x 2 cases at altitude [0-9]+"
expect "Lift : TypeWarrior/(UnitBalise/)?TourAscenseur 1 from \([0-9]+, [0-9]+\), 1 connector\(s\)"
expect "Ground occupation : TypeWarrior/(UnitBalise/)?TourAscenseur marks [1-9][0-9]* small cell\(s\)"
expect "Lift : TypeWarrior/UnitBalise/Eclaireur climbs to Terrasse"
expect "Turret : TypeWarrior/(UnitBalise/)?Drake fires at \(-?[0-9]+, -?[0-9]+\)"
expect "Blessure splash recue \(distance = [0-9]+\)"
# A first hit costs the chariot less than a rifle's 10 or a burst's 14 points, the war top less
# than 10 or 14 once its ward took its part.
expect "Chariot: Blessure recue, PV passe de 120 a 11[1-9]"
expect "Toupie: Blessure recue, PV passe de 90 a 8[0-9]"
expect "Spell : TypeWarrior/(UnitBalise/)?Pelerin under TSortilegeModifDamageInflige"
expect "Spell : TypeWarrior/(UnitBalise/)?Pelerin under TSortilegeMultiplicateurVitesse"
expect "Progress curve : TOrder_NewEffet_Scale ran along TXalUnaryFunctionCompose, 0.750 at half time"
expect "Bounding box : TypeWarrior/CadreCanonnier"
expect "Projectile : Effet/Combat/ImpactCanon at -?[0-9]+ -?[0-9]+ -?[0-9]+"
expect "Spell : TypeWarrior/(UnitBalise/)?Canonnier under TSortilegeRadar"
for spell in ChangeCamp ChangeUnitIACategory RendIncontrolableParLeJoueur Confusion LimiteDistanceDeVisionFOW \
    LimiteDistanceDeVisionReaction ModifDamageRecu Invisibilite; do
    expect "Spell : TypeWarrior/.* under TSortilege$spell$"
done
expect "Crowd : 2 group\(s\), 16 seat\(s\) from Data.XFiles3.Demo.PlacementFouleRempart.qdl"
expect "Herd : 6 creature\(s\) of TypeWarrior/Mouton created around \(5800, 8800\)"
expect "Camera : EffetMap/Match/Survol sets the camera at \(5400, -1500\), height 9000"
expect "Camera : EffetMap/Match/PrendreLaVue makes TCameraMover3DVueDuDessus the camera's mover"
expect "Camera : EffetMap/Match/Voir(Rouge|Bleu) centres the top view on [1-9][0-9]* unit\(s\) at \([0-9]+, [0-9]+\)"
expect "Camera : EffetMap/Match/PoserTrophee puts TypeWarrior/(UnitBalise/)?Decors/Statue at \([0-9]+, [0-9]+\)"
# The referee's commentary (EffetMap/Arbitre.qdl): what holds whatever the fight gives, then the
# review at 25 s and the tally at the end, whose answers follow the fight.
for said in "IA en mode de mise au point : non" "unites bleues venues du reseau : non" \
    "la tour est neutre : oui" "un seul drake rouge : oui" "phase du coup d envoi allumee : non" \
    "pret a commenter : oui" "muet : non" "rien a compter hors d un ordre : oui" \
    "lance avec son interrupteur : non" "l autel de l arbre bleu est libre : oui"; do
    expect "^\[information\] Arbitre : $said$"
done
for asked in "armee rouge toute kardunienne" "l arbre bleu a deja beni" "le drake rouge vole" "le chariot bleu roule a vide" \
    "le canonnier rouge obeit" "le drake rouge a une escorte" "un ennemi menace le drake rouge" \
    "armee rouge en bonne sante" "Rouge a plus de frags" "frags a egalite" \
    "Rouge a au moins autant de points" "Rouge a douze frags" "Rouge a perdu des unites" \
    "Bleu a au moins cent points" "Bleu a perdu au plus cinq unites" "armee rouge aneantie" \
    "armee bleue aneantie"; do
    expect "^\[information\] Arbitre : $asked : (oui|non)$"
done
# The winner's camp has more frags than the other, never as many.
expect "^\[information\] Arbitre : frags a egalite : non$"
[ "$(grep -c "^\[information\] Arbitre : mot de la fin : " "$log")" -eq 1 ] || fail "the referee's closing word is not drawn once"
# The gunner's report of each shot (Combat/Rapport): read from the shot's context.
expect "^\[information\] Tir du canonnier : tireur d un camp de l IA : oui$"
expect "^\[information\] Tir du canonnier : tireur du camp du joueur : non$"
expect "^\[information\] Tir du canonnier : tireur neutre : non$"
for asked in "tireur en sentinelle" "ennemi detecte" "ennemi vu" "en zone de combat" \
    "cible a moins de trois cases" "cible plus haute que le canon"; do
    expect "^\[information\] Tir du canonnier : $asked : (oui|non)$"
done
ended=$(grep -E "^(Victoire de .* !|Match end : turn [0-9]+)$" "$log" | tr '\n' ' ')

source=$(cd "$(dirname "$0")/../.." && pwd)
VARGANTS_HEADLESS=1 VARGANTS_HEADLESS_SCREEN=1024x768 "$exe" -directx=1 -intro=0 -noxaldebug=0 -seed=7 \
    -InputScript="$source/data/Kardun/Data/Test/Input/Rempart.txt" > "$log" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "the player's run ended with status $rc"
expect "Input script : frame 165 : quit"
expect "Land click : left press at [0-9]+ [0-9]+, on TypeWarrior/(UnitBalise/)?Chariot of camp Rouge$"
expect "Input script : frame 113 : .*, selected 1, first at "
expect "Unit list : TXalWinControlForTransport of TypeWarrior/(UnitBalise/)?Chariot : 2 unit\(s\)"
expect "Land click : right press at [0-9]+ [0-9]+$"
expect "Input script : frame 121 : .*, selected 1, "
# The cursor rules the mouse met: the menu, the click, the land, a red unit, a chariot, the
# selection and the red chariot alone in it, the right button, the top edge, the flat land, the
# lake, the hill's side, the eastern slope, the tower's roof (a floor the chariot is not on) and
# the middle button.
for rule in M3D/MOUSE/DemandeCurseurMenu M3D/MOUSE/DemandeCurseurClic M3D/MOUSE/DemandeCurseurScene \
    M3D/MOUSE/DemandeCurseurUnite M3D/MOUSE/DemandeCurseurRouge EffetMap/Arbitre/CurseurChariot \
    M3D/MOUSE/DemandeCurseurAttente M3D/MOUSE/DemandeCurseurMilieu M3D/MOUSE/DemandeCurseurBordHaut \
    M3D/MOUSE/DemandeCurseurPlat M3D/MOUSE/DemandeCurseurSousLEau M3D/MOUSE/DemandeCurseurPenteForte \
    M3D/MOUSE/DemandeCurseurPenteFaible M3D/MOUSE/DemandeCurseurAutreSol; do
    expect "^\[information\] Cursor : $rule asks for "
    expect "^\[information\] Cursor : $rule no longer asks$"
done
expect "^\\[information\\] Cursor : M3D/MOUSE/DemandeCurseurSelection asks for "
# Alone in the selection once clicked (before the match there is no chariot to select).
grep -A 200 "Cursor : M3D/MOUSE/DemandeCurseurSelection asks for" "$log" |
    grep -q "Cursor : EffetMap/Arbitre/CurseurChariotRouge asks for" || fail "the red chariot alone selected met no cursor rule"
echo "PASS rampart: $ended; a chariot selected with its 2 passengers, and ordered"
rm -f "$log"
