"""Peak memory of quire-bind on the manuscripts that cost it most, against
the bound it keeps: ten times the manuscript plus 50 MB.

    python3 bind_memory.py QUIRE_BIND SCRATCH_DIR

Each manuscript is as large as the binder takes (32 MiB) or as its kind
needs to show its cost; the book it makes may be refused for its length,
which is not what is measured."""

import os
import resource
import subprocess
import sys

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


cases = [("emphasis", emphasis, ".md"), ("links", links, ".md"),
         ("one long line", one_line, ".md"), ("code block", code, ".md"), ("table", table, ".md"),
         ("prose", prose, ".md"), ("prose, manuscript", prose, ".txt"),
         ("prose, HTML", page, ".html")]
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
    bound = 10 * size + 50
    worst = max(worst, peak / bound)
    print("%-20s %9.1f %10.1f %10.1f %6.2fx" % (name, size, peak, bound,
                                                peak / bound))
    os.remove(path)
print("worst peak against the bound: %.2f" % worst)
