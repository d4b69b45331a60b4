#!/usr/bin/env node
// Generates resources/CASE, the case-mapping table that the search engine's
// case-insensitive mode loads at its first use.
//
// Inputs:
//   - the npm package @unicode/unicode-3.0.0 (Unicode 3.0 simple case mappings
//     and special casing), installed in a scratch directory outside the repo:
//       mkdir -p /tmp/ucd3 && cd /tmp/ucd3 && npm install @unicode/unicode-3.0.0
//   - CaseFolding.txt and DerivedAge.txt of the Debian package unicode-data
//     (/usr/share/unicode); the foldings are kept only for code points that
//     DerivedAge dates at 3.0 or earlier.
//
// Run from the repository root:
//   node tools/gen_case.js /tmp/ucd3/node_modules/@unicode/unicode-3.0.0 \
//       /usr/share/unicode resources/CASE
//
// Output format (every integer 32-bit unsigned little-endian): the record
// count, then per code point in ascending order: the code point, then for the
// forms fold, lower, title, upper a count followed by that many code points.
// The output depends only on the inputs.
'use strict';

const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');

function ParseHex(text) {
  return text.trim().split(/\s+/).filter((s) => s.length > 0).map((s) => parseInt(s, 16));
}

function SameSequence(a, b) {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

// Code points that DerivedAge.txt dates at version 3.0 or earlier.
function ReadAgeAtMost30(file) {
  const ranges = [];
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const m = /^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*(\d+)\.(\d+)/.exec(line);
    if (!m) continue;
    const major = Number(m[3]);
    const minor = Number(m[4]);
    if (major < 3 || (major === 3 && minor === 0)) {
      ranges.push([parseInt(m[1], 16), parseInt(m[2] || m[1], 16)]);
    }
  }
  return (cp) => ranges.some(([lo, hi]) => cp >= lo && cp <= hi);
}

// Full case folding: the common (C) and full (F) entries.
function ReadFullFolding(file, isOld) {
  const folding = new Map();
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const fields = line.split('#')[0].split(';');
    if (fields.length < 3) continue;
    const status = fields[1].trim();
    if (status !== 'C' && status !== 'F') continue;
    const cp = parseInt(fields[0], 16);
    const seq = ParseHex(fields[2]);
    if (isOld(cp) && seq.every(isOld)) folding.set(cp, seq);
  }
  return folding;
}

async function Main() {
  const [pkgDir, ucdDir, outFile] = process.argv.slice(2);
  if (!pkgDir || !ucdDir || !outFile) {
    console.error('usage: node tools/gen_case.js <@unicode/unicode-3.0.0 dir> <ucd dir> <output>');
    process.exit(2);
  }
  const load = async (rel) =>
    (await import(pathToFileURL(path.join(pkgDir, rel, 'code-points.mjs')).href)).default;

  const simple = {
    lower: await load('Simple_Case_Mapping/Lowercase'),
    title: await load('Simple_Case_Mapping/Titlecase'),
    upper: await load('Simple_Case_Mapping/Uppercase'),
  };
  const special = {
    lower: await load('Special_Casing/Lowercase'),
    title: await load('Special_Casing/Titlecase'),
    upper: await load('Special_Casing/Uppercase'),
  };
  // Language- and context-conditional special cases are stored as if they
  // always applied: the Turkic dotted and dotless i, and the final sigma.
  for (const condition of ['TR', 'FINAL']) {
    for (const form of ['lower', 'title', 'upper']) {
      const name = form[0].toUpperCase() + form.slice(1) + 'case--' + condition;
      for (const [cp, seq] of await load('Special_Casing/' + name)) special[form].set(cp, seq);
    }
  }

  const isOld = ReadAgeAtMost30(path.join(ucdDir, 'DerivedAge.txt'));
  const folding = ReadFullFolding(path.join(ucdDir, 'CaseFolding.txt'), isOld);
  // Today's CaseFolding.txt no longer folds the dotless i, which the 3.0 data
  // did; and the final sigma folds like its conditional lower case.
  folding.set(0x0131, [0x0069]);
  folding.set(0x03a3, [0x03c2]);

  const codes = new Set();
  for (const table of [simple.lower, simple.title, simple.upper, special.lower, special.title,
                       special.upper, folding]) {
    for (const cp of table.keys()) codes.add(cp);
  }

  const records = [];
  for (const cp of [...codes].sort((a, b) => a - b)) {
    const record = { cp, fold: [], lower: [], title: [], upper: [] };
    if (special.lower.has(cp) || special.title.has(cp) || special.upper.has(cp)) {
      // Full mappings replace the simple ones; all three are kept, identity included.
      for (const form of ['lower', 'title', 'upper']) {
        const full = special[form].get(cp);
        const one = simple[form].get(cp);
        record[form] = full || [one === undefined ? cp : one];
      }
    } else {
      for (const form of ['lower', 'title', 'upper']) {
        const one = simple[form].get(cp);
        if (one !== undefined && one !== cp) record[form] = [one];
      }
    }
    // A fold is kept only where it says more than the simple lower case.
    const fold = folding.get(cp);
    const simpleLower = simple.lower.get(cp);
    if (fold && !SameSequence(fold, [simpleLower === undefined ? cp : simpleLower])) {
      record.fold = fold;
    }
    const values = [...record.fold, ...record.lower, ...record.title, ...record.upper];
    if (values.length === 0) continue;
    if (cp > 0xffff || values.some((v) => v > 0xffff)) {
      throw new Error('mapping outside the BMP at U+' + cp.toString(16));
    }
    records.push(record);
  }

  const words = [records.length];
  for (const r of records) {
    words.push(r.cp);
    for (const seq of [r.fold, r.lower, r.title, r.upper]) words.push(seq.length, ...seq);
  }
  const out = Buffer.alloc(words.length * 4);
  words.forEach((w, i) => out.writeUInt32LE(w, i * 4));
  fs.writeFileSync(outFile, out);
  const folds = records.filter((r) => r.fold.length > 0).length;
  console.log(`${records.length} records, ${folds} with a fold, ${out.length} bytes`);
}

Main().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
