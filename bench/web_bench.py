"""The web edition's page in headless Chromium: its size, load to first
screen, and key to repaint, each against its target.
    /usr/bin/python3 web_bench.py BUILD_DIR MANUSCRIPT WORK_DIR"""

import os
import re
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "browser"))
import browser  # noqa: E402

LOADS = 20
KEYS = 200

build, manuscript, work = (os.path.abspath(a) for a in sys.argv[1:4])
os.makedirs(work, exist_ok=True)
page = os.path.join(work, "guide.html")
subprocess.run([os.path.join(build, "quire-bind"), "--html", "-o", page,
                manuscript], check=True)
with open(page, "rb") as f:
    html = f.read()
# The page's data elements: their attributes, then the base64 (packed).
wasm = re.search(rb'id="quire-module"[^>]*>([A-Za-z0-9+/=]*)<', html)
book = re.search(rb'id="quire-book"[^>]*>([A-Za-z0-9+/=]*)<', html)

# The reader's own time to its first wait, from the start of navigation.
FIRST_SCREEN = """window.quire.idle().then(() =>
    performance.getEntriesByName('quire-first-screen')[0].startTime)"""
# Keys dispatched in the page itself, so that the DevTools round trip is not
# counted: to the screen drawn and the reader waiting again, and to the
# frame after it.
KEY_TIMES = """(async () => {
  const repaint = [], frame = [];
  for (let i = 0; i < %d; ++i) {
    const key = ['PageDown', 'ArrowDown', 'PageUp', 'ArrowUp'][i %% 4];
    const start = performance.now();
    document.dispatchEvent(new KeyboardEvent('keydown', {key}));
    await window.quire.idle();
    repaint.push(performance.now() - start);
    await new Promise((done) => requestAnimationFrame(done));
    frame.push(performance.now() - start);
  }
  return [repaint, frame];
})()""" % KEYS

loads = []
with browser.Browser(800, 600) as chromium:
    tab = chromium.page()
    for _ in range(LOADS):
        tab.open_blank()
        tab.open("file://" + page)
        loads.append(tab.evaluate(FIRST_SCREEN))
    tab.key("Enter")
    tab.idle()
    repaint, frame = tab.evaluate(KEY_TIMES)


def p95(values):
    return sorted(values)[int(len(values) * 0.95) - 1]


rows = [
    ("page size of the guide (KB)", len(html) / 1024, "<= 1024", len(html) <= 1 << 20),
    ("  reader module, packed, base64 (KB)", len(wasm.group(1)) / 1024 if wasm else 0, "", None),
    ("  book payload, packed, base64 (KB)", len(book.group(1)) / 1024 if book else 0, "", None),
    ("load to first screen, median (ms)", statistics.median(loads), "<= 200",
     statistics.median(loads) <= 200),
    ("load to first screen, worst (ms)", max(loads), "", None),
    ("key to repaint, median (ms)", statistics.median(repaint), "<= 16",
     statistics.median(repaint) <= 16),
    ("key to repaint, 95th percentile (ms)", p95(repaint), "<= 16", p95(repaint) <= 16),
    ("key to next frame, median (ms)", statistics.median(frame), "", None),
]
for name, value, target, met in rows:
    verdict = "" if met is None else ("met" if met else "NOT MET")
    print("%-40s %10.2f   %s%s" % (name, value, target + ": " if target else "",
                                   verdict))
