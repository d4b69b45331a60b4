#!/bin/sh
# Prints the SHA-256 of wenkit's output for every input code, output code and
# face over the corpus, one line each, so that the outputs of two builds can be
# compared before and after a change (diff the two listings).
#   bench/output_digests.sh WENKIT CORPUS_DIR
# WENKIT should sit in a folder of its own with gbfix.dat and b5fix.dat.
set -eu
wenkit=$1
corpus=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for input in simp.utf8:UTF8 trad.utf8:UTF8 simp.gbk:GBK trad.big5:BIG5 \
  trad.ule:ULE simp.ube:UBE; do
  file=${input%%:*}
  code=${input#*:}
  for codeOut in ULE UBE UTF8 GBK BIG5; do
    for face in T S D; do
      "$wenkit" /q "/i:$code" "/o:$codeOut" "/f:$face" "$corpus/$file" "$out/o" >/dev/null
      echo "$file /i:$code /o:$codeOut /f:$face $(sha256sum <"$out/o" | cut -c1-64)"
    done
  done
  # Detection, and the numeric-reference option on the general path.
  "$wenkit" /q /o:UTF8 "$corpus/$file" "$out/o" >/dev/null
  echo "$file /o:UTF8 $(sha256sum <"$out/o" | cut -c1-64)"
  "$wenkit" /q /cu "/i:$code" /o:GBK /f:T "$corpus/$file" "$out/o" >/dev/null
  echo "$file /cu /i:$code /o:GBK /f:T $(sha256sum <"$out/o" | cut -c1-64)"
done
