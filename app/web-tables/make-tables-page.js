// Makes the one-file tables page: the template with its style sheet and
// script put in, the worker's script (needlevel's WebAssembly inside) held
// as inert text for the page to start the worker from, and a security policy
// that lets the page run exactly its own script and load nothing at all.
//   node make-tables-page.js TEMPLATE STYLE SCRIPT WORKER ENGINE OUTPUT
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
const output = process.argv[7];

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
const fields = {
  STYLE: style, SCRIPT: script, WORKER: workerScript, STYLE_HASH: hash(style),
  SCRIPT_HASH: hash(script),
};
const page = template.replace(/@([A-Z_]+)@/g, (field, name) => {
  if (!(name in fields)) {
    throw new Error(`unknown field ${field}`);
  }
  return fields[name];
});
fs.writeFileSync(output, page);
