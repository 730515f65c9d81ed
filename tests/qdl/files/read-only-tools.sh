#!/bin/sh
# The tools on a copy of the demo data that cannot be written (run it under
# cmake/with-temp-home.sh): each does its work, its generated files in the user's cache, and
# nothing in the tree changes.
set -u
meshconv=$1 terrainview=$2 shadingmap=$3 source=$4
work=${TMPDIR:-/tmp}/read-only-tools-$$
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
tree=$work/Kardun
mkdir -p "$tree"
cp -R "$source/Data" "$source/DataLight" "$tree/"
find "$tree" -depth -iname 'zzgen*' -type d -exec rm -rf {} +
chmod -R a-w "$tree"
touch "$work/stamp"
fail() { echo "FAIL: $*"; exit 1; }
"$meshconv" 'Data\XFiles3\Demo\Arbre' --lod=1 --data="$tree/" > "$work/meshconv.log" 2>&1 || fail "meshconv: $(tail -3 "$work/meshconv.log")"
"$terrainview" --backend=null --map=Duel --data="$tree/" > "$work/terrainview.log" 2>&1 || fail "terrainview: $(tail -3 "$work/terrainview.log")"
"$shadingmap" --data "$tree" --out "$work/out" > "$work/shadingmap.log" 2>&1 || fail "shadingmap: $(tail -3 "$work/shadingmap.log")"
written=$(find "$tree" -newer "$work/stamp" -print | head -n 5)
[ -z "$written" ] || fail "written into the read-only tree: $written"
ls -d "${XDG_CACHE_HOME:-$HOME/.cache}"/VargantsArena/Tree-*/Data > /dev/null 2>&1 || fail "nothing in the user's cache"
grep -q "frame: .* draws" "$work/terrainview.log" || fail "terrainview drew nothing"
[ -f "$work/out/TerrainShadingMap.tga" ] || fail "no shading map"
echo "read-only tree: meshconv, terrainview and shadingmap wrote only into the user's cache"
