#!/usr/bin/env bash
# The plain x86-64 code paths beside the AVX2 ones the library chooses at load: builds
# hushmere-render with HUSHMERE_GENERIC_ONLY into build-generic/, renders noise and a sweep through
# each device with both builds, and checks that they agree within 1e-6 of the output's peak.
#   scripts/compare_generic.sh [BUILD] [DEVICE...]
# BUILD is the usual build (default build/); the devices default to those with AVX2 builds.
# Prints one line per render and exits 1 when any differs by more.
set -uo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
build=${1:-build}
shift || true
devices=("$@")
[ ${#devices[@]} -eq 0 ] && devices=(resonance retro saturator phaser shimmer orvo eq vocoder clipper limiter)
cmake -S . -B build-generic -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUSHMERE_GENERIC_ONLY=ON -DHUSHMERE_TESTS=OFF \
  -DHUSHMERE_BENCH=OFF > /dev/null || exit 1
cmake --build build-generic -j"${JOBS:-4}" --target hushmere-render > /dev/null || exit 1
cmake --build "$build" -j"${JOBS:-4}" --target hushmere-render > /dev/null || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/noise.wav" synth 3 whitenoise vol 0.5
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/sweep.wav" synth 3 sine 20:20000 vol 0.7
status=0
for id in "${devices[@]}"; do
  for input in noise sweep; do
    for side in generic usual; do
      b=$build
      [ $side = generic ] && b=build-generic
      # The notes let instruments play; effects leave them alone.
      "$b/tools/hushmere-render/hushmere-render" --device "$id" --in "$work/$input.wav" --block 256 --play \
        --note 0.1,48,100,2.5 --note 0.2,55,90,2.2 --note 0.3,64,110,2 --out "$work/$side.wav" > /dev/null ||
        { echo "FAILED   $id $input ($side)"; status=1; continue 2; }
    done
    # Peak levels in dB of the output and of the difference (sox's stat rounds to 1e-6 only).
    peak=$(sox "$work/usual.wav" -n stats 2>&1 | awk '/^Pk lev dB/ {print $4}')
    diff=$(sox -m -v 1 "$work/usual.wav" -v -1 "$work/generic.wav" -n stats 2>&1 | awk '/^Pk lev dB/ {print $4}')
    line=$(awk -v d="$diff" -v p="$peak" 'BEGIN {
      if (d == "-inf") { printf "largest difference 0"; exit 0 }
      printf "largest difference %.3g of the peak", 10 ^ ((d - p) / 20); exit !(d - p <= -120) }')
    if [ $? -eq 0 ]; then
      echo "agrees   $id $input ($line)"
    else
      echo "DIFFERS  $id $input ($line)"
      status=1
    fi
  done
done
exit $status
