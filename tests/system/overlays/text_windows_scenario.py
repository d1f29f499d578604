#!/usr/bin/env python3
"""Text-window command 0xA0 against a running controld (simulated board, in a
private network namespace). The record file is read from the record table of
the device description: 36 bytes, little-endian.

Usage: text_windows_scenario.py DEVICE_ROOT. Exits non-zero with the reason.
"""
import os
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "controld"))
from kova_peer import Peer, request  # noqa: E402

MAGIC = 0x20150327
RECORD = struct.Struct("<IBBBBHHHHHHHH4B4BB3B")
FIELDS = ("magic", "enable", "mode", "speed", "unused", "win_w", "win_h", "x", "y", "bmp_w", "bmp_h", "s20", "s22",
          "ar", "ag", "ab", "af", "br", "bg", "bb", "bf", "scope", "u33", "u34", "u35")


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def read_record(root, window):
    path = os.path.join(root, "usr/sddata/text/_osd%d_0.sav" % window)
    with open(path, "rb") as f:
        raw = f.read()
    check(len(raw) == RECORD.size, "record file of %d bytes" % len(raw))
    return dict(zip(FIELDS, RECORD.unpack(raw)))


def record_path(root, window):
    return os.path.join(root, "usr/sddata/text/_osd%d_0.sav" % window)


def main():
    root = sys.argv[1]
    peer = Peer()
    peer.wait_ready()
    seq = [0]

    def ask(sub, d0=0, d1=0, d2=0):
        seq[0] = (seq[0] + 1) & 0xFF
        got = peer.ask(request(0, seq[0], 0xA0, sub, d0, d1, d2))
        check(len(got) == 1, "one reply to 0xA0 sub %d: %r" % (sub, got))
        check(got[0].sequence == seq[0] and got[0].command == 0xA0, "reply fields %r" % got[0])
        return got[0]

    def positive(sub, d0=0, d1=0, d2=0):
        r = ask(sub, d0, d1, d2)
        check((r.sub, r.data) == (sub, (d0, d1, d2)), "echo of sub %d: %r" % (sub, r))

    check(not os.path.exists(os.path.join(root, "usr/sddata/text")), "fresh storage has no text folder")

    positive(0, 0, 2, 5)
    r = ask(1, 0)
    check((r.sub, r.data) == (1, (0, 2, 5)), "scroll read back: %r" % (r,))
    positive(6, 0, 1)
    r = ask(7, 0, 0, 0x44)
    check(r.data == (0, 1, 0x44), "enabled, data 0 and 2 as asked: %r" % (r,))
    check(os.path.exists(record_path(root, 0)), "enabling saved the record")

    positive(2, 0, 0)
    rec = read_record(root, 0)
    check(rec["magic"] == MAGIC, "magic %#x" % rec["magic"])
    check((rec["enable"], rec["mode"], rec["speed"]) == (1, 2, 5), "enable, scroll: %r" % rec)
    check(rec["win_w"] == rec["bmp_w"] == 1920 and rec["win_h"] == rec["bmp_h"] == 80, "default sizes: %r" % rec)
    check((rec["x"], rec["y"]) == (0, 0), "position")
    check((rec["ar"], rec["ag"], rec["ab"], rec["af"]) == (255, 255, 255, 128), "colour A")
    check((rec["br"], rec["bg"], rec["bb"], rec["bf"]) == (0, 0, 0, 128), "colour B")
    check(rec["scope"] == 0, "saved for one window")

    positive(0, 255, 1, 9)
    positive(2, 255, 0)
    for w in (0, 1):
        rec = read_record(root, w)
        check((rec["mode"], rec["speed"], rec["scope"]) == (1, 9, 255), "window %d saved for both: %r" % (w, rec))

    r = ask(5, 0)
    check(r.negative, "sub-command 5 is refused: %r" % (r,))

    positive(4, 0, 0)
    check(not os.path.exists(record_path(root, 0)), "window 0's record deleted")
    check(os.path.exists(record_path(root, 1)), "window 1's record kept")
    positive(3, 0, 0)
    r = ask(1, 0)
    check(r.data == (0, 0, 1), "defaults after loading a deleted record: %r" % (r,))
    check(ask(7, 0).data[1] == 0, "off after loading a deleted record")
    positive(3, 1, 0)
    check(ask(1, 1).data == (1, 1, 9), "window 1 loaded back from its file")

    positive(8)
    check(not os.path.exists(record_path(root, 1)), "reset deletes the records")
    check(ask(7, 1).data[1] == 0, "reset switches window 1 off")
    check(ask(1, 1).data == (1, 0, 1), "reset gives the defaults")
    check(ask(7, 9).data[1] == 0, "window 9 is never on")
    print("text windows: all checks passed")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        print("FAIL:", e)
        sys.exit(1)
