#!/usr/bin/env bash
# Compares what two builds make, byte for byte: a render of every catalog device through
# hushmere-render (effects on the built-in signal, instruments playing a few notes) and through
# the plug-in, and a shot of every device's editor, idle and after audio, at two sizes.
#   scripts/compare_outputs.sh OLD_BUILD NEW_BUILD [WORK_DIR]
# Prints one line per output (same / DIFFERS / missing) and exits 1 when any differs.
set -uo pipefail
old=$1 new=$2 work=${3:-$(mktemp -d)}
mkdir -p "$work/old" "$work/new"
ids=(eq compressor gate deesser saturator limiter delay reverb amp voltarn multiband imager transient chorus
     tune synth orvo drums druvon snib sampled calmyr click fet opto buscomp clipper tubeeq retro bassenh voice
     resonance rider halftime vocoder phaser flanger tremolo ott gater pump harlune shimmer distortion shifter
     autowah)
notes=(--note 0.1,60,100,0.5 --note 0.4,64,90,0.6 --note 0.8,67,110,0.4)
status=0
run() {  # side name command...
  local side=$1 name=$2
  shift 2
  "$@" > "$work/$side/$name.log" 2>&1
}
# The WAV writer stamps its PEAK chunk with the time of writing: those four bytes may differ.
same_bytes() {
  case $1 in
    *.wav) cmp -s <(head -c 60 "$1") <(head -c 60 "$2") && cmp -s -i 64 "$1" "$2" ;;
    *) cmp -s "$1" "$2" ;;
  esac
}
compare() {  # name
  if [ ! -e "$work/old/$1" ] || [ ! -e "$work/new/$1" ]; then
    echo "missing  $1"; status=1
  elif same_bytes "$work/old/$1" "$work/new/$1"; then
    echo "same     $1"
  else
    echo "DIFFERS  $1"; status=1
  fi
}
for side in ${SIDES-old new}; do
  b=${!side}
  render=$b/tools/hushmere-render/hushmere-render
  shot=$b/tools/hushmere-shot/hushmere-shot
  run $side plugin "$render" --plugin "$b/Hushmere.clap" --out "$work/$side/plugin.wav" --set depth_db=12 --block 256
  for id in "${ids[@]}"; do
    run $side "render-$id" "$render" --device "$id" --seconds 1.2 --block 384 "${notes[@]}" --tempo 128 --play \
      --out "$work/$side/render-$id.wav"
    run $side "shot-$id" "$shot" "$id" --out "$work/$side/shot-$id.png"
    run $side "shot-$id-audio" "$shot" "$id" --audio noise --seconds 0.5 --size 1263x771 --out "$work/$side/shot-$id-audio.png"
  done
done
compare plugin.wav
for id in "${ids[@]}"; do
  compare "render-$id.wav"
  compare "shot-$id.png"
  compare "shot-$id-audio.png"
done
exit $status
