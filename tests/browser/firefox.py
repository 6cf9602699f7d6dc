"""Firefox ESR headless over WebDriver BiDi, for the web edition's tests:
a private browser with a scratch profile in a process group of its own
(ended whole when it closes), one page, keys and the page read back."""

import base64
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import websocket

from browser import end_group, group_alive

FIREFOX = os.environ.get("QUIRE_FIREFOX", "firefox-esr")

# WebDriver's key values for the keys the tests press.
KEYS = {"Enter": "\ue007", "PgDn": "\ue00f", "PgUp": "\ue00e",
        "Down": "\ue015", "Up": "\ue013", "Right": "\ue014",
        "Left": "\ue012", "Esc": "\ue00c", "Home": "\ue011", "End": "\ue010",
        "F1": "\ue031"}


class Error(Exception):
    pass


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Firefox:
    def __init__(self, width=800, height=600):
        self.profile = tempfile.mkdtemp(prefix="quire-firefox-")
        port = _free_port()
        env = dict(os.environ, MOZ_CRASHREPORTER_DISABLE="1",
                   MOZ_HEADLESS="1")
        self.process = subprocess.Popen(
            [FIREFOX, "--headless", "--no-remote", "-profile", self.profile,
             "--remote-debugging-port", str(port), "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, text=True, env=env,
            start_new_session=True)
        self.group = self.process.pid
        deadline = time.monotonic() + 60
        listening = False
        while time.monotonic() < deadline:
            line = self.process.stderr.readline()
            if not line:
                break
            if re.search(r"WebDriver BiDi listening on ws://", line):
                listening = True
                break
        if not listening:
            self.close()
            raise Error("firefox did not start")
        self.socket = websocket.create_connection(
            "ws://127.0.0.1:%d/session" % port, timeout=60,
            suppress_origin=True)
        self.next_id = 0
        self.send("session.new", capabilities={})
        self.context = self.send("browsingContext.getTree")["contexts"][0][
            "context"]
        self.send("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height})

    def send(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method,
                                     "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if message.get("type") == "error":
                    raise Error("%s: %s" % (method, message.get("message")))
                return message.get("result", {})

    def evaluate(self, expression):
        """The value of `expression`, through JSON."""
        result = self.send("script.evaluate",
                           expression="Promise.resolve(%s).then((v) => "
                                      "JSON.stringify(v))" % expression,
                           target={"context": self.context},
                           awaitPromise=True)
        if result.get("type") != "success":
            raise Error("%s: %s" % (expression, result))
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def open(self, url):
        self.send("browsingContext.navigate", context=self.context, url=url,
                  wait="complete")
        self.evaluate("window.quire.idle()")

    def key(self, name):
        value = KEYS.get(name, name)
        self.send("input.performActions", context=self.context, actions=[{
            "type": "key", "id": "keyboard", "actions": [
                {"type": "keyDown", "value": value},
                {"type": "keyUp", "value": value}]}])
        self.evaluate("window.quire.idle()")

    def screen(self):
        return (self.evaluate("window.quire.screenText()"),
                self.evaluate("window.quire.screenAttrs()"))

    def screenshot(self):
        return base64.b64decode(self.send(
            "browsingContext.captureScreenshot", context=self.context)["data"])

    def close(self):
        try:
            if getattr(self, "socket", None) is not None:
                self.send("session.end")
                self.socket.close()
        except Exception:  # The browser may be gone already.
            pass
        end_group(self.group, self.process)
        shutil.rmtree(self.profile, ignore_errors=True)

    def left_running(self):
        return group_alive(self.group)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
