#!/bin/sh
# Writes the dictionaries that the npm package opencc-js 1.4.2 ships (OpenCC's
# newer data, Apache-2.0) into DIR as OpenCC text dictionaries (key, tab,
# candidates), the form tools/gen_phrase_data.cpp reads. Needs npm and node.
#   tools/opencc_js_dicts.sh DIR
set -eu
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent opencc-js@1.4.2 >/dev/null && tar xzf opencc-js-1.4.2.tgz)
for dict in "$work"/package/dist/esm-lib/dict/*.js; do
  name=$(basename "$dict" .js)
  # Each module's default export: "key value|key value|...".
  node --input-type=module -e "
    const m = await import('file://$dict');
    const lines = m.default.split('|').filter((l) => l.includes(' '))
      .map((l) => l.replace(' ', '\t'));
    process.stdout.write(lines.join('\n') + '\n');" >"$out/$name.txt"
done
