"""Peak memory of quire-bind on the manuscripts that cost it most, against
the bound it keeps: ten times the manuscript plus 50 MB (for an EPUB, ten
times its documents unpacked: its file may be far smaller).

    python3 bind_memory.py QUIRE_BIND SCRATCH_DIR

Each manuscript is as large as the binder takes (32 MiB) or as its kind
needs to show its cost; the book it makes may be refused for its length,
which is not what is measured."""

import os
import random
import resource
import subprocess
import sys
import zipfile

binder, scratch = sys.argv[1], sys.argv[2]
os.makedirs(scratch, exist_ok=True)
limit = 32 * 1024 * 1024 - 1024


def emphasis():
    return b"*a* " * (limit // 4)


def links():
    return b"".join(b"[x](http://e.com/%d) " % i for i in range(1000000))


def one_line():
    return b"word " * (10 * 1024 * 1024 // 5) + b"\n"


def code():
    return b"```\n" + b"x = 1\n" * (limit // 6 - 2) + b"```\n"


def table():
    return b"| a | b |\n|---|---|\n" + b"| x | y |\n" * (limit // 10 - 4)


def prose():
    text = (b"A sentence of ordinary prose, with *a word* in italics and "
            b"a [link](http://example.com/page) now and then.\n")
    return (text + b"\n") * (limit // (len(text) + 1))


def page():
    p = (b'<p>A sentence of ordinary prose, with <em>a word</em> in italics '
         b'and a <a href="http://example.com/page">link</a>.</p>\n')
    return (b"<html><body><h1>T</h1>\n" + p * (limit // len(p) - 2) +
            b"</body></html>\n")


def page_table():
    row = b"<tr><td>a</td><td>b</td></tr>\n"
    return b"<table>" + row * (limit // len(row)) + b"</table>\n"


def page_list():
    item = b"<li>an item of a list</li>\n"
    return b"<ul>" + item * (limit // len(item)) + b"</ul>\n"


unpacked = 0


def epub():
    """200 chapters of paragraphs of words drawn at random, so that the
    archive packs them about as much as a real book's prose."""
    global unpacked
    rng = random.Random(1)
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz")
                     for _ in range(rng.randint(2, 9))) for _ in range(5000)]
    path = os.path.join(scratch, "memory-build.epub")
    unpacked = 0
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip")
        z.writestr("META-INF/container.xml",
                   '<?xml version="1.0"?><container version="1.0" xmlns="urn:'
                   'oasis:names:tc:opendocument:xmlns:container"><rootfiles>'
                   '<rootfile full-path="content.opf" media-type="application/'
                   'oebps-package+xml"/></rootfiles></container>')
        items = "".join('<item id="c%d" href="c%d.xhtml" media-type="'
                        'application/xhtml+xml"/>' % (i, i) for i in range(200))
        spine = "".join('<itemref idref="c%d"/>' % i for i in range(200))
        z.writestr("content.opf",
                   '<?xml version="1.0"?><package xmlns="http://www.idpf.org/'
                   '2007/opf" version="3.0"><metadata xmlns:dc="http://purl.'
                   'org/dc/elements/1.1/"><dc:title>Chapters</dc:title>'
                   '</metadata><manifest>%s</manifest><spine>%s</spine>'
                   '</package>' % (items, spine))
        for i in range(200):
            body = "".join("<p>" + " ".join(rng.choice(words)
                                            for _ in range(60)) + ".</p>\n"
                           for _ in range(400))
            page = ('<?xml version="1.0" encoding="utf-8"?><html xmlns="http:'
                    '//www.w3.org/1999/xhtml"><head><title>c</title></head>'
                    '<body><h1>Chapter %d</h1>%s</body></html>' % (i, body))
            unpacked += len(page)
            z.writestr("c%d.xhtml" % i, page)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


cases = [("emphasis", emphasis, ".md"), ("links", links, ".md"),
         ("one long line", one_line, ".md"), ("code block", code, ".md"), ("table", table, ".md"),
         ("prose", prose, ".md"), ("prose, manuscript", prose, ".txt"),
         ("prose, HTML", page, ".html"), ("one HTML table", page_table, ".html"),
         ("one HTML list", page_list, ".html"), ("EPUB, 200 chapters", epub, ".epub")]
print("%-20s %9s %10s %10s %7s" % ("manuscript", "input MB", "peak MB",
                                   "bound MB", "ratio"))
worst = 0.0
for name, make, suffix in cases:
    path = os.path.join(scratch, "memory" + suffix)
    data = make()
    with open(path, "wb") as f:
        f.write(data)
    # Each run in a process of its own, so that RUSAGE_CHILDREN's maximum
    # is this run's.
    peak_kb = int(subprocess.run(
        [sys.executable, "-c",
         "import resource, subprocess, sys;"
         "subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL,"
         " stderr=subprocess.DEVNULL);"
         "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)",
         binder, path, "-o", os.path.join(scratch, "memory.book")],
        capture_output=True, text=True).stdout)
    size = len(data) / 1e6
    peak = peak_kb * 1024 / 1e6
    bound = 10 * (unpacked / 1e6 if suffix == ".epub" else size) + 50
    worst = max(worst, peak / bound)
    print("%-20s %9.1f %10.1f %10.1f %6.2fx" % (name, size, peak, bound,
                                                peak / bound))
    os.remove(path)
print("worst peak against the bound: %.2f" % worst)
