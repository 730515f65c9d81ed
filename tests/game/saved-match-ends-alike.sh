#!/bin/sh
# A computer-only match saved and loaded back ends as the unsaved match does (run it under
# cmake/with-temp-home.sh): the match is played once to its end unsaved, then, for each turn
# given, saved at that turn and loaded back (the runs of the turns at once, each with per-user
# folders of its own), and each loaded match must name the same winner at the same turn, end
# with the same digest line for line, and log the same wounds and deaths after the load as the
# unsaved match logged after that turn.
#   saved-match-ends-alike.sh VARGANTS MAP TURN...
set -u
exe=$1
map=$2
shift 2
dir=$(mktemp -d "${TMPDIR:-/tmp}/saved-ends-alike-XXXXXX")

fail() {
    echo "FAIL: $*"
    for f in "$dir"/*.log "$dir"/*/*.log; do
        [ -f "$f" ] || continue
        echo "---- $f"
        grep -v -e "bufferunderrun" -e "since last call" "$f" | tail -n 30
    done
    exit 1
}

# run LOG OPTIONS...: the match, logging its wounds, to its script's end (4000 turns at most).
run() {
    log=$1
    shift
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map="$map" -intro=0 -noxaldebug=0 -IAContreIA=1 -seed=7 \
        -son=0 -XalLogCombat=1 "$@" > "$log" 2>&1
}

# The combat log: a unit type, then what befell it.
combat() { sed -n 's/^\[information\] \(TypeWarrior\/[^ :]*: .*\)$/\1/p' "$1"; }
# The winner and the end turn.
ending() { grep -E -e "^Victoire de [A-Za-z]+ !$" -e "^Match end : turn [0-9]+$" "$1"; }

# save_and_load TURN: in its own folders, so that the saves of the turns never meet.
save_and_load() {
    t=$1
    d=$dir/$t
    mkdir -p "$d/data" "$d/config" "$d/cache"
    # A copy of the warm cache: two runs never write one cache at once.
    [ -d "${XDG_CACHE_HOME:-}" ] && cp -Rp "$XDG_CACHE_HOME/." "$d/cache/"
    export XDG_DATA_HOME="$d/data" XDG_CONFIG_HOME="$d/config" XDG_CACHE_HOME="$d/cache"
    run "$d/save.log" -SaveAtTurn="$t" || { echo "the saving run ended with status $?" > "$d/failed"; return; }
    run "$d/load.log" -LoadSave=QUICKSAVE -MatchTurns=4000 -Digest="$d/loaded.txt" ||
        echo "the loading run ended with status $?" > "$d/failed"
}

run "$dir/unsaved.log" -MatchTurns=4000 -Digest="$dir/unsaved.txt" &
for t in "$@"; do save_and_load "$t" & done
wait
grep -q -F "turns played (-MatchTurns)" "$dir/unsaved.log" && fail "the unsaved match did not end within 4000 turns"
ending "$dir/unsaved.log" > "$dir/unsaved-end.txt"
[ "$(wc -l < "$dir/unsaved-end.txt")" -eq 2 ] || fail "the unsaved match named no winner or no end turn"
[ -s "$dir/unsaved.txt" ] || fail "no digest of the unsaved match"
combat "$dir/unsaved.log" > "$dir/unsaved-combat.txt"
for t in "$@"; do
    d=$dir/$t
    [ -f "$d/failed" ] && fail "turn $t: $(cat "$d/failed")"
    grep -q "Saved game : QUICKSAVE saved at turn $t" "$d/save.log" || fail "turn $t: no quick save"
    grep -q "Saved game : clocks set back to turn $t," "$d/load.log" || fail "turn $t: the save's clocks were not set back"
    ending "$d/load.log" > "$d/end.txt"
    if ! cmp -s "$dir/unsaved-end.txt" "$d/end.txt"; then
        diff "$dir/unsaved-end.txt" "$d/end.txt"
        fail "saved at turn $t, the loaded match does not end as the unsaved one"
    fi
    if ! cmp -s "$dir/unsaved.txt" "$d/loaded.txt"; then
        diff "$dir/unsaved.txt" "$d/loaded.txt" | head -n 20
        fail "saved at turn $t, the loaded match's digest at its end differs from the unsaved one's"
    fi
    # What the unsaved match logged after the saving run's last line is what the loaded match
    # logged; the load's own lines (the saved units made again) come before the match resumes.
    before=$(combat "$d/save.log" | wc -l)
    tail -n +"$((before + 1))" "$dir/unsaved-combat.txt" > "$d/after-save.txt"
    grep -q "Saved game : match resumed at turn $t\$" "$d/load.log" || fail "turn $t: the match did not resume at its turn"
    sed -n "/Saved game : match resumed at turn $t\$/,\$p" "$d/load.log" > "$d/played.log"
    combat "$d/played.log" > "$d/after-load.txt"
    if ! cmp -s "$d/after-save.txt" "$d/after-load.txt"; then
        diff "$d/after-save.txt" "$d/after-load.txt" | head -n 20
        fail "saved at turn $t, the loaded match's combat log differs from the unsaved one's after turn $t"
    fi
done
rm -rf "$dir"
echo "PASS saved match ends alike"
