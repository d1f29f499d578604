#!/usr/bin/env python3
"""An LED sending card on a serial link, written from the protocol text.

Requests are "<T", sixteen hexadecimal digits and ">": address, sequence,
command, sub-command, three data bytes and the 8-bit sum of the first seven.
Each request with a good sum is answered with the reply form "<F", sixteen
lowercase digits, ">", echoing its bytes, except that a read (an odd
sub-command) carries in its last two data bytes the value the matching set
(the sub-command before it) last stored for the same first data byte (the
port), 0 before any. Every frame is logged as one JSON line; a bad sum or a
damaged frame is logged and not answered.

--tty serves a terminal someone else made; --pty-link makes a pseudo-terminal
and places its device name as a symbolic link at the given path (the card's
serial node under a device root), for a program that opens that node.
"""
import argparse
import json
import os
import termios
import tty


def answer(raw, stored):
    sub, port = raw[3], raw[4]
    if sub % 2 == 0:
        stored[(sub + 1, port)] = raw[5:7]
        return raw
    reply = raw[:5] + stored.get((sub, port), b"\0\0")
    return reply + bytes([sum(reply) & 0xFF])


def main():
    parser = argparse.ArgumentParser()
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--tty")
    where.add_argument("--pty-link")
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    if args.tty:
        fd = os.open(args.tty, os.O_RDWR | os.O_NOCTTY)
    else:
        fd, far_end = os.openpty()  # the far end stays open: no hang-up while the user reopens
        os.makedirs(os.path.dirname(args.pty_link), exist_ok=True)
        if os.path.lexists(args.pty_link):
            os.unlink(args.pty_link)
        os.symlink(os.ttyname(far_end), args.pty_link)
        tty.setraw(far_end)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[4] = attrs[5] = termios.B115200
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    print("ready", flush=True)
    pending = b""
    stored = {}  # (read sub-command, port) -> the two value bytes
    while True:
        data = os.read(fd, 256)
        if not data:
            break
        for byte in data:
            c = bytes([byte])
            if c == b"<":
                pending = c
                continue
            if not pending:
                continue
            pending += c
            if len(pending) < 19:
                continue
            frame, pending = pending, b""
            entry = {"frame": frame.decode("latin-1")}
            try:
                ok_form = frame[1:2] == b"T" and frame[18:19] == b">"
                raw = bytes.fromhex(frame[2:18].decode())
            except ValueError:
                ok_form = False
            if not ok_form:
                entry["problem"] = "damaged frame"
            elif sum(raw[:7]) & 0xFF != raw[7]:
                entry["problem"] = "bad sum"
            else:
                entry["bytes"] = raw.hex()
            # Logged before the answer: whoever waits for the answer finds the line.
            with open(args.log, "a") as out:
                out.write(json.dumps(entry) + "\n")
            if "bytes" in entry:
                os.write(fd, b"<F" + answer(raw, stored).hex().encode() + b">")


if __name__ == "__main__":
    main()
