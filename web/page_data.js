// The data a page carries: the reader's module, the book and its help,
// each in an element of its own as base64, packed with deflate (zlib's
// format) and checked. What is wrong with one becomes a one-line message,
// as a damaged book's is in the terminal edition. Pure but for the
// browser's atob and DecompressionStream.
'use strict';

const QuirePageData = (() => {
  const CrcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) {
        c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      }
      table[n] = c >>> 0;
    }
    return table;
  })();

  // The common CRC-32 (zlib's crc32), as the payload's.
  function crc32(bytes) {
    let crc = 0xFFFFFFFF;
    for (let i = 0; i < bytes.length; ++i) {
      crc = CrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
    }
    return (crc ^ 0xFFFFFFFF) >>> 0;
  }

  class Damage extends Error {}

  function decodeBase64(text, what) {
    let binary;
    try {
      binary = atob(text.replace(/\s+/g, ''));
    } catch (e) {
      throw new Damage(what + ' holds a character that is not base64');
    }
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) {
      bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
  }

  async function inflate(bytes, what) {
    try {
      const stream = new Blob([bytes]).stream().pipeThrough(
          new DecompressionStream('deflate'));
      return new Uint8Array(await new Response(stream).arrayBuffer());
    } catch (e) {
      throw new Damage(what + ' is cut short or changed');
    }
  }

  // The bytes an element carries: {text, packing, length, crc} as the
  // element's content and data- attributes give them. Null for an empty
  // element (a page reader without a book). Throws a Damage naming `what`.
  async function unpack(data, what) {
    const text = data.text.trim();
    if (text === '') {
      return null;
    }
    let bytes = decodeBase64(text, what);
    if (data.packing === 'deflate') {
      bytes = await inflate(bytes, what);
    } else if (data.packing !== undefined && data.packing !== null) {
      throw new Damage(what + ' is packed in a way this page cannot read (' +
                       data.packing + ')');
    }
    if (data.length !== undefined && data.length !== null &&
        String(bytes.length) !== data.length) {
      throw new Damage(what + ' is cut short or changed');
    }
    if (data.crc !== undefined && data.crc !== null &&
        parseInt(data.crc, 16) !== crc32(bytes)) {
      throw new Damage(what + ' does not match its CRC');
    }
    return bytes;
  }

  // What unpack takes, read from an element (null when there is none).
  function ofElement(element) {
    if (element === null) {
      return {text: ''};
    }
    return {text: element.textContent, packing: element.dataset.packing,
            length: element.dataset.length, crc: element.dataset.crc};
  }

  // The one line a damaged page shows.
  function message(damage) {
    return 'This page is damaged: ' + damage.message +
           '. Get the page again from where it came from.';
  }

  return Object.freeze({crc32, Damage, unpack, ofElement, message});
})();

if (typeof module === 'object' && module.exports) {
  module.exports = QuirePageData;
}
