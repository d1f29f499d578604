#!/usr/bin/env python3
"""Reads what controld sends to the front-panel board on serial port 0 after
power-on and checks the key LED block, written from the board link's frame
format and the LED block layout, not from the daemon's code.

A board-link frame is "<T" then 16 hexadecimal digits (address, sequence,
command, sub-command, three data bytes, their 8-bit sum) then ">". The LED
block follows a frame with command 0xF0 and sub-command 36 (0x24), data
(selector, length low, length high); the block is the brightness, then state,
red, green, blue for each of the 37 keys, then the 8-bit sum of the bytes
before it.

  led_reader.py --pty-fd N   exit 0 when the block and the audio keys check out
"""
import argparse
import os
import re
import sys
import time

FRAME = re.compile(rb"<T([0-9a-fA-F]{16})>")
# Key colours after a reset: white, but 33 magenta, 34 green, 35 blue, 36 yellow.
COLOURS = [(255, 255, 255)] * 33 + [(255, 0, 255), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
AUDIO_KEYS = range(7, 19)  # their state mirrors the audio mixer


def frames(data):
    """(bytes of each frame, offset after it) in the order they came."""
    out = []
    for m in FRAME.finditer(data):
        out.append((bytes.fromhex(m.group(1).decode()), m.end()))
    return out


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pty-fd", type=int, required=True)
    ap.add_argument("--seconds", type=float, default=20)
    args = ap.parse_args()
    data, block, keys = b"", None, set()
    end = time.monotonic() + args.seconds
    try:
        while time.monotonic() < end and (block is None or not {17, 18} <= keys):
            try:
                data += os.read(args.pty_fd, 4096)
            except BlockingIOError:
                time.sleep(0.02)
            for f, after in frames(data):
                check(sum(f[:7]) & 0xFF == f[7], "frame sum: %s" % f.hex())
                if f[2] == 0xF0 and f[3] == 0x24 and block is None:
                    check((f[4], f[5], f[6]) == (0xFF, 150, 0), "block announced as %s" % f.hex())
                    if len(data) >= after + 150:
                        block = data[after:after + 150]
                if f[2] == 0x26 and f[3] == 3:  # a key state, from the audio mirror
                    keys.add(f[4])
        check(block is not None, "no key LED block in %r" % data[:300])
        check(sum(block[:149]) & 0xFF == block[149], "block sum")
        check(block[0] == 100, "brightness %d" % block[0])
        for k in range(37):
            state, colour = block[4 * k + 1], tuple(block[4 * k + 2:4 * k + 5])
            check(colour == COLOURS[k], "key %d colour %r" % (k, colour))
            if k in AUDIO_KEYS:
                check(state in (0, 1), "audio key %d state %d" % (k, state))
            else:
                check(state == 1, "key %d state %d" % (k, state))
        check({17, 18} <= keys, "the HDMI keys were not sent after power-on: %r" % sorted(keys))
    except AssertionError as e:
        print("FAIL", e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
