#!/bin/sh
# Converts the bundled samples with the built program and shows the results.
# Everything happens in a scratch directory: a copy of the program and its
# phrase data (so Wenkit.ini and the index files are written there, not into
# the build), and a copy of the samples.
set -e
exe="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
samples="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/wenkit-demo-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

mkdir "$scratch/prog" "$scratch/work"
cp "$exe" "$scratch/prog/wenkit"
for dat in "$(dirname "$exe")"/*.dat; do
  [ -f "$dat" ] && cp "$dat" "$scratch/prog/"
done
cp "$samples/page-gbk.htm" "$samples/story-big5.txt" "$samples/poem-utf8.txt" "$scratch/work/"
cd "$scratch/work"
wenkit="$scratch/prog/wenkit"

# Shows a file on this terminal (UTF-8), whatever its encoding.
show() {
  echo "---- $1 ($2)"
  iconv -f "$2" -t UTF-8 "$1"
  echo
}

echo "== GBK page to Big5: the typeface becomes traditional and the meta charset follows"
"$wenkit" /o:BIG5 page-gbk.htm page-big5.htm
show page-gbk.htm CP936
show page-big5.htm CP950

echo "== Big5 text to GBK, detected by itself: the typeface becomes simplified"
"$wenkit" /o:GBK story-big5.txt story-gbk.txt
show story-big5.txt CP950
show story-gbk.txt CP936

echo "== UTF-8 text to traditional UTF-8, converted in place with a backup"
"$wenkit" /b /o:UTF8 /f:T poem-utf8.txt
show poem-utf8.bak UTF-8
show poem-utf8.txt UTF-8

echo "== A batch: every .txt to UTF-16LE under out/ (the pattern is quoted for the shell)"
"$wenkit" /o:ULE '*.txt' 'out/*.u16'
ls out

echo "== The settings the first run wrote beside the program"
cat "$scratch/prog/Wenkit.ini"
