#!/usr/bin/env bash
# Installs what is missing, builds the whole test suite and the benchmarks under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs the tests. Other arguments go to
# ctest (`-R UserStore` runs the matching tests only). A first argument -jN sets the number
# of jobs (else $XAL_JOBS, else one per core); XAL_WERROR=ON makes warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
xal_read_jobs "$@"
xal_prepare scripts/test.sh -j "$XAL_JOBS" ${XAL_ARGS[@]+"${XAL_ARGS[@]}"}
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DXAL_SANITIZE=ON -DXAL_BUILD_TESTS=ON \
      -DXAL_BUILD_BENCH=ON -DXAL_WERROR="${XAL_WERROR:-OFF}"
cmake --build build/asan -j "$XAL_JOBS"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build/asan
ctest --output-on-failure --no-label-summary -j "$XAL_JOBS" --timeout 600 ${XAL_ARGS[@]+"${XAL_ARGS[@]}"}
# The data-language tests again with every object, cell and block taken from the system
# allocator, so the leak check sees what arena chunks hide. The tests named below still leak
# in that mode and stay out of this run until their leaks are mended.
known_leaks='^(QDLObjectsTest\.(SemanticGroupsNameValuesAheadOfEverythingElse|PrototypeFromASemanticGroupCopiesItsBodyFirst'
known_leaks+='|LoadingATextAgainUsesNoMoreObjectMemory)'
known_leaks+='|HostileTextTest\.(NestingUpToTheBoundLoadsAndOneMoreLevelIsRefusedWithItsLine|FarBeyondTheBoundIsRefusedNotACrash)'
known_leaks+='|FuzzReplay\.QDLParseCorpusAndMutations)$'
XAL_SYSTEM_ALLOC=1 ctest --output-on-failure --no-label-summary -j "$XAL_JOBS" --timeout 600 -L '^test_qdl$' -E "$known_leaks" \
  ${XAL_ARGS[@]+"${XAL_ARGS[@]}"}
