"""A small driver for Chromium over the DevTools protocol: starts a headless
Chromium of its own (a fresh profile, no network of its own), opens one page
and evaluates JavaScript in it, sends it real mouse input and reads its console.
Only Python's standard library: the websocket is spoken here."""

import base64
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.request


class DevToolsError(Exception):
    pass


class WebSocket:
    """A client websocket, text frames only, as DevTools speaks."""

    def __init__(self, url, timeout):
        m = re.match(r"ws://([^/:]+):(\d+)(/.*)", url)
        if not m:
            raise DevToolsError("not a websocket address: " + url)
        host, port, path = m.group(1), int(m.group(2)), m.group(3)
        self.sock = socket.create_connection((host, port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((
            f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
            f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n"
        ).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise DevToolsError("the websocket closed during its handshake")
            head += chunk
        head, self.buffer = head.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise DevToolsError("websocket refused: " + head.split(b"\r\n")[0].decode())

    def send(self, text):
        data = text.encode()
        header = bytearray([0x81])
        n = len(data)
        if n < 126:
            header.append(0x80 | n)
        elif n < 65536:
            header.append(0x80 | 126)
            header += n.to_bytes(2, "big")
        else:
            header.append(0x80 | 127)
            header += n.to_bytes(8, "big")
        mask = os.urandom(4)
        header += mask
        self.sock.sendall(bytes(header) + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise DevToolsError("the websocket closed")
            self.buffer += chunk
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def receive(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = int.from_bytes(self._read(2), "big")
            elif n == 127:
                n = int.from_bytes(self._read(8), "big")
            payload = self._read(n)
            opcode = b0 & 0x0F
            if opcode == 0x8:
                raise DevToolsError("the websocket was closed by the browser")
            if opcode in (0x9, 0xA):  # ping, pong: not sent by DevTools
                continue
            message += payload
            if b0 & 0x80:
                return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def find_chromium():
    for name in (os.environ.get("STORYBOOK_CHROMIUM"), "chromium", "chromium-browser",
                 "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise DevToolsError("no Chromium found (install Debian's chromium, or set STORYBOOK_CHROMIUM)")


class Browser:
    """One headless Chromium with one page, driven through DevTools."""

    def __init__(self, width=1024, height=768, timeout=120):
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix="storybook-chromium-")
        args = [
            find_chromium(), "--headless", "--remote-debugging-port=0",
            "--user-data-dir=" + self.profile,
            # WebGL without a GPU: ANGLE on SwiftShader.
            "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
            # The machine's network is closed: nothing of Chromium's own goes out.
            "--disable-quic", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-default-apps",
            "--disable-extensions", "--metrics-recording-only", "--no-default-browser-check",
            "--mute-audio", f"--window-size={width},{height}", "about:blank",
        ]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium will not start as root otherwise
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        port = None
        self.startup = []
        deadline = time.time() + 30
        while port is None and time.time() < deadline:
            line = self.process.stderr.readline()
            if not line:
                break
            self.startup.append(line.rstrip())
            m = re.search(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", line)
            if m:
                port = int(m.group(1))
        if port is None:
            self.quit()
            raise DevToolsError("Chromium did not start:\n" + "\n".join(self.startup[-20:]))
        # Chromium's own messages go on; keep reading them so it never blocks.
        self.stderr_lines = []
        import threading
        threading.Thread(target=self._drain, daemon=True).start()
        self.port = port
        page = next(t for t in self.targets())
        self.ws = WebSocket(page["webSocketDebuggerUrl"], timeout)
        self.next_id = 0
        self.events = []
        self.console = []
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  width=width, height=height, deviceScaleFactor=1, mobile=False)

    def targets(self):
        """The browser's pages (tabs)."""
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list", timeout=10) as r:
            return [t for t in json.loads(r.read()) if t.get("type") == "page"]

    def close_target(self, target_id):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/close/{target_id}",
                                    timeout=10) as r:
            r.read()

    def _drain(self):
        for line in self.process.stderr:
            self.stderr_lines.append(line.rstrip())

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.receive())
            if msg.get("id") == mine:
                if "error" in msg:
                    raise DevToolsError(f"{method}: {msg['error'].get('message')}")
                return msg.get("result", {})
            self._event(msg)

    def _event(self, msg):
        method = msg.get("method")
        if method == "Runtime.consoleAPICalled":
            args = msg["params"].get("args", [])
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        elif method == "Runtime.exceptionThrown":
            d = msg["params"].get("exceptionDetails", {})
            self.console.append("exception: " + str(d.get("exception", {}).get("description",
                                                                               d.get("text"))))
        else:
            self.events.append(msg)
            del self.events[:-200]

    def evaluate(self, expression, await_promise=True, user_gesture=False):
        """The expression's value (JSON-able), awaiting a promise; with
        `user_gesture`, as if a person had just touched the page."""
        r = self.call("Runtime.evaluate", expression=expression, awaitPromise=await_promise,
                      returnByValue=True, userGesture=user_gesture, timeout=self.timeout * 1000)
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            raise DevToolsError("in the page: " + str(d.get("exception", {}).get("description",
                                                                                 d.get("text"))))
        return r.get("result", {}).get("value")

    def open(self, url, ready="true", timeout=60):
        """Goes to `url` and waits until it has loaded and `ready` holds there."""
        self.call("Page.navigate", url=url)
        if not self.wait_for(f"location.href === {json.dumps(url)} && "
                             f"document.readyState === 'complete' && ({ready})", timeout):
            raise DevToolsError(f"{url} did not load in {timeout} s")

    def wait_for(self, expression, timeout=60, step=0.1):
        """Waits until the expression is true in the page."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                if self.evaluate(expression, await_promise=False):
                    return True
            except DevToolsError:
                pass  # the page is still loading
            time.sleep(step)
        return False

    def click(self, x, y):
        """A real click at page coordinates (CSS pixels from the top left)."""
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def touch(self, x, y):
        """A real tap of one finger at page coordinates."""
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def mouse(self, kind, x, y):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                  buttons=1 if kind != "mouseReleased" else 0, clickCount=1)

    def key(self, key, code):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                      windowsVirtualKeyCode={"Escape": 27, "Backspace": 8}.get(key, 0))

    def quit(self):
        try:
            self.ws.close()
        except AttributeError:
            pass
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
