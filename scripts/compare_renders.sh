#!/usr/bin/env bash
# Sets two builds' renders of the same devices beside each other and checks that they agree
# within a tolerance of the output's peak (default 1e-6): each device at its defaults and at its
# benchmark settings, on noise, on a sweep and on the built-in signal, through
# hushmere-render --device.
#   scripts/compare_renders.sh OLD_BUILD NEW_BUILD [DEVICE...]
# The devices default to those whose processing has been sped up. TOLERANCE overrides the
# tolerance, WORK keeps the renders in a folder of that name. Prints one line per render with its
# largest difference and exits 1 when any differs by more.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
old=$1 new=$2
shift 2
devices=("$@")
[ ${#devices[@]} -eq 0 ] && devices=(resonance retro phaser shimmer orvo calmyr)
tolerance=${TOLERANCE:-1e-6}
work=${WORK:-$(mktemp -d)}
[ -n "${WORK:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/noise.wav" synth 3 whitenoise vol 0.5
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/sweep.wav" synth 3 sine 20:20000 vol 0.7

# The settings each device's benchmarks measure beyond its defaults (bench_cases in its record),
# as render options; a device may have several, separated by '|'.
bench_settings() {
  case $1 in
    resonance) echo "--set sharpness=0 --set selectivity=0 --set depth_db=24 --set low_hz=20 --set high_hz=20000 --set stereo=1" ;;
    retro)
      local all="--play --set noise=1 --set wobble=1 --set distort=1 --set digital=1 --set space=1 --set magnetic=1 --set tone=0.5"
      echo "$all --set noise_type=0|$all --set noise_type=1|$all --set noise_type=2|$all --set noise_type=3" ;;
    phaser) echo "--set stages=12 --set feedback=0.9 --set sync=1" ;;
    orvo)
      local chord="" k
      for k in 36 43 48 52 55 60 64 67; do chord+=" --note 0,$k,100,2.5"; done
      echo "--set osc2_on=1 --set osc3_on=1 --set osc1_unison=16 --set osc2_unison=16 --set osc3_unison=16 --set filter1_on=1 --set filter2_on=1 --set fx_delay_on=1 --set fx_reverb_on=1 --set env1_sustain=1$chord|--set osc2_on=1 --set osc1_unison=4 --set osc2_unison=4 --set filter1_on=1 --set filter2_on=0 --set env1_sustain=1$chord" ;;
    calmyr) echo "--set voicing=1 --set drive=0.6 --set out_drive=0.5 --set delay_on=1 --set spring_on=1 --set mix_osc3=0.5 --set mix_sub=0.4 --set mix_noise=0.1 --note 0,48,100,2.5 --note 0,55,100,2.5" ;;
    *) echo "" ;;
  esac
}
# Instruments play a few notes at their defaults; effects leave them alone.
default_notes="--note 0.1,48,100,2.5 --note 0.2,55,90,2.2 --note 0.3,64,110,2"

status=0
compare() {  # label render-arguments...
  local label=$1 side
  shift
  for side in old new; do
    local b=$old
    [ $side = new ] && b=$new
    if ! "$b/tools/hushmere-render/hushmere-render" "$@" --out "$work/$side.wav" > /dev/null 2> "$work/$side.log"; then
      echo "FAILED   $label ($side: $(head -c 200 "$work/$side.log"))"
      status=1
      return
    fi
  done
  local line
  if line=$("$here/wav_difference.py" "$work/old.wav" "$work/new.wav" "$tolerance"); then
    echo "agrees   $label ($line)"
  else
    echo "DIFFERS  $label ($line)"
    status=1
  fi
}

for id in "${devices[@]}"; do
  compare "$id defaults built-in" --device "$id" --seconds 3 --block 64 $default_notes
  for input in noise sweep; do
    compare "$id defaults $input" --device "$id" --in "$work/$input.wav" --block 256 $default_notes
  done
  IFS='|' read -r -a sets <<< "$(bench_settings "$id")"
  for k in "${!sets[@]}"; do
    # shellcheck disable=SC2086  # the settings are words
    compare "$id bench$k built-in" --device "$id" --seconds 3 --block 64 ${sets[$k]}
    for input in noise sweep; do
      # shellcheck disable=SC2086
      compare "$id bench$k $input" --device "$id" --in "$work/$input.wav" --block 1024 ${sets[$k]}
    done
  done
done
exit $status
