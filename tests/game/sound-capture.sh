#!/bin/sh
# The duel map's mix, captured headless by game time, checked against its expectation:
#   sound-capture.sh VARGANTS SOUNDCHECK SOURCE   (run it under cmake/with-temp-home.sh)
set -u
exe=$1
check=$2
source=$3
work=${TMPDIR:-/tmp}/sound-capture-$$
mkdir -p "$work" || exit 1
VARGANTS_HEADLESS=1 "$exe" -directx=1 -map=MapDuel -seed=7 -MatchTurns=136 \
    -SoundCapture="$work/duel.wav" > "$work/run.log" 2>&1
rc=$?
if [ $rc -ne 0 ]; then
    echo "FAIL: the duel map's run ended with status $rc"
    cat "$work/run.log"
    exit 1
fi
"$check" "$work/duel.wav" --expect="$source/data/Kardun/Data/Test/Son/Duel.expect"
rc=$?
# The music is the build's long WAVE, played through the Ogg copies the game makes of it.
if ! find "${XDG_CACHE_HOME:-$HOME/.cache}" -name 'MusiqueLod0.ogg' | grep -q .; then
    echo "FAIL: no Ogg copy of the music's WAVE was made"
    rc=1
fi
rm -rf "$work"
[ $rc -eq 0 ] && echo "PASS sound capture"
exit $rc
