#!/usr/bin/env bash
# Draws every device's editor with two builds of hushmere-shot and compares the PNGs byte for
# byte: the default look of every id, a few with a second of noise through them, a few at odd
# sizes and scales. A refactor of the panels must leave every picture as it was.
#
#   scripts/compare_shots.sh OLD/hushmere-shot NEW/hushmere-shot [work-dir]
#
# Exits 0 when every picture matches; lists the ones that differ otherwise. IDS (space
# separated) replaces the id list.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 OLD_SHOT NEW_SHOT [work-dir]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
work=${3:-$(mktemp -d /tmp/compare_shots.XXXXXX)}
mkdir -p "$work/old" "$work/new"

# Every id the registry builds, "galdren" (calmyr's alias) included.
ids=${IDS:-"eq amp fet gate orvo snib tune opto delay synth drums calmyr galdren click reverb phaser voltarn
imager chorus deesser limiter flanger tremolo vocoder druvon sampled harlune buscomp clipper saturator
multiband transient compressor bassenh tubeeq retro halftime voice rider resonance ott pump gater shimmer
shifter autowah distortion"}

# name|arguments: one picture per case.
cases=()
for id in $ids; do cases+=("$id|$id"); done
for id in amp compressor gate limiter deesser multiband resonance rider halftime clipper fet opto buscomp \
          transient ott pump shifter distortion eq; do
  cases+=("$id-noise|$id --audio noise --seconds 1")
done
cases+=("resonance-sine|resonance --audio sine --seconds 1 --frames 5")
cases+=("halftime-play|halftime --audio noise --seconds 1 --play 1 --tempo 97")
for spec in "amp 731x491" "resonance 1280x800" "compressor 720x480" "ott 721x700" "clipper 900x500" \
            "multiband 1500x640" "rider 800x600" "halftime 720x480"; do
  set -- $spec
  cases+=("$1-$2|$1 --size $2")
done
cases+=("gate-scale|gate --scale 1.5")
cases+=("limiter-scale-noise|limiter --scale 2 --audio noise --seconds 1")

differ=()
failed=()
for c in "${cases[@]}"; do
  name=${c%%|*}
  args=${c#*|}
  # shellcheck disable=SC2086
  "$old" $args --out "$work/old/$name.png" >/dev/null 2>"$work/old/$name.err" || failed+=("$name (old)")
  # shellcheck disable=SC2086
  "$new" $args --out "$work/new/$name.png" >/dev/null 2>"$work/new/$name.err" || failed+=("$name (new)")
  if [[ -f "$work/old/$name.png" && -f "$work/new/$name.png" ]]; then
    cmp -s "$work/old/$name.png" "$work/new/$name.png" || differ+=("$name")
  elif ! cmp -s "$work/old/$name.err" "$work/new/$name.err"; then
    differ+=("$name (errors differ)")
  fi
done

echo "${#cases[@]} pictures compared in $work"
if [[ ${#failed[@]} -gt 0 ]]; then
  printf 'no picture: %s\n' "${failed[@]}"
fi
if [[ ${#differ[@]} -gt 0 ]]; then
  printf 'differs: %s\n' "${differ[@]}"
  exit 1
fi
echo "all identical"
