#!/usr/bin/python3
"""The web settings UI in a real browser: headless chromium driven through
its DevTools protocol opens the start-up address with the token, saves a
setting, starts a run on a small log, waits for the report link, opens the
report and checks its hit count.

usage: settings_ui_test.py XVLTX_BINARY HOME_FOLDER LOG_FIXTURE
"""
import json
import os
import re
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
]
LOG_LINES = 7  # lines of the fixture the run reads; every one is a hit


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    fail("chromium is not installed: run `make deps` (Debian package chromium)")


class Browser:
    """One page of a headless chromium, driven over the DevTools websocket."""

    def __init__(self, profile):
        try:
            import websocket  # python3-websocket
        except ImportError:
            fail("the Python module websocket is missing: run `make deps` (Debian package python3-websocket)")
        self.process = subprocess.Popen(
            [find_chromium()] + CHROMIUM_FLAGS +
            ["--user-data-dir=" + profile, "--remote-debugging-port=0", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        port_file = os.path.join(profile, "DevToolsActivePort")
        until = time.time() + 60
        while not os.path.exists(port_file):
            if self.process.poll() is not None:
                fail("chromium could not start (status %d): %s" %
                     (self.process.returncode, self.process.stderr.read().decode(errors="replace")[-2000:]))
            if time.time() > until:
                self.close()
                fail("chromium did not open its DevTools port within 60 seconds")
            time.sleep(0.1)
        time.sleep(0.2)
        with open(port_file) as f:
            port = int(f.readline().strip())
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=30))
        page = [t for t in targets if t.get("type") == "page"][0]
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60, suppress_origin=True)
        self.next_id = 0
        self.call("Page.enable")

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    fail("%s: %s" % (method, message["error"]))
                return message.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result.get("result", {}).get("value")

    def wait_for(self, expression, what, seconds=60):
        until = time.time() + seconds
        while time.time() < until:
            try:
                value = self.evaluate(expression)
            except Exception:  # the page is being replaced
                value = None
            if value:
                return value
            time.sleep(0.2)
        fail("%s did not happen within %d seconds; the page holds: %s" %
             (what, seconds, self.evaluate("document.body ? document.body.innerText : ''")))

    def close(self):
        try:
            self.process.kill()
            self.process.wait(timeout=10)
        except Exception:
            pass


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    binary, home, fixture = sys.argv[1:]
    work = tempfile.mkdtemp(prefix="xvltx-browser-")
    server = None
    browser = None
    try:
        logs = os.path.join(work, "logs")
        os.makedirs(logs)
        log = os.path.join(logs, "access.log")
        with open(fixture) as f, open(log, "w") as out:
            out.writelines(f.readlines()[:LOG_LINES])
        token = secrets.token_hex(16)
        env = dict(os.environ, VLTXHOME=home, HOME=work, XVLTX_ACCESS_TOKEN=token)
        port = free_port()
        server = subprocess.Popen([binary, "-http", str(port), log, "-o", os.path.join(work, "out", "index.html")],
                                  cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        start_line = server.stdout.readline().decode(errors="replace").strip()
        # The server's status lines must never fill the pipe and hold it up.
        threading.Thread(target=server.stdout.read, daemon=True).start()
        match = re.match(r"Open (http://127\.0\.0\.1:\d+/\?token=[0-9a-f]+)$", start_line)
        if not match:
            fail("the server did not print its address: %r %s" % (start_line, server.stderr.read(2000)))

        browser = Browser(os.path.join(work, "profile"))
        browser.call("Page.navigate", url=match.group(1))
        browser.wait_for("location.pathname == '/' && location.search == '' && !!document.getElementById('logs')",
                         "the settings page without the token in its address")
        logs_field = browser.evaluate("document.getElementById('logs').value")
        if log not in logs_field:
            fail("the logs field does not list the log: %r" % logs_field)

        # Save a setting through the form.
        browser.evaluate("document.getElementById('siteurl').value = 'http://www.example.test/'; "
                         "document.getElementById('save').click(); true")
        browser.wait_for("document.body.innerText.indexOf('Saved:') >= 0", "the saved line")
        if "http://www.example.test/" != browser.evaluate("document.getElementById('siteurl').value"):
            fail("the saved setting does not show on the settings page")
        # A check box goes on and off again.
        box = "document.querySelector('input[name=ignorecase]')"
        for wanted in (True, False):
            browser.evaluate("window.oldPage = true; " + box + ".checked = %s; "
                             "document.getElementById('save').click(); true" % ("true" if wanted else "false"))
            browser.wait_for("!window.oldPage && document.readyState == 'complete' && !!" + box + " && " + box +
                             ".checked == " + ("true" if wanted else "false"), "the check box saved as %s" % wanted, 30)

        # Analyse, follow the progress page to the report link.
        browser.evaluate("document.getElementById('analyse').click(); true")
        link = browser.wait_for("(document.querySelector('#result a') || {}).href || ''", "the report link", 120)
        browser.call("Page.navigate", url=link)
        text = browser.wait_for("document.body && document.body.innerText.indexOf('Summary') >= 0 && "
                                "document.body.innerText", "the report page")
        hits = re.search(r"\bHits\s+([0-9,]+)", text)
        if not hits or int(hits.group(1).replace(",", "")) != LOG_LINES:
            fail("the report does not count %d hits: %s" % (LOG_LINES, text[:600]))
        print("browser test passed: %s, %d hits" % (link, LOG_LINES))
    finally:
        if browser:
            browser.close()
        if server:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
