// Touch: what a finger does on the screen, turned into the keys the reader
// knows. A tap on a key the bars or a question name (<F>ind, <Q>uit, <Y>)
// presses that key; any other tap goes to the reader as a tap on its cell
// (the section menu opens the entry tapped); a swipe pages (up and down)
// or goes sideways (left and right); a long press starts marking (B).
// Pure but for the events' coordinates: the gestures are decided from
// numbers, so node tests them as they are.
'use strict';

const QuireTouch = (() => {
  const SwipePx = 40;       // Moved this far, a touch is a swipe.
  const TapSlopPx = 12;     // Moved less than this, it is a tap.
  const LongPressMs = 550;  // Held this long without moving: a long press.

  // What a touch that went from (x0, y0) to (x1, y1) in `ms` is: 'tap',
  // 'long press', 'swipe up', 'swipe down', 'swipe left', 'swipe right', or
  // null for none of them.
  function gesture(x0, y0, x1, y1, ms) {
    const dx = x1 - x0;
    const dy = y1 - y0;
    const distance = Math.hypot(dx, dy);
    if (distance < TapSlopPx) {
      return ms >= LongPressMs ? 'long press' : 'tap';
    }
    if (distance < SwipePx) {
      return null;
    }
    if (Math.abs(dy) >= Math.abs(dx)) {
      return dy < 0 ? 'swipe up' : 'swipe down';
    }
    return dx < 0 ? 'swipe left' : 'swipe right';
  }

  // The key each gesture presses, as xterm bytes. A swipe up brings the
  // next page, as on a phone's own pages; a swipe left the text to the
  // right of it.
  const GestureKeys = {
    'swipe up': '\x1b[6~', 'swipe down': '\x1b[5~',
    'swipe left': '\x1b[C', 'swipe right': '\x1b[D', 'long press': 'b',
  };

  // The key a tap at `column` (from 1) of a row showing `text` presses
  // when it falls on a key the row names as <K> (the key K and the word it
  // starts, "<F>ind", or "<Enter>" alone), or null. Only left of `before`
  // when given: a question written over the bar leaves the bar's end.
  function namedKey(text, column, before) {
    const pattern = /<([^<> ]+)>([A-Za-z]*)/g;
    let found;
    while ((found = pattern.exec(text)) !== null) {
      const first = found.index + 1;
      const last = found.index + found[0].length;
      if (before !== undefined && last >= before) {
        break;
      }
      if (column >= first && column <= last) {
        const key = found[1];
        if (key.length === 1) {
          return key.toLowerCase();
        }
        return {Enter: '\r', Esc: '\x1b', Tab: '\t'}[key] || null;
      }
    }
    return null;
  }

  // The answer a tap at `column` of `text` gives when it falls on a letter
  // of "(Y/N)", or null.
  function answerKey(text, column) {
    const pattern = /\(([A-Z])\/([A-Z])\)/g;
    let found;
    while ((found = pattern.exec(text)) !== null) {
      if (column === found.index + 2) {
        return found[1].toLowerCase();
      }
      if (column === found.index + 4) {
        return found[2].toLowerCase();
      }
    }
    return null;
  }

  // The bytes the page hands the reader for a tap on its cell: not a key
  // of any keyboard, so the web platform takes it apart (see
  // src/platform/web/web_terminal.cc).
  function tapBytes(row, column) {
    return '\x1b[<T' + row + ';' + column + 't';
  }

  return Object.freeze({SwipePx, TapSlopPx, LongPressMs, gesture,
                        GestureKeys, namedKey, answerKey, tapBytes});
})();

if (typeof module === 'object' && module.exports) {
  module.exports = QuireTouch;
}
