#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ and runs each for SECONDS (default 30), starting
# from the seeds each target writes itself. Any crash, leak, timeout or sanitizer report fails
# the run; the input that caused it is kept in build-fuzz/artifacts/. Prints the executions per
# target.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 600, scripts/fuzz.sh 60 zip sfz
# FUZZ_JOBS targets run at once (default: half the cores).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift $(( $# > 0 ? 1 : 0 ))
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
bash scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHUSHMERE_FUZZ=ON >/dev/null
cmake --build build-fuzz --target hm_fuzz_all

out=build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$out"/fuzz/fuzz_*; do targets+=("${t##*/fuzz_}"); done
fi
jobs="${FUZZ_JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}"
mkdir -p "$out/logs" "$out/artifacts"

# One target: its seeds written, then fuzzed; the log keeps libFuzzer's report.
run_one() {
  local name="$1" corpus="$out/corpus/$1" log="$out/logs/$1.log" tmp="$out/tmp/$1"
  rm -rf "$tmp" && mkdir -p "$corpus" "$tmp"
  export TMPDIR="$PWD/$tmp"
  local rc=0
  HM_FUZZ_SEED_DIR="$corpus" "$out/fuzz/fuzz_$name" >"$log" 2>&1 || rc=$?
  if [ $rc -eq 0 ]; then
    "$out/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$out/artifacts/$name-" "$corpus" >>"$log" 2>&1 || rc=$?
  fi
  rm -rf "$tmp"
  echo "$rc" >"$log.rc"
}

start=$(date +%s)
running=0
for name in "${targets[@]}"; do
  [ -x "$out/fuzz/fuzz_$name" ] || { echo "no fuzz target '$name'" >&2; exit 2; }
  run_one "$name" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

passed=0
failed=0
printf '%-22s %14s %8s  %s\n' target executions exec/s result
for name in "${targets[@]}"; do
  log="$out/logs/$name.log"
  rc=$(cat "$log.rc")
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  if [ "$rc" -eq 0 ]; then
    passed=$((passed + 1))
    printf '%-22s %14s %8s  %s\n' "$name" "${runs:-?}" "${rate:-?}" ok
  else
    failed=$((failed + 1))
    printf '%-22s %14s %8s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "FAILED (exit $rc, log $log)"
  fi
done
for name in "${targets[@]}"; do
  if [ "$(cat "$out/logs/$name.log.rc")" -ne 0 ]; then
    echo "---- $name"
    grep -E 'ERROR|SUMMARY|fuzz check failed|runtime error|Test unit written|^    #[0-9]' "$out/logs/$name.log" | head -40
  fi
done
echo "fuzzing took $(( $(date +%s) - start )) s, $seconds s per target, $jobs at once"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
