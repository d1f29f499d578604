#!/usr/bin/env python3
"""Scenarios run against a controld started by the system test harness, in a
private network namespace. Usage: scenarios.py NAME --log FILE [--pty-fd N]
[--tty PATH]. Exits non-zero (with the reason) when the device misbehaves."""
import os
import re
import subprocess
import sys
import time

from kova_peer import Frame, Peer, request
from scenario_main import run_named

LISTED = {0x22, 0x24, 0x25, 0x26, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7D, 0x81,
          0x84, 0x85, 0x86, 0x88, 0x89, 0x8B, 0x8C, 0x8D, 0x8E, 0x92, 0x9A, 0xA0, 0xA2, 0xF0, 0xF1}
# Never answered with sub-command 0: reserved 0x77, T-bar report other than
# 24, key LED defaults (0x26), unlisted network sub-command (0x8E).
UNANSWERED_SUB0 = {0x26, 0x77, 0x8E, 0xA2}


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def copy_of(frame):
    """The notification that copies a reply: address 1, sequence 0, same command and data."""
    return request(1, 0, frame.command, frame.sub, *frame.data).replace(b"<T", b"<F")


def mirror_matrix(args):
    l1, l2 = Peer(1001), Peer(1002)
    other = Peer(5000, "192.168.0.10")
    other.wait_ready()
    l1.datagrams(0.1), l2.datagrams(0.1)
    for sender, copies_to in ((l1, [l2]), (l2, [l1]), (other, [l1, l2])):
        for req in (request(0, 0x31, 0xA0, 0, 1, 2, 3), request(0, 0x32, 0x15, 0)):  # positive, negative
            got = sender.ask(req)
            check(len(got) == 1, "one reply to %s, got %r" % (sender.address, got))
            reply = got[0]
            check((reply.address, reply.sequence, reply.command) == (0, int(req[4:6], 16), int(req[6:8], 16)),
                  "reply fields %r" % reply)
            for listener in (l1, l2):
                extra = listener.datagrams(0.1)
                if listener in copies_to:
                    check(extra == [copy_of(reply)], "copy to %s: %r" % (listener.address, extra))
                    check(all(len(d) == 19 for d in extra), "a copy is exactly one 19-character frame")
                elif listener is not sender:
                    check(extra == [], "no copy to %s: %r" % (listener.address, extra))
    check(Frame(other.ask(request(0, 0x33, 0x15, 0))[0].raw).negative, "0x15 refused")


def six_clients(args):
    peers = [Peer() for _ in range(6)]
    peers[0].wait_ready()
    for i, p in enumerate(peers[1:5], 1):
        check(len(p.ask(request(0, i, 0xA2, 24))) == 1, "client %d answered" % i)
        time.sleep(0.02)
    got = peers[5].ask(request(0, 0x55, 0xA2, 24))
    check([f.sequence for f in got] == [0x55], "sixth client answered: %r" % got)
    check(peers[0].datagrams(0.1) == [], "the client taken over gets nothing")
    got = peers[0].ask(request(0, 0x56, 0xA2, 24))
    check([f.sequence for f in got] == [0x56], "the first client is served again: %r" % got)
    log = open(args.log).read()
    takes = re.findall(r"getFreeChannel from=(\d+)", log)
    # Channels 0-4 for the first five; the sixth takes the least recently
    # active (the first client's, 0); the first client then takes 1.
    check(takes[-2:] == ["0", "1"] and takes[:5] == ["0", "1", "2", "3", "4"], "bindings %r" % takes)


def frames(args):
    c = Peer()
    c.wait_ready()
    good = request(0, 0x21, 0xA0, 0, 1, 2, 3, upper=True)
    got = c.ask(b"junk<<" + good[1:])
    check([f.raw for f in got] == [request(0, 0x21, 0xA0, 0, 1, 2, 3).replace(b"<T", b"<F")],
          "junk and a doubled '<' ignored, upper case accepted: %r" % got)
    for piece in (good[:5], good[5:11], good[11:]):
        c.send(piece)
        time.sleep(0.02)
    check(len(c.datagrams()) == 1, "a frame split over three datagrams is answered once")
    got = c.ask(request(0, 1, 0xA2, 24) + request(0, 2, 0xA2, 24))
    check([f.sequence for f in got] == [1, 2], "two frames in one datagram, in order: %r" % got)
    bad = bytearray(request(0, 3, 0xA0, 0, 1, 2, 3))
    bad[17] = ord("0") if bad[17] != ord("0") else ord("1")
    got = c.ask(bytes(bad))
    check(len(got) == 1 and got[0].negative and (got[0].sequence, got[0].command) == (3, 0xA0),
          "bad checksum refused with the request's fields: %r" % got)
    bad = bytearray(request(0, 4, 0xA0, 0, 1, 2, 3))
    bad[18] = ord("]")
    got = c.ask(bytes(bad))
    check(len(got) == 1 and got[0].negative and got[0].sequence == 4, "bad end mark: one negative reply: %r" % got)


def command_sweep(args):
    c = Peer()
    c.wait_ready()
    for cmd in range(256):
        # A late or extra reply would carry another sequence number and fail
        # the next command's check, so the quiet time can be short.
        # Sub-command 0 of some groups acts at length (0x74 sets the output
        # format, 0x78 runs a take) or is never answered (0x26, 0x8E).
        first = 0.3 if cmd in UNANSWERED_SUB0 else 8.0 if cmd in LISTED else 1.0
        got = c.ask(request(0, cmd, cmd, 0), first=first, quiet=0.003)
        ctx = "command 0x%02x: %r" % (cmd, got)
        check(all((f.address, f.sequence, f.command) == (0, cmd, cmd) for f in got), ctx)
        if cmd in UNANSWERED_SUB0:
            check(got == [], ctx)
        elif cmd == 0xA0:
            check(len(got) == 1 and got[0].data == (0, 0, 0) and got[0].sub == 0, ctx)
        elif cmd in LISTED:
            check(len(got) == 1, ctx)  # every group answers its sub-command 0 once
        else:
            check(len(got) == 1 and got[0].negative, ctx)
    got = c.ask(request(0, 1, 0xA2, 24), quiet=0.1)
    check(len(got) == 1 and got[0].sub == 24 and got[0].data == (0, 0, 0), "T-bar report: %r" % got)
    got = c.ask(request(0, 2, 0xA0, 5))
    check(len(got) == 1 and got[0].negative, "0xA0 sub 5 refused: %r" % got)


def serial(args):
    l1, l2 = Peer(1001), Peer(1002)
    l1.wait_ready()
    l2.datagrams(0.1)
    stty = subprocess.run(["stty", "-a", "-F", args.tty], capture_output=True, text=True, check=True).stdout
    words = set(re.split(r"[\s;]+", stty))
    check("speed 115200 baud" in stty, "stty shows 115200 baud: %s" % stty)
    for word in ("cs8", "-parenb", "-cstopb", "-icanon", "-echo", "-opost", "-isig", "-icrnl", "-ixon"):
        check(word in words, "stty shows %r: %s" % (word, stty))
    fd = args.pty_fd
    os.write(fd, request(0, 0x61, 0xA2, 24))
    # The port also carries the front-panel board link (the key LEDs that
    # power-on sends): the reply is the frame with the request's sequence.
    deadline, got, reply = time.monotonic() + 2, b"", None
    while reply is None and time.monotonic() < deadline:
        try:
            got += os.read(fd, 256)
        except BlockingIOError:
            time.sleep(0.01)
        reply = re.search(rb"<F0061[0-9a-fA-F]{12}>", got)
    check(reply is not None, "no serial reply in %r" % got)
    f = Frame(reply.group(0))
    check((f.sequence, f.command, f.sub) == (0x61, 0xA2, 24), "serial reply %r" % got)
    check(l1.datagrams(0.1) == [] and l2.datagrams(0.1) == [], "no copies of a serial reply")


if __name__ == "__main__":
    sys.exit(run_named(globals(), {"--log": str, "--pty-fd": int, "--tty": str}))
