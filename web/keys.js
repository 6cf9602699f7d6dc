// Keys to the bytes an xterm sends, and the one list of the browser's own
// keys: which of them the reader takes (it has a command on them) and which
// stay the browser's. Pure: no page, no DOM, so node tests it as it is.
'use strict';

const QuireKeys = (() => {
  const Esc = '\x1b';
  // Keys an xterm sends as CSI and a final letter, or CSI, a number and ~.
  const LetterKeys = {
    ArrowUp: 'A', ArrowDown: 'B', ArrowRight: 'C', ArrowLeft: 'D',
    Home: 'H', End: 'F',
  };
  const TildeKeys = {
    Insert: 2, Delete: 3, PageUp: 5, PageDown: 6, F5: 15, F6: 17, F7: 18,
    F8: 19, F9: 20, F10: 21, F11: 23, F12: 24,
  };
  const FirstFunctionKeys = {F1: 'P', F2: 'Q', F3: 'R', F4: 'S'};
  const ControlPunctuation = {'@': 0, ' ': 0, '[': 27, '\\': 28, ']': 29,
                              '^': 30, '_': 31};

  // The browser's own keys, named by keyName (modifiers in the order
  // Ctrl, Alt, Shift; letters upper case; the DOM's names of the other
  // keys). Those the reader has a command on are its own, and the help line
  // names them; every other one is left to the browser, which does what its
  // user expects of it.
  const BrowserKeys = [
    // [key, what the browser does with it, the reader's command or null]
    ['Ctrl+F', 'find in the page', null],
    ['Ctrl+G', 'find again', null],
    ['Ctrl+Shift+G', 'find backwards', null],
    ['F3', 'find again', null],
    ['Ctrl+P', 'print', null],
    ['Ctrl+R', 'reload', null],
    ['Ctrl+Shift+R', 'reload', null],
    ['F5', 'reload', null],
    ['F6', 'the address bar', null],
    ['Ctrl+L', 'the address bar', 'repeats the search'],
    ['Alt+D', 'the address bar', null],
    ['F11', 'full screen', null],
    ['F12', 'developer tools', null],
    ['Ctrl+Shift+I', 'developer tools', null],
    ['Alt+ArrowLeft', 'back', null],
    ['Alt+ArrowRight', 'forward', null],
    ['Alt+Home', 'home page', null],
    ['Ctrl+A', 'select all', null],
    ['Ctrl+C', 'copy', null],
    // In a prompt, what is pasted is typed into it.
    ['Ctrl+V', 'paste', null],
    ['Ctrl+D', 'bookmark the page', null],
    ['Ctrl+H', 'history', null],
    ['Ctrl+J', 'downloads', null],
    ['Ctrl+U', 'the page source', null],
    ['Ctrl+S', 'save the page', 'goes back to the place kept'],
    ['Ctrl+O', 'open a file', null],
    ['Ctrl+N', 'a new window', null],
    ['Ctrl+T', 'a new tab', null],
    ['Ctrl+W', 'close the tab', null],
    ['Ctrl+Q', 'quit the browser', null],
    ['Ctrl+Z', 'undo', null],
    ['Ctrl+Tab', 'the next tab', null],
    ['Ctrl+Shift+Tab', 'the tab before', null],
    // Most browsers switch tabs before the page sees these; Alt+PgUp and
    // Alt+PgDn stand in for them.
    ['Ctrl+PageUp', 'the tab before', 'the start of the book'],
    ['Ctrl+PageDown', 'the next tab', 'the end of the book'],
    ['Ctrl+Home', 'the top of the page', null],
    ['Ctrl+End', 'the end of the page', null],
    ['Ctrl+=', 'zoom in', null],
    ['Ctrl++', 'zoom in', null],
    ['Ctrl+-', 'zoom out', null],
    ['Ctrl+0', 'the normal zoom', null],
    ['F1', 'the browser\'s help', 'the help'],
    ['F10', 'the menu bar', 'the section menu'],
    ['Tab', 'the next link', 'shifts the text right'],
    ['Shift+Tab', 'the link before', 'shifts the text left'],
    ['Escape', 'stop loading', 'the menu, or the quit question'],
  ];
  // The reader's command on Ctrl+PgUp and Ctrl+PgDn is on these instead.
  const InPlaceOf = {'Alt+PageUp': 'Ctrl+PageUp',
                     'Alt+PageDown': 'Ctrl+PageDown'};

  const browserKeys = new Map(BrowserKeys.map(([name, , command]) =>
    [name, command]));

  // The letter or digit of a key: what it types when that is a Latin
  // letter or a digit, else the key's place on the keyboard (event.code),
  // as a Russian layout's Ctrl+F is still Ctrl+F and a Mac's Option+C is
  // still Alt+C, whatever character it makes.
  function letterOf(event) {
    if (/^[a-zA-Z0-9]$/.test(event.key)) {
      return event.key.toUpperCase();
    }
    const code = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(event.code || '');
    return code === null ? null : code[1] || code[2];
  }

  // A key event's name as BrowserKeys writes it. Shift is named only for
  // a letter, a digit or a named key: for the rest it is in the character.
  function keyName(event) {
    const letter = letterOf(event);
    const named = letter !== null || event.key.length > 1;
    const key = letter !== null ? letter : event.key;
    return (event.ctrlKey ? 'Ctrl+' : '') + (event.altKey ? 'Alt+' : '') +
           (event.shiftKey && named ? 'Shift+' : '') + key;
  }

  // Whether the browser keeps `event`: one of its own keys on which the
  // reader has no command.
  function browserKeeps(event) {
    const name = keyName(event);
    return browserKeys.has(name) && browserKeys.get(name) === null;
  }

  function utf8(text) {
    return unescape(encodeURIComponent(text));
  }

  // The bytes an xterm sends for `event`, or null for a key the reader has
  // no use for (left to the browser). While the reader edits a prompt
  // (`typing`), Alt with a key that makes a character of its own is that
  // character: a Mac types "@" and accents with Option.
  function xtermBytes(event, typing) {
    // xterm's modifier bits: Shift 1, Alt 2, Ctrl 4.
    const shift = event.shiftKey ? 1 : 0;
    const alt = event.altKey ? 2 : 0;
    const ctrl = event.ctrlKey ? 4 : 0;
    let modifiers = shift + alt + ctrl;
    const key = event.key;
    // The browser keeps Ctrl+PgUp and Ctrl+PgDn for its tabs: Alt takes
    // their place (the help line says so).
    if ((key === 'PageUp' || key === 'PageDown') && modifiers === 2) {
      modifiers = 4;
    }
    const parameter = modifiers === 0 ? '' : ';' + (modifiers + 1);
    if (key in LetterKeys) {
      return Esc + (modifiers === 0 ? '[' : '[1' + parameter) + LetterKeys[key];
    }
    if (key in TildeKeys) {
      return Esc + '[' + TildeKeys[key] + parameter + '~';
    }
    if (key in FirstFunctionKeys) {
      return Esc + (modifiers === 0 ? 'O' : '[1' + parameter) +
             FirstFunctionKeys[key];
    }
    switch (key) {
      case 'Tab': return shift ? Esc + '[Z' : '\t';
      case 'Enter': return '\r';
      case 'Backspace': return '\x7f';
      case 'Escape': return Esc;
    }
    if ([...key].length !== 1) {
      return null;
    }
    // AltGr is Ctrl and Alt together: the character it made is the key.
    if (ctrl && alt) {
      return utf8(key);
    }
    if (ctrl) {
      const lower = key.toLowerCase();
      if (lower >= 'a' && lower <= 'z') {
        return String.fromCharCode(lower.charCodeAt(0) - 96);
      }
      return key in ControlPunctuation
                 ? String.fromCharCode(ControlPunctuation[key])
                 : null;
    }
    if (alt) {
      const letter = letterOf(event);
      if (letter === null || (typing && !/^[a-zA-Z0-9]$/.test(key))) {
        return typing ? utf8(key) : Esc + utf8(key);
      }
      return Esc + (shift ? letter : letter.toLowerCase());
    }
    return utf8(key);
  }

  // What the page does with a key event: null to leave it to the browser,
  // else the bytes to hand the reader.
  function bytesForEvent(event, typing) {
    if (event.metaKey || event.isComposing || browserKeeps(event)) {
      return null;
    }
    return xtermBytes(event, typing);
  }

  // The browser's keys the reader takes, with its command on each.
  function takenKeys() {
    const taken = BrowserKeys.filter(([, , command]) => command !== null)
                      .map(([name, , command]) => ({name, command}));
    for (const [name, instead] of Object.entries(InPlaceOf)) {
      taken.push({name, command: 'in place of ' + instead});
    }
    return taken;
  }

  // The page's help line for a keyboard: what of the browser's keys the
  // reader takes, and what stands in for the two it cannot.
  function helpLine() {
    const names = {PageUp: 'PgUp', PageDown: 'PgDn', Escape: 'Esc'};
    const shown = (name) => name.replace(/PageUp|PageDown|Escape/,
                                         (key) => names[key]);
    // Not Ctrl+PgUp and Ctrl+PgDn: most browsers never let a page have
    // them.
    const taken = BrowserKeys.filter(([name, , command]) =>
                                     command !== null && !/^Ctrl\+Page/.test(name))
                      .map(([name]) => shown(name));
    return 'Alt+PgUp and Alt+PgDn stand in for Ctrl+PgUp and Ctrl+PgDn. ' +
           'The reader takes ' + taken.join(', ') +
           ' from the browser; its other keys stay the browser\'s.';
  }

  return Object.freeze({BrowserKeys, InPlaceOf, keyName, browserKeeps,
                        xtermBytes, bytesForEvent, takenKeys, helpLine});
})();

if (typeof module === 'object' && module.exports) {
  module.exports = QuireKeys;
}
