#!/usr/bin/env bash
# Installs what is missing, then checks everything a change must pass:
#  1. gcc, AddressSanitizer + UndefinedBehaviorSanitizer: the libraries, the program, the test
#     programs and the benchmarks, warnings as errors;
#  2. one run of the program from that build under the sanitizers;
#  3. clang, warnings as errors: the libFuzzer targets;
#  4. the whole test suite.
# A first argument -jN sets the number of jobs (else $XAL_JOBS, else one per core). Other
# arguments go to ctest and run only the matching tests (`-R UserStore`), skipping steps 2 and 3.
# XAL_WERROR=OFF lets warnings pass.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
xal_read_jobs "$@"
xal_prepare scripts/test.sh -j "$XAL_JOBS" ${XAL_ARGS[@]+"${XAL_ARGS[@]}"}

# Paths hashed relative to the checkout, so every clone and worktree shares one cache.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
werror=${XAL_WERROR:-ON}
full=1
if [ ${#XAL_ARGS[@]} -gt 0 ]; then full=0; fi

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DXAL_SANITIZE=ON -DXAL_BUILD_TESTS=ON \
      -DXAL_BUILD_BENCH=ON -DXAL_WERROR="$werror"
cmake --build build/asan -j "$XAL_JOBS"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if [ "$full" = 1 ]; then
  # The program starts, reports, steps until interrupted and then quits in order with 0, its
  # per-user files in a folder of its own.
  smoke=$(mktemp -d)
  trap 'rm -rf "$smoke"' EXIT
  HOME=$smoke XDG_CONFIG_HOME=$smoke/config XDG_DATA_HOME=$smoke/data VARGANTS_HEADLESS=1 \
    timeout --preserve-status -s INT 5 build/asan/game/vargants -directx=1 -devmode=1 -noxaldebug=0 > "$smoke/out.txt" 2>&1 ||
    { cat "$smoke/out.txt"; echo "vargants failed" >&2; exit 1; }
  grep -q "memory layer" "$smoke/out.txt" || { cat "$smoke/out.txt"; echo "vargants printed no report" >&2; exit 1; }
  grep -q "Quit : process ends with status 0" "$smoke/out.txt" ||
    { cat "$smoke/out.txt"; echo "vargants did not quit in order" >&2; exit 1; }
  echo "Smoke run of vargants passed"

  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DXAL_BUILD_FUZZ=ON \
    -DXAL_WERROR="$werror" -DXAL_BUILD_TESTS=OFF -DXAL_BUILD_BENCH=OFF
  cmake --build build/fuzz -j "$XAL_JOBS"
  echo "Fuzz targets built with clang"
fi

cd build/asan
ctest --output-on-failure --no-label-summary -j "$XAL_JOBS" --timeout 600 ${XAL_ARGS[@]+"${XAL_ARGS[@]}"}
# The data-language tests again with every object, cell and block taken from the system
# allocator, so the leak check sees what arena chunks hide.
XAL_SYSTEM_ALLOC=1 ctest --output-on-failure --no-label-summary -j "$XAL_JOBS" --timeout 600 -L '^test_qdl$' \
  ${XAL_ARGS[@]+"${XAL_ARGS[@]}"}
