#!/usr/bin/env bash
# The plain x86-64 code paths beside the AVX2 ones the library chooses at load: builds
# hushmere-render with HUSHMERE_GENERIC_ONLY into build-generic/ and sets its renders beside the
# usual build's through compare_renders.sh (defaults and benchmark settings on noise, a sweep and
# the built-in signal), which checks that they agree within 1e-6 of the output's peak.
#   scripts/compare_generic.sh [BUILD] [DEVICE...]
# BUILD is the usual build (default build/); the devices default to those with AVX2 builds.
# GENERIC names a generic-only build that is already built: then nothing is built (the test
# generic_paths_agree runs it so). Prints one line per render and exits 1 when any differs by more.
set -uo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
build=${1:-build}
shift || true
devices=("$@")
[ ${#devices[@]} -eq 0 ] && devices=(resonance retro saturator phaser shimmer orvo calmyr eq vocoder clipper limiter voltarn druvon)
if [ -z "${GENERIC:-}" ]; then
  GENERIC=build-generic
  cmake -S . -B "$GENERIC" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUSHMERE_GENERIC_ONLY=ON -DHUSHMERE_TESTS=OFF \
    -DHUSHMERE_BENCH=OFF > /dev/null || exit 1
  cmake --build "$GENERIC" -j"${JOBS:-4}" --target hushmere-render > /dev/null || exit 1
  cmake --build "$build" -j"${JOBS:-4}" --target hushmere-render > /dev/null || exit 1
fi
exec scripts/compare_renders.sh "$GENERIC" "$build" "${devices[@]}"
