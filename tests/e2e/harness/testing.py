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

    On a failure the output of the programs started through start() is printed.
    """

    session_options = {}

    def setUp(self):
        self.session = Session(**self.session_options).__enter__()
        self.addCleanup(self.session.close)
        self._started = []

    def start(self, *args, **kwargs):
        """Starts the program under test with args."""
        program = self.session.start_program(binary(), *args, **kwargs)
        self._started.append(program)
        self.addCleanup(self._report, program)
        return program

    def _report(self, program):
        result = getattr(getattr(self, "_outcome", None), "result", None)
        failed = result is not None and any(
            test is self for test, _ in result.failures + result.errors)
        if failed:
            sys.stderr.write(f"--- {program.name} stdout ---\n{program.stdout()}"
                             f"--- {program.name} stderr ---\n{program.stderr()}")
