#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer), makes the seed corpora with the kit's own
# writers and runs every target for SECONDS on a fresh copy of its seeds.
# Prints executions and coverage per target; fails if any target finds an
# input that breaks a check, crashes, leaks or hangs.
#
#   fuzz/run.sh [SECONDS] [TARGET...]      default 60 seconds, every target
#
# Environment: FUZZ_BUILD_DIR (default build-fuzz), FUZZ_JOBS (targets run at
# once, default the number of processors), FUZZ_RSS_MB (memory limit per
# target, default 2048). A failing input is left in
# $FUZZ_BUILD_DIR/fuzz-run/<target>/; copy it to tests/fuzz-regressions/<target>/
# once it is fixed, so that the regression test keeps it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
all_targets=(load_cel load_rsd pcx load_pal greyout tiltbig tiltsmall celconv codecs input_script
  celconv_reads celconv_commands)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}
rss_mb=${FUZZ_RSS_MB:-2048}

# CMakePresets.json's fuzz preset, into FUZZ_BUILD_DIR when that is given.
cmake --preset fuzz -B "$build" >/dev/null
if ! cmake --build "$build" -j "$(nproc)" --target make_seeds "${targets[@]/#/fuzz_}" \
  >"$build/fuzz-build.log" 2>&1; then
  cat "$build/fuzz-build.log"
  exit 1
fi

run="$build/fuzz-run"
rm -rf "$run"
mkdir -p "$run"
"$build/fuzz/make_seeds" "$run/seeds"

# One target: a writable copy of its seeds as the corpus, failing inputs kept
# beside it, libFuzzer's log in <target>.log and its exit status in <target>.status.
fuzz_one() {
  local t=$1 dir="$run/$1" status=0
  mkdir -p "$dir/corpus"
  cp "$run/seeds/$t/"* "$dir/corpus/"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb="$rss_mb" -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" >"$dir.log" 2>&1 || status=$?
  echo "$status" >"$dir.status"
}

echo "fuzzing ${targets[*]} for ${seconds}s each, $jobs at a time"
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$t" &
done
wait

failed=0
printf '%-10s %12s %8s %8s %8s  %s\n' target executions cov ft corpus result
for t in "${targets[@]}"; do
  status=$(cat "$run/$t.status" 2>/dev/null || echo "not run")
  log="$run/$t.log"
  # The last status line holds the final figures: "#N DONE cov: C ft: F corp: K/..."
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  execs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  execs=${execs:-$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$last")}
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  corp=$(sed -nE 's/.* corp: ([0-9]+).*/\1/p' <<<"$last")
  crashes=$(find "$run/$t" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
    -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  result=clean
  if [ "$status" != 0 ] || [ -n "$crashes" ]; then
    result="FAILED (status $status)"
    failed=1
  fi
  printf '%-10s %12s %8s %8s %8s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
  if [ "$result" != clean ]; then
    grep -E 'check failed|ERROR: |SUMMARY: ' "$log" | head -n 5 | sed 's/^/    /'
    for c in $crashes; do echo "    input: $c"; done
    echo "    log: $log"
  fi
done
exit "$failed"
