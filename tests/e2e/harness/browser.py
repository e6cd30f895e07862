# SPDX-License-Identifier: GPL-3.0-or-later
"""Headless Chromium driven over WebDriver (Debian's chromium, chromium-driver, python3-selenium).

    with Browser(folder, size=(412, 915)) as b:
        b.open("http://127.0.0.1:8470/show#key=...")
        b.js("return document.title")
        b.outside_requests()     # every URL the pages asked for that is not on this machine

Each browser has a fresh profile and a chromedriver of its own, started through the harness so
that neither outlives the test. `isolate_network()` at the top of a script runs it again in a
network namespace of its own with nothing but loopback: a LAN cut off from the internet.
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import urllib.parse

from . import procs
from .image import Image

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# Quiet: nothing of the browser's own (updates, sync, safe browsing) may go on the network.
FLAGS = ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run", "--no-default-browser-check",
         "--disable-default-apps", "--disable-extensions", "--metrics-recording-only",
         "--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication",
         "--autoplay-policy=no-user-gesture-required", "--mute-audio"]

LOCAL_HOSTS = {"127.0.0.1", "localhost", "::1", "[::1]"}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Browser:
    def __init__(self, folder, size=(412, 915), name="browser"):
        self.folder = os.path.join(folder, name)
        self.size = size
        self.name = name
        self.driver = None
        self._proc = None

    def __enter__(self):
        # Debian's python3-selenium: only where the browser tests run
        from selenium import webdriver
        from selenium.webdriver.chromium.remote_connection import ChromiumRemoteConnection

        os.makedirs(self.folder, exist_ok=True)
        port = free_port()
        log = open(os.path.join(self.folder, "chromedriver.log"), "wb")
        self._proc = procs.spawn([CHROMEDRIVER, f"--port={port}"], env=dict(os.environ),
                                 stdout=log, stderr=subprocess.STDOUT)
        log.close()
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in FLAGS + [f"--user-data-dir={os.path.join(self.folder, 'profile')}",
                             f"--window-size={self.size[0]},{self.size[1]}"]:
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        url = f"http://127.0.0.1:{port}"
        procs.wait_until(lambda: _answers(port), 15, 0.05, "chromedriver did not start")
        # Chromium's own connection: it carries DevTools commands (cdp()) besides WebDriver's.
        executor = ChromiumRemoteConnection(url, vendor_prefix="goog", browser_name="chrome")
        self.driver = webdriver.Remote(command_executor=executor, options=options)
        self.driver.set_window_size(*self.size)
        self._seen = []
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self.driver:
            try:
                self.driver.quit()
            except Exception:  # the driver may be gone with the test's failure
                pass
            self.driver = None
        if self._proc:
            procs.stop(self._proc)
            self._proc = None

    def open(self, url):
        self.driver.get(url)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def cdp(self, command, **params):
        """A DevTools command, as selenium's execute_cdp_cmd sends it: cdp("Page.setWebLifecycleState",
        state="frozen")."""
        return self.driver.execute("executeCdpCommand", {"cmd": command, "params": params})["value"]

    def viewport(self, width, height, mobile=False):
        """The page's viewport made exactly width x height CSS pixels, whatever the window's frame."""
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                 mobile=mobile)

    def wait(self, script, timeout=10.0, message=None, *args):
        """Polls a script until it returns something truthy; returns that."""
        return procs.wait_until(lambda: self.js(script, *args), timeout, 0.05,
                                message or f"{self.name}: never true: {script}")

    def screenshot(self, path):
        self.driver.save_screenshot(path)

    def shot(self):
        """The page's viewport as the browser painted it (an Image)."""
        png = self.driver.get_screenshot_as_png()
        ppm = subprocess.run(["convert", "png:-", "ppm:-"], input=png, capture_output=True, check=True).stdout
        return Image.from_ppm(ppm)

    def _performance(self):
        for entry in self.driver.get_log("performance"):
            self._seen.append(json.loads(entry["message"])["message"])
        return self._seen

    def requested(self):
        """Every URL the pages asked for (documents, scripts, styles, WebSockets, icons)."""
        urls = []
        for m in self._performance():
            params = m.get("params", {})
            if m.get("method") == "Network.requestWillBeSent":
                urls.append(params["request"]["url"])
            elif m.get("method") == "Network.webSocketCreated":
                urls.append(params["url"])
        return urls

    def outside_requests(self):
        out = []
        for url in self.requested():
            parts = urllib.parse.urlsplit(url)
            if parts.scheme in ("data", "blob", "about", "chrome", "chrome-untrusted", "devtools"):
                continue
            if parts.hostname not in LOCAL_HOSTS:
                out.append(url)
        return out

    def console_errors(self):
        return [e for e in self.driver.get_log("browser") if e.get("level") == "SEVERE"]


DEBIAN_PYTHON = "/usr/bin/python3"


def _python_with_selenium():
    """This python if it has selenium, else Debian's own, whose python3-selenium is installed."""
    import importlib.util
    if importlib.util.find_spec("selenium") or not os.path.exists(DEBIAN_PYTHON):
        return sys.executable
    return DEBIAN_PYTHON


def with_selenium():
    """Runs this script again under Debian's python when this one lacks selenium."""
    python = _python_with_selenium()
    if python != sys.executable:
        os.execv(python, [python] + sys.argv)


def isolate_network():
    """Runs this script again inside a new network namespace with only loopback up (and under a
    python that has selenium); returns whether the script now runs isolated. Without the rights
    to make a namespace, runs on with the network as it is."""
    if os.environ.get("QUORVANE_NETNS") == "1":
        return True
    python = _python_with_selenium()
    unshare, ip = shutil.which("unshare"), shutil.which("ip")
    probe = subprocess.run([unshare, "--net", ip, "link", "set", "lo", "up"], capture_output=True) \
        if unshare and ip else None
    if probe is None or probe.returncode != 0:
        why = probe.stderr.decode().strip() if probe is not None else "no unshare or ip"
        procs.warn(f"cannot make a network namespace ({why}): the network stays as it is")
        if python != sys.executable:
            os.execv(python, [python] + sys.argv)
        return False
    env = dict(os.environ, QUORVANE_NETNS="1")
    argv = [unshare, "--net", "--", "sh", "-c", f'"{ip}" link set lo up && exec "$@"', "sh", python] + sys.argv
    os.execve(unshare, argv, env)


def _answers(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False
