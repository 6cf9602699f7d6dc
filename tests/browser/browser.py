"""Headless Chromium over the DevTools protocol, for the web edition's
tests and benchmarks: a private browser with a scratch profile, one page,
keys typed as a keyboard types them, and the page's window.quire read back.
Needs Debian's chromium-headless-shell and python3-websocket.

The browser runs in a process group of its own, and closing it ends the
whole group: Debian's chromium-headless-shell is a shell script that does
not exec the browser, so ending the process started would leave the
browser behind."""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.request

import websocket

def _chromium():
    named = os.environ.get("QUIRE_CHROMIUM")
    if named:
        return named
    # The browser itself rather than Debian's script around it, where it is.
    real = "/usr/lib/chromium/chromium-headless-shell"
    return real if os.access(real, os.X_OK) else "chromium-headless-shell"


CHROMIUM = _chromium()

# CDP modifier bits.
ALT, CTRL, META, SHIFT = 1, 2, 4, 8

# Keys by the names the tests use: the DOM key, its code and its Windows
# virtual key code, as a real keyboard sends them.
SPECIAL = {
    "Up": ("ArrowUp", "ArrowUp", 38), "Down": ("ArrowDown", "ArrowDown", 40),
    "Left": ("ArrowLeft", "ArrowLeft", 37),
    "Right": ("ArrowRight", "ArrowRight", 39),
    "PgUp": ("PageUp", "PageUp", 33), "PgDn": ("PageDown", "PageDown", 34),
    "Home": ("Home", "Home", 36), "End": ("End", "End", 35),
    "Ins": ("Insert", "Insert", 45), "Del": ("Delete", "Delete", 46),
    "Enter": ("Enter", "Enter", 13), "Esc": ("Escape", "Escape", 27),
    "Tab": ("Tab", "Tab", 9), "Backspace": ("Backspace", "Backspace", 8),
}
for n in range(1, 13):
    SPECIAL["F%d" % n] = ("F%d" % n, "F%d" % n, 111 + n)


class Error(Exception):
    pass


class Browser:
    def __init__(self, width=800, height=600):
        self.profile = tempfile.mkdtemp(prefix="quire-chromium-")
        args = [CHROMIUM, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + self.profile,
                "--remote-debugging-port=0",
                "--window-size=%d,%d" % (width, height), "about:blank"]
        # Chromium refuses to run as root inside its sandbox.
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True,
                                        start_new_session=True)
        self.group = self.process.pid
        port = None
        deadline = time.monotonic() + 30
        while port is None and time.monotonic() < deadline:
            line = self.process.stderr.readline()
            if not line:
                break
            found = re.search(r"DevTools listening on ws://[^:]+:(\d+)/", line)
            if found:
                port = int(found.group(1))
        if port is None:
            self.close()
            raise Error("chromium did not start")
        self.port = port
        self.width, self.height = width, height

    def page(self):
        with urllib.request.urlopen(
                "http://127.0.0.1:%d/json/list" % self.port) as answer:
            targets = json.load(answer)
        target = next(t for t in targets if t["type"] == "page")
        return Page(target["webSocketDebuggerUrl"], self)

    def close(self):
        end_group(self.group, self.process)
        shutil.rmtree(self.profile, ignore_errors=True)

    def left_running(self):
        """Whether a process of the browser's group is still there."""
        return group_alive(self.group)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def group_alive(group):
    try:
        os.killpg(group, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def end_group(group, process):
    """Ends every process of `group` (SIGTERM, then SIGKILL) and reaps
    `process`, its leader."""
    for sig, grace in [(signal.SIGTERM, 10), (signal.SIGKILL, 10)]:
        try:
            os.killpg(group, sig)
        except ProcessLookupError:
            break
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            process.poll()
            if not group_alive(group):
                break
            time.sleep(0.05)
        else:
            continue
        break
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        pass


class Page:
    def __init__(self, url, browser):
        self.socket = websocket.create_connection(url, timeout=60,
                                                  suppress_origin=True)
        self.browser = browser
        self.next_id = 0
        self.events = []

    def send(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps(
            {"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise Error("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def wait_event(self, method, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    return self.events.pop(i)
            if time.monotonic() > deadline:
                raise Error("no " + method)
            self.events.append(json.loads(self.socket.recv()))

    def evaluate(self, expression, await_promise=True):
        result = self.send("Runtime.evaluate", expression=expression,
                           awaitPromise=await_promise, returnByValue=True)
        if "exceptionDetails" in result:
            raise Error("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def open(self, url):
        """Loads `url` and waits until the reader waits for its first key."""
        self.send("Page.enable")
        self.events.clear()
        self.send("Page.navigate", url=url)
        self.wait_event("Page.loadEventFired")
        self.idle()

    def open_blank(self):
        """Leaves the page for a blank one and forgets what pages kept in
        local storage."""
        self.send("Page.enable")
        self.events.clear()
        self.send("Page.navigate", url="about:blank")
        self.wait_event("Page.loadEventFired")
        self.evaluate("void 0", False)
        self.send("Storage.clearDataForOrigin", origin="file://",
                  storageTypes="local_storage")

    def idle(self):
        self.evaluate("window.quire.idle()")

    def key(self, name, modifiers=0):
        """Types the key `name` (a SPECIAL name or one character)."""
        if name in SPECIAL:
            key, code, vk = SPECIAL[name]
            text = {"Enter": "\r", "Tab": "\t"}.get(name, "")
        else:
            key, text = name, name
            upper = name.upper()
            code = "Key" + upper if upper.isalpha() and upper.isascii() else ""
            vk = ord(upper) if upper.isascii() and upper.isalnum() else 0
        if modifiers & (CTRL | ALT):
            text = ""
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key,
                "code": code, "windowsVirtualKeyCode": vk,
                "modifiers": modifiers}
        if text:
            down["text"] = text
        self.send("Input.dispatchKeyEvent", **down)
        self.send("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                  windowsVirtualKeyCode=vk, modifiers=modifiers)

    def resize(self, width, height):
        self.send("Emulation.setDeviceMetricsOverride", width=width,
                  height=height, deviceScaleFactor=1, mobile=False)

    def screen(self):
        return (self.evaluate("window.quire.screenText()", False),
                self.evaluate("window.quire.screenAttrs()", False))

    def cursor(self):
        """Where the page shows the cursor ("ROW,COLUMN"), or "" when it
        is hidden."""
        return self.evaluate("((c) => c === null || c.hidden ? '' : "
                             "c.dataset.at)(document.getElementById('cursor'))",
                             False)

    def screenshot(self, path):
        import base64
        data = self.send("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))
