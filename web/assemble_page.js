// Puts the reader's module (packed with deflate, with its length and CRC,
// in base64), its script and the page's scripts into the page template,
// with the hashes of its one script and one style sheet in the page's
// Content-Security-Policy: nothing else may run or style the page. The
// page's scripts share one function scope, in the order given, so that
// their names stay out of the window's.
//   node assemble_page.js TEMPLATE READER_SCRIPT MODULE OUTPUT PAGE_SCRIPT...
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {crc32} = require('./page_data.js');

const [template, readerScript, moduleFile, output, ...pageScripts] =
    process.argv.slice(2);
if (pageScripts.length === 0) {
  console.error('usage: node assemble_page.js TEMPLATE READER_SCRIPT ' +
                'MODULE OUTPUT PAGE_SCRIPT...');
  process.exit(2);
}
const script = fs.readFileSync(readerScript, 'utf8') + '\n(() => {\n' +
               pageScripts.map((file) => fs.readFileSync(file, 'utf8'))
                   .join('\n') +
               '})();\n';
// Inside the element the script must not end it (nor, so, hold the empty
// elements the binder fills in).
if (/<\/script/i.test(script)) {
  console.error('assemble_page: the script cannot be put inline as it is');
  process.exit(1);
}
const hash = (text) =>
  'sha256-' + crypto.createHash('sha256').update(text, 'utf8').digest('base64');
let page = fs.readFileSync(template, 'utf8');
const style = /<style>([\s\S]*?)<\/style>/.exec(page);
if (style === null || !page.includes('<script>@SCRIPT@</script>') ||
    !page.includes('>@MODULE@<') || !page.includes('@MODULE_CRC@')) {
  console.error('assemble_page: the template lacks its style or script');
  process.exit(1);
}
const wasm = fs.readFileSync(moduleFile);
// The page checks it with its own CRC before it starts the module.
const crc = crc32(wasm).toString(16).padStart(8, '0');
page = page.replace('@STYLE_HASH@', () => hash(style[1]))
           .replace('@SCRIPT_HASH@', () => hash(script))
           .replace('@MODULE_LENGTH@', () => String(wasm.length))
           .replace('@MODULE_CRC@', () => crc)
           .replace('@MODULE@', () => zlib.deflateSync(wasm, {level: 9})
                                          .toString('base64'))
           .replace('@SCRIPT@', () => script);
fs.mkdirSync(path.dirname(output), {recursive: true});
fs.writeFileSync(output, page);
