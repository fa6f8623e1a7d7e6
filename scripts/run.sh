#!/usr/bin/env bash
# Sets up, builds, and shows what a host sees of the plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target hushmere_clap hushmere-render
build/tools/hushmere-render/hushmere-render --describe build/Hushmere.clap
# The main job: the built-in test signal through the plug-in, as a host renders it.
build/tools/hushmere-render/hushmere-render --out build/sothren-test.wav
