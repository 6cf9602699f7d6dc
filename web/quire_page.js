// The page side of the web platform: what a terminal and a PC's devices do
// for the reader, and nothing more. It draws screen memory as rows of text,
// turns key events into the bytes an xterm sends (the reader decodes them
// with the terminal's own table), hands files to the browser, prints through
// its print dialog and keeps the reading place in local storage. Every
// behaviour of the book comes from the reader's WebAssembly module.
'use strict';

(function () {
  const Columns = 80;
  const MinRows = 24;
  const MaxRows = 50;
  const MinFontPx = 6;
  const MaxFontPx = 20;
  const LineHeight = 1.15;  // Of the font size, as #screen has it.
  const TooSmall = -1;     // What rows() says of a window too small.
  const WheelStepPx = 40;  // Scrolled this far, the wheel is an arrow key.
  const SwipePx = 50;      // Moved this far, a touch is a swipe.

  const screen = document.getElementById('screen');
  const cursor = document.getElementById('cursor');
  const help = document.getElementById('keys');
  const printout = document.getElementById('printout');

  function decodeBase64(text) {
    const binary = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) {
      bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
  }

  function embedded(id) {
    const element = document.getElementById(id);
    const text = element === null ? '' : element.textContent.trim();
    return text === '' ? null : decodeBase64(text);
  }

  // --- The screen --------------------------------------------------------

  let glyphs = null;       // Code page 437 byte -> its character.
  let rowElements = [];    // One <div> per screen row.
  let shownCells = [];     // The bytes each row shows, for the diff.
  let windowRows = MinRows;  // What the layout fits, or TooSmall.
  let charEm = 0.6;          // The font's advance, in ems.

  function measureFont() {
    const probe = document.createElement('span');
    probe.textContent = 'M'.repeat(Columns);
    probe.style.fontSize = '100px';
    probe.style.visibility = 'hidden';
    probe.style.position = 'absolute';
    screen.appendChild(probe);
    const width = probe.getBoundingClientRect().width;
    screen.removeChild(probe);
    if (width > 0) {
      charEm = width / Columns / 100;
    }
  }

  // The largest font that shows 80 columns and at least 24 rows; the rows
  // are then as many as the window holds, at most 50.
  function layOut() {
    const width = window.innerWidth;
    const height = window.innerHeight - help.offsetHeight;
    let size = Math.min(MaxFontPx, width / (Columns * charEm));
    let rows = Math.floor(height / (size * LineHeight));
    if (rows < MinRows) {
      size = Math.min(size, height / (MinRows * LineHeight));
      rows = MinRows;
    }
    if (size < MinFontPx) {
      return TooSmall;
    }
    screen.style.fontSize = size + 'px';
    return Math.min(rows, MaxRows);
  }

  function makeRow() {
    const row = document.createElement('div');
    row.className = 'row';
    return row;
  }

  function drawRow(row, cells) {
    // Runs of one attribute, each a span of text: the book's bytes only
    // ever become text nodes.
    const parts = [];
    let column = 0;
    while (column < Columns) {
      const attr = cells[column * 2 + 1];
      let text = '';
      while (column < Columns && cells[column * 2 + 1] === attr) {
        text += glyphs[cells[column * 2]];
        ++column;
      }
      const span = document.createElement('span');
      span.className = 'f' + (attr & 15) + ' b' + (attr >> 4);
      span.textContent = text;
      parts.push(span);
    }
    row.replaceChildren(...parts);
  }

  function present(cells, rows, cursorShown, cursorRow, cursorColumn, bells) {
    screen.classList.remove('notice');
    while (rowElements.length < rows) {
      rowElements.push(makeRow());
      shownCells.push(null);
    }
    rowElements.length = rows;
    shownCells.length = rows;
    if (screen.childElementCount !== rows + 1) {
      screen.replaceChildren(cursor, ...rowElements);
    }
    for (let r = 0; r < rows; ++r) {
      const cellsOfRow = cells.subarray(r * Columns * 2, (r + 1) * Columns * 2);
      const shown = shownCells[r];
      if (shown !== null && shown.every((b, i) => b === cellsOfRow[i])) {
        continue;
      }
      drawRow(rowElements[r], cellsOfRow);
      shownCells[r] = cellsOfRow.slice();
    }
    if (bells > 0) {
      // A page may not sound without being asked to: the bell is a flash.
      screen.classList.remove('bell');
      void screen.offsetWidth;
      screen.classList.add('bell');
    }
    cursor.hidden = !cursorShown;
    cursor.dataset.at = cursorShown ? cursorRow + ',' + cursorColumn : '';
    cursor.style.left = (cursorColumn - 1) * charEm + 'em';
    cursor.style.top = (cursorRow - 1) * LineHeight + 'em';
  }

  function showNotice(text) {
    rowElements = [];
    shownCells = [];
    const lines = text.split('\n').map((line) => {
      const row = makeRow();
      row.textContent = line;
      return row;
    });
    screen.classList.add('notice');
    screen.replaceChildren(...lines);
  }

  // --- Input -------------------------------------------------------------

  const keys = [];          // Each key as its xterm bytes.
  let resizedTo = null;     // Rows not yet taken by the reader.
  let waiter = null;        // The reader's wait: {resolve, keys, timer}.
  let idleNow = false;      // Waiting for a key with everything drawn.
  let idleWaiters = [];
  let ended = false;
  let firstScreenShown = false;

  function settleIdle() {
    if (idleNow || ended) {
      const waiting = idleWaiters;
      idleWaiters = [];
      waiting.forEach((resolve) => resolve());
    }
  }

  function wake() {
    if (waiter === null) {
      return;
    }
    if (resizedTo === null && !(waiter.keys && keys.length > 0)) {
      return;
    }
    const {resolve, timer} = waiter;
    waiter = null;
    idleNow = false;
    clearTimeout(timer);
    resolve(1);
  }

  function queueKey(bytes) {
    if (ended) {
      return;
    }
    keys.push(bytes);
    wake();
  }

  function waitForInput(timeoutMs, forKeys) {
    if (resizedTo !== null || (forKeys && keys.length > 0)) {
      return Promise.resolve(1);
    }
    return new Promise((resolve) => {
      waiter = {resolve, keys: forKeys, timer: undefined};
      if (timeoutMs >= 0) {
        waiter.timer = setTimeout(() => {
          waiter = null;
          resolve(0);
        }, timeoutMs);
      } else if (forKeys) {
        if (!firstScreenShown) {
          // For measures: the first screen is out.
          performance.mark('quire-first-screen');
          firstScreenShown = true;
        }
        idleNow = true;
        settleIdle();
      }
    });
  }

  function takeKey(buffer) {
    if (keys.length === 0) {
      return 0;
    }
    const bytes = keys.shift();
    const length = Math.min(bytes.length, buffer.length);
    for (let i = 0; i < length; ++i) {
      buffer[i] = bytes.charCodeAt(i);
    }
    return length;
  }

  function takeResize() {
    const rows = resizedTo;
    resizedTo = null;
    return rows === null ? 0 : rows;
  }

  function onResize() {
    const rows = layOut();
    if (rows !== windowRows) {
      windowRows = rows;
      resizedTo = rows;
      wake();
    }
  }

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

  function utf8(text) {
    return unescape(encodeURIComponent(text));
  }

  // The bytes an xterm sends for `event`, or null for a key the reader has
  // no use for (left to the browser).
  function xtermBytes(event) {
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
    return (alt ? Esc : '') + utf8(key);
  }

  function onKeyDown(event) {
    // Once the reader has ended, the keys are the browser's again.
    if (ended || event.metaKey || event.isComposing) {
      return;
    }
    // Ctrl+C copies what is selected; Ctrl+Z would suspend a terminal
    // reader, which a page cannot be.
    const lower = event.key.toLowerCase();
    if (event.ctrlKey && !event.altKey &&
        ((lower === 'c' && String(window.getSelection()) !== '') ||
         lower === 'z')) {
      return;
    }
    const bytes = xtermBytes(event);
    if (bytes === null) {
      return;
    }
    event.preventDefault();
    queueKey(bytes);
  }

  let wheelPx = 0;
  function onWheel(event) {
    event.preventDefault();
    const step = event.deltaMode === 0 ? WheelStepPx : 1;
    wheelPx += event.deltaY;
    while (Math.abs(wheelPx) >= step) {
      queueKey(Esc + (wheelPx > 0 ? '[B' : '[A'));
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
      queueKey(Esc + (moved < 0 ? '[6~' : '[5~'));
    }
  }

  // --- Files, printing and the place --------------------------------------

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

  // A print job as a printer would put it on paper: the two printer
  // languages' style codes (HP PCL and Epson ESC/P, as the reader sends
  // them), CR LF line ends, form feeds between pages, and Epson's page
  // length. Each page becomes a block of lines that prints on a sheet.
  function layOutPrintJob(bytes) {
    const pages = [];
    let lines = [];
    let line = [];
    let text = '';
    const style = {bold: false, italic: false, underline: false};
    let pageLength = 0;
    function endRun() {
      if (text !== '') {
        const span = document.createElement('span');
        span.textContent = text;
        span.className = (style.bold ? ' bold' : '') +
                         (style.italic ? ' italic' : '') +
                         (style.underline ? ' underline' : '');
        line.push(span);
        text = '';
      }
    }
    function endLine() {
      endRun();
      lines.push(line);
      line = [];
    }
    function endPage() {
      endRun();
      if (line.length > 0) {
        endLine();
      }
      pages.push(lines);
      lines = [];
    }
    function setStyle(name, on) {
      endRun();
      style[name] = on;
    }
    const Pcl = [['(s5B', 'bold', true], ['(s0B', 'bold', false],
                 ['(s1S', 'italic', true], ['(s0S', 'italic', false],
                 ['&dD', 'underline', true], ['&d@', 'underline', false]];
    const Epson = {E: ['bold', true], F: ['bold', false],
                   4: ['italic', true], 5: ['italic', false]};
    let i = 0;
    while (i < bytes.length) {
      const b = bytes[i];
      if (b === 27) {
        const rest = String.fromCharCode(...bytes.subarray(i + 1, i + 5));
        const pcl = Pcl.find(([code]) => rest.startsWith(code));
        if (pcl !== undefined) {
          setStyle(pcl[1], pcl[2]);
          i += 1 + pcl[0].length;
        } else if (rest[0] in Epson) {
          setStyle(...Epson[rest[0]]);
          i += 2;
        } else if (rest[0] === '-') {
          setStyle('underline', bytes[i + 2] === 1);
          i += 3;
        } else if (rest[0] === 'C') {
          pageLength = bytes[i + 2] || 0;
          i += 3;
        } else {
          i += 1;
        }
        continue;
      }
      if (b === 13) {
        // CR LF ends a line; a CR alone returns the head.
      } else if (b === 10) {
        endLine();
      } else if (b === 12) {
        endPage();
      } else if (b >= 32 || b === 9) {
        text += b === 9 ? ' ' : glyphs[b];
      }
      ++i;
    }
    endPage();
    while (pages.length > 1 && pages[pages.length - 1].length === 0) {
      pages.pop();
    }
    const sheets = pages.map((pageLines) => {
      const sheet = document.createElement('div');
      sheet.className = 'sheet';
      const length = Math.max(pageLength, pageLines.length, 1);
      sheet.style.setProperty('--lines', String(length));
      sheet.append(...pageLines.map((parts) => {
        const row = document.createElement('div');
        row.className = 'line';
        row.append(...parts);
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

  // --- Start and end -----------------------------------------------------

  let module = null;
  let output = [];  // What the reader wrote on standard output and error.

  function end() {
    if (ended) {
      return;
    }
    ended = true;
    const lines = output.length > 0
                      ? output
                      : ['The book is closed. Reload the page to read it again.'];
    showNotice(lines.join('\n'));
    screen.classList.add('ended');
    settleIdle();
  }

  const page = {
    setGlyphs(codePoints) {
      glyphs = Array.from(codePoints, (c) => String.fromCodePoint(c));
    },
    present,
    showNotice,
    waitForInput,
    takeKey,
    takeResize,
    rows() {
      return windowRows;
    },
    windowCells() {
      const cell = MinFontPx * charEm;
      const columns = Math.floor(window.innerWidth / cell);
      const rows = Math.floor((window.innerHeight - help.offsetHeight) /
                              (MinFontPx * LineHeight));
      return Math.min(columns, 999) * 1000 + Math.min(rows, 999);
    },
    download,
    print,
    storageGet,
    storageSet,
  };

  window.quire = Object.freeze({
    idle() {
      return new Promise((resolve) => {
        idleWaiters.push(resolve);
        // A window resized since the last frame has not had its resize
        // event yet: its screen is laid out first, or idle would speak of
        // the screen of the old size.
        onResize();
        settleIdle();
      });
    },
    screenText() {
      return Array.from(screen.querySelectorAll('.row'),
                        (row) => row.textContent);
    },
    screenAttrs() {
      return shownCells.map(
          (cells) => Array.from({length: Columns}, (_, c) => cells[c * 2 + 1]));
    },
    lastDownload() {
      return lastDownload === null
                 ? null
                 : {name: lastDownload.name, bytes: lastDownload.bytes.slice()};
    },
    lastPrint() {
      return lastPrint === null ? null : lastPrint.slice();
    },
  });

  measureFont();
  windowRows = layOut();
  window.addEventListener('resize', onResize);
  document.addEventListener('keydown', onKeyDown);
  screen.addEventListener('wheel', onWheel, {passive: false});
  screen.addEventListener('touchstart', onTouchStart, {passive: true});
  screen.addEventListener('touchend', onTouchEnd, {passive: true});
  // A page closed is a reader ended: the place is kept as at Q.
  window.addEventListener('pagehide', () => {
    if (module !== null && !ended) {
      try {
        module._QuireLeavePage();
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

  const wasm = embedded('quire-module');
  const book = embedded('quire-book');
  const helpFile = embedded('quire-help');
  const hash = decodeURIComponent(window.location.hash.slice(1));
  createQuireReader({
    quirePage: page,
    wasmBinary: wasm,
    arguments: hash === '' ? [] : [hash],
    print: (line) => output.push(line),
    printErr: (line) => output.push(line),
    preRun: [(m) => {
      if (book !== null) {
        m.FS.writeFile('/book', book);
      }
      if (helpFile !== null) {
        m.FS.writeFile('/HELP.DOC', helpFile);
      }
    }],
    onExit: end,
  }).then((instance) => {
    module = instance;
  });
})();
