# SPDX-License-Identifier: GPL-3.0-or-later
"""Glue for e2e test scripts run by CTest as `python3 script.py --binary <path>`."""

import argparse
import contextlib
import os
import re
import sys
import unittest

from .session import Session

_args = None

# What AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer write when they find
# something (the sanitize preset's build); any of it fails the test that started the program.
_SANITIZER_REPORT = re.compile(r"(ERROR|WARNING): \w+Sanitizer|: runtime error: ")


def _parse():
    global _args
    if _args is None:
        parser = argparse.ArgumentParser(add_help=False)
        parser.add_argument("--binary", default=os.environ.get("QUORVANE_BINARY"))
        _args, rest = parser.parse_known_args(sys.argv[1:])
        sys.argv[1:] = rest
    return _args


def binary():
    """The program under test: --binary on the command line, else $QUORVANE_BINARY."""
    path = _parse().binary
    if not path:
        raise SystemExit("give the program under test with --binary PATH or QUORVANE_BINARY")
    return os.path.abspath(path)


def main():
    """unittest.main() after taking our own options off the command line."""
    _parse()
    unittest.main(verbosity=2)


class SessionTestCase(unittest.TestCase):
    """One fresh session per test; session_options go to Session(...).

    With shared_session = True the tests of the class share one session instead, and the
    programs a test started through start() are stopped when it ends.

    On a failure the output of the programs started through start() is printed, and with
    QUORVANE_E2E_ARTIFACTS=<folder> a screenshot of the moment is saved there.
    """

    session_options = {}
    shared_session = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if cls.shared_session:
            cls._shared = Session(**cls.session_options).__enter__()
            cls.addClassCleanup(cls._shared.close)

    def setUp(self):
        self._started = []
        if self.shared_session:
            self.session = self._shared
            self.addCleanup(self._stop_started)
        else:
            self.session = Session(**self.session_options).__enter__()
            self.addCleanup(self.session.close)
        self.addCleanup(self._check_sanitizer_reports)
        self.addCleanup(self._report)  # cleanups run last-in first: while the session still runs

    def _stop_started(self):
        for program in reversed(self._started):
            program.stop(timeout=3)

    def start(self, *args, **kwargs):
        """Starts the program under test with args."""
        program = self.session.start_program(binary(), *args, **kwargs)
        self._started.append(program)
        return program

    @contextlib.contextmanager
    def running(self, *args, **kwargs):
        """The program under test for the length of a with block (e.g. a fresh copy per subtest)."""
        program = self.start(*args, **kwargs)
        try:
            yield program
        finally:
            program.stop()

    def _check_sanitizer_reports(self):
        for program in self._started:
            err = program.stderr()
            if _SANITIZER_REPORT.search(err):
                self.fail(f"sanitizer report from {program.name} (pid {program.pid}):\n{err}")

    def _failed(self):
        result = getattr(getattr(self, "_outcome", None), "result", None)
        return result is not None and any(test is self for test, _ in result.failures + result.errors)

    def _report(self):
        if not self._failed():
            return
        for program in self._started:
            sys.stderr.write(f"--- {program.name} (pid {program.pid}) stdout ---\n{program.stdout()}"
                             f"--- {program.name} stderr ---\n{program.stderr()}")
        folder = os.environ.get("QUORVANE_E2E_ARTIFACTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            path = os.path.join(folder, self.id() + ".png")
            try:
                self.session.screenshot().save(path)
                sys.stderr.write(f"screenshot: {path}\n")
            except Exception as error:  # the report must not hide the failure
                sys.stderr.write(f"no screenshot: {error}\n")


def per_screen(base, screens, **tests):
    """{class name: class}: a subclass of base per screen size, each with a session of that size;
    screens is [((width, height), {attribute: value})], tests are the subclasses' test methods.

        globals().update(per_screen(ClassScreen, [((640, 480), {})], test_all=ClassScreen.check))
    """
    classes = {}
    for (width, height), attributes in screens:
        name = f"Screen{width}x{height}"
        classes[name] = type(name, (base,), {
            "__module__": base.__module__, "session_options": {"width": width, "height": height},
            **tests, **attributes})
    return classes
