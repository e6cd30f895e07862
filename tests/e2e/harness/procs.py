# SPDX-License-Identifier: GPL-3.0-or-later
"""Children that cannot outlive the test.

Every process runs in its own process group and is asked to die with us (parent-death signal),
so a test killed by a CTest timeout leaves no Xvfb or sound server behind; atexit and signal
handlers stop the rest on an ordinary exit, an exception, SIGTERM or SIGHUP.
"""

import atexit
import os
import shutil
import signal
import subprocess
import sys
import time

_live = []
_SETPRIV = shutil.which("setpriv")


def spawn(argv, env, stdout=None, stderr=None, pass_fds=(), stdin=subprocess.DEVNULL, cwd=None):
    """Start argv in a new process group that dies with this process."""
    if _SETPRIV:
        argv = [_SETPRIV, "--pdeathsig", "TERM", "--"] + list(argv)
    proc = subprocess.Popen(argv, env=env, stdin=stdin, stdout=stdout, stderr=stderr,
                            pass_fds=pass_fds, cwd=cwd, start_new_session=True)
    _live.append(proc)
    return proc


def stop(proc, timeout=5.0):
    """SIGTERM to the group, SIGKILL when it does not go; returns the exit code."""
    if proc.poll() is None:
        _signal_group(proc, signal.SIGTERM)
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            _signal_group(proc, signal.SIGKILL)
            proc.wait(5)
    else:
        # The leader is gone; anything it left in its group goes too.
        _signal_group(proc, signal.SIGKILL)
    if proc in _live:
        _live.remove(proc)
    return proc.returncode


def _signal_group(proc, sig):
    try:
        os.killpg(proc.pid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def stop_all():
    for proc in reversed(list(_live)):
        stop(proc, timeout=2.0)


def _on_signal(signum, _frame):
    # Unwind through the context managers; atexit then catches anything left.
    raise SystemExit(128 + signum)


atexit.register(stop_all)
for _sig in (signal.SIGTERM, signal.SIGHUP):
    if signal.getsignal(_sig) in (signal.SIG_DFL, None):
        signal.signal(_sig, _on_signal)


def share_cpu(pid, nice, group_only=False):
    """Sets the nice value of the process (its main thread; not with group_only) and of its
    session's scheduling group (with autogroups on, a session's processes share one weight
    against other sessions, whatever their own nice values say; the threads inside keep their
    shares among themselves); quietly does nothing where that is not allowed. Only for a process
    that leads a session of its own, as spawn() starts them: the group is the whole session's."""
    try:
        if not group_only:
            os.setpriority(os.PRIO_PROCESS, pid, nice)
        if os.getsid(pid) != pid:
            return
        with open(f"/proc/{pid}/autogroup", "w") as f:
            f.write(str(nice))
    except OSError:
        pass


def wait_until(predicate, timeout=10.0, interval=0.05, message=None):
    """Polls predicate until it returns something truthy; returns that value.

    Raises TimeoutError (with message) when the time runs out.
    """
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(message or f"condition not met within {timeout} s")
        time.sleep(interval)


def warn(text):
    print(f"harness: {text}", file=sys.stderr, flush=True)
