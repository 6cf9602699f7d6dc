"""The web edition on a phone, through DevTools' device emulation and touch
events: the layout fills the screen, a tap opens a menu entry and presses
the keys the bars name, swipes page and go sideways, the phone's keyboard
(the page's input element) types into find and the file name, a long
press marks, T hands the marked text over, and Q ends the book with its
place kept. Every screen is the terminal edition's for the same keys."""

import os
import tempfile
import time

PHONE = (390, 844, 3)


def touch(page, points):
    """A one-finger touch through `points` [(x, y)...], quickly."""
    page.send("Input.dispatchTouchEvent", type="touchStart",
              touchPoints=[{"x": points[0][0], "y": points[0][1]}])
    for x, y in points[1:]:
        page.send("Input.dispatchTouchEvent", type="touchMove",
                  touchPoints=[{"x": x, "y": y}])
    page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    page.idle()


def hold(page, x, y, seconds=0.8):
    page.send("Input.dispatchTouchEvent", type="touchStart",
              touchPoints=[{"x": x, "y": y}])
    time.sleep(seconds)
    page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    page.idle()


def cell_point(page, row, column):
    """The middle of a cell, in CSS pixels."""
    layout = page.evaluate("window.quire.layout()", False)
    return (layout["left"] + (column - 0.5) * layout["cellWidth"],
            layout["top"] + (row - 0.5) * layout["rowHeight"])


def tap_text(page, text, row=None):
    """Taps the first cell of `text` where the screen shows it."""
    rows = page.screen()[0]
    for r, line in enumerate(rows, 1):
        if (row is None or r == row) and text in line:
            x, y = cell_point(page, r, line.index(text) + 1)
            touch(page, [(x, y)])
            return True
    return False


def focused_entry(page):
    return page.evaluate("document.activeElement === "
                         "document.getElementById('entry')", False)


def check_phone(page, book, fail, terminal_screens, steps_of, scratch):
    book_path, url = book
    width, height, dpr = PHONE
    page.open_blank()
    page.send("Emulation.setDeviceMetricsOverride", width=width,
              height=height, deviceScaleFactor=dpr, mobile=True)
    page.send("Emulation.setTouchEmulationEnabled", enabled=True,
              maxTouchPoints=5)
    try:
        page.open(url)
        shown = [page.screen() + (page.cursor(),)]
        layout = page.evaluate("""(() => {
            const frame = document.getElementById('frame').getBoundingClientRect();
            const keys = document.getElementById('keys');
            const bar = document.getElementById('touchbar').getBoundingClientRect();
            return {frame: [frame.left, frame.right, frame.bottom],
                    bar: [bar.height, bar.bottom],
                    help: [keys.scrollWidth, keys.clientWidth,
                           keys.getBoundingClientRect().bottom,
                           keys.textContent]}; })()""", False)
        left, right, bottom = layout["frame"]
        if left < -0.5 or right > width + 0.5:
            fail("phone: the screen runs from %.1f to %.1f of %d pixels" %
                 (left, right, width))
        if layout["bar"][0] < 30:
            fail("phone: no bar of the keys a phone lacks (%r)" %
                 layout["bar"])
        if layout["help"][0] > layout["help"][1] or \
                layout["help"][2] > height + 0.5:
            fail("phone: the help line runs off the page: %r" %
                 layout["help"])
        if "Tap" not in layout["help"][3] or "Alt+PgUp" in layout["help"][3]:
            fail("phone: the help line says %r" % layout["help"][3])
        if len(shown[0][0]) != 50 or layout["help"][2] < 0.9 * height:
            fail("phone: %d rows, the page's last line ends at %.0f of %d" %
                 (len(shown[0][0]), layout["help"][2], height))
        keys = []
        after = []  # How many keys in all each screen shown comes after.

        def step(action, *key_names):
            action()
            keys.extend(key_names)
            after.append(len(keys))
            shown.append(page.screen() + (page.cursor(),))

        # The menu's second entry, tapped; then a swipe up, a swipe left.
        step(lambda: tap_text(page, "The morning") or
             fail("phone: no entry 'The morning' on the menu"),
             "Down", "Enter")
        mid_x, mid_y = width / 2, height / 3
        step(lambda: touch(page, [(mid_x, mid_y + 100), (mid_x, mid_y)]),
             "PgDn")
        step(lambda: touch(page, [(mid_x + 80, mid_y), (mid_x - 80, mid_y)]),
             "Right")
        step(lambda: touch(page, [(mid_x, mid_y), (mid_x, mid_y + 100)]),
             "PgUp")
        # Find, typed on the phone's keyboard.
        step(lambda: tap_text(page, "<F>ind", len(shown[-1][0])), "F")
        if not focused_entry(page):
            fail("phone: find's prompt brought no keyboard up")
        step(lambda: page.send("Input.insertText", text="stor"), *"stor")
        step(lambda: page.send("Input.insertText", text="m"), "m")
        step(lambda: page.key("Enter"), "Enter")
        step(lambda: tap_text(page, "<G>lobal", len(shown[-1][0])), "G")
        if focused_entry(page):
            fail("phone: the keyboard stayed up after the prompt")
        # A long press marks; a swipe stretches the block; T sends it.
        step(lambda: hold(page, mid_x, mid_y), "B")
        step(lambda: touch(page, [(mid_x, mid_y + 100), (mid_x, mid_y)]),
             "PgDn")
        step(lambda: tap_text(page, "<T>o file", len(shown[-1][0])), "T")
        step(lambda: tap_text(page, "<M>arked", len(shown[-1][0])), "M")
        step(lambda: page.send("Input.insertText", text="marked.txt"),
             *"marked.txt")
        step(lambda: page.key("Enter"), "Enter")
        download = page.evaluate("window.quire.lastDownload()", False)
        # Q on the bar ends the book, and its place is kept.
        page.evaluate("localStorage.clear()", False)
        step(lambda: tap_text(page, "<Q>uit", len(shown[-1][0])), "Q")
        kept = page.evaluate("Object.keys(localStorage)", False)
        directory = tempfile.mkdtemp(dir=scratch)
        expected = terminal_screens(book_path, steps_of(keys),
                                    [shown[0]] * (len(keys) + 1), "",
                                    directory)
        # After each step, the terminal edition's screen after its keys;
        # the last one (Q) ends both.
        wanted = [expected[0]] + [expected[n] for n in after
                                  if n < len(expected)]
        for i, (got, want) in enumerate(zip(shown, wanted)):
            if got[:2] != want[:2]:
                fail("phone, step %d (after %s): the page shows\n%s\nnot\n%s"
                     % (i, keys[:after[i - 1]] if i else [],
                        "\n".join(got[0]), "\n".join(want[0])))
                break
        written = os.path.join(directory, "marked.txt")
        if download is None or not os.path.exists(written) or \
                bytes(download["bytes"]) != open(written, "rb").read():
            fail("phone: T's download is not the terminal edition's file")
        if not any(k.startswith("quire/") for k in kept):
            fail("phone: Q kept no place (%r)" % kept)
    finally:
        page.send("Emulation.setTouchEmulationEnabled", enabled=False)
        page.send("Emulation.clearDeviceMetricsOverride")
