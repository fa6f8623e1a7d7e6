#!/usr/bin/env bash
# Runs the commands of the README's "Playing Druvon, Pellum and Snib" as written, as a new user
# of a fresh clone would: in a scratch folder that is also the home folder (so the kit, instrument
# and recording libraries start empty), with `build` there naming the given build. Fails when a
# command fails, when any render warns (a warning is a line on standard error), or when an
# output it writes is silent.
#   bash scripts/readme-commands.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"

# The section's indented lines, their four spaces of indentation taken off.
awk '/^## Playing Druvon, Pellum and Snib/ { on = 1; next }
     /^## / { on = 0 }
     on && /^    / { print substr($0, 5) }' "$root/README.md" > "$work/commands.sh"
[ -s "$work/commands.sh" ] || { echo "readme-commands: no commands found in README.md" >&2; exit 1; }

cd "$work"
env -i HOME="$work" PATH="$PATH" LANG=C.UTF-8 bash -euo pipefail commands.sh > commands.out 2> commands.err || {
  cat commands.err >&2
  echo "readme-commands: a command of the README failed" >&2
  exit 1
}
if [ -s commands.err ]; then
  cat commands.err >&2
  echo "readme-commands: the README's commands warned" >&2
  exit 1
fi

# Every file a render wrote holds sound: its peak is above -60 dBFS.
outs=$(grep -o -- '--out [^ ]*' commands.sh | cut -d' ' -f2)
[ -n "$outs" ] || { echo "readme-commands: the README's commands write no audio" >&2; exit 1; }
for f in $outs; do
  peak=$(build/tools/hushmere-render/hushmere-render --device eq --in "$f" |
         python3 -c 'import json, sys; print(max(json.load(sys.stdin)["meters"]["peak_db"]))')
  python3 -c "import sys; sys.exit(0 if $peak > -60 else 1)" || {
    echo "readme-commands: $f is silent (peak $peak dBFS)" >&2
    exit 1
  }
  echo "$f: peak $peak dBFS"
done
