"""Writes the seeds that take the manuscript fuzzer to every limit of a
book and of one volume: more lines, a longer store and more sections than
one volume holds (bound into two), title and information lines past what a
book holds, the longest line and the widest menu picture, in both formats.
Each file starts with the fuzzer's choice byte (0x00: a manuscript in
UTF-8; 0x10: Markdown).

    python3 make_seeds.py DIRECTORY"""

import os
import random
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rng = random.Random(1)
MANUSCRIPT, MARKDOWN = b"\x00", b"\x10"


def words(count):
    return " ".join("".join(rng.choice("abcdefghijklmnopqrstuvwxyz")
                            for _ in range(rng.randint(2, 9)))
                    for _ in range(count))


def settings(banner, titles, infos, picture, line):
    return (b"Banner: " + b"B" * banner + b"\n" +
            b"".join(b"Title: " + b"T" * 40 + b"\n" for _ in range(titles)) +
            b"".join(b"Info: " + b"I" * 58 + b"\n" for _ in range(infos)) +
            b"Margin: 40\n\n" + b"w" * line + b"\n@picture\n" +
            b"p\n" * picture + b"@end\n")


# Each limit at its end (the book binds) and one past it (refused).
seeds = {
    "lines.txt": MANUSCRIPT + b"Banner: Lines\n\n" + b"x\n" * 16800,
    "lines-over.txt": MANUSCRIPT + b"Banner: Lines\n\n" + b"x\n" * 16801,
    # Text that no fragment table packs into the store.
    "store-over.txt": MANUSCRIPT + b"Banner: Store\n\n" + "\n".join(
        words(12) for _ in range(1100)).encode() + b"\n",
    "sections.txt": MANUSCRIPT + b"Banner: Sections\n\n" + b"".join(
        b"# Section %d\ntext\n" % i for i in range(56)),
    "sections-over.txt": MANUSCRIPT + b"Banner: Sections\n\n" + b"".join(
        b"# Section %d\ntext\n" % i for i in range(57)),
    "settings.txt": MANUSCRIPT + settings(30, 3, 10, 40, 255),
    "settings-over.txt": MANUSCRIPT + settings(31, 4, 11, 256, 256),
    "lines-over.md": MARKDOWN + b"# Lines\n\n" + b"x\n\n" * 8401,
    "sections-over.md": MARKDOWN + b"".join(
        b"# Section %d\n\ntext [l](http://e/%d)\n\n" % (i, i)
        for i in range(57)),
    "store-over.md": MARKDOWN + b"---\ntitle: Store\nauthor: A\n---\n\n" +
        "\n\n".join("**" + words(20) + "** " + words(20)
                    for _ in range(330)).encode() + b"\n",
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
print(max(len(d) for d in seeds.values()))
