"""The web edition on a long book: a generated text of about 5 MB bound into
a page, loaded to its first screen in headless Chromium and in Firefox ESR
(target: under a second), with where the time goes, and End from the first
page, which reads the last volume.
    /usr/bin/python3 web_long_book.py BUILD_DIR VOCABULARY WORK_DIR [BYTES]
VOCABULARY is any English text; its words make the book's."""

import os
import random
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "browser"))
import browser  # noqa: E402
import firefox  # noqa: E402

LOADS = 7
LINES_PER_SECTION = 500

build, vocabulary, work = (os.path.abspath(a) for a in sys.argv[1:4])
target = int(sys.argv[4]) if len(sys.argv) > 4 else 5_000_000
os.makedirs(work, exist_ok=True)


def make_text(size):
    """Prose of a fixed seed: sentences of the vocabulary's words, each word
    as likely as any other (harder to pack than real prose), in lines of 22
    to 72 characters and sections of LINES_PER_SECTION lines."""
    with open(vocabulary, encoding="utf-8", errors="replace") as f:
        words = sorted(set(w.lower() for w in re.findall(r"[A-Za-z]{2,}",
                                                         f.read())))
    seed = random.Random(54321)
    out = ["Banner: A long book for the web\n\n"]
    written = lines = 0
    start = True
    while written < size:
        if lines % LINES_PER_SECTION == 0:
            out.append("# Chapter %d\n" % (lines // LINES_PER_SECTION + 1))
        width = seed.randint(22, 72)
        line = ""
        while len(line) < width:
            word = seed.choice(words)
            if start:
                word = word.capitalize()
            start = seed.random() < 0.08
            line += (" " if line else "") + word + ("." if start else "")
        out.append(line + "\n")
        written += len(line) + 1
        lines += 1
    return "".join(out), lines, written


manuscript = os.path.join(work, "long-book.txt")
page = os.path.join(work, "long-book.html")
text, line_count, text_bytes = make_text(target)
with open(manuscript, "w", encoding="utf-8") as out:
    out.write(text)
started = time.monotonic()
subprocess.run([os.path.join(build, "quire-bind"), "--html", "-o", page,
                manuscript], check=True)
bind_s = time.monotonic() - started
with open(page, "rb") as f:
    html = f.read()
book = re.search(rb'id="quire-book"[^>]*>([A-Za-z0-9+/=]*)<', html)
volumes = re.search(rb'id="quire-book"[^>]*data-length="(\d+)"', html)

# Milliseconds from the start of navigation: the page parsed, the module
# and the book unpacked and checked, the reader's first wait (its first
# screen out).
TIMES = """window.quire.idle().then(() => {
  const at = (name) => {
    const mark = performance.getEntriesByName(name)[0];
    return mark ? mark.startTime : null;
  };
  return [performance.getEntriesByType('navigation')[0].domInteractive,
          at('quire-unpacked'), at('quire-first-screen')];
})"""
# End from the first page: its last volume installed and its screen drawn.
END = """(async () => {
  const start = performance.now();
  document.dispatchEvent(new KeyboardEvent('keydown', {key: 'End'}));
  await window.quire.idle();
  return [performance.now() - start, window.quire.screenText()];
})()"""


def median_of(runs, i):
    values = [r[i] for r in runs if r[i] is not None]
    return statistics.median(values) if values else float("nan")


results = {}
with browser.Browser(800, 600) as chromium:
    tab = chromium.page()
    runs = []
    for _ in range(LOADS):
        tab.open_blank()
        tab.open("file://" + page)
        runs.append(tab.evaluate(TIMES))
    # The book opens on its list of sections: Enter for the first page.
    tab.key("Enter")
    tab.idle()
    end_ms, end_screen = tab.evaluate(END)
    results["Chromium"] = (runs, end_ms, end_screen)

try:
    with firefox.Firefox(800, 600) as fox:
        runs = []
        for _ in range(LOADS):
            fox.send("browsingContext.navigate", context=fox.context,
                     url="about:blank", wait="complete")
            fox.open("file://" + page)
            runs.append(fox.evaluate(TIMES))
        fox.key("Enter")
        end_ms, end_screen = fox.evaluate(END)
        results["Firefox"] = (runs, end_ms, end_screen)
except firefox.Error as error:
    print("Firefox not measured: %s" % error)

print("long book: %d lines, %.2f MB of text, bound in %.1f s" %
      (line_count, text_bytes / 1e6, bind_s))
print("  page %.2f MB (book packed, base64: %.2f MB; unpacked %.2f MB)" %
      (len(html) / 1e6, len(book.group(1)) / 1e6 if book else 0,
       int(volumes.group(1)) / 1e6 if volumes else 0))
for name, (runs, end_ms, end_screen) in results.items():
    first = [r[2] for r in runs]
    met = "met" if statistics.median(first) < 1000 else "NOT MET"
    print("%-9s load to first screen, median (ms) %8.1f   < 1000: %s" %
          (name, statistics.median(first), met))
    print("%-9s load to first screen, worst (ms)  %8.1f" % (name, max(first)))
    print("%-9s   page parsed, median (ms)        %8.1f" %
          (name, median_of(runs, 0)))
    print("%-9s   module and book unpacked (ms)   %8.1f" %
          (name, median_of(runs, 1)))
    last = [row for row in end_screen if "Chapter" in row or "L:" in row]
    print("%-9s End from the first page (ms)      %8.1f   %s" %
          (name, end_ms, last[-1].strip()[:40] if last else ""))
