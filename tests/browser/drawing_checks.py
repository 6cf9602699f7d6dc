"""The page's drawing, by its pixels: at window widths from 320 to 3840
pixels and at 1, 2 and 3 device pixels to a CSS pixel, no glyph is clipped
(underscores and descenders reach as far below the baseline as the same
glyph drawn free of any row does), box-drawing lines join across rows and
columns, and blocks fill their cells without seams."""

import base64

import png

# Each text row of the book: box lines, the glyphs that reach lowest, a
# horizontal line into a cross, two blocks side by side.
LINE = "\u2502_gjy\u2502\u2500\u253c\u2588\u2588\u2502"
COLUMN = {c: i + 1 for i, c in reversed(list(enumerate(LINE)))}
MANUSCRIPT = "Title: Drawing\n\n" + (LINE + "\n") * 60

SIZES = [(320, 568), (390, 844), (480, 800), (700, 800), (844, 390),
         (900, 700), (1280, 800), (1920, 1080), (3840, 2160)]
DENSITIES = [1, 2, 3]
FIRST_ROW, LAST_ROW = 2, 4  # Text rows under the top bar.


def luminance(pixel):
    r, g, b = pixel
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


class Shot:
    """A screenshot of a clip of the page, read as coverage: 0 where the
    background shows, 1 where the foreground does."""

    def __init__(self, page, x, y, width, height, dpr, fore, back):
        data = page.send("Page.captureScreenshot", format="png", clip={
            "x": x, "y": y, "width": width, "height": height, "scale": 1},
            captureBeyondViewport=False)["data"]
        self.image = png.read(base64.b64decode(data))
        self.x, self.y, self.dpr = x, y, dpr
        self.fore, self.back = luminance(fore), luminance(back)

    def coverage(self, px, py):
        """At device pixel (px, py) of the clip."""
        if not (0 <= px < self.image.width and 0 <= py < self.image.height):
            return 0.0
        value = luminance(self.image.pixel(px, py))
        c = (value - self.back) / (self.fore - self.back)
        return min(1.0, max(0.0, c))

    def device(self, css_x, css_y):
        return (round((css_x - self.x) * self.dpr),
                round((css_y - self.y) * self.dpr))

    def lowest(self, left, top, right, bottom, baseline):
        """How many device pixels below `baseline` the lowest ink in a
        rectangle (CSS pixels) reaches, or None when there is none."""
        x0, y0 = self.device(left, top)
        x1, y1 = self.device(right, bottom)
        _, base = self.device(0, baseline)
        inked = [py for py in range(y0, y1)
                 if max(self.coverage(px, py) for px in range(x0, x1)) > 0.15]
        return max(inked) + 1 - base if inked else None


def colours(page):
    """The text rows' foreground and background, as the page styles them."""
    return page.evaluate("""(() => {
        const span = document.querySelectorAll('#screen .row')[1]
                         .querySelector('span');
        const style = getComputedStyle(span);
        const rgb = (c) => c.match(/\\d+/g).slice(0, 3).map(Number);
        return [rgb(style.color), rgb(style.backgroundColor), style.fontFamily];
    })()""", False)


def free_lowest(page, glyph, size, family, fore, back, dpr):
    """How far below its baseline `glyph` reaches drawn on its own, far
    from any row's edge, in device pixels."""
    page.evaluate("""((glyph, size, family, fore, back) => {
        const probe = document.createElement('div');
        probe.id = 'free-glyph';
        probe.textContent = glyph;
        const mark = document.createElement('span');
        mark.id = 'free-baseline';
        mark.style.cssText = 'display:inline-block;width:0;height:0;' +
                             'vertical-align:baseline';
        probe.append(mark);
        probe.style.cssText = 'position:fixed;left:0;top:0;z-index:9;' +
            'padding:' + size + 'px;line-height:3;white-space:pre;' +
            'font-size:' + size + 'px;font-family:' + family + ';' +
            'color:rgb(' + fore + ');background:rgb(' + back + ')';
        document.body.appendChild(probe);
    })(%s, %s, %s, %s, %s)""" % tuple(
        map(repr_js, [glyph, size, family, fore, back])), False)
    box = page.evaluate("""(() => { const r = document.getElementById(
        'free-glyph').getBoundingClientRect();
        return [r.left, r.top, r.width, r.height, document.getElementById(
            'free-baseline').getBoundingClientRect().top]; })()""", False)
    # Drawn before it is taken.
    page.evaluate("new Promise((done) => requestAnimationFrame(() => "
                  "requestAnimationFrame(done)))")
    shot = Shot(page, box[0], box[1], box[2], box[3], dpr, fore, back)
    page.evaluate("document.getElementById('free-glyph').remove()", False)
    # Within its padding: the edges of the clip may show what is around it.
    return shot.lowest(box[0] + size / 2, box[1] + size / 2,
                       box[0] + box[2] - size / 2, box[1] + box[3] - size / 2,
                       box[4])


def repr_js(value):
    import json
    return json.dumps(value)


def check_drawing(page, url, fail):
    page.open_blank()
    for width, height in SIZES:
        for dpr in DENSITIES:
            label = "%dx%d at %dx" % (width, height, dpr)
            page.send("Emulation.setDeviceMetricsOverride", width=width,
                      height=height, deviceScaleFactor=dpr, mobile=False)
            page.open(url)
            layout = page.evaluate("window.quire.layout()", False)
            text = page.evaluate("window.quire.screenText()", False)
            if len(text) < 24 or not text[FIRST_ROW - 1].startswith(LINE):
                fail("drawing, %s: the screen shows %r" % (label, text[:3]))
                continue
            fore, back, family = colours(page)
            cw, rh = layout["cellWidth"], layout["rowHeight"]
            left, top = layout["left"], layout["top"]
            for name, value in [("cell width", cw), ("row height", rh)]:
                if abs(value * dpr - round(value * dpr)) > 0.01:
                    fail("drawing, %s: the %s is %.3f device pixels" %
                         (label, name, value * dpr))

            def cell(column, row):
                x = left + (column - 1) * cw
                y = top + (row - 1) * rh
                return x, y, x + cw, y + rh

            x0, y0, _, _ = cell(1, FIRST_ROW)
            _, _, x1, y1 = cell(len(LINE), LAST_ROW)
            shot = Shot(page, x0, y0, x1 - x0, y1 - y0, dpr, fore, back)
            problems = []
            # Underscores and descenders: as low below the baseline as drawn
            # free, give or take a device pixel.
            baseline = page.evaluate("""(() => {
                const span = document.querySelectorAll('#screen .row')[%d]
                                 .querySelector(':scope > span:not(.box)');
                const mark = document.createElement('span');
                mark.style.cssText = 'display:inline-block;width:0;' +
                                     'height:0;vertical-align:baseline';
                span.append(mark);
                const at = mark.getBoundingClientRect().top;
                mark.remove();
                return at; })()""" % FIRST_ROW, False)
            for glyph in "_gjy":
                left_, top_, right_, bottom_ = cell(COLUMN[glyph], FIRST_ROW + 1)
                low = shot.lowest(left_, top_, right_, bottom_, baseline)
                free = free_lowest(page, glyph, layout["font"], family, fore,
                                   back, dpr)
                if free is None or low is None or low < free - 1:
                    problems.append("%r reaches %s device pixels below the "
                                    "baseline, drawn free %s" %
                                    (glyph, low, free))
            # The vertical line, through every device pixel of three rows
            # (a line thinner than a pixel may be faint, never missing).
            lx, _, rx, _ = cell(COLUMN["\u2502"], FIRST_ROW)
            px0, py0 = shot.device(lx, y0)
            px1, py1 = shot.device(rx, y1)
            gaps = [py for py in range(py0, py1)
                    if max(shot.coverage(px, py) for px in range(px0, px1)) < 0.25]
            if gaps:
                problems.append("the vertical line has gaps at %d of %d "
                                "device rows" % (len(gaps), py1 - py0))
            # The horizontal line into the cross: no gap across the two.
            hx0, hy0, _, hy1 = cell(COLUMN["\u2500"], FIRST_ROW + 1)
            _, _, hx1, _ = cell(COLUMN["\u253c"], FIRST_ROW + 1)
            qx0, qy0 = shot.device(hx0, hy0)
            qx1, qy1 = shot.device(hx1, hy1)
            line_y = max(range(qy0, qy1), key=lambda py: sum(
                shot.coverage(px, py) for px in range(qx0, qx1)))
            gaps = [px for px in range(qx0, qx1)
                    if max(shot.coverage(px, py)
                           for py in range(line_y - 1, line_y + 2)) < 0.25]
            if gaps:
                problems.append("the horizontal line has gaps at %d of %d "
                                "device columns" % (len(gaps), qx1 - qx0))
            # Two blocks in three rows: solid, no seam between them or
            # between the rows.
            bx0, _, _, _ = cell(COLUMN["\u2588"], FIRST_ROW)
            _, _, bx1, _ = cell(COLUMN["\u2588"] + 1, FIRST_ROW)
            ax0, ay0 = shot.device(bx0, y0)
            ax1, ay1 = shot.device(bx1, y1)
            thin = sum(1 for py in range(ay0, ay1)
                       for px in range(ax0 + 1, ax1 - 1)
                       if shot.coverage(px, py) < 0.9)
            if thin:
                problems.append("the blocks have %d device pixels not "
                                "filled" % thin)
            if problems:
                fail("drawing, %s (font %.2f px, cells %.2f x %.2f): %s" %
                     (label, layout["font"], cw, rh, "; ".join(problems)))
    page.send("Emulation.clearDeviceMetricsOverride")
