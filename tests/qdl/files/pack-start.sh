#!/bin/sh
# A start from the data pack plays the rampart map without writing into the data tree (run it
# under cmake/with-temp-home.sh): the tower's mesh descriptions and every other generated file
# go to the pack's folder in the user's cache. The tree is a copy of the demo data, set as the
# data root (-datapath), listed with sizes and dates before and after the run.
#   pack-start.sh VARGANTS DATA
set -u
exe=$1
source=$2
work=${TMPDIR:-/tmp}/pack-start-$$
log=$work/log
mkdir -p "$work/tree/Kardun"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    grep -v -e "bufferunderrun" -e "since last call" "$log" | tail -n 40
    exit 1
}

tree=$work/tree/Kardun
cp -R "$source/Data" "$source/DataLight" "$tree/"
find "$tree" -depth -iname 'zzgen*' -type d -exec rm -rf {} +
find "$tree" -depth -name '*$Opacity.bmp' -exec rm -f {} +
listing() { (cd "$tree" && find . -printf '%p %s %T@\n' | sort); }
listing > "$work/before"
# -datapath is taken below the program's folder: climb to the root, then down to the copy.
up=$(dirname "$exe" | sed 's|[^/][^/]*|..|g; s|^/||')
VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=Rempart -intro=0 -noxaldebug=0 -datapacker=1 \
    -datapath="$up$work/tree" -MatchTurns=40 > "$log" 2>&1 || fail "the run ended with status $?"
grep -q "turns played (-MatchTurns)" "$log" || fail "the match was not played"
listing > "$work/after"
changed=$(diff "$work/before" "$work/after" | head -n 10)
[ -z "$changed" ] || fail "the pack start wrote into the data tree: $changed"
cache=$(ls -d "${XDG_CACHE_HOME:-$HOME/.cache}"/VargantsArena/Pack-*/ 2>/dev/null | head -n 1)
[ -n "$cache" ] && find "$cache" -ipath '*zzGenInter*' -name '*_AseDesc.qdl' | grep -q . ||
    fail "no mesh description in the pack's cache"
echo "PASS pack start: nothing written into the data tree"
