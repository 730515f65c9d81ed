#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it; the arguments go to the program.
# A first argument -jN sets the number of build jobs (else $XAL_JOBS, else one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
xal_read_jobs "$@"
xal_prepare scripts/run.sh -j "$XAL_JOBS" ${XAL_ARGS[@]+"${XAL_ARGS[@]}"}
xal_ccache_env
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXAL_BUILD_TESTS=OFF -DXAL_BUILD_BENCH=OFF
cmake --build build/release --target vargants -j "$XAL_JOBS"
exec build/release/game/vargants ${XAL_ARGS[@]+"${XAL_ARGS[@]}"}
