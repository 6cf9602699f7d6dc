// A print job as a printer would put it on paper: the two printer
// languages' style codes (HP PCL and Epson ESC/P, as the reader sends them),
// CR LF line ends, form feeds between pages, and Epson's page length. Pure:
// the page lays the result out as sheets (printout.js).
'use strict';

const QuirePrintJob = (() => {
  const Esc = 27;
  // The codes the reader's printing sends (src/output/printing.cc); a node
  // test checks this table against real jobs of the terminal edition.
  const StyleCodes = [
    // [bytes after ESC, style, on]
    ['(s5B', 'bold', true], ['(s0B', 'bold', false],
    ['(s1S', 'italic', true], ['(s0S', 'italic', false],
    ['&dD', 'underline', true], ['&d@', 'underline', false],
    ['E', 'bold', true], ['F', 'bold', false],
    ['4', 'italic', true], ['5', 'italic', false],
    ['-\x01', 'underline', true], ['-\x00', 'underline', false],
  ];
  const PageLength = 'C';  // Epson: ESC C and the lines of a page.

  function startsWith(bytes, at, text) {
    for (let i = 0; i < text.length; ++i) {
      if (bytes[at + i] !== text.charCodeAt(i)) {
        return false;
      }
    }
    return true;
  }

  // {pageLength, pages}: each page a list of lines, each line a list of
  // runs {text, bold, italic, underline}. `glyphs` maps a code page 437
  // byte to its character. pageLength is 0 unless the job set one.
  function parse(bytes, glyphs) {
    const pages = [];
    let lines = [];
    let line = [];
    let text = '';
    const style = {bold: false, italic: false, underline: false};
    let pageLength = 0;
    function endRun() {
      if (text !== '') {
        line.push({text, ...style});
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
    let i = 0;
    while (i < bytes.length) {
      const b = bytes[i];
      if (b === Esc) {
        const code = StyleCodes.find(([c]) => startsWith(bytes, i + 1, c));
        if (code !== undefined) {
          endRun();
          style[code[1]] = code[2];
          i += 1 + code[0].length;
        } else if (startsWith(bytes, i + 1, PageLength) &&
                   i + 2 < bytes.length) {
          pageLength = bytes[i + 2];
          i += 3;
        } else {
          i += 1;  // A code of neither language: the printer ignores it.
        }
        continue;
      }
      if (b === 10) {
        endLine();
      } else if (b === 12) {
        endPage();
      } else if (b === 9) {
        text += ' ';
      } else if (b >= 32) {
        text += glyphs[b];
      }
      // A CR returns the head; with the LF after it, it ends a line.
      ++i;
    }
    endPage();
    while (pages.length > 1 && pages[pages.length - 1].length === 0) {
      pages.pop();
    }
    return {pageLength, pages};
  }

  return Object.freeze({StyleCodes, parse});
})();

if (typeof module === 'object' && module.exports) {
  module.exports = QuirePrintJob;
}
