#!/bin/sh
# The duel played headless with the player's camp (red) against the computer's (blue), the fog
# of war on (run it under cmake/with-temp-home.sh). First a player who does nothing: the camps
# start out of each other's reach, so at turn 300 (15 s) every red unit the match script made is
# there, unhurt, and the opening message went to the match frame's message box. Then the same
# match to its end, which comes by itself (the arena closes in after a minute): the run ends with
# status 0 after the winner's message, and its digest shows blue units wounded or dead (the
# player's units saw, aimed at and answered their enemies under the fog of war).
#   solo-duel.sh VARGANTS SOURCE
set -u
exe=$1
source=$2
work=${TMPDIR:-/tmp}/solo-duel-$$
mkdir -p "$work" || exit 1
log=$work/run.log
fail() {
    echo "FAIL: $*"
    echo "---- digest ----"
    cat "$work/d.txt" 2>/dev/null
    echo "---- end of the log ----"
    grep -v -e "bufferunderrun" -e "since last call" "$log" | tail -n 60
    exit 1
}

# verdict CAMP: "hurt dead" for that camp's units of the digest, against each fighter type's hit
# points in the data and the units of that camp the match script makes.
types=$(find "$source/data/Kardun/DataLight/TypeWarrior" -name '*.qdl')
verdict() {
    awk -v script="$source/data/Kardun/Data/Cartes/MapDuel/EffetMap/Match.qdl" -v want="$1" '
    FNR == 1 { cur = "" }
    FILENAME != "-" && $1 == "object" && $4 == "TTypeWarrior" { cur = "TypeWarrior/" $2; next }
    FILENAME != "-" && $1 == "object" { cur = ""; next }
    FILENAME != "-" && $1 == "PV" && cur != "" && !(cur in full) { full[cur] = $3 + 0 }
    FILENAME == "-" {
        split($0, f, "|")
        type = f[2]; sub(/^ *type /, "", type); sub(/ *$/, "", type)
        camp = f[3]; sub(/^ *camp /, "", camp); sub(/ *$/, "", camp)
        pv = f[6]; sub(/^ *pv /, "", pv); sub(/ *$/, "", pv)
        if (camp == want) { have[type]++; if ((type in full) && pv != "-" && pv + 0 < full[type]) hurt++ }
    }
    END {
        while ((getline line < script) > 0) {
            if (line ~ /^object .* : TEffetCreateUnit/) { t = ""; c = "" }
            if (line ~ /TypeWarriorToCreate =/) { t = line; sub(/.*= */, "", t) }
            if (line ~ /^  Camp =/) { c = line; sub(/.*= */, "", c); if (c == "Camp/" want && t != "") made[t]++ }
        }
        for (t in made) if (have[t] + 0 < made[t]) dead += made[t] - have[t]
        printf "%d %d\n", hurt + 0, dead + 0
    }' $types - < "$work/d.txt"
}

# Nobody acts: every red unit unhurt at turn 300.
VARGANTS_HEADLESS=1 "$exe" -directx=1 -map=MapDuel -seed=7 -MatchTurns=300 -Digest="$work/d.txt" -noxaldebug=0 \
    > "$log" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "the solo duel ended with status $rc"
grep -q -F "Match of 300 turns played (-MatchTurns)" "$log" || fail "the run did not end at its 300th turn"
grep -q -F "Solo match : the player commands camp Rouge" "$log" || fail "the player did not command red"
grep -q -F "Text box on screen : Que le duel commence sur MapDuel !" "$log" ||
    fail "the opening message did not reach the match frame"
[ -s "$work/d.txt" ] || fail "no digest"
grep -q -F "| camp Rouge |" "$work/d.txt" || fail "the digest lists no red unit"
set -- $(verdict Rouge)
[ "$1" -eq 0 ] && [ "$2" -eq 0 ] || fail "a player who did nothing has $1 unit(s) hurt and $2 dead at turn 300"

# The same match to its end.
rm -f "$work/d.txt"
VARGANTS_HEADLESS=1 "$exe" -directx=1 -map=MapDuel -seed=7 -Digest="$work/d.txt" -noxaldebug=0 > "$log" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "the solo duel played to its end ended with status $rc"
grep -q -E "^Victoire de [A-Za-z]+ !$" "$log" || fail "no winner was named"
end=$(sed -n -E 's/^Match end : turn ([0-9]+)$/\1/p' "$log")
[ -n "$end" ] || fail "the end turn was not told"
[ -s "$work/d.txt" ] || fail "no digest at the match's end"
set -- $(verdict Bleu)
[ "$1" -gt 0 ] || [ "$2" -gt 0 ] || fail "no blue unit wounded or dead at the match's end (turn $end)"
echo "PASS solo duel: red unhurt at turn 300; $(grep -m1 -E "^Victoire de" "$log") at turn $end, blue $1 wounded and $2 dead"
rm -rf "$work"
