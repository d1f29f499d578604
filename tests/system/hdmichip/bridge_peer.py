#!/usr/bin/env python3
"""A stand-in for the kernel's I2C bridge of the seven HDMI chips, written from
the bridge's wire contract alone:

- nodes "/dev/gsv0", "/dev/gsv1", "/dev/gsv2" under the device root, here
  Unix SOCK_SEQPACKET sockets, one message a request;
- a request is a 13-byte little-endian head: direction (0 write, 1 read),
  I2C device address (u32, 0xB0), register address (u32, page << 8 | offset,
  16 significant bits), data length (u16), chip slot (0-6), bus flag (1);
  a write carries its data behind the head (at most 1016 bytes) and is
  answered with a signed 32-bit little-endian result (13 + length, or
  -errno); a read (at most 1024 bytes) is answered with one message holding
  the data;
- which chip answers is decided by the node and the levels of the board's
  path-select GPIO lines, read from "/sys/class/gpio/gpio<n>/value" at each
  request: gsv1 lines 104, 105, 112 give chip 0 at 1,0,1, chip 1 at 0,1,1 and
  chip 4 at 1,1,0; gsv0 lines 101, 100 give chip 2 at 1,0 and chip 3 at 0,1;
  gsv2 lines 136, 137 give chip 5 at 1,0 and chip 6 at 0,1. A chip whose
  reset line (103, 102, 98, 99, 111, 135, 134 for chips 0-6) reads 0 does not
  answer.

Registers live in a plain file: 7 chips of 65536 bytes, chip * 65536 +
register address. Every request is checked; what breaks the contract (a bad
head, a route that picks no chip, a route that picks another chip than the
head's slot) is listed in the summary written on SIGTERM.
"""
import argparse
import errno
import json
import os
import select
import signal
import socket
import struct
import sys

HEAD = struct.Struct("<BIIHBB")
assert HEAD.size == 13
MAX_WRITE = 1016
MAX_READ = 1024
CHIP_BYTES = 65536
ROUTES = {
    "gsv1": ((104, 105, 112), {(1, 0, 1): 0, (0, 1, 1): 1, (1, 1, 0): 4}),
    "gsv0": ((101, 100), {(1, 0): 2, (0, 1): 3}),
    "gsv2": ((136, 137), {(1, 0): 5, (0, 1): 6}),
}
RESET_LINE = {0: 103, 1: 102, 2: 98, 3: 99, 4: 111, 5: 135, 6: 134}


class Bridge:
    def __init__(self, root, regs_path):
        self.root = root
        self.regs_path = regs_path
        with open(regs_path, "wb") as f:
            f.truncate(7 * CHIP_BYTES)
        self.regs = open(regs_path, "r+b")
        self.violations = []
        self.accepted = {name: 0 for name in ROUTES}
        self.requests = {name: 0 for name in ROUTES}
        self.writes = [0] * 7
        self.reads = [0] * 7
        self.refused = 0

    def gpio_path(self, line):
        return os.path.join(self.root, "sys/class/gpio/gpio%d/value" % line)

    def lay_out(self):
        for line in sorted({l for lines, _ in ROUTES.values() for l in lines} | set(RESET_LINE.values())):
            path = self.gpio_path(line)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write("0\n")
        listeners = {}
        for name in ROUTES:
            path = os.path.join(self.root, "dev", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if os.path.exists(path):
                os.unlink(path)
            s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
            s.bind(path)
            s.listen(8)
            listeners[s] = name
        return listeners

    def level(self, line):
        try:
            with open(self.gpio_path(line)) as f:
                return 1 if int(f.read().strip() or "0") else 0
        except (OSError, ValueError):
            return None

    def route(self, name):
        lines, table = ROUTES[name]
        levels = tuple(self.level(l) for l in lines)
        return table.get(levels), levels

    def violation(self, name, text, message):
        entry = "%s: %s (head %s)" % (name, text, message[:13].hex())
        self.violations.append(entry)
        print("bridge_peer: " + entry, flush=True)

    def serve(self, conn, name, message):
        self.requests[name] += 1
        if len(message) < 13:
            self.violation(name, "head of %d bytes" % len(message), message)
            if message[:1] == b"\x00":
                conn.send(struct.pack("<i", -errno.EINVAL))
            elif message[:1] == b"\x01":
                conn.send(b"")
            return
        direction, device, register, length, slot, bus = HEAD.unpack_from(message)
        problems = []
        if direction not in (0, 1):
            problems.append("direction %d" % direction)
        if device != 0xB0:
            problems.append("I2C address 0x%x" % device)
        if register > 0xFFFF:
            problems.append("register address 0x%x" % register)
        if bus != 1:
            problems.append("bus flag %d" % bus)
        if slot > 6:
            problems.append("slot %d" % slot)
        if direction == 0 and len(message) != 13 + length:
            problems.append("write of %d bytes for a length of %d" % (len(message), length))
        if direction == 0 and length > MAX_WRITE:
            problems.append("write of %d data bytes" % length)
        if direction == 1 and len(message) != 13:
            problems.append("read head of %d bytes" % len(message))
        if direction == 1 and length > MAX_READ:
            problems.append("read of %d bytes" % length)
        chip, levels = self.route(name)
        if chip is None:
            problems.append("levels %s pick no chip" % (levels,))
        elif chip != slot:
            problems.append("slot %d but the levels %s pick chip %d" % (slot, levels, chip))
        for p in problems:
            self.violation(name, p, message)
        held = chip is not None and self.level(RESET_LINE[chip]) != 1
        if problems or held:
            self.refused += 1
            if direction == 0:
                conn.send(struct.pack("<i", -(errno.EIO if held else errno.ENXIO)))
            else:
                conn.send(b"")
            return
        self.regs.seek(chip * CHIP_BYTES + register)
        if direction == 0:
            self.regs.write(message[13:])
            self.regs.flush()
            self.writes[chip] += 1
            conn.send(struct.pack("<i", 13 + length))
        else:
            data = self.regs.read(length)
            self.reads[chip] += 1
            conn.send(data)

    def summary(self):
        return {
            "violations": self.violations,
            "accepted": self.accepted,
            "requests": self.requests,
            "writes": self.writes,
            "reads": self.reads,
            "refused": self.refused,
        }


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--regs", required=True, help="register file, created empty")
    ap.add_argument("--summary", required=True, help="JSON written when the peer stops")
    args = ap.parse_args()

    bridge = Bridge(args.root, args.regs)
    listeners = bridge.lay_out()
    conns = {}
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    print("bridge_peer: serving", flush=True)
    while not stop:
        try:
            ready, _, _ = select.select(list(listeners) + list(conns), [], [], 0.2)
        except InterruptedError:
            continue
        for s in ready:
            if s in listeners:
                conn, _ = s.accept()
                conns[conn] = listeners[s]
                bridge.accepted[listeners[s]] += 1
                continue
            try:
                message = s.recv(65536)
            except OSError:
                message = b""
            if not message:
                del conns[s]
                s.close()
                continue
            bridge.serve(s, conns[s], message)
    with open(args.summary + ".tmp", "w") as f:
        json.dump(bridge.summary(), f, indent=1)
    os.replace(args.summary + ".tmp", args.summary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
