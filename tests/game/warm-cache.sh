#!/bin/sh
# warm-cache.sh VARGANTS FOLDER: a short headless duel whose cache is FOLDER, emptied first, so
# the match tests after it start from the data binaries this run compiled (XAL_WARM_CACHE). A
# second start follows, as a player's second map: it reads the scanner tree the first one wrote
# and keeps the binary of it.
set -u
exe=$1
cache=$2
rm -rf "$cache" && mkdir -p "$cache" || exit 1
for turns in 2 1; do
    XDG_CACHE_HOME=$cache VARGANTS_HEADLESS=1 "$exe" -directx=1 -StartWindow=0 -map=MapDuel -intro=0 \
        -IAContreIA=1 -seed=7 -MatchTurns=$turns -noxaldebug=0 > "$cache.log" 2>&1
    rc=$?
    if [ $rc -ne 0 ]; then
        echo "FAIL: the warming run ended with status $rc"
        cat "$cache.log"
        rm -rf "$cache"
        exit 1
    fi
done
if ! grep -q "Scanner tree : read from" "$cache.log" || [ -z "$(find "$cache" -name 'ScannerTreeRoot.qdlBin')" ]; then
    echo "FAIL: the second start did not read the scanner tree into a binary"
    grep -i "scanner" "$cache.log"
    exit 1
fi
echo "PASS warm cache: $(find "$cache" -type f | wc -l) files"
