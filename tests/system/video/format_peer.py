#!/usr/bin/env python3
"""Watches an output format change from outside the daemon, as the local
user interface and the engine do: listens on 127.0.0.1:1001 and :1002 for
the output-format notification, then polls the format files the engine
follows and reads the clock generator message.

usage: format_peer.py ROOT FORMAT [WIDTH HEIGHT RATE]

ROOT is the device root. FORMAT is the output format index expected; for the
custom format (124) the custom size and rate follow, and the expected pixel
clock comes from "cvt -r" (xcvt), an outside reference of the timing.
Prints "ready" once both ports are bound; exits 0 when everything matches.
"""
import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "controld"))
from kova_peer import Frame, Peer  # noqa: E402

TABLE_CLOCKS = {10: 148500000, 4: 74250000, 2: 74250000, 29: 65000000}


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def read_format_file(path):
    """The engine's reading: up to 3 bytes of decimal text, zero padded."""
    with open(path, "rb") as f:
        raw = f.read()
    if len(raw) != 3:
        fail("%s holds %r, not 3 bytes" % (path, raw))
    text = raw.split(b"\0", 1)[0]
    if not text.isdigit() or b"\0" in raw[len(text):].strip(b"\0"):
        fail("%s holds %r" % (path, raw))
    return int(text)


def cvt_clock(width, height, rate):
    out = subprocess.run(["cvt", "-r", str(width), str(height), str(rate)], check=True,
                         capture_output=True, text=True).stdout
    fields = out.split("Modeline", 1)[1].split()
    htotal, vtotal = int(fields[5]), int(fields[9])
    return htotal * vtotal * rate


def main():
    root, fmt = sys.argv[1], int(sys.argv[2])
    expected_clock = cvt_clock(*map(int, sys.argv[3:6])) if fmt == 124 else TABLE_CLOCKS[fmt]
    listeners = [Peer(1001), Peer(1002)]
    print("ready", flush=True)

    for peer in listeners:
        frames = [Frame(d) for d in peer.datagrams(first=20.0, quiet=0.2)]
        notes = [f for f in frames if f.command == 0x74]
        if len(notes) != 1:
            fail("port %d: output format notifications %r" % (peer.address[1], frames))
        n = notes[0]
        if (n.sub, n.data) != (1, (0, fmt, 1)):
            fail("notification %r" % n)

    sd = os.path.join(root, "usr", "sddata")
    deadline = time.monotonic() + 5
    while True:  # the engine polls the file every 500 ms
        try:
            if read_format_file(os.path.join(sd, "out_format.sav")) == fmt:
                break
        except FileNotFoundError:
            pass
        if time.monotonic() > deadline:
            fail("out_format.sav never named format %d" % fmt)
        time.sleep(0.05)
    if read_format_file(os.path.join(sd, "pvw_format.sav")) != 10:
        fail("pvw_format.sav")

    with open(os.path.join(root, "dev", "idt5901"), "rb") as f:
        message = f.read()
    if len(message) != 32:
        fail("clock message of %d bytes" % len(message))
    out1, out2, out3, out4 = struct.unpack("<4Q", message)
    if (out1, out2, out3, out4) != (expected_clock, expected_clock, 200000000, 12288000):
        fail("clock message %r, expected pixel clock %d" % ((out1, out2, out3, out4), expected_clock))
    print("ok format %d clock %d" % (fmt, out1), flush=True)


if __name__ == "__main__":
    main()
