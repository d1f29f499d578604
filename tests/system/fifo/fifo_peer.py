#!/usr/bin/env python3
"""The web side of the engine's named-FIFO link, written from the link's
description only.

The engine's server end writes "/tmp/fifosw" and reads "/tmp/fifocw"; this
client reads the first and writes the second, creating "/tmp/fifocw" (mode
0777) when it is missing. Over the link travel text command frames: a
request is "<T", sixteen hex digits of eight bytes (address, sequence,
command, sub-command, three data bytes, checksum = sum of the first seven mod
256) and ">"; a reply is "<F", sixteen lowercase digits and ">". Command 0xF0
is followed by a data block: d1 + 256 * d2 bytes, the data and then their
8-bit sum. The server also writes 3-byte status messages starting with 0xC0.

Driven line by line on standard input; each command prints one line:
  open                      open both FIFOs -> "opened <ms>"
  leave                     close both -> "left"
  request A S C SUB D0 D1 D2 [end=X] [sum=+K]
                            send a request (end mark X, checksum off by K)
                            -> "sent"
  setting SUB TEXT [badsum] [short=K] [length=N]
                            send 0xF0 SUB with TEXT as its block (sum wrong,
                            K bytes held back, or length field N) -> "sent"
  read MS                   the next item within MS ms:
                            "reply A S C SUB D0 D1 D2" (hex), "status XX YY ZZ",
                            "none", or "malformed <text>"
  drain MS                  reads items until none comes for MS ms ->
                            "drained <replies> <statuses>", or the first
                            "malformed <text>"
  quit
Any "<hex>" argument may be given as a text with %xx escapes.
"""
import os
import select
import sys
import time
import urllib.parse

ROOT = os.environ.get("DEVICE_ROOT", "")
SERVER_WRITES = ROOT + "/tmp/fifosw"
CLIENT_WRITES = ROOT + "/tmp/fifocw"


def checksum(seven):
    return sum(seven) & 0xFF


def frame(address, sequence, command, sub, d0, d1, d2, end=">", sum_offset=0):
    body = bytes([address, sequence, command, sub, d0, d1, d2])
    digits = (body + bytes([(checksum(body) + sum_offset) & 0xFF])).hex()
    return ("<T" + digits).encode() + end.encode("latin-1")


class Link:
    def __init__(self):
        self.rx = None
        self.tx = None
        self.pending = b""

    def open(self):
        start = time.monotonic()
        if not os.path.exists(CLIENT_WRITES):
            os.mkfifo(CLIENT_WRITES, 0o777)
            os.chmod(CLIENT_WRITES, 0o777)
        # Reading first: the server's writer waits for a reader.
        self.rx = os.open(SERVER_WRITES, os.O_RDONLY)
        self.tx = os.open(CLIENT_WRITES, os.O_WRONLY)
        return int((time.monotonic() - start) * 1000)

    def leave(self):
        for fd in (self.rx, self.tx):
            if fd is not None:
                os.close(fd)
        self.rx = self.tx = None
        self.pending = b""

    def send(self, data):
        os.write(self.tx, data)

    def _fill(self, need, deadline):
        while len(self.pending) < need:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([self.rx], [], [], left)
            if not ready:
                return False
            chunk = os.read(self.rx, 4096)
            if not chunk:
                return False
            self.pending += chunk
        return True

    def read(self, ms):
        deadline = time.monotonic() + ms / 1000.0
        if not self._fill(1, deadline):
            return "none"
        if self.pending[0] == 0xC0:
            if not self._fill(3, deadline):
                return "malformed " + self.pending.hex()
            item, self.pending = self.pending[:3], self.pending[3:]
            return "status " + " ".join("%02x" % b for b in item)
        if not self._fill(19, deadline):
            return "malformed " + self.pending.hex()
        item, self.pending = self.pending[:19], self.pending[19:]
        text = item.decode("latin-1")
        digits = text[2:18]
        if (text[:2] != "<F" or text[18] != ">" or digits != digits.lower()
                or any(c not in "0123456789abcdef" for c in digits)):
            return "malformed " + text
        b = bytes.fromhex(digits)
        if checksum(b[:7]) != b[7]:
            return "malformed " + text
        return "reply " + " ".join("%02x" % v for v in b[:7])


def options(words):
    flags = {}
    for w in words:
        key, _, value = w.partition("=")
        flags[key] = value
    return flags


def main():
    link = Link()
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        cmd = words[0]
        if cmd == "quit":
            break
        try:
            if cmd == "open":
                print("opened %d" % link.open())
            elif cmd == "leave":
                link.leave()
                print("left")
            elif cmd == "request":
                fields = [int(w, 16) for w in words[1:8]]
                flags = options(words[8:])
                end = urllib.parse.unquote(flags.get("end", ">"))
                link.send(frame(*fields, end=end, sum_offset=int(flags.get("sum", "0"))))
                print("sent")
            elif cmd == "setting":
                sub = int(words[1], 16)
                data = urllib.parse.unquote_to_bytes(words[2])
                flags = options(words[3:])
                block = data + bytes([(sum(data) + (1 if "badsum" in flags else 0)) & 0xFF])
                length = int(flags["length"]) if "length" in flags else len(block)
                block = block[:len(block) - int(flags.get("short", "0"))]
                link.send(frame(0, 0x21, 0xF0, sub, 0, length & 0xFF, length >> 8) + block)
                print("sent")
            elif cmd == "read":
                print(link.read(int(words[1])))
            elif cmd == "drain":
                counts = {"reply": 0, "status": 0}
                item = link.read(int(words[1]))
                while item.split(" ")[0] in counts:
                    counts[item.split(" ")[0]] += 1
                    item = link.read(int(words[1]))
                print(item if item != "none" else "drained %d %d" % (counts["reply"], counts["status"]))
            else:
                print("unknown command " + cmd)
        except OSError as e:
            print("error " + str(e))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
