"""The web edition in headless Chromium against the terminal edition: for
each book and key sequence, the page's cells after every key are the
screen memory the reader on the headless platform holds for the same book
and keys, and what T hands the browser is the text file it writes.
    /usr/bin/python3 web_edition_test.py BUILD_DIR"""

import base64
import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402
import drawing_checks  # noqa: E402
import phone_checks  # noqa: E402
import chooser_checks  # noqa: E402
import habits_checks  # noqa: E402
import firefox_checks  # noqa: E402
import glyph_checks  # noqa: E402
from browser import ALT, CTRL, SHIFT  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
ONLY = sys.argv[2:]  # Names of cases and checks, to run only those.
BIND = os.path.join(BUILD, "quire-bind")
DUMP = os.path.join(BUILD, "tests", "quire_screen_dump")
SCRATCH = tempfile.mkdtemp(prefix="quire-web-test-")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


# The PC key the terminal edition reads for each key the tests type.
PC = {"PgDn": (0, 0x51), "PgUp": (0, 0x49), "Home": (0, 0x47),
      "End": (0, 0x4F), "Up": (0, 0x48), "Down": (0, 0x50),
      "Left": (0, 0x4B), "Right": (0, 0x4D), "Ins": (0, 0x52),
      "Del": (0, 0x53), "Enter": (13, 0), "Esc": (27, 0), "Tab": (9, 0),
      "Backspace": (8, 0), "F1": (0, 0x3B), "F10": (0, 0x44),
      "F11": (0, 0x85), "F12": (0, 0x86), "Shift+Tab": (0, 0x0F),
      "Shift+F1": (0, 0x54), "Ctrl+F1": (0, 0x5E), "Alt+F1": (0, 0x68),
      "Ctrl+Right": (0, 0x74), "Ctrl+Left": (0, 0x73),
      "Ctrl+PgUp": (0, 0x84), "Ctrl+PgDn": (0, 0x76),
      # The browser keeps Ctrl+PgUp and Ctrl+PgDn; the page takes these.
      "Alt+PgUp": (0, 0x84), "Alt+PgDn": (0, 0x76),
      "Ctrl+Home": (0, 0x77), "Ctrl+End": (0, 0x75),
      "Alt+C": (0, 0x2E), "Alt+X": (0, 0x2D), "Ctrl+S": (19, 0),
      "Ctrl+L": (12, 0)}
MODIFIERS = {"Shift": SHIFT, "Ctrl": CTRL, "Alt": ALT}


def steps_of(keys):
    """Each step: ('key', name) or ('resize', height)."""
    steps = []
    for item in keys:
        if item.startswith("text:"):
            steps += [("key", c) for c in item[5:]]
        elif item.startswith("resize:"):
            steps.append(("resize", int(item[7:])))
        else:
            steps.append(("key", item))
    return steps


def type_key(page, name):
    parts = [name] if len(name) == 1 else name.split("+")
    modifiers = 0
    for part in parts[:-1]:
        modifiers |= MODIFIERS[part]
    key = parts[-1]
    if len(key) == 1 and modifiers & (CTRL | ALT):
        key = key.lower()
    page.key(key, modifiers)


def pc_item(name):
    if name in PC:
        ascii_code, scan = PC[name]
    elif ord(name) > 0x7F:
        # As the page hands it over: a character of its own.
        return "c:%d" % ord(name)
    else:
        ascii_code, scan = ord(name), 0
    return "k:%d:%d" % (ascii_code, scan)


def page_screens(page, url, steps, width, height):
    """The page's screens: the first, then one after each step."""
    page.resize(width, height)
    page.open(url)
    return screens_after(page, steps, width)


def screens_after(page, steps, width=800):
    """The screen shown now, then one after each step."""
    screens = [page.screen() + (page.cursor(),)]
    for kind, value in steps:
        if kind == "resize":
            page.resize(width, value)
            # The window's resize event comes with the next frame.
            page.evaluate("new Promise((done) => requestAnimationFrame("
                          "() => setTimeout(done, 0)))")
        else:
            type_key(page, value)
        page.idle()
        screens.append(page.screen() + (page.cursor(),))
    return screens


def terminal_screens(book, steps, rows_seen, colour, directory, env=None):
    """The terminal edition's screens for the same keys; a resize to the
    rows the page showed after it."""
    items = []
    for (kind, value), (text, *_) in zip(steps, rows_seen[1:]):
        items.append("r:%d" % len(text) if kind == "resize"
                     else pc_item(value))
    command = [DUMP, book, str(len(rows_seen[0][0]))]
    command += [colour] if colour else []
    output = subprocess.run(command + ["--"] + items, cwd=directory,
                            env=dict(os.environ, XDG_STATE_HOME=directory,
                                     HOME=directory, PATH=directory,
                                     **(env or {})),
                            capture_output=True, text=True, check=True,
                            timeout=60).stdout
    lines = output.split("\n")
    screens = []
    i = 0
    while i < len(lines) and lines[i].startswith("screen "):
        _, rows, cursor = lines[i].split()
        rows = int(rows)
        text = lines[i + 1:i + 1 + rows]
        attrs = [[int(row[c:c + 2], 16) for c in range(0, 160, 2)]
                 for row in lines[i + 1 + rows:i + 1 + 2 * rows]]
        screens.append((text, attrs, "" if cursor == "-" else cursor))
        i += 1 + 2 * rows
    return screens


CLOSED = "The book is closed. Reload the page to read it again."


def describe(screen):
    return "\n".join(screen[0])


def compare(name, page_run, terminal_run, steps):
    labels = ["the first screen"] + ["after %s" % (v,) for _, v in steps]
    # A reader that ends leaves the page a closing line, and the terminal
    # edition no screen.
    if page_run[-1][0] == [CLOSED]:
        if len(terminal_run) != len(page_run) - 1:
            fail("%s: the page ended, the terminal edition did not" % name)
        page_run = page_run[:-1]
    elif len(terminal_run) < len(page_run):
        fail("%s: the terminal edition stopped after %d screens of %d" %
             (name, len(terminal_run), len(page_run)))
    for label, shown, expected in zip(labels, page_run, terminal_run):
        if shown[0] != expected[0]:
            fail("%s, %s: the page shows\n%s\nbut the terminal edition\n%s" %
                 (name, label, describe(shown), describe(expected)))
            return
        if shown[1] != expected[1]:
            rows = [r for r in range(len(shown[1]))
                    if shown[1][r] != expected[1][r]]
            fail("%s, %s: attributes differ in rows %s" %
                 (name, label, [r + 1 for r in rows]))
            return
        if len(shown) > 2 and shown[2] != expected[2]:
            fail("%s, %s: the cursor is at %r, not %r" %
                 (name, label, shown[2], expected[2]))
            return


def bind(name, manuscript, extra=()):
    source = os.path.join(SCRATCH, name + ".txt")
    with open(source, "w", encoding="utf-8") as out:
        out.write(manuscript)
    book = os.path.join(SCRATCH, name)
    page = os.path.join(SCRATCH, name + ".html")
    subprocess.run([BIND, source, "-o", book], check=True)
    # The page is made from the bound book, as it is.
    subprocess.run([BIND, "--html", "-o", page, book, *extra], check=True)
    return book, "file://" + page


def numbered(count, width=60):
    return "".join("Line %d %s\n" % (n, "lorem ipsum dolor " * (width // 18))
                   for n in range(1, count + 1))


SECTIONS = (
    "Banner: Web edition\nTitle: The storm and after\nTitle: a test book\n"
    "Info: An information screen\nInfo: with two lines\nScheme: 3\n"
    "Margin: 2\n\n"
    "# The storm\n"
    "It was a **dark** and //stormy// night, __they__ said.\n"
    "A café, a naïve façade: \\xB0\\xB1\\xB2 \\xC9\\xCD\\xBB box.\n"
    + "A long line " + "that goes on and on " * 9 + "to the end.\n"
    + numbered(70) +
    "{white on red} DANGER {grey on black} keep the disk away\n"
    "-C-This line is for the screen only.\n"
    "<b>Not bold</b> & <script>alert(1)</script> &amp; stay text\n"
    "# The morning\n"
    "The storm was over. The sea was calm.\n" + numbered(40, 30) +
    "# The end\n"
    "Nothing more.\n")

PLAIN = (
    "Scheme: 1\nCustom text: light cyan on blue\nCustom bar: black on cyan\n"
    "Compression: off\nPage break: \\x0C\n\n"
    "A book of one section, not compressed.\n"
    "**Bold** and //italic// and __underlined__.\n" + numbered(60, 90))


CASES = [
    # name, book, keys, colour
    ("menu", "sections", ["Down", "Down", "Up", "Enter", "M", "End", "Enter",
                          "Esc"], ""),
    ("paging", "sections", ["Enter", "PgDn", "PgDn", "PgUp", "Space", "Down",
                            "Up", "End", "Home", "Ctrl+PgDn", "Alt+PgUp",
                            "+", "-", "Alt+PgDn", "Ctrl+PgUp"], ""),
    ("sideways", "sections", ["Enter", "Right", "Right", "Tab", "Ctrl+Right",
                              "Left", "Shift+Tab", "Del", "Home"], ""),
    ("find", "sections", ["Enter", "F", "text:ipsum", "Enter", "G", "R",
                          "Enter", "Ctrl+L", "F", "text:calm", "Enter", "L",
                          "F", "text:nowhere", "Enter", "G"], ""),
    ("editing", "sections", ["Enter", "F", "text:abcd", "Home", "Del", "End",
                             "Backspace", "Left", "Ins", "text:xy", "Ins",
                             "text:z", "Right", "Enter", "G", "F", "Esc",
                             "Shift+F1", "Ctrl+Left", "Ctrl+F1", "Alt+F1",
                             "F12", "Ctrl+End", "Ctrl+Home"], ""),
    ("block", "sections", ["Enter", "B", "Down", "Down", "PgDn", "B", "Up"],
     ""),
    ("info and help", "sections", ["Enter", "I", "Esc", "F1", "Enter", "H",
                                   "Enter"], ""),
    ("colours", "sections", ["Esc", "Alt+C", "Alt+C", "Alt+C"], "7"),
    ("resize", "sections", ["Enter", "PgDn", "resize:900", "Down",
                            "resize:500", "M", "resize:700", "Esc"], ""),
    ("plain", "plain", ["PgDn", "End", "Right", "Right", "Alt+C", "Home"],
     ""),
    ("quit question", "plain", ["Esc", "N", "Esc", "Esc", "Enter"], ""),
    ("quit", "plain", ["PgDn", "Q"], ""),
]
# The page's key names for the characters typed.
ALIASES = {"Space": " "}


@functools.lru_cache(maxsize=None)
def alphabets():
    """The book in several scripts, bound once."""
    return bind("alphabets", glyph_checks.MANUSCRIPT)


def main():
    books = {"sections": bind("sections", SECTIONS),
             "plain": bind("plain", PLAIN)}
    width, height = 800, 600
    with browser.Browser(width, height) as chromium:
        page = chromium.page()
        for name, book_name, keys, colour in CASES:
            if ONLY and name not in ONLY:
                continue
            book, url = books[book_name]
            keys = [ALIASES.get(k, k) for k in keys]
            steps = steps_of(keys)
            directory = tempfile.mkdtemp(dir=SCRATCH)
            # A fresh page each time, and no place kept from the last one.
            page.open_blank()
            shown = page_screens(page, url + ("#" + colour if colour else ""),
                                 steps, width, height)
            expected = terminal_screens(book, steps, shown, colour, directory)
            compare(name, shown, expected, steps)
        sections, plain = books["sections"], books["plain"]
        checks = [
            ("page", lambda: check_page(page, sections)),
            ("text file", lambda: check_text_file(page, sections, width,
                                                  height)),
            ("printing", lambda: check_printing(page, plain, width, height)),
            ("place", lambda: check_place(page, sections, width, height)),
            ("programs", lambda: check_programs(page, width, height)),
            ("wheel and swipe", lambda: check_wheel_and_swipe(
                page, sections, width, height)),
            ("small window", lambda: check_small_window(page, sections, width,
                                                        height)),
            ("resize at once", lambda: check_resize_at_once(
                page, sections, width, height)),
            ("help file", lambda: check_help_file(page, width, height)),
            ("messages", lambda: check_messages(page, sections)),
            ("damaged pages", lambda: check_damaged_pages(page, plain)),
            ("glyphs", lambda: glyph_checks.check_glyphs(
                page, BUILD, alphabets(), fail, screens_after,
                terminal_screens, steps_of, SCRATCH)),
            ("typing", lambda: glyph_checks.check_typing(
                page, alphabets(), fail, terminal_screens, SCRATCH)),
            ("damaged glyph table", lambda: glyph_checks.check_damaged_table(
                page, BUILD, alphabets(), fail, SCRATCH, page_with_book)),
            ("firefox", lambda: firefox_checks.check_firefox(
                sections, fail, terminal_screens, steps_of, SCRATCH,
                lambda firefox: glyph_checks.check_glyphs_in_firefox(
                    firefox, alphabets(), fail, terminal_screens, steps_of,
                    SCRATCH))),
            ("reader page", lambda: chooser_checks.check_reader_page(
                page, BUILD, sections, fail, screens_after, terminal_screens,
                steps_of, SCRATCH)),
            ("browser keys", lambda: habits_checks.check_browser_keys(
                page, sections[1], fail)),
            ("habits", lambda: habits_checks.check_habits(
                page, sections[1], fail)),
            ("zoom", lambda: habits_checks.check_zoom(page, sections[1],
                                                      fail)),
            ("phone", lambda: phone_checks.check_phone(
                page, sections, fail, terminal_screens, steps_of, SCRATCH)),
            ("drawing", lambda: drawing_checks.check_drawing(
                page, bind("drawing", drawing_checks.MANUSCRIPT)[1], fail)),
        ]
        for name, check in checks:
            if not ONLY or name in ONLY:
                check()
    # Every process of the browser ended with it.
    if chromium.left_running():
        fail("the browser's processes are still running after it closed")

    if failures:
        print("%d failed" % len(failures), file=sys.stderr)
        return 1
    print("all web edition checks passed")
    return 0


def check_text_file(page, book, width, height):
    """T: the same questions and screens, and the download is, byte for
    byte, the file the terminal edition writes; for a store filled to the
    brim too."""
    full = bind("full", "Margin: 40\n\n\xB0\xB1 \u2554\u2550\u2557\n" + "".join(
        ("lorem ipsum dolor sit amet " * 8)[:214] + "\n"
        for _ in range(1700)))
    for book_path, url, range_key in [book + ("W",), book + ("S",),
                                      book + ("C",), full + ("W",)]:
        # The name as typed, ~ for the home folder once: the browser is
        # offered its last part.
        name = "~/notes/out.txt" if range_key == "C" else "notes/out.txt"
        keys = (["Enter"] if book_path == book[0] else []) + [
            "PgDn", "T", range_key, "text:" + name, "Enter"]
        steps = steps_of(keys)
        directory = tempfile.mkdtemp(dir=SCRATCH)
        os.makedirs(os.path.join(directory, "notes"))
        page.open_blank()
        shown = page_screens(page, url, steps, width, height)
        expected = terminal_screens(book_path, steps, shown, "", directory)
        compare("T " + range_key, shown, expected, steps)
        download = page.evaluate("window.quire.lastDownload()", False)
        with open(os.path.join(directory, "notes", "out.txt"), "rb") as f:
            written = f.read()
        if download is None:
            fail("T %s: nothing was handed to the browser" % range_key)
        elif download["name"] != "out.txt" or bytes(download["bytes"]) != written:
            fail("T %s: the download %r (%d bytes) is not the text file "
                 "(%d bytes)" % (range_key, download["name"],
                                 len(download["bytes"]), len(written)))


def check_printing(page, book, width, height):
    """P: the same questions and screens; the job is, byte for byte, what
    the terminal edition sends its printer, and the page lays it out as
    printed sheets."""
    book_path, url = book
    keys = ["P", "E", "W", "Enter", "Enter", "Y"]
    steps = steps_of(keys)
    directory = tempfile.mkdtemp(dir=SCRATCH)
    printer = os.path.join(directory, "printer.out")
    page.open_blank()
    shown = page_screens(page, url, steps, width, height)
    expected = terminal_screens(book_path, steps, shown, "", directory,
                                {"QUIRE_PRINTER": printer})
    compare("P", shown, expected, steps)
    job = page.evaluate("window.quire.lastPrint()", False)
    with open(printer, "rb") as f:
        printed = f.read()
    if job is None or bytes(job) != printed:
        fail("P: the page's print job is not what the printer got (%d bytes)"
             % len(printed))
    sheets = page.evaluate("""Array.from(
        document.querySelectorAll('#printout .sheet'),
        (sheet) => [sheet.children.length,
                    sheet.querySelector('.bold') ? sheet.querySelector(
                        '.bold').textContent : '',
                    sheet.textContent.includes('Line 60')])""", False)
    if len(sheets) != printed.count(b"\x0c") + 1 or sheets[0][1] != "Bold":
        fail("P: the printout's sheets are %r" % (sheets,))
    # As the print dialog prints it: a sheet to a page.
    pdf = base64.b64decode(page.send("Page.printToPDF", paperWidth=8.27,
                                     paperHeight=11.69)["data"])
    pages = len(re.findall(rb"/Type\s*/Page[^s]", pdf))
    if pages != len(sheets):
        fail("P: %d sheets print on %d pages" % (len(sheets), pages))


def check_programs(page, width, height):
    """X: the program list as usual; the question shows the command and
    that programs run only in the terminal edition, and Y runs nothing."""
    _, url = bind("programs", "One line.\n[X:date -u]Run date\nLast line.\n")
    page.open_blank()
    shown = page_screens(page, url, steps_of(["X", "Y"]), width, height)
    question = shown[1][0][-1].rstrip()
    if question != (" DATE -u (programs run only in the terminal edition) ? "
                    "(Y/N) N"):
        fail("X asks %r" % question)
    if shown[2][0] != shown[0][0]:
        fail("X and Y did not leave the page as it was")


def check_wheel_and_swipe(page, book, width, height):
    """The wheel scrolls like Up and Down, a line per notch of 40 pixels;
    a swipe up turns the page like PgDn, a swipe down like PgUp."""
    book_path, url = book
    page.open_blank()
    # A touch screen from the start: its bar of keys takes its rows at once.
    page.send("Emulation.setTouchEmulationEnabled", enabled=True,
              maxTouchPoints=5)
    page_screens(page, url, steps_of(["Enter"]), width, height)
    shown = []
    for delta in [120, -40]:
        page.send("Input.dispatchMouseEvent", type="mouseWheel", x=400,
                  y=300, deltaX=0, deltaY=delta)
        page.idle()
        shown.append(page.screen())
    for start, end in [(400, 200), (400, 200), (200, 400)]:
        page.send("Input.dispatchTouchEvent", type="touchStart",
                  touchPoints=[{"x": 400, "y": start}])
        page.send("Input.dispatchTouchEvent", type="touchMove",
                  touchPoints=[{"x": 400, "y": end}])
        page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        page.idle()
        shown.append(page.screen())
    page.send("Emulation.setTouchEmulationEnabled", enabled=False)
    keys = ["Enter", "Down", "Down", "Down", "Up", "PgDn", "PgDn", "PgUp"]
    expected = terminal_screens(book_path, steps_of(keys),
                                [shown[0]] * (len(keys) + 1), "",
                                tempfile.mkdtemp(dir=SCRATCH))
    # After Enter: the wheel's 3 lines down and 1 up, then each swipe.
    for label, got, want in zip(["the wheel", "swipe up", "swipe up",
                                 "swipe down"],
                                [shown[1]] + shown[2:],
                                [expected[5], expected[6], expected[7],
                                 expected[8]]):
        if got[:2] != want[:2]:
            fail("after %s the page shows\n%s\nnot\n%s" %
                 (label, describe(got), describe(want)))


def check_small_window(page, book, width, height):
    """A window too small for 80 x 24 shows a notice and takes no keys; at
    its size again, the screen is back as it was."""
    _, url = book
    page.open_blank()
    page_screens(page, url, steps_of(["Enter", "PgDn"]), width, height)
    before = page.screen()
    page.resize(300, 150)
    page.evaluate("new Promise((done) => requestAnimationFrame("
                  "() => setTimeout(done, 0)))")
    page.idle()
    notice = page.screen()[0]
    if notice[:1] != ["The window is too small."] or not notice[1].startswith(
            "Quire needs at least 80 x 24; this one is "):
        fail("a small window shows %r" % notice)
    page.key("PgDn")
    page.resize(width, height)
    page.evaluate("new Promise((done) => requestAnimationFrame("
                  "() => setTimeout(done, 0)))")
    page.idle()
    if page.screen() != before:
        fail("after the small window the screen is\n%s\nnot\n%s" %
             (describe(page.screen()), describe(before)))


def check_resize_at_once(page, book, width, height):
    """idle() after a resize speaks of the screen laid out for the new
    window, even before the browser's resize event has come."""
    _, url = book
    page.open_blank()
    page_screens(page, url, steps_of(["Enter", "PgDn"]), width, height)
    before = len(page.screen()[0])
    for rows in [height + 300, height - 100]:
        page.resize(width, rows)
        page.idle()
        at_once = page.screen()
        page.evaluate("new Promise((done) => requestAnimationFrame("
                      "() => setTimeout(done, 0)))")
        page.idle()
        if at_once != page.screen() or len(at_once[0]) == before:
            fail("idle() right after a resize to %d pixels gave %d rows, "
                 "a frame later %d" % (rows, len(at_once[0]),
                                       len(page.screen()[0])))
        before = len(at_once[0])
    page.resize(width, height)


def check_help_file(page, width, height):
    """--help-file puts HELP.DOC into the page: F1 shows it as the
    terminal edition shows the HELP.DOC it finds."""
    directory = tempfile.mkdtemp(dir=SCRATCH)
    help_file = os.path.join(directory, "HELP.DOC")
    with open(help_file, "w", encoding="cp437") as out:
        out.write("The help of this book\r\n\r\nPress a key.\r\n")
    book, url = bind("helped", PLAIN, ["--help-file", help_file])
    steps = steps_of(["F1", "Esc", "H"])
    page.open_blank()
    shown = page_screens(page, url, steps, width, height)
    compare("help file", shown,
            terminal_screens(book, steps, shown, "", directory), steps)
    if not any("The help of this book" in row for row in shown[1][0]):
        fail("F1 did not show the page's HELP.DOC")


DATA = re.compile(r'<script type="application/octet-stream" id="(quire-[a-z]+)"'
                  r'([^>]*)>([^<]*)</script>')


def page_data(html, name):
    """The bytes the page carries in its element `name` ("quire-book"...),
    unpacked, and the element's attributes."""
    for found in DATA.finditer(html):
        if found.group(1) == name:
            attrs = dict(re.findall(r'(data-[a-z]+)="([^"]*)"', found.group(2)))
            data = base64.b64decode(found.group(3))
            if attrs.get("data-packing") == "deflate":
                data = zlib.decompress(data)
            return data, attrs
    raise AssertionError("no element " + name)


def with_data(html, name, content, attrs):
    """`html` with the element `name` holding `content` (text) and
    `attrs`."""
    def replace(found):
        if found.group(1) != name:
            return found.group(0)
        return ('<script type="application/octet-stream" id="%s"%s>%s'
                '</script>' % (name, "".join(' %s="%s"' % kv
                                             for kv in attrs.items()),
                               content))
    return DATA.sub(replace, html)


def packed(data):
    return base64.b64encode(zlib.compress(data, 9)).decode()


def page_with_book(html, book):
    """The page `html` carrying `book` (its bytes) in place of its own."""
    return with_data(html, "quire-book", packed(book),
                     {"data-packing": "deflate", "data-length": str(len(book))})


def check_messages(page, book):
    """What the reader says without a screen reaches the page as text: the
    colour message, and the one line of a damaged book."""
    book_path, url = book
    page.open_blank()
    page.open(url + "#99")
    expected = subprocess.run([book_path, "99"], capture_output=True,
                              text=True).stdout.split("\n")[:-1]
    if page.screen()[0] != expected:
        fail("#99 shows %r, not %r" % (page.screen()[0], expected))
    # One byte of the text store changed, its CRC left as it was.
    with open(url[len("file://"):], encoding="utf-8") as f:
        html = f.read()
    payload, attrs = page_data(html, "quire-book")
    payload = bytearray(payload)
    payload[40000] ^= 1
    damaged = os.path.join(SCRATCH, "damaged.html")
    with open(damaged, "w", encoding="utf-8") as out:
        out.write(with_data(html, "quire-book", packed(payload), attrs))
    with open(book_path, "rb") as f:
        executable = bytearray(f.read())
    executable[len(executable) - len(payload) + 40000] ^= 1
    damaged_book = os.path.join(SCRATCH, "damaged")
    with open(damaged_book, "wb") as out:
        out.write(executable)
    os.chmod(damaged_book, 0o755)
    message = subprocess.run([damaged_book], capture_output=True, text=True,
                             stdin=subprocess.DEVNULL).stderr.strip()
    # The page's book is no file of the reader's: its problem names none.
    message = message.replace("the book at the end of %s: " % damaged_book,
                              "")
    page.open("file://" + damaged)
    if not message or page.screen()[0] != [message]:
        fail("the damaged page shows %r, not %r" % (page.screen()[0],
                                                    message))


def check_damaged_pages(page, book):
    """Every damage to the page's data shows one line in the page: its
    module, book or help cut short, a character that is not base64, one
    changed byte of the module under its CRC, a changed byte of the script
    (which the browser then refuses to run), and a browser with scripts
    off."""
    _, url = book
    with open(url[len("file://"):], encoding="utf-8") as f:
        html = f.read()
    helped = with_data(html, "quire-help", packed(b"Help\r\n"),
                       {"data-packing": "deflate", "data-length": "6"})
    module, module_attrs = page_data(html, "quire-module")
    book_data, book_attrs = page_data(html, "quire-book")
    content = {found.group(1): found.group(3) for found in DATA.finditer(helped)}
    changed = bytearray(module)
    changed[len(changed) // 2] ^= 0x20
    script_at = html.index("<script>") + len("<script>") + 100
    damage = "This page is damaged: "
    again = ". Get the page again from where it came from."
    cases = [
        ("the module cut", with_data(helped, "quire-module",
                                      content["quire-module"][:-400],
                                      module_attrs),
         damage + "the reader's module is cut short or changed" + again),
        ("the book cut", with_data(helped, "quire-book",
                                    content["quire-book"][:len(content["quire-book"]) // 2],
                                    book_attrs),
         damage + "the book is cut short or changed" + again),
        ("the help cut", with_data(helped, "quire-help",
                                    content["quire-help"][:8],
                                    {"data-packing": "deflate",
                                     "data-length": "6"}),
         damage + "the help is cut short or changed" + again),
        ("a character not base64", with_data(helped, "quire-book",
                                              "*" + content["quire-book"][1:],
                                              book_attrs),
         damage + "the book holds a character that is not base64" + again),
        ("a byte of the module changed",
         with_data(helped, "quire-module", packed(changed), module_attrs),
         damage + "the reader's module does not match its CRC" + again),
        ("the book without its packing", with_data(
            helped, "quire-book", packed(book_data),
            {"data-packing": "brotli", "data-length": book_attrs["data-length"]}),
         damage + "the book is packed in a way this page cannot read "
         "(brotli)" + again),
    ]
    for name, text, want in cases:
        path = os.path.join(SCRATCH, "damaged-page.html")
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        page.open_blank()
        page.open("file://" + path)
        if page.screen()[0] != [want]:
            fail("%s: the page shows %r, not %r" % (name, page.screen()[0],
                                                     want))
    # The script changed: the browser runs none of it, and after a moment
    # the page's own word shows.
    path = os.path.join(SCRATCH, "changed-script.html")
    with open(path, "w", encoding="utf-8") as out:
        out.write(html[:script_at] + ("x" if html[script_at] != "x" else "y") +
                  html[script_at + 1:])
    page.open_blank()
    page.send("Page.navigate", url="file://" + path)
    page.wait_event("Page.loadEventFired")
    shown = page.evaluate("""new Promise((done) => setTimeout(() => done(
        [typeof window.quire, getComputedStyle(
            document.getElementById('stopped')).visibility,
         document.getElementById('stopped').textContent]), 2500))""")
    if shown[:2] != ["undefined", "visible"] or not shown[2].startswith(
            damage + "its script has been changed"):
        fail("a changed script shows %r" % (shown,))
    # Scripts off: the <noscript> word.
    page.send("Emulation.setScriptExecutionDisabled", value=True)
    try:
        page.send("Page.navigate", url=url)
        page.wait_event("Page.loadEventFired")
        shown = page.evaluate("document.body.innerText", False)
        if not shown.startswith("This page reads its book with JavaScript, "
                                "which is off for it."):
            fail("with scripts off the page shows %r" % shown)
    finally:
        page.send("Emulation.setScriptExecutionDisabled", value=False)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def check_page(page, book):
    """The page asks for nothing beyond itself, keeps to at most 1 MB, and
    lets only its own script and style run."""
    _, url = book
    page.open_blank()
    page.send("Network.enable")
    page.events.clear()
    page.open(url)
    page.key("PgDn")
    page.idle()
    requested = [e["params"]["request"]["url"] for e in page.events
                 if e.get("method") == "Network.requestWillBeSent"]
    page.send("Network.disable")
    if requested != [url]:
        fail("the page asked for %r" % requested)
    size = os.path.getsize(url[len("file://"):])
    if size > 1 << 20:
        fail("the page is %d bytes, more than 1 MB" % size)
    # A small book makes a small page: its payload is packed, and the page
    # is the page reader and little more.
    _, small = bind("small", "A book of one line.\n")
    reader = os.path.getsize(os.path.join(BUILD, "readers", "web",
                                          "reader.html"))
    grown = os.path.getsize(small[len("file://"):]) - reader
    if grown > 2048:
        fail("a book of one line makes the page reader %d bytes larger" %
             grown)
    # From a web server, as from the disk.
    first = page_screens(page, url, [], 800, 600)[0]
    handler = functools.partial(QuietHandler, directory=SCRATCH)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        page.open("http://127.0.0.1:%d/%s" % (server.server_port,
                                               os.path.basename(url)))
        if page.screen() + (page.cursor(),) != first:
            fail("served over HTTP, the page shows\n%s" %
                 describe(page.screen()))
    finally:
        server.shutdown()
        server.server_close()
    policy = page.evaluate("document.querySelector("
                           "'meta[http-equiv=Content-Security-Policy]')"
                           ".content", False)
    if "default-src 'none'" not in policy or "unsafe-inline" in policy:
        fail("the page's policy is %r" % policy)


def check_place(page, book, width, height):
    """The place is kept when the page goes, and Ctrl+S goes back to it."""
    _, url = book
    page.open_blank()
    page_screens(page, url, steps_of(["Enter", "PgDn", "PgDn", "Right"]),
                 width, height)
    where = page.screen()
    page.send("Page.navigate", url="about:blank")
    page.wait_event("Page.loadEventFired")
    again = page_screens(page, url, steps_of(["Enter", "Ctrl+S"]), width,
                         height)
    if again[-1][:2] != where:
        fail("Ctrl+S after reopening shows\n%s\nnot the place left\n%s" %
             (describe(again[-1]), describe(where)))


if __name__ == "__main__":
    try:
        code = main()
    finally:
        shutil.rmtree(SCRATCH, ignore_errors=True)
    sys.exit(code)
