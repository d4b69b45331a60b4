#!/bin/sh
# Builds the benchmark corpus in the directory given as argument:
#   poetry.utf8.txt  plain text of the chinese-poetry npm package (version pinned)
#   poetry.gbk.txt   the same in code page 936, characters it lacks left out
#   poetry.big5.txt  the same in code page 950, characters it lacks left out
#   poetry.ule.txt   UTF-16 little-endian with its mark
#   poetry.ube.txt   UTF-16 big-endian with its mark
#   program/         the default phrase data, as a program directory for the benchmarks
# Usage: bench/make_corpus.sh DIR   (needs npm, python3, iconv; the corpus is not committed)
set -eu
version=2.0.1
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
mkdir -p "$dir"
cd "$dir"

if [ ! -d package ]; then
  npm pack --silent "chinese-poetry@$version" >/dev/null
  tar xzf "chinese-poetry-$version.tgz"
fi
python3 "$here/make_corpus.py" package poetry.utf8.txt

# iconv -c exits with 1 when it had to leave characters out; anything else is a failure.
lossy() {
  iconv -c -f UTF-8 -t "$1" poetry.utf8.txt >"$2" || [ $? -eq 1 ]
}
lossy CP936 poetry.gbk.txt
lossy CP950 poetry.big5.txt
{ printf '\377\376'; iconv -f UTF-8 -t UTF-16LE poetry.utf8.txt; } >poetry.ule.txt
{ printf '\376\377'; iconv -f UTF-8 -t UTF-16BE poetry.utf8.txt; } >poetry.ube.txt

mkdir -p program
for dat in gbfix.dat b5fix.dat; do
  if [ -f "$here/../resources/$dat" ]; then cp "$here/../resources/$dat" program/; fi
done

ls -l poetry.*.txt
sha256sum poetry.*.txt
