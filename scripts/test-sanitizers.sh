#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (no benchmarks) and runs it. A memory error, a leak or undefined behaviour stops
# the program with an error report, which fails its test and so the run.
#
# With --tsan it builds with ThreadSanitizer into build-tsan/ instead: a data race, a lock-order
# inversion or a thread left running where it must not be fails the test the same way. CI does
# not run this one (it takes hours); run it before changing how threads share anything.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=asan
case "${1:-}" in
  --tsan) mode=tsan ;;
  "") ;;
  *) echo "usage: $0 [--tsan]" >&2; exit 2 ;;
esac
# Compiler cache entries keyed by paths inside the checkout, so a fresh clone elsewhere reuses them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
bash scripts/setup.sh
# -O1 with line tables only: reports still name file and line, and the build takes half the time.
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
       -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DHUSHMERE_BENCH=OFF)
if [[ $mode == tsan ]]; then
  cmake -S . -B build-tsan -G Ninja "${flags[@]}" -DHUSHMERE_TSAN=ON
  # Mesa's drivers and X11 are not built with the sanitizer; races inside them are theirs.
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
  cmake --build build-tsan ${BUILD_JOBS:+-j"$BUILD_JOBS"}
  # Each program under ThreadSanitizer takes several times its usual memory: run fewer at once.
  ctest --test-dir build-tsan --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(( $(nproc) / 2 ))}"
  exit 0
fi
cmake -S . -B build-asan -G Ninja "${flags[@]}" -DHUSHMERE_ASAN=ON
# Also in force while the build lists each test program's tests.
# The leak checker walks every thread's dynamic TLS; an entry left behind by a library that
# was unloaded crashes that walk (seen after the vocoder's editor), so it is not tracked.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"
