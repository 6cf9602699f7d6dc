// The page side of the web platform: what a terminal and a PC's devices do
// for the reader, and nothing more. It starts the reader's WebAssembly
// module with the book the page carries, hands it keys, files and print
// jobs, keeps the reading place in local storage and answers the tests
// through window.quire. Every behaviour of the book comes from the module.
'use strict';

const WheelStepPx = 40;  // Scrolled this far, the wheel is an arrow key.
const SwipePx = 50;      // Moved this far, a touch is a swipe.

const screenElement = document.getElementById('screen');
const help = document.getElementById('keys');
const printout = document.getElementById('printout');
const touchbar = document.getElementById('touchbar');
const screen = QuireScreen.create(document.getElementById('frame'),
                                  screenElement,
                                  document.getElementById('cursor'), help,
                                  touchbar);
const input = QuireInput.create();
let windowRows = QuireScreen.MinRows;  // What the layout fits, or TooSmall.

// --- Input ---------------------------------------------------------------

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
  const bytes = QuireKeys.bytesForEvent(event, false);
  if (bytes === null) {
    return;
  }
  event.preventDefault();
  input.queueKey(bytes);
}

let wheelPx = 0;
function onWheel(event) {
  event.preventDefault();
  const step = event.deltaMode === 0 ? WheelStepPx : 1;
  wheelPx += event.deltaY;
  while (Math.abs(wheelPx) >= step) {
    input.queueKey(wheelPx > 0 ? '\x1b[B' : '\x1b[A');
    wheelPx -= Math.sign(wheelPx) * step;
  }
}

let touchY = null;
function onTouchStart(event) {
  touchY = event.touches.length === 1 ? event.touches[0].clientY : null;
}
function onTouchEnd(event) {
  if (touchY === null || event.changedTouches.length !== 1) {
    return;
  }
  const moved = event.changedTouches[0].clientY - touchY;
  touchY = null;
  if (Math.abs(moved) >= SwipePx) {
    // A swipe up brings the next page, as on a phone's own pages.
    input.queueKey(moved < 0 ? '\x1b[6~' : '\x1b[5~');
  }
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
function print(bytes) {
  lastPrint = Array.from(bytes);
  layOutPrintJob(bytes);
  // The dialog blocks the page in most browsers: after this command's
  // screen is drawn.
  setTimeout(() => window.print(), 0);
}

// --- Start and end --------------------------------------------------------

let reader = null;
const output = [];  // What the reader wrote on standard output and error.

function end() {
  if (input.ended()) {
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
  present: screen.present,
  showNotice: screen.showNotice,
  waitForInput: input.wait,
  takeKey: input.takeKey,
  takeResize: input.takeResize,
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
};

window.quire = Object.freeze({
  idle() {
    // A window resized since the last frame has not had its resize event
    // yet: its screen is laid out first, or idle would speak of the screen
    // of the old size.
    onResize();
    return input.idle();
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
// For measures: the first screen is out.
input.whenFirstWaiting(() => performance.mark('quire-first-screen'));
screen.measureFont();
windowRows = screen.layOut();
window.addEventListener('resize', onResize);
document.addEventListener('keydown', onKeyDown);
screenElement.addEventListener('wheel', onWheel, {passive: false});
screenElement.addEventListener('touchstart', onTouchStart, {passive: true});
screenElement.addEventListener('touchend', onTouchEnd, {passive: true});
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
    onExit: end,
  }).then((instance) => {
    reader = instance;
  }, (error) => {
    showDamage(QuirePageData.message(new QuirePageData.Damage(
        'the reader\'s module does not start (' + error + ')')));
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
    if (book === null) {
      throw new QuirePageData.Damage('the book is missing');
    }
    start(wasm, book, helpFile);
  } catch (error) {
    if (!(error instanceof QuirePageData.Damage)) {
      throw error;
    }
    showDamage(QuirePageData.message(error));
  }
}

open();
