#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libimgui-dev libfreetype-dev libfftw3-dev libsoxr-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libsndfile1-dev libstb-dev nlohmann-json3-dev zlib1g-dev libssl-dev
  libcurl4-openssl-dev libutf8proc-dev
  libx11-dev libgl-dev libegl-dev libglx-dev libegl-mesa0 libgl1-mesa-dri
  fonts-inter-variable fonts-dejavu-core
  xvfb xauth
  dpf-source
  ardour
  ffmpeg sox
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
