#!/bin/sh
# Builds the benchmark corpus in the directory given as argument, from the
# chinese-poetry npm package (version pinned):
#   trad.utf8  the Tang and Song shi, in the traditional characters of the package
#   simp.utf8  the Song ci and Yuan qu (simplified in the package), then the shi
#              turned simplified by OpenCC's t2s
#   trad.big5, simp.gbk       in code pages 950 and 936 (iconv; characters a code
#                             page lacks are left out)
#   trad.ule, simp.ule        UTF-16 little-endian with its mark
#   trad.ube, simp.ube        UTF-16 big-endian with its mark
#   program/   the default phrase data, as a program directory for bench_pipeline
# Usage: bench/make_corpus.sh DIR   (needs npm, python3, iconv, opencc; the
# corpus is not committed). The same tools give the same bytes; the script
# prints their checksums.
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
python3 "$here/make_corpus.py" package trad.utf8 quantangshi
python3 "$here/make_corpus.py" package simp.utf8 songci yuanqu
opencc -c t2s.json -i trad.utf8 >>simp.utf8

# iconv -c exits with 1 when it had to leave characters out; anything else is a failure.
lossy() {
  iconv -c -f UTF-8 -t "$1" "$2" >"$3" || [ $? -eq 1 ]
}
lossy CP950 trad.utf8 trad.big5
lossy CP936 simp.utf8 simp.gbk
for text in trad simp; do
  { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE $text.utf8; } >$text.ule
  { printf '\376\377'; iconv -f UTF-8 -t UTF-16BE $text.utf8; } >$text.ube
done

mkdir -p program
for dat in gbfix.dat b5fix.dat; do
  if [ -f "$here/../resources/$dat" ]; then cp "$here/../resources/$dat" program/; fi
done

ls -l trad.* simp.*
sha256sum trad.* simp.*
