# SPDX-License-Identifier: GPL-3.0-or-later
"""The e2e harness: the real program on a private X server, window manager and sound server
(PulseAudio, or PipeWire: Session(sound_server="pipewire"); see soundserver.py).

    from harness import Session, Recorder, loudness, first_onset

    with Session(width=1024, height=768) as s:
        app = s.start_program("/path/to/quorvane")
        wid = s.find_window("Form1024")
        s.click_twips(wid, 2610, 4800, 3450, 285)
        shot = s.screenshot(); shot.pixel(10, 10)

`python3 -m harness run -- <command>` runs any command (e.g. a QtTest binary) in a session.
QUORVANE_E2E_KEEP=1 keeps a session's folder (server logs, program output) after it ends.
"""

from .fastscreen import FastScreen
from .image import Image
from .procs import wait_until
from .session import DOCK_HEIGHT, Program, Session
from .sound import (HEARD_DB, SILENT_DB, AlarmProbe, Recorder, dominant_frequency, first_onset, last_sound,
                    loudness, peak, probe_option, rms_db, spans)
from .testing import SessionTestCase, binary, main, per_screen

__all__ = [
    "AlarmProbe", "DOCK_HEIGHT", "FastScreen", "HEARD_DB", "Image", "Program", "Recorder", "SILENT_DB",
    "Session", "SessionTestCase", "binary", "dominant_frequency", "first_onset", "last_sound", "loudness",
    "main", "peak", "per_screen", "probe_option", "rms_db", "spans", "wait_until",
]
