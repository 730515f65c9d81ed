#!/bin/sh
# The duel played headless with the player's camp (red) against the computer's (blue), the fog
# of war on, for 150 turns (run it under cmake/with-temp-home.sh): the run ends by itself with
# status 0, its digest shows blue fighters wounded or dead (the player's units saw, aimed at and
# answered their enemies), and the opening message went to the match frame's message box.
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

VARGANTS_HEADLESS=1 "$exe" -directx=1 -map=MapDuel -seed=7 -MatchTurns=150 -Digest="$work/d.txt" -noxaldebug=0 \
    > "$log" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "the solo duel ended with status $rc"
grep -q -F "Match of 150 turns played (-MatchTurns)" "$log" || fail "the run did not end at its 150th turn"
grep -q -F "Solo match : the player commands camp Rouge" "$log" || fail "the player did not command red"
grep -q -F "Text box on screen : Que le duel commence sur MapDuel !" "$log" ||
    fail "the opening message did not reach the match frame"
[ -s "$work/d.txt" ] || fail "no digest"

# Each fighter type's hit points in the data; the blue fighters the match script makes; then
# the blue units of the digest against both.
types=$(find "$source/data/Kardun/DataLight/TypeWarrior" -name '*.qdl')
verdict=$(awk -v script="$source/data/Kardun/Data/Cartes/MapDuel/EffetMap/Match.qdl" '
    FNR == 1 { cur = "" }
    FILENAME != "-" && $1 == "object" && $4 == "TTypeWarrior" { cur = "TypeWarrior/" $2; next }
    FILENAME != "-" && $1 == "object" { cur = ""; next }
    FILENAME != "-" && $1 == "PV" && cur != "" && !(cur in full) { full[cur] = $3 + 0 }
    FILENAME == "-" {
        split($0, f, "|")
        type = f[2]; sub(/^ *type /, "", type); sub(/ *$/, "", type)
        camp = f[3]; sub(/^ *camp /, "", camp); sub(/ *$/, "", camp)
        pv = f[6]; sub(/^ *pv /, "", pv); sub(/ *$/, "", pv)
        if (camp == "Bleu") { have[type]++; if ((type in full) && pv != "-" && pv + 0 < full[type]) wounded++ }
    }
    END {
        while ((getline line < script) > 0) {
            if (line ~ /^object .* : TEffetCreateUnit/) { t = ""; c = "" }
            if (line ~ /TypeWarriorToCreate =/) { t = line; sub(/.*= */, "", t) }
            if (line ~ /^  Camp =/) { c = line; sub(/.*= */, "", c); if (c == "Camp/Bleu" && t != "") made[t]++ }
        }
        for (t in made) if (have[t] + 0 < made[t]) dead += made[t] - have[t]
        printf "%d %d\n", wounded + 0, dead + 0
    }' $types - < "$work/d.txt")
set -- $verdict
[ "${1:-0}" -gt 0 ] || [ "${2:-0}" -gt 0 ] || fail "no blue unit wounded or dead at turn 150"
echo "PASS solo duel: blue at turn 150, $1 wounded and $2 dead"
rm -rf "$work"
