#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it on the bundled demo data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXAL_BUILD_TESTS=OFF -DXAL_BUILD_BENCH=OFF
cmake --build build/release --target vargants
exec build/release/game/vargants "$@"
