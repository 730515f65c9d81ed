# Sourced by the game's test scripts: data_copy EXE WORK copies the demo data tree into WORK/copy
# and sets $datapath to it as -datapath takes it, so that a run from the folders (-datapacker=0)
# writes what it generates (the zzGen binaries, the meshes' generated forms) into the copy, never
# into the checkout. What earlier runs generated in the checkout stays behind: the copy starts as
# the repository has it.
data_copy() {
    _exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    _source=$(cd "$(dirname "$0")/../.." && pwd)
    mkdir -p "$2/copy" || return 1
    tar -C "$_source/data" --exclude='[zZ][zZ][gG][eE][nN]*' --exclude=NePasEditer --exclude='*$Opacity.bmp' -cf - Kardun |
        tar -C "$2/copy" -xf - || return 1
    # -datapath is taken below the program's folder: climb to the root, then down to the copy.
    _up=$(dirname "$_exe" | sed 's|[^/][^/]*|..|g; s|^/||')
    datapath="$_up$(cd "$2/copy" && pwd)"
}
