#!/bin/sh
# meshview-check.sh MESHVIEW SOURCE_DIR: what meshview says and returns when it cannot draw what
# it is asked (a mesh the data lacks, an ASE file outside the data root whose texture is not
# there), and an ASE file of the data tree named by a relative path, its texture found whatever
# the case of its name in the file. Boxes are answered by the headless policy.
meshview=$1 source=$2
fail=0
work=$(mktemp -d "${TMPDIR:-/tmp}/meshview-check-XXXXXX")
cd "$source" || exit 1

out=$("$meshview" --backend=null 'Data\XFiles3\Demo\Nothing' 2>&1); rc=$?
if [ $rc -eq 0 ] || ! printf '%s' "$out" | grep -q "meshview: no mesh Data.XFiles3.Demo.Nothing in the data root"; then
  echo "a missing mesh: status $rc"; printf '%s\n' "$out" | tail -5; fail=1
fi

out=$("$meshview" --backend=null --ase data/Kardun/Data/XFiles3/Demo/FigurineLOD0.ASE 2>&1); rc=$?
if [ $rc -ne 0 ] || printf '%s' "$out" | grep -q "n'existe pas" || ! printf '%s' "$out" | grep -q "1 parts"; then
  echo "a relative ASE path of the data tree: status $rc"; printf '%s\n' "$out" | tail -8; fail=1
fi

cp data/Kardun/Data/XFiles3/Demo/FigurineLOD0.ASE "$work/Outside.ASE"
out=$("$meshview" --backend=null --ase "$work/Outside.ASE" 2>&1); rc=$?
if [ $rc -eq 0 ] || ! printf '%s' "$out" | grep -q "was not drawn as asked"; then
  echo "an ASE file outside the data root without its texture: status $rc"; printf '%s\n' "$out" | tail -5; fail=1
fi
rm -rf "$work"
[ $fail -eq 0 ] && echo "meshview: a missing mesh and a missing texture end with 1 and say why; a relative path finds its texture"
exit $fail
