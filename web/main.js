// The page side of the web platform: what a terminal and a PC's devices do
// for the reader, and nothing more. It starts the reader's WebAssembly
// module with the book the page carries, hands it keys, files and print
// jobs, keeps the reading place in local storage and answers the tests
// through window.quire. Every behaviour of the book comes from the module.
'use strict';

const WheelStepPx = 40;  // Scrolled this far, the wheel is an arrow key.

const screenElement = document.getElementById('screen');
const help = document.getElementById('keys');
const printout = document.getElementById('printout');
const touchbar = document.getElementById('touchbar');
const screen = QuireScreen.create(document.getElementById('frame'),
                                  screenElement,
                                  document.getElementById('cursor'), help,
                                  touchbar);
let input = QuireInput.create();  // A new one for each book read.
let windowRows = QuireScreen.MinRows;  // What the layout fits, or TooSmall.

// --- Input ---------------------------------------------------------------

// Every key the page hands the reader goes through here.
function send(bytes) {
  // A print job laid out is the browser's to print until the reader moves
  // on.
  printing = false;
  input.queueKey(bytes);
}

function onResize() {
  const rows = screen.layOut();
  if (rows !== windowRows) {
    windowRows = rows;
    input.resized(rows);
  }
}

function onKeyDown(event) {
  // Once the reader has ended, the keys are the browser's again.
  if (input.ended()) {
    return;
  }
  const bytes = QuireKeys.bytesForEvent(event, typing);
  if (bytes === null) {
    return;
  }
  event.preventDefault();
  send(bytes);
}

let wheelPx = 0;
function onWheel(event) {
  event.preventDefault();
  const step = event.deltaMode === 0 ? WheelStepPx : 1;
  wheelPx += event.deltaY;
  while (Math.abs(wheelPx) >= step) {
    send(wheelPx > 0 ? '\x1b[B' : '\x1b[A');
    wheelPx -= Math.sign(wheelPx) * step;
  }
}

// --- Touch and the on-screen keyboard ------------------------------------

const entry = document.getElementById('entry');
// The entry keeps one blank before the caret, so that a phone's Backspace
// has something to take (and an input event to tell of it).
const Kept = ' ';
let typing = false;      // The reader edits a prompt: the entry is its own.
let keysMode = false;    // The keyboard button brought the keyboard up.
let touchDevice = false;
let touch = null;        // The touch now: {x, y, time, long}.
let longTimer;
const TouchHelp = 'Tap an entry of the menu, or a key the bars name; ' +
                  'swipe up or down to turn the page, left or right to ' +
                  'see the rest of a line; hold to mark; \u2328 for the ' +
                  'keyboard.';

function useTouch() {
  if (!touchDevice) {
    touchDevice = true;
    document.body.classList.add('touch');
    help.textContent = TouchHelp;
    onResize();
  }
}

function focusEntry() {
  entry.value = Kept;
  entry.focus({preventScroll: true});
  entry.setSelectionRange(Kept.length, Kept.length);
}

// The reader starts or ends a prompt: the entry takes what is typed into
// it that is no key (a phone's keyboard, which comes up for it and goes
// when it ends; an input method's words, an emoji chooser, a paste) and
// hands it to the prompt.
function textEntry(on) {
  typing = on;
  if (on) {
    focusEntry();
  } else if (!keysMode && document.activeElement === entry) {
    entry.blur();
  }
}

// On a keyboard, the entry sits at the prompt's cursor, where an input
// method shows the words it offers.
function placeEntry() {
  if (!typing || touchDevice) {
    return;
  }
  const at = document.getElementById('cursor').getBoundingClientRect();
  entry.style.left = at.left + 'px';
  entry.style.top = at.top + 'px';
  entry.style.bottom = 'auto';
}

function onEntryInput(event) {
  if (event.isComposing) {
    return;
  }
  const value = entry.value;
  if (!value.startsWith(Kept)) {
    send('\x7f');
  }
  let typed = value.startsWith(Kept) ? value.slice(Kept.length) : '';
  // A line break typed ends the prompt as Enter; one in what is pasted or
  // dropped is a blank.
  if (/^insertFrom(Paste|Drop)/.test(event.inputType || '')) {
    typed = typed.replace(/\r\n|[\r\n]/g, ' ');
  }
  for (const c of typed) {
    send(c === '\n' ? '\r' : unescape(encodeURIComponent(c)));
  }
  entry.value = Kept;
  entry.setSelectionRange(Kept.length, Kept.length);
}

const TouchBarKeys = [
  ['Esc', '\x1b'], ['F1', '\x1bOP'], ['Home', '\x1b[H'], ['End', '\x1b[F'],
  ['PgUp', '\x1b[5~'], ['PgDn', '\x1b[6~'], ['Tab', '\t'],
];

function makeTouchBar() {
  const buttons = TouchBarKeys.map(([name, bytes]) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = name;
    button.addEventListener('click', () => send(bytes));
    return button;
  });
  const keyboard = document.createElement('button');
  keyboard.type = 'button';
  keyboard.textContent = '\u2328';
  keyboard.setAttribute('aria-label', 'Keyboard');
  keyboard.id = 'keyboard';
  keyboard.addEventListener('click', () => {
    keysMode = document.activeElement !== entry;
    if (keysMode) {
      focusEntry();
    } else if (!typing) {
      entry.blur();
    }
  });
  // A button pressed must not take the focus from the entry.
  for (const button of [...buttons, keyboard]) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('mousedown', (event) => event.preventDefault());
  }
  touchbar.replaceChildren(...buttons, keyboard);
}

// The key a tap on a cell presses, or a tap for the reader.
function tapAt(x, y) {
  const at = screen.cellAt(x, y);
  if (at === null) {
    return;
  }
  // One character a cell, so that a column is an index.
  const text = screen.cellText(at.row);
  const last = screen.text().length;
  let key = null;
  if (at.row === 1 || at.row === last) {
    // A question or prompt on the bottom row leaves the bar's end after
    // its cursor: only what is before it counts.
    const cursor = document.getElementById('cursor');
    const [cursorRow, cursorColumn] = (cursor.dataset.at || '0,0')
                                          .split(',').map(Number);
    const before = !cursor.hidden && cursorRow === at.row ? cursorColumn
                                                            : undefined;
    key = QuireTouch.namedKey(text, at.column, before);
  }
  if (key === null) {
    key = QuireTouch.answerKey(text, at.column);
  }
  send(key !== null ? key : QuireTouch.tapBytes(at.row, at.column));
}

function zoomed() {
  return window.visualViewport !== undefined && window.visualViewport !== null &&
         window.visualViewport.scale > 1.01;
}

// Touches are the screen's where it is, whatever element the browser finds
// under a finger (a phone's browser moves a touch near a button onto it).
function onScreen(t) {
  const rect = screenElement.getBoundingClientRect();
  return !screenElement.classList.contains('notice') &&
         t.clientX >= rect.left && t.clientX < rect.right &&
         t.clientY >= rect.top && t.clientY < rect.bottom &&
         !touchbar.contains(document.elementFromPoint(t.clientX, t.clientY));
}

function onTouchStart(event) {
  useTouch();
  clearTimeout(longTimer);
  if (event.touches.length !== 1 || zoomed() || !onScreen(event.touches[0])) {
    touch = null;
    return;
  }
  const t = event.touches[0];
  touch = {x: t.clientX, y: t.clientY, time: performance.now(), long: false};
  longTimer = setTimeout(() => {
    if (touch !== null && !typing) {
      touch.long = true;
      send(QuireTouch.GestureKeys['long press']);
    }
  }, QuireTouch.LongPressMs);
}

function onTouchMove(event) {
  if (touch === null || event.touches.length !== 1) {
    return;
  }
  const t = event.touches[0];
  if (Math.hypot(t.clientX - touch.x, t.clientY - touch.y) >=
      QuireTouch.TapSlopPx) {
    clearTimeout(longTimer);
  }
}

function onTouchEnd(event) {
  clearTimeout(longTimer);
  const start = touch;
  touch = null;
  if (start === null || event.changedTouches.length !== 1) {
    return;
  }
  // No mouse events after it, and no double-tap zoom.
  event.preventDefault();
  if (start.long) {
    return;
  }
  const t = event.changedTouches[0];
  const kind = QuireTouch.gesture(start.x, start.y, t.clientX, t.clientY,
                                  performance.now() - start.time);
  if (kind === 'tap') {
    tapAt(t.clientX, t.clientY);
  } else if (kind !== null && kind in QuireTouch.GestureKeys &&
             (kind !== 'long press' || !typing)) {
    send(QuireTouch.GestureKeys[kind]);
  }
}

// Zoomed in with two fingers, one finger moves about the page, as the
// browser does it; at the page's own size it is the reader's.
function onZoom() {
  screenElement.style.touchAction = zoomed() ? 'auto' : '';
}

// --- Files, printing and the place ----------------------------------------

let lastDownload = null;

function download(name, bytes) {
  lastDownload = {name, bytes: Array.from(bytes)};
  const url = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function storageGet(key) {
  try {
    return window.localStorage.getItem(key);
  } catch (e) {
    return null;  // Storage refused (a private window, a file: policy).
  }
}

function storageSet(key, value) {
  try {
    window.localStorage.setItem(key, value);
    return true;
  } catch (e) {
    return false;
  }
}

// Each page of a job becomes a block of lines that prints on a sheet.
function layOutPrintJob(bytes) {
  const job = QuirePrintJob.parse(bytes, screen.glyphs());
  const sheets = job.pages.map((lines) => {
    const sheet = document.createElement('div');
    sheet.className = 'sheet';
    const length = Math.max(job.pageLength, lines.length, 1);
    sheet.style.setProperty('--lines', String(length));
    sheet.append(...lines.map((runs) => {
      const row = document.createElement('div');
      row.className = 'line';
      row.append(...runs.map((run) => {
        const span = document.createElement('span');
        span.textContent = run.text;
        span.className = (run.bold ? ' bold' : '') +
                         (run.italic ? ' italic' : '') +
                         (run.underline ? ' underline' : '');
        return span;
      }));
      return row;
    }));
    return sheet;
  });
  printout.replaceChildren(...sheets);
}

let lastPrint = null;
let printing = false;  // The job laid out is the reader's P, until a key.
function print(bytes) {
  lastPrint = Array.from(bytes);
  layOutPrintJob(bytes);
  printout.classList.remove('screen-text');
  printing = true;
  // The dialog blocks the page in most browsers: after this command's
  // screen is drawn.
  setTimeout(() => {
    window.print();
    }, 0);
}

// --- Start and end --------------------------------------------------------

let reader = null;
const output = [];  // What the reader wrote on standard output and error.

function end(status) {
  if (input.ended()) {
    return;
  }
  // A book chosen that the reader refuses: the page asks for another.
  if (chosen !== null && status !== 0 && output.length > 0) {
    askForBook(chosen + ': ' + output.join(' '));
    input.end();
    return;
  }
  const lines = output.length > 0
                    ? output
                    : ['The book is closed. Reload the page to read it again.'];
  screen.showNotice(lines.join('\n'));
  screenElement.classList.add('ended');
  input.end();
}

const page = {
  setGlyphs: screen.setGlyphs,
  setGlyphShapes: screen.setGlyphShapes,
  present(...args) {
    screen.present(...args);
    placeEntry();
  },
  showNotice: screen.showNotice,
  waitForInput: (timeoutMs, forKeys) => input.wait(timeoutMs, forKeys),
  takeKey: (buffer) => input.takeKey(buffer),
  takeResize: () => input.takeResize(),
  rows() {
    return windowRows;
  },
  windowCells() {
    const cells = screen.windowCells();
    return Math.min(cells.columns, 999) * 1000 + Math.min(cells.rows, 999);
  },
  download,
  print,
  storageGet,
  storageSet,
  textEntry,
  setTitle(title) {
    if (title !== '') {
      document.title = title;
    }
  },
};

window.quire = Object.freeze({
  idle() {
    // A window resized since the last frame has not had its resize event
    // yet: its screen is laid out first, or idle would speak of the screen
    // of the old size. The page without a book is idle when it asks.
    return opening.then(() => {
      if (document.body.classList.contains('chooser')) {
        return undefined;
      }
      onResize();
      return input.idle();
    });
  },
  screenText: screen.text,
  // Where the screen is and how large its cells are, in CSS pixels.
  layout() {
    const rect = screenElement.getBoundingClientRect();
    const cell = screen.cell();
    return {left: rect.left, top: rect.top, cellWidth: cell.width,
            rowHeight: cell.height, baseline: cell.baseline, font: cell.font,
            rows: windowRows};
  },
  screenAttrs: screen.attrs,
  lastDownload() {
    return lastDownload === null
               ? null
               : {name: lastDownload.name, bytes: lastDownload.bytes.slice()};
  },
  lastPrint() {
    return lastPrint === null ? null : lastPrint.slice();
  },
});

help.textContent = QuireKeys.helpLine();
screen.measureFont();
windowRows = screen.layOut();
window.addEventListener('resize', onResize);
document.addEventListener('keydown', onKeyDown);
screenElement.addEventListener('wheel', onWheel, {passive: false});
document.addEventListener('touchstart', onTouchStart, {passive: true});
document.addEventListener('touchmove', onTouchMove, {passive: true});
document.addEventListener('touchend', onTouchEnd, {passive: false});
entry.addEventListener('input', onEntryInput);
entry.addEventListener('compositionend', onEntryInput);
if (window.visualViewport) {
  window.visualViewport.addEventListener('resize', onZoom);
}
makeTouchBar();
if (window.matchMedia('(pointer: coarse)').matches ||
    navigator.maxTouchPoints > 0) {
  useTouch();
}
// A page closed is a reader ended: the place is kept as at Q.
window.addEventListener('pagehide', () => {
  if (reader !== null && !input.ended()) {
    try {
      reader._QuireLeavePage();
    } catch (e) {
      // The end of the program comes back as an exception.
    }
  }
});

// A page hidden may never be shown again (a phone freezes and ends tabs
// it does not show, without a pagehide): the place is kept each time.
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden' && reader !== null &&
      !input.ended()) {
    reader._QuireKeepPlace();
  }
});

// What is copied of the screen has no blanks at the ends of its lines.
document.addEventListener('copy', (event) => {
  const selection = String(window.getSelection());
  if (selection === '' || event.clipboardData === null) {
    return;
  }
  event.clipboardData.setData('text/plain',
                              selection.replace(/[ \u00a0]+$/gm, ''));
  event.preventDefault();
});

// The browser's own print before the reader's P prints the screen as it
// is, never a job of before.
window.addEventListener('beforeprint', () => {
  if (!printing) {
    printout.replaceChildren(...screen.text().map((line) => {
      const row = document.createElement('div');
      row.className = 'line';
      row.textContent = line.replace(/ +$/, '');
      return row;
    }));
    printout.classList.add('screen-text');
  }
});

// The reader's end unwinds its last wait as an exception.
window.addEventListener('unhandledrejection', (event) => {
  if (event.reason && event.reason.name === 'ExitStatus') {
    event.preventDefault();
  }
});

// A page that cannot start says why in one line, where the screen would be.
function showDamage(text) {
  screen.showNotice(text);
  screenElement.setAttribute('role', 'alert');
  input.end();
}

function start(wasm, book, helpFile) {
  input = QuireInput.create();
  // For measures: the first screen is out.
  input.whenFirstWaiting(() => performance.mark('quire-first-screen'));
  output.length = 0;
  const hash = decodeURIComponent(window.location.hash.slice(1));
  createQuireReader({
    quirePage: page,
    wasmBinary: wasm,
    arguments: hash === '' ? [] : [hash],
    print: (line) => output.push(line),
    printErr: (line) => output.push(line),
    preRun: [(m) => {
      m.FS.writeFile('/book', book);
      if (helpFile !== null) {
        m.FS.writeFile('/HELP.DOC', helpFile);
      }
    }],
    onExit: (status) => end(status),
  }).then((instance) => {
    reader = instance;
  }, (error) => {
    showDamage(QuirePageData.message(new QuirePageData.Damage(
        'the reader\'s module does not start (' + error + ')')));
  });
}

// --- The page without a book ----------------------------------------------

let chosen = null;  // The name of the book file chosen, once there is one.

function askForBook(problem) {
  document.body.classList.add('chooser');
  const error = document.getElementById('chooser-error');
  error.hidden = problem === null;
  error.textContent = problem === null ? '' : problem;
  document.title = 'Quire: choose a book';
}

// A Quire book in a file of any form: a page's book element unpacked, or
// the file as it is (a .quire payload, a bound book), whose end the
// reader's loader reads. Null, with what is wrong, for anything else.
async function bookOfFile(name, bytes) {
  const head = new TextDecoder('latin1').decode(bytes.subarray(0, 512));
  if (/^\s*(<!doctype html|<html)/i.test(head)) {
    const html = new DOMParser().parseFromString(
        new TextDecoder('utf-8').decode(bytes), 'text/html');
    const data = (id) => QuirePageData.ofElement(html.getElementById(id));
    try {
      const book = await QuirePageData.unpack(data('quire-book'),
                                              'the book of the page');
      const help = await QuirePageData.unpack(data('quire-help'),
                                              'the help of the page');
      return book === null
                 ? {problem: name + ' holds no book (it is a page reader)'}
                 : {book, help};
    } catch (error) {
      if (error instanceof QuirePageData.Damage) {
        return {problem: name + ' is damaged: ' + error.message};
      }
      throw error;
    }
  }
  const magic = new TextDecoder('latin1').decode(
      bytes.subarray(Math.max(0, bytes.length - 16), bytes.length - 8));
  // A payload's trailer, or a book of volumes' directory trailer.
  if (magic !== 'QUIREBK1' && magic !== 'QUIREVOL') {
    return {problem: name + ' is not a Quire book'};
  }
  return {book: bytes, help: null};
}

async function readBookFile(wasm, file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const found = await bookOfFile(file.name, bytes);
  if (found.book === undefined) {
    askForBook(found.problem);
    return;
  }
  chosen = file.name;
  document.body.classList.remove('chooser');
  document.title = 'Quire';
  start(wasm, found.book, found.help);
}

// Nothing leaves the page: the file is read here, from the chooser or a
// drop.
function waitForBook(wasm) {
  const chooser = document.getElementById('book-file');
  chooser.addEventListener('change', () => {
    if (chooser.files.length > 0) {
      readBookFile(wasm, chooser.files[0]);
      chooser.value = '';
    }
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => {
    document.body.classList.remove('dragging');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const files = event.dataTransfer ? event.dataTransfer.files : [];
    if (files.length > 0 && document.body.classList.contains('chooser')) {
      readBookFile(wasm, files[0]);
    }
  });
}

async function open() {
  // The script runs: the word for a page whose script was changed goes.
  document.getElementById('stopped').remove();
  const data = (id) => QuirePageData.ofElement(document.getElementById(id));
  try {
    const wasm = await QuirePageData.unpack(data('quire-module'),
                                            'the reader\'s module');
    if (wasm === null) {
      throw new QuirePageData.Damage('the reader\'s module is missing');
    }
    const book = await QuirePageData.unpack(data('quire-book'), 'the book');
    const helpFile = await QuirePageData.unpack(data('quire-help'),
                                                'the help');
    performance.mark('quire-unpacked');
    if (book === null) {
      askForBook(null);
      waitForBook(wasm);
      return;
    }
    start(wasm, book, helpFile);
  } catch (error) {
    if (!(error instanceof QuirePageData.Damage)) {
      throw error;
    }
    showDamage(QuirePageData.message(error));
  }
}

const opening = open();
