#!/bin/sh
# Runs every fuzz target for a set time, several at once.
#   fuzz/run.sh BUILD_DIR SECONDS [JOBS]
# New inputs go to BUILD_DIR/corpus/<target>; the committed seeds in
# fuzz/corpus/<target> are read but never written. Exits 1 if a target fails.
# Inputs grow up to FUZZ_MAX_LEN bytes (default 1 MB), so that work growing
# faster than the input shows up as a run over FUZZ_TIMEOUT seconds (default
# 20), which counts as a failure.
set -u
build="$1"
seconds="$2"
jobs="${3:-4}"
max_len="${FUZZ_MAX_LEN:-1048576}"
timeout="${FUZZ_TIMEOUT:-20}"
root="$(cd "$(dirname "$0")/.." && pwd)"
status=0
running=0
pids=""
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name="$(basename "$exe")"
  target="${name#fuzz_}"
  mkdir -p "$build/corpus/$target" "$build/fuzz-logs"
  seeds="$root/fuzz/corpus/$target"
  [ -d "$seeds" ] || seeds=""
  (
    start=$(date +%s)
    cd "$build/fuzz-logs" &&
    "$exe" -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" -rss_limit_mb=4096 -print_final_stats=1 \
      "$build/corpus/$target" $seeds > "$name.log" 2>&1
    rc=$?
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$name.log" | grep -o '[0-9]*$')
    cov=$(grep -o 'cov: [0-9]*' "$name.log" | tail -1 | grep -o '[0-9]*')
    ft=$(grep -o 'ft: [0-9]*' "$name.log" | tail -1 | grep -o '[0-9]*')
    elapsed=$(($(date +%s) - start))
    if [ $rc -eq 0 ]; then
      echo "$name: ok, ${runs:-?} runs, cov ${cov:-?}, ft ${ft:-?}, ${elapsed} s"
    else
      echo "$name: FAILED (exit $rc), see $build/fuzz-logs/$name.log"; tail -30 "$name.log"
    fi
    exit $rc
  ) &
  pids="$pids $!"
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    for p in $pids; do wait "$p" || status=1; done
    pids=""; running=0
  fi
done
for p in $pids; do wait "$p" || status=1; done
exit $status
