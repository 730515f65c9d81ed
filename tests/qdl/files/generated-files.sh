#!/bin/sh
# The files a folder start generates, on copies of the demo data (run it under
# cmake/with-temp-home.sh): a link planted at a name the program writes is replaced, never
# written through; a run killed right before a rename leaves the old state and the next start
# completes it, removing the dead run's temporary file; a data tree that cannot be written
# starts all the same, its generated files in the user's cache, found there the next time.
set -u
exe=$1
source=$2
work=${TMPDIR:-/tmp}/generated-files-$$
log=$work/log
pass=0
mkdir -p "$work"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT

fail() {
    echo "FAIL (run $pass): $*"
    echo "---- log of the run ----"
    cat "$log"
    exit 1
}

# A copy of the demo tree without any generated file.
copy_tree() {
    mkdir -p "$1"
    cp -R "$source/Data" "$source/DataLight" "$1/" 2>/dev/null
    find "$1" -depth -iname 'zzgen*' -type d -exec rm -rf {} +
    # Sources dated well before the run, as an unpacked or checked-out tree is: a copy dated now
    # shares its second with the files generated from it, which then cannot be told fresh.
    find "$1" -type f -exec touch -d '2020-01-01 00:00:00' {} +
}

# -datapath is taken below the program's folder: climb to the root, then down to the copy.
datapath() {
    up=$(dirname "$exe" | sed 's|[^/][^/]*|..|g; s|^/||')
    echo "$up$(dirname "$1")"
}

# run TREE [signal]: starts the program on TREE; with a signal, sends it once the intro loops.
run() {
    tree=$1
    sig=${2:-}
    pass=$((pass + 1))
    : > "$log"
    VARGANTS_HEADLESS=1 "$exe" -directx=1 -noxaldebug=0 -datapacker=0 -datapath="$(datapath "$tree")" >> "$log" 2>&1 &
    pid=$!
    if [ -n "$sig" ]; then
        tries=0
        until grep -q "Loop : M3D/INTRO" "$log"; do
            tries=$((tries + 1))
            if [ $tries -gt 900 ] || ! kill -0 $pid 2>/dev/null; then break; fi
            sleep 0.1
        done
        kill -$sig $pid 2>/dev/null
    fi
    wait $pid
    status=$?
    if grep -q "Sanitizer" "$log"; then fail "sanitizer report"; fi
}

# ---- a planted link, then a kill before each rename ----
tree=$work/rw/Kardun
copy_tree "$tree"
zz=$tree/Data/Textures/zzGen
mkdir -p "$zz"
echo "outside" > "$work/outside"
ln -s "$work/outside" "$zz/Palette.bmp"
ln -s "$work/outside" "$zz/Palette.bmp2"
run "$tree" INT
[ "$status" -eq 0 ] || fail "status $status"
[ "$(cat "$work/outside")" = "outside" ] || fail "a planted link was written through"
[ -f "$zz/Palette.bmp" ] && [ ! -L "$zz/Palette.bmp" ] || fail "no plain Palette.bmp in place of the link"
[ -f "$zz/Palette.bmp2" ] && [ ! -L "$zz/Palette.bmp2" ] || fail "no Palette.bmp2 in place of the link"

# Killed before the plain copy's rename: the cache is there, the copy not.
rm -f "$zz/Palette.bmp" "$zz/Palette.bmp2"
XAL_TEST_KILL_BEFORE_RENAME=zzGen/Palette.bmp run "$tree"
[ "$status" -ne 0 ] || fail "the run was not killed"
[ -f "$zz/Palette.bmp2" ] || fail "no cache after the kill"
[ -f "$zz/Palette.bmp" ] && fail "a copy appeared despite the kill"
ls "$zz"/Palette.bmp.tmp* > /dev/null 2>&1 || fail "no temporary file left by the killed run"
run "$tree" INT
[ -f "$zz/Palette.bmp" ] || fail "the next start did not write the missing copy"
ls "$zz"/Palette.bmp.tmp* > /dev/null 2>&1 && fail "the killed run's temporary file stayed"

# Killed before the cache's rename: the next start builds it.
rm -f "$zz/Palette.bmp" "$zz/Palette.bmp2"
XAL_TEST_KILL_BEFORE_RENAME=zzGen/Palette.bmp2 run "$tree"
[ "$status" -ne 0 ] || fail "the run was not killed"
[ -f "$zz/Palette.bmp2" ] && fail "a cache appeared despite the kill"
run "$tree" INT
[ -f "$zz/Palette.bmp2" ] && [ -f "$zz/Palette.bmp" ] || fail "the next start did not build the cache and its copy"

# ---- a data tree that cannot be written ----
ro=$work/ro/Kardun
copy_tree "$ro"
chmod -R a-w "$work/ro"
touch "$work/stamp"
run "$ro" INT
[ "$status" -eq 0 ] || fail "status $status on a read-only tree"
grep -q "Critical Failure" "$log" && fail "critical failure on a read-only tree"
cache=$(ls -d "${XDG_CACHE_HOME:-$HOME/.cache}"/VargantsArena/Tree-*/ 2>/dev/null | head -n 1)
[ -n "$cache" ] && [ -f "$cache/Data/Textures/zzGen/Palette.bmp2" ] || fail "no generated files in the user's cache"
written=$(find "$work/ro" -newer "$work/stamp" -print | head -n 5)
[ -z "$written" ] || fail "written into the read-only tree: $written"
touch -d '2001-01-01' "$cache/Data/Textures/zzGen/Palette.bmp2"
before=$(stat -c %Y "$cache/Data/Textures/zzGen/Palette.bmp2")
run "$ro" INT
[ "$status" -eq 0 ] || fail "status $status on the second start"
[ "$(stat -c %Y "$cache/Data/Textures/zzGen/Palette.bmp2")" = "$before" ] || fail "the cache was not found again"
echo "generated files: links replaced, killed writes completed, read-only tree served from the cache"
