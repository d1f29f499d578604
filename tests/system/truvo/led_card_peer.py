#!/usr/bin/env python3
"""An LED sending card on a serial link, written from the protocol text.

Requests are "<T", sixteen hexadecimal digits and ">": address, sequence,
command, sub-command, three data bytes and the 8-bit sum of the first seven.
Each request with a good sum is answered with the reply form "<F", sixteen
lowercase digits, ">", echoing its bytes. Every frame is logged as one JSON
line; a bad sum or a damaged frame is logged and not answered.
"""
import argparse
import json
import os
import termios
import tty


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tty", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    fd = os.open(args.tty, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[4] = attrs[5] = termios.B115200
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    print("ready", flush=True)
    pending = b""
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
                os.write(fd, b"<F" + raw.hex().encode() + b">")


if __name__ == "__main__":
    main()
