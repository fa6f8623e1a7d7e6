#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (no benchmarks) and runs it. A memory error, a leak or undefined behaviour stops
# the program with an error report, which fails its test and so the run.
set -euo pipefail
cd "$(dirname "$0")/.."
# Compiler cache entries keyed by paths inside the checkout, so a fresh clone elsewhere reuses them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
bash scripts/setup.sh
# -O1 with line tables only: reports still name file and line, and the build takes half the time.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DHUSHMERE_ASAN=ON -DHUSHMERE_BENCH=OFF
# Also in force while the build lists each test program's tests.
# The leak checker walks every thread's dynamic TLS; an entry left behind by a library that
# was unloaded crashes that walk (seen after the vocoder's editor), so it is not tracked.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"
