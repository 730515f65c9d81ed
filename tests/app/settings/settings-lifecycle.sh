#!/bin/sh
# The user's video settings across several runs of the program over one set of per-user
# folders (run it under cmake/with-temp-home.sh): the first start detects a preset and makes
# the settings pack, a run ended by SIGINT quits cleanly and the next start asks nothing, a
# run ended by kill -9 makes the next start ask for the last settings that worked, and two
# clean quits with those selected keep a single copy of them.
set -u
exe=$1
data=${XDG_DATA_HOME:-$HOME/.local/share}/VargantsArena
log=${TMPDIR:-/tmp}/settings-lifecycle-$$.log
pass=0

fail() {
    echo "FAIL (run $pass): $*"
    echo "---- log of the run ----"
    cat "$log"
    exit 1
}

# run SIGNAL [options...]: starts the program, waits until the intro's loop runs, then sends
# the signal and waits for the end.
run() {
    sig=$1
    shift
    pass=$((pass + 1))
    # Emptied here, not by the program's redirection: the wait below must not find the
    # previous run's lines before the new program has started.
    : > "$log"
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -noxaldebug=0 "$@" >> "$log" 2>&1 &
    pid=$!
    tries=0
    until grep -q "Loop : M3D/INTRO" "$log"; do
        tries=$((tries + 1))
        if [ $tries -gt 600 ] || ! kill -0 $pid 2>/dev/null; then
            kill -KILL $pid 2>/dev/null
            fail "the main loop never started"
        fi
        sleep 0.1
    done
    kill -$sig $pid
    wait $pid
    if grep -q "Sanitizer" "$log"; then fail "sanitizer report"; fi
}

asked() { grep -q "did not shutdown properly" "$log"; }

run INT
grep -q "Video settings : [0-9]*MHz -- " "$log" || fail "no detected preset"
[ -f "$data/dataCfg.dat" ] || fail "no settings pack in $data"
if grep -q "^\[dialog\]" "$log"; then fail "the first start asked something"; fi

run INT
if asked; then fail "asked after a clean quit"; fi

# The start window closed without an answer ends the program before the game: a clean end.
pass=$((pass + 1))
VARGANTS_FORM_ANSWERS="StartWindow=" VARGANTS_HEADLESS=1 "$exe" -directx=1 -noxaldebug=0 > "$log" 2>&1 ||
    fail "closing the start window ended with status $?"
grep -qi "start window closed" "$log" || fail "the start window was not closed"
run INT
if asked; then fail "asked after the start window was closed"; fi

run KILL
export VARGANTS_DIALOG_ANSWER=yes
run INT -VideoSettingsMod=1
unset VARGANTS_DIALOG_ANSWER
asked || fail "no question after kill -9"
grep -q "Video settings :  LAST SETTINGS THAT WORKED" "$log" || fail "yes did not select the last settings that worked"

run INT -VideoSettingsMod=1
if asked; then fail "asked after a clean quit"; fi
grep -q "Video settings :  LAST SETTINGS THAT WORKED" "$log" || fail "the last settings that worked were not kept"
copy="$data/VideoSettings_debug.qdl"
[ -f "$copy" ] || fail "no readable copy $copy"
n=$(grep -c "^ *Name = ' LAST SETTINGS THAT WORKED'" "$copy")
[ "$n" = 1 ] || fail "$n copies of the last settings that worked in $copy"

rm -f "$log"
echo "settings lifecycle: $pass runs as expected"
