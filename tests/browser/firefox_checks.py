"""The web edition in Firefox ESR headless: the first screen and a few
keys read cell for cell as the terminal edition's, and a screenshot shows
them (the bar in its colour where the bar is, the page's text where it
is), the browser's processes all ended after."""

import tempfile

import firefox
import png

KEYS = ["Enter", "PgDn", "Down", "Right", "F1", "Esc"]


def check_firefox(book, fail, terminal_screens, steps_of, scratch,
                  more=None):
    """`more`, when given, checks more in the same browser after."""
    book_path, url = book
    try:
        browser = firefox.Firefox(800, 600)
    except firefox.Error as error:
        fail("firefox: %s" % error)
        return
    with browser:
        browser.open(url)
        shown = [browser.screen()]
        for key in KEYS:
            browser.key(key)
            shown.append(browser.screen())
        expected = terminal_screens(book_path, steps_of(KEYS),
                                    [s + ("",) for s in shown], "",
                                    tempfile.mkdtemp(dir=scratch))
        for i, (got, want) in enumerate(zip(shown, expected)):
            if got[:2] != want[:2]:
                fail("firefox, screen %d, shows\n%s\nnot\n%s" %
                     (i, "\n".join(got[0]), "\n".join(want[0])))
                break
        # What the screenshot shows where the bars and the text are.
        looks = browser.evaluate("""(() => {
            const rows = document.querySelectorAll('#screen .row');
            // The last cell of a row, a blank in its span's background.
            const at = (row) => { const r = rows[row].getBoundingClientRect();
                const span = rows[row].lastElementChild;
                const c = getComputedStyle(span).backgroundColor.match(/\\d+/g);
                return [r.right - window.quire.layout().cellWidth / 2,
                        r.top + r.height / 2,
                        c.slice(0, 3).map(Number)]; };
            return [at(0), at(5), window.devicePixelRatio]; })()""")
        image = png.read(browser.screenshot())
        dpr = looks[2]
        for x, y, colour in looks[:2]:
            pixel = image.pixel(int(x * dpr), int(y * dpr))
            if max(abs(a - b) for a, b in zip(pixel, colour)) > 8:
                fail("firefox: the screenshot shows %r at (%d, %d), not the "
                     "row's background %r" % (pixel, x, y, colour))
        if more is not None:
            more(browser)
    if browser.left_running():
        fail("firefox's processes are still running after it closed")
