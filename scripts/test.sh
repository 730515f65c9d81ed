#!/usr/bin/env bash
# Installs what is missing, then checks everything a change must pass, in one clang tree
# (build/asan):
#  1. AddressSanitizer + UndefinedBehaviorSanitizer, warnings as errors: the libraries, the
#     program, the test programs and the benchmarks;
#  2. one run of the program from that build under the sanitizers;
#  3. the libFuzzer targets, over the same libraries (without the fuzzer's coverage: a search
#     guided through them has a tree of its own, README), and,
#     with XAL_GCC_WARNINGS=1, gcc's warnings over the sources of the libraries, the program and
#     the tools (as errors; it costs about a fifth of a cold run, so CI leaves it out);
#  4. the whole test suite (each test program one process, or a few shards), but the test
#     programs that run only in step 5;
#  5. the test programs with the system allocator, and short runs of the program so
#     (Game.SystemAllocatorRuns, left out of step 4). Those whose libraries keep paths of their
#     own for the arenas (the foundation's, the data language's, the scene's) run in both steps;
#     the others run here only, where the sanitizers see each object.
# Each step prints its wall time and the CPU time it used (user + system), and the run ends
# with the list of them.
# A first argument -jN sets the number of jobs (else $XAL_JOBS, else one per core). Other
# arguments go to ctest and run only the matching tests (`-R test_platform`), skipping steps 2
# and 3 and building only what those tests run (a test program, the game, a tool) with what it
# needs; googletest's GTEST_FILTER picks cases inside them. A pattern that matches no test fails.
# XAL_WERROR=OFF lets warnings pass.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
xal_read_jobs "$@"
xal_prepare scripts/test.sh -j "$XAL_JOBS" ${XAL_ARGS[@]+"${XAL_ARGS[@]}"}
xal_ccache_env

werror=${XAL_WERROR:-ON}
full=1
if [ ${#XAL_ARGS[@]} -gt 0 ]; then full=0; fi

# clang: it builds this tree in about half the time gcc takes, and libFuzzer needs it anyway.
build() {
  # A tree an earlier version of this script built with gcc starts again.
  if [ -f build/asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build/asan/CMakeCache.txt; then
    echo "build/asan was built with another compiler: starting it again with clang"
    rm -rf build/asan
  fi
  cmake -S . -B build/asan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=Debug -DXAL_SANITIZE=ON -DXAL_BUILD_FUZZ=ON -DXAL_BUILD_TESTS=ON \
        -DXAL_BUILD_BENCH=ON -DXAL_WERROR="$werror"
  if [ "$full" = 1 ]; then
    cmake --build build/asan -j "$XAL_JOBS"
    return
  fi
  # Selected tests build only what they run (and what that needs): one test program does not
  # wait for the whole tree.
  local targets root=$PWD
  ninja -C build/asan -t targets all > build/asan/all-targets.txt
  targets=$(cd build/asan && ctest -N --show-only=json-v1 "${XAL_ARGS[@]}" |
            python3 "$root/scripts/test-targets.py" all-targets.txt "$root/build/asan")
  if [ -z "$targets" ]; then
    echo "The selected tests run nothing the build makes: nothing to build"
    return
  fi
  echo "Building what the selected tests run:" $targets
  # shellcheck disable=SC2086
  (cd build/asan && ninja -j "$XAL_JOBS" $targets)
}

# Ten frames of each allocation's and each free's stack rather than thirty: every block's origin
# is still named in a report, and taking the stack at each malloc was a sixth of a sanitized
# game start's CPU.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:malloc_context_size=10
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The software GL driver's shaders, compiled once for all the drawn tests of the tree
# (cmake/with-temp-home.sh).
export XAL_GL_SHADER_CACHE=$PWD/build/asan/gl-shader-cache

# The program starts, reports, steps until interrupted and then quits in order with 0, its
# per-user files in a folder of its own. It is interrupted once it steps in its loop, not after
# a fixed time: a busy machine may take long to start a sanitized program.
smoke_run() {
  smoke=$(mktemp -d)
  trap 'rm -rf "$smoke"' EXIT
  # A display in the calling shell makes SDL open D-Bus: no bus started for it, and what libdbus
  # keeps to the end named among the foreign leaks.
  HOME=$smoke XDG_CONFIG_HOME=$smoke/config XDG_DATA_HOME=$smoke/data XDG_CACHE_HOME=$smoke/cache \
    DBUS_SESSION_BUS_ADDRESS=disabled: LSAN_OPTIONS=suppressions=$PWD/cmake/lsan.supp \
    VARGANTS_HEADLESS=1 build/asan/game/vargants -directx=1 -devmode=1 -noxaldebug=0 > "$smoke/out.txt" 2>&1 &
  local pid=$! waited=0 rc=0
  while ! grep -q "Loop : " "$smoke/out.txt" && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 3000 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -INT "$pid" 2>/dev/null || true
  wait "$pid" || rc=$?
  [ "$rc" = 0 ] || { cat "$smoke/out.txt"; echo "vargants failed (status $rc)" >&2; exit 1; }
  grep -q "memory layer" "$smoke/out.txt" || { cat "$smoke/out.txt"; echo "vargants printed no report" >&2; exit 1; }
  grep -q "Quit : process ends with status 0" "$smoke/out.txt" ||
    { cat "$smoke/out.txt"; echo "vargants did not quit in order" >&2; exit 1; }
  echo "Smoke run of vargants passed"
}

fuzz_build() {
  cmake --build build/asan -j "$XAL_JOBS" --target xal_fuzz_targets
  echo "Fuzz targets built"
}

# gcc builds the release program (run.sh): its front end reads every source of the libraries,
# the program and the tools, warnings as errors, without making code (most of what a build
# costs). Unused functions, which it reports only when making code, clang reports.
gcc_warnings() {
  cmake -S . -B build/gcc-warnings -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
        -DCMAKE_CXX_COMPILER_LAUNCHER="$PWD/cmake/gcc-syntax-only.sh" \
        -DCMAKE_C_COMPILER_LAUNCHER="$PWD/cmake/gcc-syntax-only.sh" -DCMAKE_BUILD_TYPE=Debug \
        -DXAL_BUILD_TESTS=OFF -DXAL_BUILD_BENCH=OFF -DXAL_WERROR="$werror" > /dev/null
  # The object files of the sources, and no link but the table generator's: not the generated
  # parse tables (data), nor the program's entry point (its objects wait for the data pack,
  # which a linked packer makes).
  local objects
  objects=$(ninja -C build/gcc-warnings -t targets all |
            sed -n 's|^\([a-z]*/CMakeFiles/[^:]*\.o\): .*|\1|p' | grep -v -e 'QDLParseTables' -e '/vargants\.dir/')
  # shellcheck disable=SC2086
  ninja -C build/gcc-warnings -j "$XAL_JOBS" $objects
  echo "gcc finds nothing to warn about"
}

run_ctest() {
  cd build/asan
  ctest --output-on-failure --no-label-summary --no-tests=error -j "$XAL_JOBS" --timeout 900 "$@"
}

# Test programs run with every object, cell and block taken from the system allocator, so the
# leak check sees what arena chunks and cell pages hide, and so does the program itself in a few
# short runs (label vargants_system_alloc). XAL_SYSTEM_ALLOC_TESTS is the label pattern of what
# runs so; the default names every test program and those runs. The programs of
# system_alloc_only run so alone: the arenas' own paths are the foundation's, the data
# language's and the scene's, whose programs run with the arenas in step 4 too.
# With test arguments, only when they select some of them.
system_alloc_only='test_(platform|render_core|units|ui|sound|session|on_display|effects|world|render_world|app|editor|game)'
system_alloc_tests() {
  local programs=${XAL_SYSTEM_ALLOC_TESTS:-'^(test_(qdl|foundation|render_scene)|'"$system_alloc_only"'|vargants_system_alloc)$'}
  if [ $# -eq 0 ] || ! (cd build/asan && ctest -N -L "$programs" "$@") | grep -q '^Total Tests: 0$'; then
    (XAL_SYSTEM_ALLOC=1 run_ctest -L "$programs" "$@")
  else
    echo "No test selected for the system allocator"
  fi
}

# The times of the phases so far, also when one fails and ends the run.
trap xal_phase_summary EXIT
xal_phase build build
if [ "$full" = 1 ]; then
  xal_phase "smoke run" smoke_run
  xal_phase "fuzz build" fuzz_build
  if [ "${XAL_GCC_WARNINGS:-0}" = 1 ]; then xal_phase "gcc warnings" gcc_warnings; fi
fi
# The program's system-allocator runs wait for the pass that is theirs (unless asked by name).
if [ "$full" = 1 ]; then
  xal_phase tests run_ctest -LE "^(vargants_system_alloc|$system_alloc_only)\$"
else
  xal_phase tests run_ctest ${XAL_ARGS[@]+"${XAL_ARGS[@]}"}
fi
xal_phase "system-allocator tests" system_alloc_tests ${XAL_ARGS[@]+"${XAL_ARGS[@]}"}
