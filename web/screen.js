// Drawing the screen: screen memory as rows of text, the cursor, the bell,
// a notice in place of the screen, and the layout that fits the window.
//
// No glyph may be clipped or broken at any size or pixel density: a cell's
// width and a row's height are whole device pixels and the screen starts
// on one (so the menu banner's blocks have no seams; the screen is laid out
// in device pixels and scaled down to CSS pixels, since a layout in CSS
// pixels cannot put rows on device pixels at 1.25, 1.5 or 3 of them to a
// CSS pixel), a row is tall enough
// for every glyph's ink with a device pixel to spare (no underscore or
// descender cut: DejaVu's underscore reaches below the font's descent),
// and each box-drawing and block character is stretched a little past its
// cell and cut to it, so that its lines join whatever the font's hinting
// makes of its outline.
'use strict';

const QuireScreen = (() => {
  const Columns = 80;
  const MinRows = 24;
  const MaxRows = 50;
  const MinFontPx = 6;
  const MaxFontPx = 20;
  // Rows are at most this many times the font's own line: in a tall narrow
  // window (a phone upright), 50 rows at the font 80 columns allow leave
  // height over, which goes to the space between lines.
  const MaxLeading = 1.7;
  const TooSmall = -1;  // What layOut says of a window too small.
  // The glyphs whose ink sets how tall a row must be.
  const TallGlyphs = '_gjypqÇÉÅÄÖÜ|()[]{}§¶';

  // On the cell that the right half of a wide glyph covers.
  const SecondHalf = 0x8000;

  // Box drawing and blocks: U+2500 to U+259F.
  function isBox(c) {
    const code = c.codePointAt(0);
    return code >= 0x2500 && code <= 0x259F;
  }

  function create(frame, screen, cursor, help, below) {
    let glyphs = null;         // Code page 437 byte -> its character.
    let boxGlyph = null;       // Whether each byte is box drawing.
    let rowElements = [];      // One <div> per screen row.
    let shownCells = [];       // The bytes each row shows, for the diff.
    let shownGlyphs = [];      // And its glyph plane.
    let shapes = [];           // Glyph n of the book's table at n - 1.
    let measuredFont = '';     // The font size the shapes were fitted to.
    let shownBackground = -1;  // The screen's most common background.
    let charEm = 0.6;          // The font's advance, in ems.
    // How far the ink of the tallest glyphs and of a full block reaches
    // above and below the baseline, in ems: measured once, large, where a
    // canvas's rounding to whole pixels does not count.
    let ink = {above: 0.95, below: 0.3, blockAbove: 0.95, blockBelow: 0.3,
               blockLeft: 0, blockRight: 0.6};
    // The layout now: font size, cell width, row height and where the
    // baseline is in a row, in CSS pixels; and the frame's size.
    let cell = {font: 16, width: 9.6, height: 19, baseline: 15};
    let frameSize = {width: '', height: ''};
    // The window in device pixels, the pixel ratio and the cell's CSS width
    // of the last layout, to tell a zoom from a resize.
    let zoomWindow = '';
    let zoomDpr = 0;
    let zoomCellCss = 0;

    function measureFont() {
      const probe = document.createElement('span');
      probe.textContent = 'M'.repeat(Columns);
      probe.style.cssText = 'position:absolute;visibility:hidden;' +
                            'white-space:pre;font-size:100px;font-family:' +
                            getComputedStyle(screen).fontFamily;
      document.body.appendChild(probe);
      const width = probe.getBoundingClientRect().width;
      document.body.removeChild(probe);
      if (width > 0) {
        charEm = width / Columns / 100;
      }
      const Large = 1000;
      const context = document.createElement('canvas').getContext('2d');
      context.font = Large + 'px ' + getComputedStyle(screen).fontFamily;
      const tall = context.measureText(TallGlyphs);
      const block = context.measureText('\u2588');
      if (block.actualBoundingBoxAscent > 0) {
        ink = {above: tall.actualBoundingBoxAscent / Large,
               below: tall.actualBoundingBoxDescent / Large,
               blockAbove: block.actualBoundingBoxAscent / Large,
               blockBelow: block.actualBoundingBoxDescent / Large,
               blockLeft: -block.actualBoundingBoxLeft / Large,
               blockRight: block.actualBoundingBoxRight / Large};
      }
    }

    // What the browser lays out for the font at `size`: the height of its
    // line box (ascent and descent, as the browser rounds them) and where
    // the baseline is in it; and how far the ink reaches from it. Measured
    // outside the screen, which is scaled.
    function metrics(size) {
      const probe = document.createElement('div');
      probe.style.cssText = 'position:absolute;visibility:hidden;' +
                            'line-height:normal;white-space:pre;' +
                            'font-variant-ligatures:none;font-family:' +
                            getComputedStyle(screen).fontFamily +
                            ';font-size:' + size + 'px';
      const text = document.createElement('span');
      text.textContent = 'M';
      const mark = document.createElement('span');
      mark.style.cssText = 'display:inline-block;width:1px;height:0;' +
                           'vertical-align:baseline';
      probe.append(text, mark);
      document.body.appendChild(probe);
      const box = text.getBoundingClientRect();
      const baseline = mark.getBoundingClientRect().top - box.top;
      document.body.removeChild(probe);
      return {
        content: box.height,
        baseline,
        inkAbove: ink.above * size,
        inkBelow: ink.below * size,
        blockAbove: ink.blockAbove * size,
        blockBelow: ink.blockBelow * size,
        blockLeft: ink.blockLeft * size,
        blockRight: ink.blockRight * size,
      };
    }

    // Where the baseline goes in a row, and the least row height that holds
    // every glyph's ink and a pixel more below it (what reaches below a row
    // is hidden by the next one's background), in whole device pixels.
    function rowPlace(m) {
      const baseline = Math.ceil(m.inkAbove - 0.01);
      return {baseline, height: Math.ceil(baseline + m.inkBelow + 1 - 0.01)};
    }

    // The layout for the window: the largest font (in whole device pixels
    // of cell width) that shows 80 columns and at least 24 rows; the rows
    // are then as many as the window holds, at most 50. TooSmall when even
    // the smallest font cannot. Everything is worked out in device pixels.
    function layOut() {
      const dpr = window.devicePixelRatio || 1;
      const width = window.innerWidth;
      const height = (window.innerHeight - help.offsetHeight -
                      (below ? below.offsetHeight : 0)) * dpr;
      // Whole device pixels a cell, from the widest that fits; but when
      // only the zoom changed (the window's device pixels are the same),
      // the cell keeps its CSS size, so that zooming in makes the text
      // larger: fewer rows fit, down to 24, then the window is too small.
      const windowPx = Math.round(width * dpr) + 'x' +
                       Math.round(window.innerHeight * dpr);
      const zoomed = windowPx === zoomWindow && dpr !== zoomDpr &&
                     zoomCellCss > 0;
      let cellPx = Math.floor(Math.min(MaxFontPx * charEm, width / Columns) *
                              dpr + 1e-6);
      if (zoomed) {
        cellPx = Math.max(1, Math.round(zoomCellCss * dpr));
        if (Columns * cellPx > width * dpr + 0.5) {
          return TooSmall;
        }
      } else {
        zoomWindow = windowPx;
      }
      zoomDpr = dpr;
      let m = null;
      let row = 0;
      for (; cellPx > 0; --cellPx) {
        if (cellPx / charEm / dpr < MinFontPx) {
          return TooSmall;
        }
        m = metrics(cellPx / charEm);
        row = rowPlace(m).height;
        if (MinRows * row <= height) {
          break;
        }
        if (zoomed) {
          return TooSmall;
        }
      }
      if (cellPx <= 0) {
        return TooSmall;
      }
      const size = cellPx / charEm;
      const rows = Math.min(MaxRows, Math.floor(height / row));
      if (rows === MaxRows) {
        row = Math.max(row, Math.floor(Math.min(height / MaxRows,
                                                m.content * MaxLeading)));
      }
      // A row's line box puts the font's content in its middle: one of
      // this height puts the baseline where it goes, from the row's top.
      // The space rows have over goes below it.
      const baseline = rowPlace(m).baseline;
      const line = 2 * (baseline - m.baseline) + m.content;
      // A full block's ink stretched past each edge of its cell by what
      // hinting and the snapping of baselines to pixels may move it (a
      // pixel across, where cells are whole pixels); every box-drawing
      // character the same way.
      const over = 0.5 * dpr + 1;
      const scaleY = (row + 2 * over) / (m.blockAbove + m.blockBelow);
      const shiftY = -over - scaleY * (baseline - m.blockAbove);
      const scaleX = (cellPx + 2) / (m.blockRight - m.blockLeft);
      const shiftX = -1 - scaleX * m.blockLeft;
      cell = {font: size / dpr, width: cellPx / dpr, height: row / dpr,
              baseline: baseline / dpr};
      if (!zoomed) {
        zoomCellCss = cellPx / dpr;
      }
      const style = screen.style;
      style.fontSize = size + 'px';
      style.setProperty('--row', row + 'px');
      style.setProperty('--line', line + 'px');
      style.setProperty('--cell', cellPx + 'px');
      style.setProperty('--box', 'translate(' + shiftX + 'px, ' + shiftY +
                                 'px) scale(' + scaleX + ', ' + scaleY + ')');
      style.setProperty('--cursor-top', baseline + 0.1 * size + 'px');
      style.setProperty('--cursor-height', Math.max(1, 0.12 * size) + 'px');
      style.transform = 'scale(' + 1 / dpr + ')';
      frameSize = {width: Columns * cellPx / dpr + 'px',
                   height: rows * row / dpr + 'px'};
      // The screen starts on a device pixel.
      frame.style.marginLeft =
          Math.floor((width - Columns * cellPx / dpr) / 2 * dpr) / dpr + 'px';
      if (!screen.classList.contains('notice')) {
        Object.assign(frame.style, frameSize);
      }
      return rows;
    }

    // The characters the window holds at the smallest font, for the notice
    // of a window too small.
    function windowCells() {
      const width = MinFontPx * charEm;
      const height = MinFontPx * 1.2;
      return {
        columns: Math.floor(window.innerWidth / width),
        rows: Math.floor((window.innerHeight - help.offsetHeight -
                          (below ? below.offsetHeight : 0)) / height),
      };
    }

    function makeRow() {
      const row = document.createElement('div');
      row.className = 'row';
      return row;
    }

    // How wide the screen's font (or the browser's fallback for it) draws
    // each glyph: one that is exactly as wide as its cells (Cyrillic and
    // Greek in most monospaced fonts) goes in a run of text, as the code
    // page's characters do; a wide character of one code point narrower
    // than its cells is spaced out to them, in a run with its neighbours of
    // the same width (the ideographs and kana of one font); any other gets
    // a box of its own, as many cells wide. Measured as the page lays out
    // text, at the size it is drawn (a canvas may take another fallback
    // font, and a box for a character no font has does not grow with the
    // size), all in one layout.
    function measureShapes(list, fontSize, cellPx) {
      const probe = document.createElement('div');
      probe.style.cssText = 'position:absolute;visibility:hidden;' +
                            'white-space:pre;font-variant-ligatures:none;' +
                            'font-kerning:none;font-size:' + fontSize +
                            ';font-family:' +
                            getComputedStyle(screen).fontFamily;
      probe.append(...list.map((shape) => {
        const span = document.createElement('span');
        span.textContent = shape.text;
        return span;
      }));
      document.body.appendChild(probe);
      list.forEach((shape, i) => {
        const advance = probe.children[i].getBoundingClientRect().width;
        const spare = shape.width * cellPx - advance;
        shape.inRun = Math.abs(spare) < 0.01;
        shape.spacing = shape.width === 2 && [...shape.text].length === 1 &&
                                spare > 0 ? spare.toFixed(3) + 'px' : null;
      });
      document.body.removeChild(probe);
    }

    // The shapes the rows to draw show measured for the font size the
    // screen has now (only those: a Chinese book's table holds thousands);
    // every row drawn again when that size changed.
    function fitShapes(glyphRows) {
      const font = screen.style.fontSize;
      const due = new Set();
      for (const glyphRow of glyphRows) {
        for (const glyph of glyphRow) {
          const shape = shapeOf(glyph);
          if (shape !== null && shape.fitFor !== font) {
            shape.fitFor = font;
            due.add(shape);
          }
        }
      }
      if (due.size > 0) {
        measureShapes([...due], font,
                      cell.width * (window.devicePixelRatio || 1));
      }
    }

    // The shape of a cell's glyph of the book's table, or null for none.
    function shapeOf(glyph) {
      const number = glyph & ~SecondHalf;
      return number === 0 || number > shapes.length ? null
                                                    : shapes[number - 1];
    }

    // What each cell of a row shows, as the terminal shows it: a glyph of
    // the book's table over its columns, half of a wide one without its
    // other half (cut by an edge, or drawn over) as "?" where its left half
    // is and a blank where its right half is, every other cell its byte.
    function piecesOfRow(cells, glyphRow) {
      const pieces = [];
      for (let column = 0; column < Columns; ++column) {
        const byte = cells[column * 2];
        const attr = cells[column * 2 + 1];
        const glyph = glyphRow[column];
        const shape = shapeOf(glyph);
        if (shape === null) {
          pieces.push({text: glyphs[byte], attr,
                       kind: boxGlyph[byte] ? 'box' : 'text'});
        } else if (glyph & SecondHalf) {
          pieces.push({text: ' ', attr, kind: 'text'});
        } else if (shape.width === 1 ||
                   (column + 1 < Columns &&
                    glyphRow[column + 1] === (glyph | SecondHalf))) {
          pieces.push({text: shape.text, attr, cells: shape.width,
                       kind: shape.inRun ? 'text'
                             : shape.spacing !== null ? 'spaced' : 'glyph',
                       spacing: shape.spacing});
          column += shape.width - 1;
        } else {
          pieces.push({text: '?', attr, kind: 'text'});
        }
      }
      return pieces;
    }

    function drawRow(row, cells, glyphRow) {
      // Runs of one attribute, each a span; each box-drawing character a
      // span of its own that cuts it to its cell, and each glyph of the
      // book's table one of its own. Every span is exactly as wide as its
      // cells, whatever font draws them (a fallback font's ideographs are
      // not two of the font's advances): the book's bytes only ever become
      // text nodes.
      const parts = [];
      const pieces = piecesOfRow(cells, glyphRow);
      for (let i = 0; i < pieces.length;) {
        const {attr, kind} = pieces[i];
        const colours = 'f' + (attr & 15) + ' b' + (attr >> 4) +
                        ((attr >> 4) !== shownBackground ? ' hi' : '');
        const span = document.createElement('span');
        if (kind === 'box') {
          const glyph = document.createElement('span');
          glyph.textContent = pieces[i].text;
          span.className = colours + ' box';
          span.append(glyph);
          ++i;
        } else if (kind === 'spaced') {
          // Wide characters of one font side by side: one run, spaced out
          // to two cells each.
          const spacing = pieces[i].spacing;
          let text = '';
          let cells = 0;
          for (; i < pieces.length && pieces[i].kind === 'spaced' &&
                 pieces[i].attr === attr && pieces[i].spacing === spacing;
               ++i) {
            text += pieces[i].text;
            cells += 2;
          }
          span.className = colours + ' spaced';
          span.textContent = text;
          span.style.setProperty('--n', String(cells));
          span.style.letterSpacing = spacing;
        } else if (kind === 'glyph') {
          span.className = colours + (pieces[i].cells === 2 ? ' glyph wide'
                                                           : ' glyph');
          span.textContent = pieces[i].text;
          ++i;
        } else {
          let text = '';
          let cells = 0;
          for (; i < pieces.length && pieces[i].kind === 'text' &&
                 pieces[i].attr === attr; ++i) {
            text += pieces[i].text;
            cells += pieces[i].cells || 1;
          }
          span.className = colours;
          span.textContent = text;
          span.style.setProperty('--n', String(cells));
        }
        parts.push(span);
      }
      row.replaceChildren(...parts);
    }

    // The background most cells have: what forced colours show as the
    // window's, every other one as a highlight.
    function commonBackground(cells, rows) {
      const counts = new Array(16).fill(0);
      for (let i = 1; i < rows * Columns * 2; i += 2) {
        ++counts[cells[i] >> 4];
      }
      return counts.indexOf(Math.max(...counts));
    }

    function present(cells, glyphPlane, rows, cursorShown, cursorRow,
                     cursorColumn, bells) {
      screen.classList.remove('notice');
      Object.assign(frame.style, frameSize);
      screen.style.fontSize = cell.font * (window.devicePixelRatio || 1) + 'px';
      if (measuredFont !== screen.style.fontSize) {
        measuredFont = screen.style.fontSize;
        shownCells.fill(null);
      }
      while (rowElements.length < rows) {
        rowElements.push(makeRow());
        shownCells.push(null);
        shownGlyphs.push(null);
      }
      rowElements.length = rows;
      shownCells.length = rows;
      shownGlyphs.length = rows;
      if (screen.childElementCount !== rows + 1) {
        screen.replaceChildren(cursor, ...rowElements);
      }
      const background = commonBackground(cells, rows);
      if (background !== shownBackground) {
        shownBackground = background;
        shownCells.fill(null);
      }
      const changed = [];
      for (let r = 0; r < rows; ++r) {
        const cellsOfRow =
            cells.subarray(r * Columns * 2, (r + 1) * Columns * 2);
        const glyphsOfRow =
            glyphPlane.subarray(r * Columns, (r + 1) * Columns);
        const same = (a, b) => a !== null && a.every((v, i) => v === b[i]);
        if (!same(shownCells[r], cellsOfRow) ||
            !same(shownGlyphs[r], glyphsOfRow)) {
          changed.push({r, cellsOfRow, glyphsOfRow});
        }
      }
      fitShapes(changed.map((row) => row.glyphsOfRow));
      for (const {r, cellsOfRow, glyphsOfRow} of changed) {
        drawRow(rowElements[r], cellsOfRow, glyphsOfRow);
        shownCells[r] = cellsOfRow.slice();
        shownGlyphs[r] = glyphsOfRow.slice();
      }
      if (bells > 0) {
        // A page may not sound without being asked to: the bell is a flash.
        screen.classList.remove('bell');
        void screen.offsetWidth;
        screen.classList.add('bell');
      }
      cursor.hidden = !cursorShown;
      cursor.dataset.at = cursorShown ? cursorRow + ',' + cursorColumn : '';
      const dpr = window.devicePixelRatio || 1;
      cursor.style.left = (cursorColumn - 1) * cell.width * dpr + 'px';
      cursor.style.top = (cursorRow - 1) * cell.height * dpr + 'px';
    }

    function showNotice(text) {
      rowElements = [];
      shownCells = [];
      shownGlyphs = [];
      const lines = text.split('\n').map((line) => {
        const row = makeRow();
        row.textContent = line;
        return row;
      });
      screen.classList.add('notice');
      Object.assign(frame.style, {width: '', height: '', marginLeft: ''});
      screen.style.fontSize = '';
      screen.replaceChildren(...lines);
    }

    // The cell (row and column from 1) at a point of the window, or null
    // outside the screen.
    function cellAt(x, y) {
      const rect = screen.getBoundingClientRect();
      const rows = rowElements.length;
      if (rows === 0 || rect.width === 0 || rect.height === 0) {
        return null;
      }
      const column = Math.floor((x - rect.left) / (rect.width / Columns)) + 1;
      const row = Math.floor((y - rect.top) / (rect.height / rows)) + 1;
      if (column < 1 || column > Columns || row < 1 || row > rows) {
        return null;
      }
      return {row, column};
    }

    // The screen's text as it shows: a glyph of the book's table as its
    // text, once however many columns it takes.
    function text() {
      return Array.from(screen.querySelectorAll('.row'),
                        (row) => row.textContent);
    }

    // Row `r` (from 1) as one character a cell, for what a tap at a column
    // finds there: a glyph of the book's table as its stand-in byte.
    function cellText(r) {
      const cells = shownCells[r - 1];
      return cells ? Array.from({length: Columns},
                                (_, c) => glyphs[cells[c * 2]]).join('')
                   : '';
    }

    return {
      setGlyphs(codePoints) {
        glyphs = Array.from(codePoints, (c) => String.fromCodePoint(c));
        boxGlyph = glyphs.map(isBox);
      },
      // The shapes from glyph `first` + 1 on, each as its width, its text's
      // length and its UTF-8.
      setGlyphShapes(first, bytes) {
        const decoder = new TextDecoder();
        shapes.length = first;
        for (let i = 0; i + 2 <= bytes.length; i += 2 + bytes[i + 1]) {
          shapes.push({width: bytes[i], text: decoder.decode(
              bytes.subarray(i + 2, i + 2 + bytes[i + 1]))});
        }
        shownCells.fill(null);
      },
      glyphs: () => glyphs,
      measureFont,
      layOut,
      windowCells,
      present,
      showNotice,
      cellAt,
      cell: () => cell,
      text,
      cellText,
      attrs: () => shownCells.map(
          (cells) => Array.from({length: Columns},
                                (_, c) => cells[c * 2 + 1])),
      rowCells: (r) => shownCells[r - 1] || null,
    };
  }

  return Object.freeze({Columns, MinRows, MaxRows, TooSmall, create});
})();
