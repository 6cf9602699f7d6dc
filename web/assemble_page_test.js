// The page reader's assembly: the policy allows exactly the page's one
// script and one style sheet, by their hashes, and a script that would end
// its element early or hold the binder's markers is refused.
//   node assemble_page_test.js
'use strict';
const {execFileSync} = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {crc32} = require('./page_data.js');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quire-page-'));
let failures = 0;
function check(ok, what) {
  if (!ok) {
    console.error('FAIL: ' + what);
    ++failures;
  }
}
function write(name, text) {
  const file = path.join(scratch, name);
  fs.writeFileSync(file, text);
  return file;
}
function assemble(reader, page) {
  const out = path.join(scratch, 'out.html');
  try {
    execFileSync('node', [path.join(__dirname, 'assemble_page.js'),
                          path.join(__dirname, 'page.html'),
                          write('reader.js', reader),
                          write('module.wasm', 'wasm'), out,
                          write('page1.js', page), write('page2.js', '2;')],
                 {stdio: 'pipe'});
  } catch (e) {
    return null;
  }
  return fs.readFileSync(out, 'utf8');
}
const hash = (text) =>
  "'sha256-" + crypto.createHash('sha256').update(text).digest('base64') + "'";

try {
  const html = assemble('var reader = 1;', 'var page = "$& $1";');
  check(html !== null, 'a plain script is assembled');
  const script = /<script>([\s\S]*?)<\/script>/.exec(html)[1];
  const style = /<style>([\s\S]*?)<\/style>/.exec(html)[1];
  check(script === 'var reader = 1;\n(() => {\nvar page = "$& $1";\n2;})();\n',
        'the script is the reader, then the page\'s in one scope, as ' +
        'written: ' + JSON.stringify(script));
  const policy = /Content-Security-Policy" content="([^"]*)"/.exec(html)[1];
  check(policy.includes("script-src " + hash(script) + " 'wasm-unsafe-eval'"),
        'the policy allows the script by its hash: ' + policy);
  check(policy.includes("style-src " + hash(style) + ";"),
        'the policy allows the style by its hash: ' + policy);
  check(policy.startsWith("default-src 'none'"), 'nothing else is allowed');
  const module = /id="quire-module" data-packing="deflate" data-length="(\d+)" data-crc="([0-9a-f]{8})">([^<]*)</.exec(html);
  check(module !== null && module[1] === '4' &&
        module[2] === crc32(Buffer.from('wasm')).toString(16).padStart(8, '0') &&
        zlib.inflateSync(Buffer.from(module[3], 'base64')).toString() === 'wasm',
        'the module is carried packed, with its length and CRC');
  const empty = (id) => html.indexOf('<script type="application/octet-stream" id="' + id + '"></script>');
  check(empty('quire-book') > 0 && empty('quire-book') < empty('quire-help') &&
        empty('quire-help') < html.indexOf('<script>'),
        'the binder finds the empty book and help before the script');
  for (const bad of ['x = "</script>";', 'x = "</SCRIPT ";']) {
    check(assemble(bad, '') === null, 'refused: ' + bad);
  }
} finally {
  fs.rmSync(scratch, {recursive: true, force: true});
}
if (failures > 0) {
  process.exit(1);
}
console.log('page assembly: all checks passed');
