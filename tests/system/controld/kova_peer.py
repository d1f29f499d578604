#!/usr/bin/env python3
"""An independent client of the device's text command protocol over UDP.

Written from the protocol description only: a request is "<T", sixteen hex
digits of eight bytes (address, sequence, command, sub-command, three data
bytes, checksum = sum of the first seven mod 256) and ">"; replies and
notifications are "<F", sixteen lowercase digits and ">". Requests go to UDP
port 1000; notifications and copies of replies go to 127.0.0.1:1001 and :1002.
Data blocks are raw bytes followed by their 8-bit sum: command 0xF0 announces
in d1 (low) and d2 the block length N that follows the request (sum
included); command 0xF1 answers with a frame carrying the length L of the
block that follows it (L = 0: none). Inside the FPGA peek (0xF1 0xF4) and
poke (0xF0 0xF4) blocks, addresses and values are 32-bit big-endian.
"""
import re
import select
import socket
import time

DEVICE = ("127.0.0.1", 1000)
REPLY_RE = re.compile(rb"^<F([0-9a-f]{16})>$")


def checksum(seven):
    return sum(seven) & 0xFF


def block_sum(data):
    """A data block as it travels: the bytes, then their 8-bit sum."""
    return bytes(data) + bytes([sum(data) & 0xFF])


def request(address, sequence, command, sub, d0=0, d1=0, d2=0, upper=False):
    body = bytes([address, sequence, command, sub, d0, d1, d2])
    digits = (body + bytes([checksum(body)])).hex()
    return ("<T" + (digits.upper() if upper else digits) + ">").encode()


class Frame:
    def __init__(self, raw):
        m = REPLY_RE.match(raw)
        if not m:
            raise AssertionError("not a reply frame: %r" % raw)
        b = bytes.fromhex(m.group(1).decode())
        if checksum(b[:7]) != b[7]:
            raise AssertionError("bad checksum in %r" % raw)
        self.raw = raw
        self.address, self.sequence, self.command, self.sub = b[0], b[1], b[2], b[3]
        self.data = (b[4], b[5], b[6])

    @property
    def negative(self):
        return self.sub == 0xFF and self.data == (0xFF, 0xFF, 0xFF)

    def __repr__(self):
        return "Frame(%r)" % self.raw


def check_ready(cond):
    if not cond:
        raise AssertionError("device did not answer on port 1000")


class Peer:
    """One UDP endpoint: a client (any address and port) or a local listener."""

    def __init__(self, port=0, host="127.0.0.1"):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((host, port))
        self.address = self.sock.getsockname()

    def send(self, data):
        self.sock.sendto(data, DEVICE)

    def datagrams(self, first=0.2, quiet=None):
        """Datagrams that arrive: the first within `first` seconds, each next
        within `quiet` seconds of the one before (default: `first`)."""
        got = []
        timeout = first
        while True:
            ready, _, _ = select.select([self.sock], [], [], timeout)
            if not ready:
                return got
            data, _ = self.sock.recvfrom(65536)
            got.append(data)
            timeout = first if quiet is None else quiet

    def ask(self, data, first=1.0, quiet=0.05):
        """Sends and returns the reply frames that come back."""
        self.send(data)
        return [Frame(d) for d in self.datagrams(first, quiet)]

    def wait_ready(self, seconds=30.0):
        """Polls with a request the device always answers (T-bar report),
        then takes the answers to every poll still on its way: the device
        answers in order, so once a last marked poll is answered none is left
        to be taken for the answer to a later request."""
        end = time.monotonic() + seconds
        while True:
            self.send(request(0, 0xEE, 0xA2, 24))
            if self.datagrams(0.1):
                break
            check_ready(time.monotonic() < end)
        self.send(request(0, 0xEF, 0xA2, 24))
        end = time.monotonic() + seconds
        while True:
            ready, _, _ = select.select([self.sock], [], [], max(0.0, end - time.monotonic()))
            check_ready(ready)
            data, _ = self.sock.recvfrom(65536)
            if REPLY_RE.match(data) and Frame(data).sequence == 0xEF:
                return

    def next_sequence(self):
        self.sequence = (getattr(self, "sequence", 0) + 1) & 0xFF
        return self.sequence

    def command(self, command, sub, d0=0, d1=0, d2=0, first=4.0):
        """One request; its single reply frame (None when there is none)."""
        seq = self.next_sequence()
        got = self.ask(request(0, seq, command, sub, d0, d1, d2), first=first)
        if not got:
            return None
        if len(got) != 1 or got[0].sequence != seq:
            raise AssertionError("one reply with sequence %d expected: %r" % (seq, got))
        return got[0]

    def send_block(self, sub, d0, data, announced=None, first=4.0):
        """0xF0 with a block of data bytes and their sum (announced: another
        length in d1/d2 than the block's); the reply frames."""
        block = block_sum(data)
        n = len(block) if announced is None else announced
        seq = self.next_sequence()
        self.send(request(0, seq, 0xF0, sub, d0, n & 0xFF, n >> 8) + block)
        return [Frame(d) for d in self.datagrams(first, 0.05)]

    def read_block(self, sub, d0=0, d1=0, d2=0, first=4.0):
        """0xF1: the reply frame and the data bytes of the block that follows
        it (None for L = 0), with the sum checked."""
        seq = self.next_sequence()
        self.send(request(0, seq, 0xF1, sub, d0, d1, d2))
        got = self.datagrams(first, 0.1)
        if not got:
            raise AssertionError("no reply to 0xF1 sub %d" % sub)
        frame = Frame(got[0][:19])
        rest = got[0][19:] + b"".join(got[1:])
        if frame.sequence != seq or frame.command != 0xF1:
            raise AssertionError("reply to 0xF1 sub %d: %r" % (sub, frame))
        length = frame.data[1] | frame.data[2] << 8
        if frame.negative or length == 0:
            if rest:
                raise AssertionError("bytes after a reply without block: %r" % rest)
            return frame, None
        if len(rest) != length:
            raise AssertionError("announced %d block bytes, got %d" % (length, len(rest)))
        if sum(rest[:-1]) & 0xFF != rest[-1]:
            raise AssertionError("bad block sum: %r" % rest)
        return frame, rest[:-1]

    def peek(self, address):
        """An FPGA register (page << 8 | register) read through the protocol."""
        frame, data = self.read_block(0xF4, address >> 16 & 0xFF, address >> 8 & 0xFF, address & 0xFF)
        if data is None or len(data) != 4:
            raise AssertionError("peek of 0x%x: %r %r" % (address, frame, data))
        return int.from_bytes(data, "big")

    def poke(self, address, value):
        got = self.send_block(0xF4, 0, address.to_bytes(4, "big") + value.to_bytes(4, "big"))
        if len(got) != 1 or got[0].negative:
            raise AssertionError("poke of 0x%x refused: %r" % (address, got))

    def close(self):
        self.sock.close()
