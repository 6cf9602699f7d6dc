"""A book in several scripts in the page: Russian, Greek, Japanese and
emoji sequences read cell for cell as the terminal edition shows them (a
wide character once over its two columns; half of one cut by the right
edge, the sideways view or a box as "?" or a blank), every character after
a wide one stands in its own column, and the reader page without a book
reads the same book from a .quire file; in Chromium and in Firefox. Any
character typed at a prompt, as keys, through an input method or pasted,
finds what the terminal edition finds."""

import json
import os
import struct
import subprocess
import tempfile
import zlib

import chooser_checks

FAMILY = "\U0001F468\u200D\U0001F469\u200D\U0001F467"  # ZWJ sequence.
THUMB = "\U0001F44D\U0001F3FD"  # With a skin tone.
RUSSIAN = "Привет, мир! Съешь же ещё этих мягких французских булок."
JAPANESE = "日本語の本です。カタカナとひらがな、abc"
EMOJI = "Emoji: %s and %s then x" % (THUMB, FAMILY)
GREEK = "Ελληνικά: σοφία, ΣΟΦΊΑ"
BANNER = "Алфавиты, 日本語"
MANUSCRIPT = (
    "Banner: " + BANNER + "\nInfo: Lines in every script\n\n"
    "# Russian\n" + RUSSIAN + "\n"
    "# Japanese\n" + (JAPANESE + "\n") * 12 + EMOJI + "\n"
    # A wide character under the right edge's mark, and one cut by it.
    + "x" * 79 + "語 and on\n" + "y" * 78 + "語 and on\n"
    + GREEK + "\n# The end\nThe last line, at a café.\n")

# Keys over the first page: sideways by one column and two (a wide
# character's halves cut by the left edge's mark), back, the information
# box over wide characters, and on.
KEYS = ["Enter", "Right", "Right", "Left", "Left", "I", "Esc", "PgDn"]

# The first page, after Enter: rows as the book holds them and the columns
# each takes (a wide character two), padded to 80 by the screen.
PAGE_ROWS = {2: (RUSSIAN, 56), 3: (JAPANESE, 39), 15: (EMOJI, 23),
             16: ("x" * 79 + "\u00bb", 80), 17: ("y" * 78 + "?\u00bb", 80),
             18: (GREEK, 22)}

# Where pieces of those rows start (column from 1) and how many columns the
# first character of each takes.
COLUMNS = [(2, "П", 1, 1), (2, "булок", 51, 1), (3, "日", 1, 2),
           (3, "本で", 9, 2), (3, "、", 35, 2), (3, "abc", 37, 1),
           (15, THUMB, 8, 2), (15, " and", 10, 1), (15, FAMILY, 15, 2),
           (15, " then", 17, 1), (15, "x", 23, 1), (18, "σοφία", 11, 1)]

# Each piece's left edge and width in cells, in the page: a glyph of the
# book's table by its own box, any other character by its range.
MEASURE = """((pieces) => {
  const rows = document.querySelectorAll('#screen .row');
  const left = document.getElementById('screen').getBoundingClientRect().left;
  const cell = window.quire.layout().cellWidth;
  return pieces.map(([row, needle]) => {
    const element = rows[row - 1];
    const at = element.textContent.indexOf(needle);
    if (at < 0) {
      return null;
    }
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    let node = walker.nextNode();
    let seen = 0;
    while (node !== null && seen + node.length <= at) {
      seen += node.length;
      node = walker.nextNode();
    }
    const first = String.fromCodePoint(needle.codePointAt(0)).length;
    let box;
    if (node.parentElement.classList.contains('glyph')) {
      box = node.parentElement.getBoundingClientRect();
    } else {
      const range = document.createRange();
      range.setStart(node, at - seen);
      range.setEnd(node, at - seen + first);
      box = range.getBoundingClientRect();
    }
    return [(box.left - left) / cell, box.width / cell];
  });
})(%s)""" % json.dumps([[row, needle] for row, needle, _, _ in COLUMNS])


def check_page_rows(name, rows, fail):
    """The first page's rows are the book's text, exactly."""
    for row, (text, columns) in PAGE_ROWS.items():
        want = text + " " * (80 - columns)
        if rows[row - 1] != want:
            fail("%s: row %d shows %r, not %r" % (name, row, rows[row - 1],
                                                  want))


def check_columns(name, measured, fail):
    for (row, needle, column, cells), got in zip(COLUMNS, measured):
        if got is None:
            fail("%s: row %d does not show %r" % (name, row, needle))
            continue
        left, width = got
        # A character a column off is a whole cell off; a font's advance
        # drifts a little within a run of text.
        if abs(left - (column - 1)) > 0.2 or (
                cells == 2 and abs(width - 2) > 0.01):
            fail("%s: %r of row %d is %.2f cells from the left and %.2f "
                 "wide, not at column %d over %d" % (name, needle, row, left,
                                                     width, column, cells))


def compare_screens(name, shown, expected, fail):
    for i, (got, want) in enumerate(zip(shown, expected)):
        if got[:2] != want[:2]:
            fail("%s, screen %d, shows\n%s\nnot\n%s" %
                 (name, i, "\n".join(got[0]), "\n".join(want[0])))
            return
    if len(expected) < len(shown):
        fail("%s: %d screens, the terminal edition %d" %
             (name, len(shown), len(expected)))


def payload_file(build, book_path, scratch):
    """The book's .quire file, from its manuscript beside it."""
    path = os.path.join(scratch, "alphabets.quire")
    if not os.path.exists(path):
        subprocess.run([os.path.join(build, "quire-bind"), book_path + ".txt",
                        "--payload", path], check=True)
    return path


def check_glyphs(page, build, book, fail, screens_after, terminal_screens,
                 steps_of, scratch):
    """In Chromium: the page carrying the book, then the reader page
    without a book given its .quire file."""
    book_path, url = book
    steps = steps_of(KEYS)
    quire_file = payload_file(build, book_path, scratch)
    reader = "file://" + os.path.join(build, "readers", "web", "reader.html")
    for name in ["the page", "the reader page"]:
        page.open_blank()
        if name == "the page":
            page.open(url)
        else:
            page.send("Page.navigate", url=reader)
            page.wait_event("Page.loadEventFired")
            page.evaluate("window.quire.idle()")
            chooser_checks.choose(page, quire_file)
            chooser_checks.wait_reading(page)
        shown = screens_after(page, steps)
        expected = terminal_screens(book_path, steps, shown, "",
                                    tempfile.mkdtemp(dir=scratch))
        compare_screens("glyphs, " + name, shown, expected, fail)
        title = page.evaluate("document.title", False)
        if title != BANNER:
            fail("glyphs, %s: the tab is called %r, not %r" % (name, title,
                                                                BANNER))
        check_page_rows("glyphs, " + name, shown[1][0], fail)
        page.key("Home")
        page.idle()
        check_columns("glyphs, " + name, page.evaluate(MEASURE, False), fail)
    # Wider, the font is larger: the characters are fitted to it again.
    page.resize(1000, 700)
    page.evaluate("new Promise((done) => requestAnimationFrame("
                  "() => setTimeout(done, 0)))")
    page.idle()
    font = page.evaluate("window.quire.layout().font", False)
    check_columns("glyphs, at font %.1f" % font, page.evaluate(MEASURE, False),
                  fail)
    page.resize(800, 600)


def check_glyphs_in_firefox(browser, book, fail, terminal_screens, steps_of,
                            scratch):
    """In Firefox: the page carrying the book, the same screens and
    columns."""
    book_path, url = book
    steps = steps_of(KEYS)
    browser.open(url)
    shown = [browser.screen()]
    for _, key in steps:
        browser.key(key)
        shown.append(browser.screen())
    expected = terminal_screens(book_path, steps, [s + ("",) for s in shown],
                                "", tempfile.mkdtemp(dir=scratch))
    compare_screens("firefox, glyphs", shown, expected, fail)
    check_page_rows("firefox, glyphs", shown[1][0], fail)
    browser.key("Home")
    check_columns("firefox, glyphs", browser.evaluate(MEASURE), fail)
    # Letters beyond code page 437 typed as keys at the find prompt.
    keys = ["F"] + list("МЯГКИХ") + ["Enter", "G"]
    for key in keys:
        browser.key(key)
    shown = browser.screen()
    expected = terminal_screens(
        book_path, steps_of(["Enter", "Home"] + keys),
        [shown + ("",)] * (len(keys) + 3), "", tempfile.mkdtemp(dir=scratch))
    if shown != expected[-1][:2] or highlighted(shown) != 6:
        fail("firefox, typing МЯГКИХ: the page shows\n%s\nnot\n%s" %
             ("\n".join(shown[0]), "\n".join(expected[-1][0])))


def with_table_damaged(container):
    """`container` (a book of volumes' bytes) with its glyph table's first
    width 3, every checksum over it made right again: a table that only its
    own reading can refuse."""
    data = bytearray(container)
    size, = struct.unpack_from("<I", data, len(data) - 8)
    directory = len(data) - 16 - size
    volumes, blocks = struct.unpack_from("<II", data, directory + 4)
    region = directory - struct.unpack_from("<I", data, directory)[0]
    for i in range(blocks):
        at = directory + 12 + 8 * volumes + 16 * i
        if data[at:at + 4] == b"GLYF":
            offset, length = struct.unpack_from("<II", data, at + 4)
            data[region + offset + 2] = 3
            struct.pack_into("<I", data, at + 12, zlib.crc32(
                data[region + offset:region + offset + length]))
    struct.pack_into("<I", data, len(data) - 4,
                     zlib.crc32(data[directory:len(data) - 16]))
    return bytes(data)


def check_damaged_table(page, build, book, fail, scratch, page_with_book):
    """A glyph table that cannot be read: the page, and the reader page
    given the book's file, say what the terminal edition says of it."""
    book_path, url = book
    good = payload_file(build, book_path, scratch)
    damaged = os.path.join(scratch, "damaged-table.quire")
    with open(good, "rb") as f:
        container = with_table_damaged(f.read())
    with open(damaged, "wb") as out:
        out.write(container)
    said = subprocess.run([os.path.join(build, "quire"), damaged],
                          capture_output=True, text=True,
                          stdin=subprocess.DEVNULL).stderr.strip()
    if "glyph" not in said:
        fail("the terminal edition says %r of a damaged glyph table" % said)
        return
    page_path = os.path.join(scratch, "damaged-table.html")
    with open(url[len("file://"):], encoding="utf-8") as f:
        html = f.read()
    with open(page_path, "w", encoding="utf-8") as out:
        out.write(page_with_book(html, container))
    page.open_blank()
    page.open("file://" + page_path)
    if page.screen()[0] != [said]:
        fail("a page with a damaged glyph table shows %r, not %r" %
             (page.screen()[0], said))
    page.open_blank()
    page.send("Page.navigate", url="file://" + os.path.join(
        build, "readers", "web", "reader.html"))
    page.wait_event("Page.loadEventFired")
    page.evaluate("window.quire.idle()")
    chooser_checks.choose(page, damaged)
    chooser_checks.wait_reading(page)
    shown = page.evaluate("document.getElementById('chooser-error')"
                          ".textContent", False)
    if shown != "damaged-table.quire: " + said:
        fail("the reader page, given a damaged glyph table, says %r" % shown)


# What is typed at the find prompt, and how: as keys (a keyboard that has
# the letters), as an input method hands over its words, or pasted (its
# line break a blank); then Enter and G, the text found highlighted over
# its columns, as the terminal edition finds it when the same characters
# are typed as keys.
TYPING = [
    # how, text, the columns of the hit
    ("keys", "café", 4),
    ("keys", "МЯГКИХ", 6),
    ("input method", "булок", 5),
    ("input method", "カタカナ", 8),
    ("input method", THUMB, 2),
    ("paste", "last\nline", 9),
    # Letters the book does not hold: shown as typed, and found nowhere.
    ("input method", "дюйм", 0),
]

# Text handed to the prompt's entry as the browser hands it a paste.
PASTE = """((text) => {
  const entry = document.getElementById('entry');
  entry.value = entry.value + text;
  entry.dispatchEvent(new InputEvent('input', {inputType: 'insertFromPaste',
                                               data: text}));
})(%s)"""


def highlighted(screen):
    """How many cells show in neither the text's colours nor the bars'."""
    attrs = screen[1]
    text = [a for row in attrs[1:-1] for a in row]
    usual = {max(set(text), key=text.count), attrs[0][0], attrs[-1][0]}
    return sum(a not in usual for row in attrs for a in row)


def check_typing(page, book, fail, terminal_screens, scratch):
    book_path, url = book
    for how, text, columns in TYPING:
        page.open_blank()
        page.open(url)
        for key in ["Enter", "F"]:
            page.key(key)
            page.idle()
        if how == "keys":
            for c in text:
                page.key(c)
        elif how == "input method":
            page.send("Input.insertText", text=text)
        else:
            page.evaluate(PASTE % json.dumps(text), False)
        page.idle()
        typed = text.replace("\n", " ")
        prompt = page.screen()[0][-1]
        if not prompt.startswith(" Text to find: " + typed + " "):
            fail("typing %r (%s): the prompt shows %r" % (text, how, prompt))
        for key in ["Enter", "G"]:
            page.key(key)
            page.idle()
        keys = ["Enter", "F"] + list(typed) + ["Enter", "G"]
        shown = page.screen() + (page.cursor(),)
        expected = terminal_screens(book_path, [("key", k) for k in keys],
                                    [shown] * (len(keys) + 1), "",
                                    tempfile.mkdtemp(dir=scratch))
        if len(expected) <= len(keys) or shown[:2] != expected[-1][:2]:
            fail("typing %r (%s), then a global find: the page shows\n%s\n"
                 "not\n%s" % (text, how, "\n".join(shown[0]),
                              "\n".join(expected[-1][0]) if expected else ""))
        elif highlighted(shown) != columns:
            fail("typing %r (%s): the hit is %d cells, not %d" %
                 (text, how, highlighted(shown), columns))
