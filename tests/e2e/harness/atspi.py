# SPDX-License-Identifier: GPL-3.0-or-later
"""What assistive technology reads of a program: its accessible objects over AT-SPI.

Needs a session with a bus (Session(bus=True)) and the program started with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 (ACCESSIBLE_ENV). The reading runs in a python that has the
GObject bindings (Debian's own python3 where the test's python lacks them).

    app = s.start_program(binary, env=ACCESSIBLE_ENV)
    for node in accessible_objects(s, "Quorvane"):
        node["role"], node["name"], node["states"], node["text"], node["window"]
"""

import importlib.util
import json
import subprocess
import sys

from . import procs

ACCESSIBLE_ENV = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

_READER = r"""
import json, sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

def states(o):
    s = o.get_state_set()
    return sorted(Atspi.StateType(v).value_nick for v in range(Atspi.StateType.LAST_DEFINED)
                  if s.contains(Atspi.StateType(v)))

def text(o):
    iface = o.get_text_iface()
    return iface.get_text(0, -1) if iface else None

out = []
def walk(o, window, depth):
    node = {"role": o.get_role_name(), "name": o.get_name(), "description": o.get_description(),
            "states": states(o), "text": text(o), "window": window, "depth": depth}
    out.append(node)
    for i in range(o.get_child_count()):
        child = o.get_child_at_index(i)
        if child is not None:
            walk(child, window if depth > 0 else child.get_name(), depth + 1)

desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is not None and app.get_name() == sys.argv[1]:
        walk(app, "", 0)
json.dump(out, sys.stdout)
"""


def _python():
    if importlib.util.find_spec("gi") is not None:
        return sys.executable
    return "/usr/bin/python3"


def accessible_objects(session, app_name, timeout=20.0, until=None):
    """The objects of the application named app_name (its first node is the application itself),
    depth first; waits until the application shows up and until(objects) holds when given."""
    env = dict(session.env)
    env.pop("PYTHONPATH", None)
    found = {}

    def read():
        result = subprocess.run([_python(), "-c", _READER, app_name], env=env, capture_output=True,
                                text=True, timeout=30)
        if result.returncode != 0:
            raise RuntimeError("AT-SPI reader failed: " + result.stderr.strip())
        objects = json.loads(result.stdout or "[]")
        if len(objects) < 2 or (until is not None and not until(objects)):
            return None
        found["objects"] = objects
        return True

    procs.wait_until(read, timeout, 0.3, f"no accessible application {app_name!r} as expected")
    return found["objects"]


def focused(objects):
    """The object that holds the keyboard focus, or None."""
    for node in objects:
        if "focused" in node["states"]:
            return node
    return None


def windows(objects):
    """Top-level objects by name."""
    return {node["name"]: node for node in objects if node["depth"] == 1}

