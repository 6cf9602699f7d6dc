// Drawing the screen: screen memory as rows of text, the cursor, the bell,
// a notice in place of the screen, and the font size that fits the window.
'use strict';

const QuireScreen = (() => {
  const Columns = 80;
  const MinRows = 24;
  const MaxRows = 50;
  const MinFontPx = 6;
  const MaxFontPx = 20;
  const LineHeight = 1.15;  // Of the font size, as #screen has it.
  const TooSmall = -1;      // What layOut says of a window too small.

  function create(screen, cursor, help) {
    let glyphs = null;         // Code page 437 byte -> its character.
    let rowElements = [];      // One <div> per screen row.
    let shownCells = [];       // The bytes each row shows, for the diff.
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
    // are then as many as the window holds, at most 50. TooSmall when even
    // the smallest font cannot.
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

    // The characters the window holds at the smallest font, for the notice
    // of a window too small.
    function windowCells() {
      const cell = MinFontPx * charEm;
      return {
        columns: Math.floor(window.innerWidth / cell),
        rows: Math.floor((window.innerHeight - help.offsetHeight) /
                         (MinFontPx * LineHeight)),
      };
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

    function present(cells, rows, cursorShown, cursorRow, cursorColumn,
                     bells) {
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
        const cellsOfRow =
            cells.subarray(r * Columns * 2, (r + 1) * Columns * 2);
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

    return {
      setGlyphs(codePoints) {
        glyphs = Array.from(codePoints, (c) => String.fromCodePoint(c));
      },
      glyphs: () => glyphs,
      measureFont,
      layOut,
      windowCells,
      present,
      showNotice,
      text: () => Array.from(screen.querySelectorAll('.row'),
                             (row) => row.textContent),
      attrs: () => shownCells.map(
          (cells) => Array.from({length: Columns},
                                (_, c) => cells[c * 2 + 1])),
    };
  }

  return Object.freeze({Columns, MinRows, MaxRows, TooSmall, create});
})();
