// The page's reading of print jobs, against real jobs: the terminal
// edition prints a book with bold, italic and underlined words for each
// printer kind, and the page must find each style where the book has it,
// with no printer code left in the text. A code the reader's printing
// sends and the page does not know fails here.
//   node print_job_test.js BUILD_DIR
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const job = require('./print_job.js');

const build = path.resolve(process.argv[2]);
let failures = 0;
function check(ok, what) {
  if (!ok) {
    console.error('FAIL: ' + what);
    ++failures;
  }
}

// Byte for character, enough to read ASCII back.
const glyphs = Array.from({length: 256}, (_, b) => String.fromCharCode(b));
const styled = (page) => page.flat().filter(
    (run) => run.bold || run.italic || run.underline);
const text = (page) => page.map((line) => line.map((r) => r.text).join(''));

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quire-print-'));
try {
  const source = path.join(scratch, 'book.txt');
  fs.writeFileSync(source, 'Title: Print test\n\n' +
                   'Plain **Bold** and //Slanted// and __Under__ end.\n' +
                   'Second line\n');
  const book = path.join(scratch, 'book');
  execFileSync(path.join(build, 'quire-bind'), [source, '-o', book]);
  // P, the printer kind, the whole text, the page length as asked (13 lines
  // for Epson, so that the job has two pages), then Y at the end.
  for (const [kind, keysTyped, pageLength] of [
      ['H', ['P', 'H', 'W', '\r', '\r', 'Y'], 0],
      ['E', ['P', 'E', 'W', '\x08', '\x08', '13', '\r', '\r', 'Y'], 13]]) {
    const printer = path.join(scratch, 'printer-' + kind);
    const items = keysTyped.flatMap((k) => k.length > 1 ? [...k] : [k])
                      .map((k) => 'k:' + k.charCodeAt(0) + ':0');
    execFileSync(path.join(build, 'tests', 'quire_screen_dump'),
                 [book, '25', '--', ...items],
                 {cwd: scratch, env: {...process.env, QUIRE_PRINTER: printer,
                                      XDG_STATE_HOME: scratch},
                  stdio: ['ignore', 'ignore', 'inherit']});
    const bytes = new Uint8Array(fs.readFileSync(printer));
    const laidOut = job.parse(bytes, glyphs);
    const all = laidOut.pages.flat();
    const runs = styled(laidOut.pages.flat(1));
    const found = runs.map((r) => [r.text, r.bold, r.italic, r.underline]);
    const want = [['Bold', true, false, false], ['Slanted', false, true, false],
                  ['Under', false, false, true]];
    check(JSON.stringify(found) === JSON.stringify(want),
          kind + ': the styled runs are ' + JSON.stringify(found));
    const lines = laidOut.pages.flatMap(text);
    check(lines.includes('Plain Bold and Slanted and Under end.'),
          kind + ': the line reads ' + JSON.stringify(lines));
    check(!lines.some((l) => /[\x00-\x1f]/.test(l)),
          kind + ': a printer code is left in the text');
    check(laidOut.pageLength === pageLength,
          kind + ': the page length is ' + laidOut.pageLength);
    const formFeeds = bytes.filter((b) => b === 12).length;
    check(laidOut.pages.length >= 1 && laidOut.pages.length <= formFeeds + 1,
          kind + ': ' + laidOut.pages.length + ' pages for ' + formFeeds +
          ' form feeds');
    check(all.length > 0, kind + ': no lines');
  }
} finally {
  fs.rmSync(scratch, {recursive: true, force: true});
}

// What no job of the reader holds: the ESC of a code of neither language
// is passed over and what follows it prints; a code cut by the end of the
// job ends it.
const E = '\x1b';
const odd = job.parse(new Uint8Array(
    Buffer.from('a' + E + 'Zb' + E + '(s5Bc\r\n' + E + 'E' + E, 'latin1')),
    glyphs);
check(JSON.stringify(odd.pages.map(text)) === JSON.stringify([['aZbc']]),
      'odd codes: ' + JSON.stringify(odd.pages.map(text)));
check(odd.pages[0][0][1].bold && !odd.pages[0][0][0].bold,
      'ESC (s5B turns bold on for what follows');

if (failures > 0) {
  process.exit(1);
}
console.log('print jobs: all checks passed');
