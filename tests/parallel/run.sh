#!/bin/bash
# Converts a tree of a few thousand files with GNU parallel, every core at
# once, and checks that every output is byte for byte what a serial run
# gives, that no run failed or left a temporary file, and that the concurrent
# runs only read the prepared Wenkit.ini and phrase index files. Then the
# same through the filter mode (wenkit ... - < in > out), and once with the
# several-hosts recipe of the README pointed at this machine (--sshlogin :).
# Usage: tests/parallel/run.sh [build-dir]   (needs GNU parallel: Debian package parallel)
#   FILES=n   how many files the tree holds (default 2000)
#   JOBS=n    runs at once (default: one per core)
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
files=${FILES:-2000}
jobs=${JOBS:-100%}
command -v parallel >/dev/null || { echo "parallel: GNU parallel is missing (apt-get install parallel)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The program in a folder of its own, prepared once: a run with each phrase
# set writes Wenkit.ini and the index files.
mkdir "$work/prog"
cp "$build/wenkit" "$build"/*.dat "$work/prog/"
wenkit=$work/prog/wenkit
"$wenkit" /q /i:UTF8 /o:BIG5 "$top/samples/poem-utf8.txt" "$work/prepare.out"
"$wenkit" /q /i:BIG5 /o:GBK "$top/samples/story-big5.txt" "$work/prepare.out"
prepared=$(cd "$work/prog" && sha256sum -- * | sort)

# The tree: the three samples (UTF-8, Big5, a GBK page), each file made
# unique by a first line of its own, in folders of a hundred.
cd "$work"
samples=("$top/samples/poem-utf8.txt" "$top/samples/story-big5.txt" "$top/samples/page-gbk.htm")
names=(txt txt htm)
for ((i = 0; i < files; i++)); do
  k=$((i % 3))
  dir=tree/d$((i / 100))
  [ -d "$dir" ] || mkdir -p "$dir"
  { echo "file $i"; cat "${samples[$k]}"; } >"$dir/f$i.${names[$k]}"
done
find tree -type f | sort >list

# Two conversions, so that both phrase sets are read by many runs at once.
convert_serial() {
  while read -r f; do
    "$wenkit" /q /o:UTF8 /f:T "$f" "$1/$f"
    "$wenkit" /q /o:GBK "$f" "$1/$f.gbk"
  done <list
}
convert_serial serial

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# same <folder> <what>: the folder holds exactly the serial outputs.
same() {
  if diff -r serial "$1" >"$work/diff.log"; then
    echo "ok: $2 ($(find "$1" -type f | wc -l) outputs identical to the serial run)"
  else
    fail "$2: $(wc -l <"$work/diff.log") lines of differences, first: $(head -1 "$work/diff.log")"
  fi
}

parallel --jobs "$jobs" --halt now,fail=1 "$wenkit" /q /o:UTF8 /f:T {} par/{} :::: list &&
  parallel --jobs "$jobs" --halt now,fail=1 "$wenkit" /q /o:GBK {} par/{}.gbk :::: list ||
  fail "a parallel run failed"
same par "one run per file on every core"

# The filter mode, over the text files (standard input has no name, so a
# page's meta charset would stay as it is); the folders exist beforehand, as
# a shell redirection needs them.
grep -v '\.htm$' list >texts
find tree -type d | sed 's|^|pipe/|' | xargs mkdir -p
parallel --jobs "$jobs" --halt now,fail=1 "$wenkit /q /o:UTF8 /f:T - < {} > pipe/{}" :::: texts &&
  parallel --jobs "$jobs" --halt now,fail=1 "$wenkit /q /o:GBK - < {} > pipe/{}.gbk" :::: texts ||
  fail "a parallel run of the filter mode failed"
mismatches=0
while read -r f; do
  cmp -s "serial/$f" "pipe/$f" && cmp -s "serial/$f.gbk" "pipe/$f.gbk" || mismatches=$((mismatches + 1))
done <texts
if [ "$mismatches" -eq 0 ]; then
  echo "ok: the filter mode on every core ($(wc -l <texts) files, both conversions identical)"
else
  fail "filter mode: $mismatches files differ from the serial run"
fi

# The several-hosts recipe, with this machine as the only host.
head -100 list >few
parallel --jobs "$jobs" --sshlogin : --transferfile {} --return {}.utf8 --cleanup \
  "$wenkit" /q /o:UTF8 /f:T {} {}.utf8 :::: few || fail "the --sshlogin recipe failed"
mismatches=0
while read -r f; do
  cmp -s "serial/$f" "$f.utf8" || mismatches=$((mismatches + 1))
done <few
if [ "$mismatches" -eq 0 ]; then
  echo "ok: the --sshlogin recipe (100 outputs identical)"
else
  fail "--sshlogin recipe: $mismatches outputs differ"
fi

leftovers=$(find tree par pipe -name '.*wenkit-*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers temporary files left behind"
[ "$(cd "$work/prog" && sha256sum -- * | sort)" = "$prepared" ] ||
  fail "concurrent runs changed Wenkit.ini or an index file"

if [ "$failures" -eq 0 ]; then
  echo "parallel: all checks passed ($files files)"
else
  echo "parallel: $failures failures"
  exit 1
fi
