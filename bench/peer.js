// The npm peers of the whole-process benchmarks, run by node on one file:
//   node bench/peer.js FROM TO FACE IN OUT
// FROM, TO: an iconv-lite encoding name (gbk, big5, utf8, utf16le); FACE:
// "-" (transcoding only, streamed through iconv-lite) or an opencc-js pair
// such as cn:t or t:cn (the whole text converted at once, as opencc-js works).
// The packages come from NODE_PATH (bench/run.sh installs them).
'use strict';
const fs = require('fs');
const iconv = require('iconv-lite');

const [from, to, face, input, output] = process.argv.slice(2);
if (face === '-') {
  fs.createReadStream(input)
    .pipe(iconv.decodeStream(from))
    .pipe(iconv.encodeStream(to))
    .pipe(fs.createWriteStream(output));
} else {
  const OpenCC = require('opencc-js');
  const [fromFace, toFace] = face.split(':');
  const convert = OpenCC.Converter({ from: fromFace, to: toFace });
  const text = iconv.decode(fs.readFileSync(input), from);
  fs.writeFileSync(output, iconv.encode(convert(text), to));
}
