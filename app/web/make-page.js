// Makes the one-file page: the template with the back end's style sheet and
// the program's script (its WebAssembly inside) put in, and a security
// policy that lets the page run exactly these two and load nothing at all.
//   node make-page.js TEMPLATE STYLE SCRIPT OUTPUT
'use strict';
const crypto = require('crypto');
const fs = require('fs');

const [template, style, script, output] = process.argv.slice(2).map((path, i) =>
    i < 3 ? fs.readFileSync(path, 'utf8') : path);

function hash(text) {
  return "'sha256-" + crypto.createHash('sha256').update(text, 'utf8').digest('base64') + "'";
}

for (const [name, text, end] of [['style', style, '</style'], ['script', script, '</script']]) {
  if (text.toLowerCase().includes(end)) {
    throw new Error(`the ${name} holds ${end}, which would end its element early`);
  }
}
const fields = {STYLE: style, SCRIPT: script, STYLE_HASH: hash(style), SCRIPT_HASH: hash(script)};
const page = template.replace(/@([A-Z_]+)@/g, (field, name) => {
  if (!(name in fields)) {
    throw new Error(`unknown field ${field}`);
  }
  return fields[name];
});
fs.writeFileSync(output, page);
