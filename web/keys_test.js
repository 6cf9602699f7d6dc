// The page's keys: the bytes an xterm sends for each key event, Alt from
// the key's place on the keyboard, and the browser's own keys left to it
// unless the reader has a command on them.
//   node keys_test.js
'use strict';
const keys = require('./keys.js');

let failures = 0;
function check(ok, what) {
  if (!ok) {
    console.error('FAIL: ' + what);
    ++failures;
  }
}

// An event as a browser makes it: the key, its place and the modifiers
// ("C" Ctrl, "A" Alt, "S" Shift, "M" Meta).
function event(key, code, modifiers = '') {
  return {key, code, ctrlKey: modifiers.includes('C'),
          altKey: modifiers.includes('A'), shiftKey: modifiers.includes('S'),
          metaKey: modifiers.includes('M'), isComposing: false};
}

const E = '\x1b';
// [what, event, bytes the reader gets (null: the browser keeps it)]
const cases = [
  ['a letter', event('q', 'KeyQ'), 'q'],
  ['a capital', event('Q', 'KeyQ', 'S'), 'Q'],
  ['a character beyond ASCII, in UTF-8', event('é', 'Digit2'), '\xc3\xa9'],
  ['Enter', event('Enter', 'Enter'), '\r'],
  ['Backspace', event('Backspace', 'Backspace'), '\x7f'],
  ['Tab', event('Tab', 'Tab'), '\t'],
  ['Shift+Tab', event('Tab', 'Tab', 'S'), E + '[Z'],
  ['Up', event('ArrowUp', 'ArrowUp'), E + '[A'],
  ['Ctrl+Right', event('ArrowRight', 'ArrowRight', 'C'), E + '[1;5C'],
  ['Home', event('Home', 'Home'), E + '[H'],
  ['PgDn', event('PageDown', 'PageDown'), E + '[6~'],
  ['Del', event('Delete', 'Delete'), E + '[3~'],
  ['F1', event('F1', 'F1'), E + 'OP'],
  ['Shift+F1', event('F1', 'F1', 'S'), E + '[1;2P'],
  ['F10', event('F10', 'F10'), E + '[21~'],
  ['Alt+PgDn, in place of Ctrl+PgDn', event('PageDown', 'PageDown', 'A'),
   E + '[6;5~'],
  ['Ctrl+PgUp, should the browser pass it', event('PageUp', 'PageUp', 'C'),
   E + '[5;5~'],
  ['Ctrl+S', event('s', 'KeyS', 'C'), '\x13'],
  ['Ctrl+L', event('l', 'KeyL', 'C'), '\x0c'],
  ['Alt+C', event('c', 'KeyC', 'A'), E + 'c'],
  ['Alt+C on a Mac (Option makes ç)', event('ç', 'KeyC', 'A'), E + 'c'],
  ['Alt+X on a Mac (Option makes ≈)', event('≈', 'KeyX', 'A'), E + 'x'],
  ['AltGr makes @ on a German keyboard', event('@', 'KeyQ', 'CA'), '@'],
  ['Escape', event('Escape', 'Escape'), E],
  // The browser's own.
  ['Ctrl+F', event('f', 'KeyF', 'C'), null],
  ['Ctrl+F on a Russian layout', event('а', 'KeyF', 'C'), null],
  ['Ctrl+A on a French layout (its A is where Q is)',
   event('a', 'KeyQ', 'C'), null],
  ['F3', event('F3', 'F3'), null],
  ['F5', event('F5', 'F5'), null],
  ['F6', event('F6', 'F6'), null],
  ['F11', event('F11', 'F11'), null],
  ['F12', event('F12', 'F12'), null],
  ['Ctrl+Shift+I', event('I', 'KeyI', 'CS'), null],
  ['Ctrl+Shift+R', event('R', 'KeyR', 'CS'), null],
  ['Alt+Left', event('ArrowLeft', 'ArrowLeft', 'A'), null],
  ['Alt+Right', event('ArrowRight', 'ArrowRight', 'A'), null],
  ['Alt+D', event('d', 'KeyD', 'A'), null],
  ['Alt+D on a Mac', event('∂', 'KeyD', 'A'), null],
  ['Ctrl++ (zoom)', event('+', 'Equal', 'CS'), null],
  ['Ctrl+- (zoom)', event('-', 'Minus', 'C'), null],
  ['Ctrl+0 (zoom)', event('0', 'Digit0', 'C'), null],
  ['Ctrl+Tab', event('Tab', 'Tab', 'C'), null],
  ['Cmd+F on a Mac', event('f', 'KeyF', 'M'), null],
  ['a key with no meaning to the reader', event('Unidentified', ''), null],
];
for (const [what, e, want] of cases) {
  const got = keys.bytesForEvent(e, false);
  check(got === want, what + ': ' + JSON.stringify(got) + ', not ' +
        JSON.stringify(want));
}

// While a prompt is edited, Option makes characters on a Mac.
check(keys.bytesForEvent(event('@', 'KeyL', 'A'), true) === '@',
      'Option+L types @ into a prompt');
check(keys.bytesForEvent(event('@', 'KeyL', 'A'), false) === E + 'l',
      'Option+L outside a prompt is Alt+L');

// Every key of the list goes where the list says: the browser keeps those
// the reader has no command on, and the reader gets the others.
const named = {PageUp: 'PageUp', PageDown: 'PageDown', Home: 'Home',
               End: 'End', Tab: 'Tab', Escape: 'Escape'};
function eventNamed(name) {
  const parts = name.split(/\+(?=.)/);
  const key = parts.pop();
  const mods = parts.map((p) => ({Ctrl: 'C', Alt: 'A', Shift: 'S'})[p]);
  if (/^[A-Z]$/.test(key)) {
    return event(mods.includes('S') ? key : key.toLowerCase(), 'Key' + key,
                 mods.join(''));
  }
  if (/^[0-9]$/.test(key)) {
    return event(key, 'Digit' + key, mods.join(''));
  }
  const domKey = named[key] || key;
  return event(domKey, domKey, mods.join(''));
}
for (const [name, , command] of keys.BrowserKeys) {
  const got = keys.bytesForEvent(eventNamed(name), false);
  check((got === null) === (command === null),
        name + (command === null ? ' is the browser\'s' : ' is the reader\'s') +
        ', but the page gives the reader ' + JSON.stringify(got));
}
// The help line names what the reader takes of them.
const taken = keys.takenKeys().map((k) => k.name);
check(taken.includes('Ctrl+S') && taken.includes('Alt+PageDown') &&
      !taken.includes('Ctrl+F'), 'the keys taken: ' + taken);

// The help line names every key the reader takes from the browser (those
// a page can have) and none that it leaves.
const line = keys.helpLine();
const shortName = (name) => name.replace('PageUp', 'PgUp')
                                .replace('PageDown', 'PgDn')
                                .replace('Escape', 'Esc');
for (const [name, , command] of keys.BrowserKeys) {
  const named = new RegExp('(^|[ ,])' + shortName(name).replace(/[+]/g, '\\+') +
                           '([ ,.]|$)').test(line);
  if (/^Ctrl\+Page/.test(name)) {
    continue;
  }
  check(named === (command !== null),
        name + (named ? ' is' : ' is not') + ' on the help line: ' + line);
}

if (failures > 0) {
  process.exit(1);
}
console.log('page keys: all checks passed');
