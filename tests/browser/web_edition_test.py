"""The web edition in headless Chromium against the terminal edition: for
each book and key sequence, the page's cells after every key are the
screen memory the reader on the headless platform holds for the same book
and keys, and what T hands the browser is the text file it writes.
    /usr/bin/python3 web_edition_test.py BUILD_DIR"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402
from browser import ALT, CTRL, SHIFT  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
ONLY = sys.argv[2:]  # Case names, to run only those.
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
    else:
        ascii_code, scan = ord(name.encode("cp437")), 0
    return "k:%d:%d" % (ascii_code, scan)


def page_screens(page, url, steps, width, height):
    """The page's screens: the first, then one after each step."""
    page.resize(width, height)
    page.open(url)
    screens = [page.screen()]
    for kind, value in steps:
        if kind == "resize":
            page.resize(width, value)
            # The window's resize event comes with the next frame.
            page.evaluate("new Promise((done) => requestAnimationFrame("
                          "() => setTimeout(done, 0)))")
        else:
            type_key(page, value)
        page.idle()
        screens.append(page.screen())
    return screens


def terminal_screens(book, steps, rows_seen, colour, directory):
    """The terminal edition's screens for the same keys; a resize to the
    rows the page showed after it."""
    items = []
    for (kind, value), (text, _) in zip(steps, rows_seen[1:]):
        items.append("r:%d" % len(text) if kind == "resize"
                     else pc_item(value))
    command = [DUMP, book, str(len(rows_seen[0][0]))]
    command += [colour] if colour else []
    output = subprocess.run(command + ["--"] + items, cwd=directory,
                            env=dict(os.environ, XDG_STATE_HOME=directory,
                                     HOME=directory),
                            capture_output=True, text=True, check=True,
                            timeout=60).stdout
    lines = output.split("\n")
    screens = []
    i = 0
    while i < len(lines) and lines[i].startswith("screen "):
        rows = int(lines[i].split()[1])
        text = lines[i + 1:i + 1 + rows]
        attrs = [[int(row[c:c + 2], 16) for c in range(0, 160, 2)]
                 for row in lines[i + 1 + rows:i + 1 + 2 * rows]]
        screens.append((text, attrs))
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
        check_text_file(page, books["sections"], width, height)
        check_place(page, books["sections"], width, height)
    if failures:
        print("%d failed" % len(failures), file=sys.stderr)
        return 1
    print("all web edition checks passed")
    return 0


def check_text_file(page, book, width, height):
    """T: the same questions and screens, and the download is, byte for
    byte, the file the terminal edition writes."""
    book_path, url = book
    for range_key in ["W", "S", "C"]:
        keys = ["Enter", "PgDn", "T", range_key, "text:notes/out.txt",
                "Enter"]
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
    if again[-1] != where:
        fail("Ctrl+S after reopening shows\n%s\nnot the place left\n%s" %
             (describe(again[-1]), describe(where)))


if __name__ == "__main__":
    sys.exit(main())
