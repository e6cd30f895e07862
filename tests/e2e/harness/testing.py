"""Glue for e2e test scripts run by CTest as `python3 script.py --binary <path>`."""

import argparse
import os
import sys
import unittest

from .session import Session

_args = None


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

    On a failure the output of the programs started through start() is printed, and with
    QUORVANE_E2E_ARTIFACTS=<folder> a screenshot of the moment is saved there.
    """

    session_options = {}

    def setUp(self):
        self.session = Session(**self.session_options).__enter__()
        self.addCleanup(self.session.close)
        self._started = []
        self.addCleanup(self._report)  # cleanups run last-in first: while the session still runs

    def start(self, *args, **kwargs):
        """Starts the program under test with args."""
        program = self.session.start_program(binary(), *args, **kwargs)
        self._started.append(program)
        return program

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
