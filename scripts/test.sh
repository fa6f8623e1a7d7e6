#!/usr/bin/env bash
# Sets up, builds everything and runs the whole test suite: first in the release build that
# scripts/run.sh ships (into build/), then under AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/test-sanitizers.sh, into build-asan/). Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
# Compiler cache entries keyed by paths inside the checkout, so a fresh clone elsewhere reuses them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
ctest --test-dir build --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"
bash scripts/test-sanitizers.sh
