// The page's touch: what each gesture is, and which key a tap on the bars
// or a question presses.
//   node touch_test.js
'use strict';
const touch = require('./touch.js');

let failures = 0;
function check(ok, what) {
  if (!ok) {
    console.error('FAIL: ' + what);
    ++failures;
  }
}

// [what, from x, y, to x, y, milliseconds, gesture]
const gestures = [
  ['a quick touch in place', 100, 100, 103, 102, 80, 'tap'],
  ['a touch held in place', 100, 100, 104, 100, 700, 'long press'],
  ['held, but it moved', 100, 100, 100, 130, 700, null],
  ['too short for a swipe', 100, 100, 120, 100, 100, null],
  ['up', 100, 300, 110, 150, 150, 'swipe up'],
  ['down', 100, 150, 90, 300, 150, 'swipe down'],
  ['left, a little up', 300, 100, 150, 60, 150, 'swipe left'],
  ['right', 150, 100, 300, 110, 150, 'swipe right'],
];
for (const [what, x0, y0, x1, y1, ms, want] of gestures) {
  const got = touch.gesture(x0, y0, x1, y1, ms);
  check(got === want, what + ': ' + got + ', not ' + want);
}

const bar = ' L:    3 100% \u2191/\u2193, PgUp/Dn,Hm,End, <F>ind, <R>epeat, ' +
            '<P>rint, <T>o file, <Q>uit ';
const at = (text, word) => text.indexOf(word) + 1;  // Its first column.
// [what, row text, column, before, key]
const taps = [
  ['the F of <F>ind', bar, at(bar, '<F>') + 1, undefined, 'f'],
  ['its <', bar, at(bar, '<F>'), undefined, 'f'],
  ['the end of "ind"', bar, at(bar, '<F>ind') + 5, undefined, 'f'],
  ['the blank after it', bar, at(bar, '<F>ind') + 6, undefined, null],
  ['<T>o file', bar, at(bar, '<T>o') + 2, undefined, 't'],
  ['the position', bar, 4, undefined, null],
  ['the arrows', bar, at(bar, '\u2191'), undefined, null],
  ['<Enter> alone', ' <Enter> to go on', 4, undefined, '\r'],
  ['a question over the bar: its own key',
   ' <G>lobal or <L>ocal search? G nd, <F>ind, <R>epeat',
   14, 30, 'l'],
  ['a question over the bar: the bar left after it',
   ' <G>lobal or <L>ocal search? G nd, <F>ind, <R>epeat',
   37, 30, null],
];
for (const [what, text, column, before, want] of taps) {
  const got = touch.namedKey(text, column, before);
  check(got === want, what + ': ' + JSON.stringify(got) + ', not ' +
        JSON.stringify(want));
}
const quit = '\u2551             Quit ? (Y/N)              \u2551';
check(touch.answerKey(quit, at(quit, 'Y')) === 'y', 'Y of (Y/N)');
check(touch.answerKey(quit, at(quit, 'N')) === 'n', 'N of (Y/N)');
check(touch.answerKey(quit, at(quit, '/')) === null, 'the / of (Y/N)');
check(touch.tapBytes(12, 40) === '\x1b[<T12;40t', 'a tap\'s bytes');

if (failures > 0) {
  process.exit(1);
}
console.log('page touch: all checks passed');
