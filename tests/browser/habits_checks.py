"""The browser's habits on a desktop page: its own keys stay its own
(defaultPrevented and the screen unchanged) unless the reader has a command
on them, the tab is named after the book, copies have no trailing blanks,
the browser's own print shows the screen and never a job of before, a page
hidden keeps the place, and forced colours keep the menu's highlight."""

from browser import ALT, CTRL, SHIFT

# [key as the tests name it, modifiers, whether the page takes it]
KEYS = [
    ("f", CTRL, False), ("g", CTRL, False), ("F3", 0, False),
    ("p", CTRL, False), ("r", CTRL, False), ("F5", 0, False),
    ("F11", 0, False), ("F12", 0, False), ("F6", 0, False),
    ("Left", ALT, False), ("Right", ALT, False), ("d", ALT, False),
    ("a", CTRL, False), ("d", CTRL, False), ("h", CTRL, False),
    ("u", CTRL, False), ("i", CTRL | SHIFT, False), ("t", CTRL, False),
    ("w", CTRL, False), ("-", CTRL, False), ("0", CTRL, False),
    # The reader's own.
    ("s", CTRL, True), ("l", CTRL, True), ("F1", 0, True),
    ("F10", 0, True), ("Tab", 0, True), ("Esc", 0, True), ("PgDn", 0, True),
    ("PgDn", ALT, True), ("c", ALT, True), ("f", 0, True), ("Down", 0, True),
]


def check_browser_keys(page, url, fail):
    page.open_blank()
    page.open(url)
    page.key("Enter")  # Out of the menu, onto the text.
    page.idle()
    page.evaluate("""window.seenKeys = [];
        window.addEventListener('keydown', (e) => window.seenKeys.push(
            [e.key, e.defaultPrevented]));""", False)
    for key, modifiers, taken in KEYS:
        before = page.screen()
        page.evaluate("window.seenKeys.length = 0", False)
        page.key(key, modifiers)
        page.idle()
        seen = page.evaluate("window.seenKeys", False)
        prevented = bool(seen) and seen[0][1]
        name = "%s%s%s%s" % ("Ctrl+" if modifiers & CTRL else "",
                             "Alt+" if modifiers & ALT else "",
                             "Shift+" if modifiers & SHIFT else "", key)
        if not seen:
            fail("browser keys: %s never reached the page" % name)
        elif prevented != taken:
            fail("browser keys: %s is %s by the page" %
                 (name, "taken" if prevented else "left to the browser"))
        elif not taken and page.screen() != before:
            fail("browser keys: %s, left to the browser, changed the screen"
                 % name)
        if taken and key not in ("Down", "PgDn"):
            # Back to the text as it was: each key's screen is its own.
            page.open(url)
            page.key("Enter")
            page.idle()
            page.evaluate("""window.seenKeys = [];
                window.addEventListener('keydown', (e) => window.seenKeys.push(
                    [e.key, e.defaultPrevented]));""", False)


def check_habits(page, url, fail):
    page.open_blank()
    page.open(url)
    title = page.evaluate("document.title", False)
    if title != "Web edition":
        fail("the tab is called %r, not after the book's banner" % title)
    # The browser's own print before any P: the screen's text.
    printed = page.evaluate("""(() => {
        window.dispatchEvent(new Event('beforeprint'));
        return Array.from(document.getElementById('printout').children,
                          (line) => line.textContent); })()""", False)
    screen = [line.rstrip() for line in page.screen()[0]]
    if printed != screen:
        fail("the browser's print before any P shows %r" % printed[:5])
    # A copy of the screen: no blanks at the ends of its lines.
    copied = page.evaluate("""(() => {
        const rows = document.querySelectorAll('#screen .row');
        const range = document.createRange();
        range.setStartBefore(rows[2]);
        range.setEndAfter(rows[5]);
        const selection = window.getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
        const event = new ClipboardEvent('copy', {
            clipboardData: new DataTransfer(), cancelable: true});
        document.dispatchEvent(event);
        selection.removeAllRanges();
        return [event.defaultPrevented, event.clipboardData.getData(
            'text/plain')]; })()""", False)
    lines = copied[1].split("\n")
    if not copied[0] or any(line != line.rstrip(" \u00a0") for line in lines) \
            or lines[0] != screen[2]:
        fail("a copy of rows 3 to 6 gives %r" % copied[1][:300])
    # Hidden, the page keeps the place: a phone may end it without a word.
    page.key("Enter")
    page.key("PgDn")
    page.idle()
    kept = page.evaluate("""(() => {
        localStorage.clear();
        Object.defineProperty(document, 'visibilityState',
                              {value: 'hidden', configurable: true});
        document.dispatchEvent(new Event('visibilitychange'));
        return Object.entries(localStorage); })()""", False)
    if not any(k.startswith("quire/") for k, _ in kept):
        fail("a page hidden kept no place: %r" % kept)
    # Forced colours: the menu's highlight stays apart from its entries.
    page.open_blank()
    page.send("Emulation.setEmulatedMedia",
              features=[{"name": "forced-colors", "value": "active"}])
    try:
        page.open(url)
        looks = page.evaluate("""(() => {
            const spans = [...document.querySelectorAll('#screen .row span')];
            const of = (span) => getComputedStyle(span).backgroundColor;
            const chosen = spans.find((s) => s.textContent.includes('The storm') &&
                                             s.classList.contains('hi'));
            const other = spans.find((s) => s.textContent.includes('The morning'));
            return [chosen ? of(chosen) : null, other ? of(other) : null]; })()""",
            False)
        if looks[0] is None or looks[0] == looks[1]:
            fail("in forced colours the menu's choice looks like the rest: %r"
                 % looks)
    finally:
        page.send("Emulation.setEmulatedMedia", features=[])


def check_zoom(page, url, fail):
    """Zooming in (the window's device pixels the same, more of them to a
    CSS pixel) keeps the cells' CSS size, so the text grows and fewer rows
    fit; too far, the window is too small; zoomed out again, the screen is
    as it was."""
    def zoom(factor):
        page.send("Emulation.setDeviceMetricsOverride",
                  width=round(1280 / factor), height=round(800 / factor),
                  deviceScaleFactor=factor, mobile=False)
        page.evaluate("new Promise((done) => requestAnimationFrame("
                      "() => setTimeout(done, 0)))")
        page.idle()
        return (page.evaluate("window.quire.layout()", False),
                page.screen()[0])

    page.open_blank()
    page.send("Emulation.setDeviceMetricsOverride", width=1280, height=800,
              deviceScaleFactor=1, mobile=False)
    try:
        page.open(url)
        page.key("Enter")
        page.idle()
        at_first, shown = zoom(1)
        larger, fewer = zoom(1.25)
        if larger["cellWidth"] != at_first["cellWidth"] or \
                len(fewer) >= len(shown) or len(fewer) < 24:
            fail("zoomed in, cells of %.2f pixels and %d rows, not %.2f and "
                 "fewer than %d" % (larger["cellWidth"], len(fewer),
                                    at_first["cellWidth"], len(shown)))
        _, notice = zoom(2)
        if notice[:1] != ["The window is too small."]:
            fail("zoomed in twice, the page shows %r" % notice[:2])
        back, again = zoom(1)
        if back["cellWidth"] != at_first["cellWidth"] or again != shown:
            fail("zoomed out again, the screen is not as it was")
    finally:
        page.send("Emulation.clearDeviceMetricsOverride")
