"""The web reader page without a book: opened on its own it asks for one;
a .quire payload handed to its file input (or a page, or a bound book)
opens and reads cell for cell like the terminal edition; a file that is no
book is named in one line and another can be chosen; nothing is fetched."""

import json
import os
import subprocess
import tempfile

KEYS = ["Enter", "PgDn", "Right", "F", "text:storm", "Enter", "G", "End"]


def choose(page, path):
    document = page.send("DOM.getDocument", depth=0)
    node = page.send("DOM.querySelector", nodeId=document["root"]["nodeId"],
                     selector="#book-file")["nodeId"]
    page.send("DOM.setFileInputFiles", files=[path], nodeId=node)


def wait_reading(page, said=""):
    """Until the reader waits for a key, or the page asks again with
    another word than `said`."""
    page.evaluate("""new Promise((done) => { const look = () => {
        const error = document.getElementById('chooser-error');
        if (!document.body.classList.contains('chooser') ||
            (!error.hidden && error.textContent !== %s)) {
          window.quire.idle().then(done);
        } else { setTimeout(look, 20); } }; look(); })""" % json.dumps(said))


def check_reader_page(page, build, book, fail, screens_after,
                      terminal_screens, steps_of, scratch, reader=None):
    reader = "file://" + (reader or os.path.join(build, "readers", "web",
                                                 "reader.html"))
    book_path, url = book
    quire_file = os.path.join(scratch, "chosen.quire")
    # The payload alone, from the book's manuscript beside it.
    subprocess.run([os.path.join(build, "quire-bind"), book_path + ".txt",
                    "--payload", quire_file], check=True)
    # The same book as a book of volumes: a help of its own makes one.
    volumes_file = os.path.join(scratch, "volumes.quire")
    help_file = os.path.join(scratch, "own-help.txt")
    with open(help_file, "w") as out:
        out.write("The help of this book.\n")
    subprocess.run([os.path.join(build, "quire-bind"), book_path + ".txt",
                    "--help-file", help_file, "--payload", volumes_file],
                   check=True)
    with open(volumes_file, "rb") as container:
        container.seek(-16, os.SEEK_END)
        if container.read(8) != b"QUIREVOL":
            fail("a book with a help of its own is not a book of volumes")
    not_a_book = os.path.join(scratch, "notes.txt")
    with open(not_a_book, "w") as out:
        out.write("Just some notes.\n")
    page.open_blank()
    page.send("Network.enable")
    page.events.clear()
    page.send("Page.enable")
    page.send("Page.navigate", url=reader)
    page.wait_event("Page.loadEventFired")
    page.evaluate("window.quire.idle()")
    asks = page.evaluate("""[document.body.classList.contains('chooser'),
        document.getElementById('chooser-prompt').textContent,
        getComputedStyle(document.getElementById('book-file')).display]""",
                         False)
    if not asks[0] or "Choose a Quire book" not in asks[1] or asks[2] == "none":
        fail("the reader page alone does not ask for a book: %r" % asks)
    # A file that is no book: one line, and the page asks again.
    choose(page, not_a_book)
    wait_reading(page)
    said = page.evaluate("""[document.body.classList.contains('chooser'),
        document.getElementById('chooser-error').textContent]""", False)
    if said != [True, "notes.txt is not a Quire book"]:
        fail("the reader page, given a text file, says %r" % said)
    # A .quire, then the same keys as the terminal edition.
    for name, path in [(".quire", quire_file), ("page", url[len("file://"):]),
                       ("bound book", book_path),
                       ("book of volumes", volumes_file)]:
        if name != ".quire":
            # Afresh: no place kept from the form before.
            page.open_blank()
            page.send("Page.navigate", url=reader)
            page.wait_event("Page.loadEventFired")
            page.evaluate("window.quire.idle()")
        choose(page, path)
        wait_reading(page, said[1] if name == ".quire" else "")
        steps = steps_of(KEYS)
        shown = screens_after(page, steps)
        expected = terminal_screens(book_path, steps, shown, "",
                                    tempfile.mkdtemp(dir=scratch))
        for i, (got, want) in enumerate(zip(shown, expected)):
            if got != want:
                fail("the reader page with the %s, screen %d, shows\n%s\nnot\n%s"
                     % (name, i, "\n".join(got[0]), "\n".join(want[0])))
                break
        if len(expected) < len(shown):
            fail("the reader page with the %s: %d screens, the terminal %d" %
                 (name, len(shown), len(expected)))
    requested = [e["params"]["request"]["url"] for e in page.events
                 if e.get("method") == "Network.requestWillBeSent"]
    page.send("Network.disable")
    if any(not r.startswith("file://") for r in requested):
        fail("the reader page asked for %r" % requested)
