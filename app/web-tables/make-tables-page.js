// Makes the one-file tables page: the template with its style sheet and
// script put in, the worker's script (needlevel's WebAssembly inside) held
// as inert text for the page to start the worker from, and a security policy
// that lets the page run exactly its own script and load nothing at all.
// The page's own texts are translated from needlevel's Chinese catalogue,
// msgfmt's, put in as inert JSON: each message and its translation. All of
// it, some 20 kB beside the program's 900: picking out the page's own would
// take a list of them kept beside the page's script.
//   node make-tables-page.js TEMPLATE STYLE SCRIPT WORKER ENGINE CATALOGUE OUTPUT
//
// The policy's one addition to the calculator page's is worker-src blob:.
// From file:// a page is an origin of its own, so a worker from its own file
// is refused as another origin's, and one from a data: address would run
// under no policy at all; a blob: worker takes the page's policy with it
// (no connect-src, so it can fetch nothing either), and a blob: address
// holds only what the page itself made: the script below, never the table.
'use strict';
const crypto = require('crypto');
const fs = require('fs');

const [template, style, script, worker, engine] =
    process.argv.slice(2, 7).map((path) => fs.readFileSync(path, 'utf8'));
const catalogue = translations(fs.readFileSync(process.argv[7]));
const output = process.argv[8];

// The messages of a catalogue as msgfmt writes it (GNU .mo): after the
// magic number and the revision, the count and the offsets of the tables of
// (length, offset) pairs of the messages and of their translations. The
// header, the empty message's translation, is no text of the page's.
function translations(mo) {
  const Magic = 0x950412de;
  const littleEndian = mo.length >= 28 && mo.readUInt32LE(0) === Magic;
  if (!littleEndian && !(mo.length >= 28 && mo.readUInt32BE(0) === Magic)) {
    throw new Error(`${process.argv[7]} is not a message catalogue`);
  }
  const at = (offset) => (littleEndian ? mo.readUInt32LE(offset) : mo.readUInt32BE(offset));
  const text = (table, index) => {
    const entry = at(table) + 8 * index;
    return mo.toString('utf8', at(entry + 4), at(entry + 4) + at(entry));
  };
  const found = {};
  for (let index = 0; index < at(8); ++index) {
    const message = text(12, index);
    if (message) {
      found[message] = text(16, index);
    }
  }
  return found;
}

function hash(text) {
  return "'sha256-" + crypto.createHash('sha256').update(text, 'utf8').digest('base64') + "'";
}

// The worker's script: its handler first, so that the glue finds the
// settings it reads, then the glue with the program.
const workerScript = worker + '\n' + engine;
for (const [name, text, end] of [
  ['style', style, '</style'], ['script', script, '</script'], ['worker', workerScript, '</script'],
]) {
  if (text.toLowerCase().includes(end)) {
    throw new Error(`the ${name} holds ${end}, which would end its element early`);
  }
}
// Escaped, a "<" in a message cannot end the element it is in.
const catalogueJson = JSON.stringify(catalogue).replace(/</g, '\\u003c');
const fields = {
  STYLE: style, SCRIPT: script, WORKER: workerScript, CATALOGUE: catalogueJson,
  STYLE_HASH: hash(style), SCRIPT_HASH: hash(script),
};
const page = template.replace(/@([A-Z_]+)@/g, (field, name) => {
  if (!(name in fields)) {
    throw new Error(`unknown field ${field}`);
  }
  return fields[name];
});
fs.writeFileSync(output, page);
