#!/bin/sh
# The whole-process benchmarks, start to end: installs the peers when missing
# (Debian packages opencc, icu-devtools, gnuplot-nox, time, strace, nodejs, npm;
# glibc's iconv is there; the npm packages opencc-js and iconv-lite into
# BUILD_DIR/bench-npm), builds wenkit (Release), builds the corpus from the chinese-poetry npm
# package, times every case and writes bench/results/ (results.md,
# results.tsv, throughput.png).
#   bench/run.sh [BUILD_DIR]
# Environment: BENCH_CORPUS (corpus folder, default BUILD_DIR/corpus),
# BENCH_RUNS (timed runs per command, default 5), BENCH_QUICK=1 (no 1 GB case
# and no batch of 10,000 files), BENCH_BASELINE (an earlier wenkit, beside its
# .dat files, to compare with on one core), JOBS (build jobs).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=${1:-$top/build}
corpus=${BENCH_CORPUS:-$build/corpus}
runs=${BENCH_RUNS:-5}
jobs=${JOBS:-8}

need=""
command -v opencc >/dev/null || need="$need opencc"
command -v uconv >/dev/null || need="$need icu-devtools"
command -v gnuplot >/dev/null || need="$need gnuplot-nox"
[ -x /usr/bin/time ] || need="$need time"
command -v strace >/dev/null || need="$need strace"
command -v node >/dev/null || need="$need nodejs"
command -v npm >/dev/null || need="$need npm"
if [ -n "$need" ]; then
  echo "bench: installing$need"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $need
fi

npm_dir=$build/bench-npm
if [ ! -d "$npm_dir/node_modules/opencc-js" ] || [ ! -d "$npm_dir/node_modules/iconv-lite" ]; then
  mkdir -p "$npm_dir"
  npm install --prefix "$npm_dir" --no-audit --no-fund --no-save opencc-js@1.4.2 iconv-lite@0.7.3
fi

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target wenkit
sh "$here/make_corpus.sh" "$corpus"

quick=""
[ "${BENCH_QUICK:-0}" = 1 ] && quick=--quick
# shellcheck disable=SC2086
python3 "$here/whole_process.py" --wenkit "$build/wenkit" --corpus "$corpus" \
  --out "$here/results" --runs "$runs" \
  --node-modules "$npm_dir/node_modules" ${BENCH_BASELINE:+--baseline "$BENCH_BASELINE"} $quick
