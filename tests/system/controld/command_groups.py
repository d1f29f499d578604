#!/usr/bin/env python3
"""Scenarios of the command groups against a controld on the simulated board
(DEVICE_SIM: the FPGA simulator; board_sim on the serial ports), started by
command_groups_system_test.cpp in a private network namespace. Usage:
command_groups.py NAME --log FILE [--sim-log FILE]. FPGA effects are read
back only through the protocol's register peek. Exits non-zero with the
reason when the device misbehaves."""
import random
import re
import sys
import time

from kova_peer import Frame, Peer, request
from scenario_main import run_named

# FPGA registers of page 0 that the video commands drive.
REG_LAYER_SOURCE = 12
REG_OUTPUT_ROUTE = 14
REG_TRANSITION_EFFECT = 18
REG_PATTERN_COLOUR = 126
REG_PATTERN_MODE = 127


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def client():
    c = Peer()
    c.wait_ready()
    return c


def bits(value, first, count):
    return value >> first & ((1 << count) - 1)


def positive(frame, ctx):
    check(frame is not None and not frame.negative, "%s: positive reply expected, got %r" % (ctx, frame))


def negative(frame, ctx):
    check(frame is not None and frame.negative, "%s: negative reply expected, got %r" % (ctx, frame))


def cause_and_effect(args):
    c = client()
    # A solid green test pattern on output 1.
    positive(c.command(0x7D, 0, 1, 2), "test pattern type")
    positive(c.command(0x7D, 2, 0x00, 0xFF, 0x00), "test pattern colour")
    check(c.peek(REG_PATTERN_MODE) == 4, "solid colour mode: %d" % c.peek(REG_PATTERN_MODE))
    check(c.peek(REG_PATTERN_COLOUR) == 0xFF000, "green at 10 bits: 0x%x" % c.peek(REG_PATTERN_COLOUR))
    check(bits(c.peek(REG_OUTPUT_ROUTE), 2, 2) == 3, "output 1 shows the pattern")
    check(c.command(0x7D, 1, 1).data[1] == 2, "pattern type read back")
    check(c.command(0x7D, 3).data == (0x00, 0xFF, 0x00), "pattern colour read back")

    # Output 0 shows input 2 directly.
    r = c.command(0x76, 34, 0, 5)
    check(r.data[1] == 5 and r.data[2] == 0, "output 0 selection read back: %r" % r)
    check(bits(c.peek(REG_LAYER_SOURCE), 20, 4) == 2, "direct input slot holds input 2")
    check(bits(c.peek(REG_OUTPUT_ROUTE), 17, 1) == 1, "direct input slot on")

    # Transition effects by index.
    for index, code in ((17, 18), (0, 4), (2, 1), (9, 10)):
        r = c.command(0x78, 6, index)
        check(c.peek(REG_TRANSITION_EFFECT) == code, "effect %d -> code %d" % (index, code))
        check(r.data[0] == index and c.command(0x78, 7).data[0] == index, "effect index %d read back" % index)

    # Custom output timing.
    for d0, v in ((0, 1920), (1, 1080), (2, 60)):
        r = c.command(0x74, 22, d0, v & 0xFF, v >> 8)
        check(r.data == (d0, v & 0xFF, v >> 8), "custom value %d: %r" % (d0, r))
    r = c.command(0x74, 22, 3, first=8.0)
    check(r.data[0] == 3, "custom timing computed: %r" % r)
    check(c.command(0x74, 1).data[1] == 124, "output format is the custom one")
    # A timing the calculation refuses keeps the previous values.
    c.command(0x74, 22, 0, 0x10, 0x27)  # 10000 wide
    r = c.command(0x74, 22, 3, first=8.0)
    check(r.data[0] == 255, "refused custom timing answers 255: %r" % r)
    r = c.command(0x74, 23, 0)
    check(r.data == (0, 1920 & 0xFF, 1920 >> 8), "previous width kept: %r" % r)


# (command, set sub, get sub, d0, d1, d2): a set answers with what its get
# answers, and both carry the value written.
SET_THEN_GET = [
    (0x26, 1, 2, 7, 0, 0),
    (0x26, 3, 4, 5, 2, 0),
    (0x68, 30, 31, 1, 0, 0),
    (0x68, 150, 151, 1, 0, 0),
    (0x68, 150, 151, 2, 1, 0),
    (0x73, 2, 3, 3, 0x98, 0x08),
    (0x73, 4, 5, 3, 0x65, 0x04),
    (0x73, 6, 7, 3, 0x80, 0x07),
    (0x73, 8, 9, 3, 0x38, 0x04),
    (0x73, 10, 11, 3, 0xC0, 0x00),
    (0x73, 12, 13, 3, 0x29, 0x00),
    (0x73, 14, 15, 3, 1, 1),
    (0x73, 16, 17, 3, 44, 5),
    (0x73, 18, 19, 3, 9, 0),
    (0x73, 20, 21, 3, 7, 0),
    (0x73, 22, 23, 0, 1, 0),
    (0x73, 24, 25, 1, 1, 0),
    (0x74, 22, 23, 1, 0xD0, 0x02),
    (0x75, 0, 1, 1, 6, 0),
    (0x75, 20, 21, 1, 3, 0),
    (0x75, 22, 23, 1, 4, 0),
    (0x75, 26, 27, 0, 1, 0),
    (0x75, 30, 31, 0, 18, 0),
    (0x75, 36, 37, 2, 0x10, 0x00),
    (0x75, 38, 39, 2, 0x20, 0x00),
    (0x75, 40, 41, 2, 0x00, 0x02),
    (0x75, 42, 43, 2, 0x00, 0x01),
    (0x75, 44, 45, 2, 0x40, 0x00),
    (0x75, 46, 47, 2, 0x50, 0x00),
    (0x75, 48, 49, 2, 0x80, 0x02),
    (0x75, 50, 51, 2, 0x68, 0x01),
    # Placed at once: a crop inside the input, a window inside the output.
    (0x75, 4, 5, 0, 16, 0),
    (0x75, 6, 7, 0, 8, 0),
    (0x75, 8, 9, 0, 0x40, 0x01),
    (0x75, 10, 11, 0, 0xF0, 0x00),
    (0x75, 12, 13, 0, 0x64, 0x00),
    (0x75, 14, 15, 0, 0x32, 0x00),
    (0x75, 16, 17, 0, 0x80, 0x02),
    (0x75, 18, 19, 0, 0x68, 0x01),
    (0x76, 2, 3, 0, 0xE8, 0x03),
    (0x76, 34, 35, 1, 4, 0),
    (0x76, 36, 37, 0, 1, 0),
    (0x76, 38, 39, 0, 1, 0),
    (0x78, 2, 3, 1, 0, 0),
    (0x78, 4, 5, 1, 0, 0),
    (0x78, 6, 7, 11, 0, 0),
    (0x78, 10, 11, 0xF4, 0x01, 0),
    (0x78, 18, 19, 1, 0, 0),
    (0x79, 32, 33, 2, 1, 0),
    (0x88, 192, 193, 168, 1, 77),
    (0x84, 255, 255, 255, 0, 0),
    (0x8C, 192, 192, 168, 1, 1),
    (0x8B, 48, 49, 1, 0, 0),
    (0x8B, 50, 51, 0, 1, 44),
    (0x92, 0x34, 0x35, 1, 0x20, 0x01),
    (0x92, 0x44, 0x45, 2, 0x40, 0x00),
    (0x92, 0x54, 0x55, 3, 0x30, 0x00),
    (0x92, 0x64, 0x65, 0, 0x10, 0x00),
    (0x92, 0x66, 0x67, 1, 0x05, 0x00),
]

# Network settings travel in bytes 3-6: the get frame has its own first byte.
NETWORK_GET = {0x88: 0x89, 0x84: 0x85, 0x8C: 0x8D}


def set_then_get_table(c, table):
    for cmd, set_sub, get_sub, d0, d1, d2 in table:
        ctx = "0x%02x %d/%d (%d, %d, %d)" % (cmd, set_sub, get_sub, d0, d1, d2)
        if cmd in NETWORK_GET:
            s = c.command(cmd, set_sub, d0, d1, d2)
            g = c.command(NETWORK_GET[cmd], 0)
            want = (set_sub, d0, d1, d2)
            check((s.sub,) + s.data == want and (g.sub,) + g.data == want, "%s: %r %r" % (ctx, s, g))
            continue
        s = c.command(cmd, set_sub, d0, d1, d2, first=4.0)
        g = c.command(cmd, get_sub, d0, 0 if cmd != 0x68 else d1, 0)
        check(s is not None and g is not None, "%s: replies %r %r" % (ctx, s, g))
        check(s.data == g.data, "%s: set answered %r, get %r" % (ctx, s, g))
        check(not s.negative, "%s: refused" % ctx)
        carried = set(s.data)
        check(d1 in carried or d0 in carried or (d1 | d2 << 8) == 0, "%s: value not carried %r" % (ctx, s))


def set_then_get(args):
    c = client()
    set_then_get_table(c, SET_THEN_GET)
    # Stored modulo 64.
    s = c.command(0x81, 16, 0, 70)
    g = c.command(0x81, 17)
    check(s.data[1] == 6 and g.data[1] == 6, "0x81 sub 16 stores 70 mod 64: %r %r" % (s, g))


AUDIO_SET_THEN_GET = [
    (0x81, 4, 5, 2, 1, 0),
    (0x81, 8, 9, 1, 1, 0),
    (0x81, 12, 13, 1, 0x0F, 0x00),
    (0x81, 14, 15, 3, 55, 0),
    (0x81, 18, 19, 1, 120, 0),
    (0x81, 20, 21, 2, 9, 0),
    (0x81, 22, 23, 2, 33, 0),
    (0x81, 42, 43, 1, 1, 0),
    (0x81, 44, 45, 0, 0xF4, 0x01),
    (0x81, 46, 47, 1, 3, 0),
    (0x81, 48, 49, 6, 2, 0),
    (0x81, 52, 53, 0, 1, 0),
    (0x81, 81, 82, 1, 1, 0),
    (0x81, 84, 85, 0, 1, 0),
    (0x81, 10, 11, 1, 0, 0),
    (0x81, 50, 51, 7, 0x20, 0x00),
    (0x81, 86, 87, 0, 0x30, 0x00),
    (0x81, 88, 89, 0, 1, 0),
    (0x81, 90, 91, 1, 30, 0),
    (0x81, 92, 93, 1, 40, 0),
    (0x81, 94, 95, 1, 50, 0),
]


def audio_set_then_get(args):
    c = client()
    set_then_get_table(c, AUDIO_SET_THEN_GET)
    r = c.command(0x81, 66, 0, 1, 5)
    check(r.data == (0, 1, 0), "pairing answers the flag as sent: %r" % r)


def random_bytes(rng, n, low=0, high=255):
    return bytes(rng.randint(low, high) for _ in range(n))


def le16s(values):
    return b"".join(v.to_bytes(2, "little") for v in values)


def blocks(args):
    c = client()
    rng = random.Random(23)
    for _ in range(3):
        # Programme layer: a window inside the 1920x1080 output, a crop
        # inside it.
        n = rng.randint(0, 3)
        w, h = rng.randint(64, 960), rng.randint(64, 540)
        x, y = rng.randint(0, 1920 - w), rng.randint(0, 1080 - h)
        fields = [0, 0, w, h, x, y, w, h]
        data = le16s(fields) + bytes([rng.randint(0, 255), rng.randint(0, 255), rng.randint(0, 4)])
        positive(c.send_block(0x11, n, data)[0], "0x11 layer %d" % n)
        _, back = c.read_block(17, n)
        check(back == data + b"\0\0", "programme layer %d round trip: %s / %s" % (n, data.hex(), back and back.hex()))

        chroma = bytes([rng.randint(0, 1)]) + random_bytes(rng, 6)
        positive(c.send_block(0x15, 0, chroma)[0], "0x15")
        check(c.read_block(21)[1] == chroma, "chroma round trip")

        dsk = bytes([rng.randint(0, 1)]) + random_bytes(rng, 13)
        positive(c.send_block(0x16, 1, dsk)[0], "0x16")
        check(c.read_block(22)[1] == dsk[:11], "downstream key round trip")
        report = dsk[:4] + b"".join(bytes([dsk[5 + 2 * i] | 0x0F, dsk[5 + 2 * i]]) for i in range(3)) + dsk[10:14]
        check(c.read_block(11, 16)[1] == report, "downstream key report: %s" % report.hex())

        vfa = random_bytes(rng, 63)
        positive(c.send_block(0x51, 0, vfa)[0], "0x51")
        check(c.read_block(81)[1] == vfa, "audio-follow-video round trip")

        aux = random_bytes(rng, 10)
        i = rng.randint(0, 4)
        positive(c.send_block(0x0B, i, aux)[0], "0x0B")
        check(c.read_block(11, i)[1] == aux, "input aux %d round trip" % i)

        i = rng.randint(0, 4)
        cfg = random_bytes(rng, 16) + random_bytes(rng, 12) + bytes([0])
        positive(c.send_block(0x09, i, cfg)[0], "0x09")
        _, back = c.read_block(9, i)
        check(back[16:18] == cfg[16:18] and back[18] == 0 and back[19:29] == cfg[19:29],
              "input %d settings round trip: %s / %s" % (i, cfg.hex(), back.hex()))

        win = rng.randint(0, 1)
        text = bytes([1]) + le16s([rng.randint(8, 512), rng.randint(8, 64), 4 * rng.randint(0, 200),
                                  rng.randint(0, 900)]) + random_bytes(rng, 8) + bytes([0, 3]) + le16s(
            [rng.randint(8, 512), rng.randint(8, 64), rng.randint(0, 65535), rng.randint(0, 65535)])
        positive(c.send_block(0x0F, win, text, first=8.0)[0], "0x0F")
        check(c.read_block(15, win)[1] == text, "text window %d round trip" % win)


def more_blocks(args):
    c = client()
    # Multiview label text: at most 9 characters, labels 0-7.
    positive(c.send_block(0x42, 2, b"CAM 2")[0], "label text")
    check(c.read_block(66, 2)[1] == b"CAM 2", "label text read back")
    negative(c.send_block(0x42, 2, b"0123456789")[0], "ten characters")
    negative(c.send_block(0x42, 8, b"X")[0], "label 8")
    check(c.read_block(66, 2)[1] == b"CAM 2", "label kept")
    # Serial number: 20 bytes into the vendor storage and back.
    sn = b"KQ2026123100000042AB"
    positive(c.send_block(0x44, 0, sn)[0], "serial number")
    check(c.read_block(68)[1] == sn, "serial number read back")
    negative(c.send_block(0x44, 0, sn[:19])[0], "19 bytes of serial number")
    # One key LED: brightness, state and colour.
    positive(c.send_block(0x24, 5, bytes([9, 1, 10, 20, 30]))[0], "key 5 LED block")
    check(c.read_block(36, 5)[1] == bytes([9, 1, 10, 20, 30]), "key 5 read back")
    check(c.command(0x25, 5).data == (10, 20, 30), "key 5 colour")
    negative(c.send_block(0x24, 255, bytes(40))[0], "all keys need the whole table")
    # A key past the table (the Tisk panel's CUSTOM_1): taken for the panel, not kept.
    positive(c.send_block(0x24, 47, bytes([9, 3, 255, 0, 0]))[0], "key 47 LED block")
    negative(c.read_block(36, 47)[0], "key 47 is not in the table")
    # Poke and peek of a free register of page 0.
    c.poke(0x0070, 0x12345678)
    check(c.peek(0x0070) == 0x12345678, "poke then peek")
    negative(c.send_block(0xF4, 0, bytes([0, 1, 0, 0, 0, 0, 0, 1]))[0], "a register address above 16 bits")
    negative(c.read_block(0xF4, 1, 0, 0)[0], "peek above 16 bits")
    # Preset layer: the window fields and bytes 1, 2; the crop comes from its input.
    fields = [0, 0, 640, 360, 100, 200, 640, 360]
    data = le16s(fields) + bytes([5, 6])
    positive(c.send_block(0x01, 1, data)[0], "preset layer 1")
    _, back = c.read_block(1, 1)
    check(back[8:18] == data[8:18], "preset layer window read back: %s" % back.hex())
    negative(c.send_block(0x01, 4, data)[0], "preset layer 4")
    # Fixed-size reads.
    for sub, size in ((3, 10), (4, 4), (10, 28), (64, 21)):
        frame, data = c.read_block(sub)
        check(data is not None and len(data) == size, "0xF1 %d: %d data bytes: %r" % (sub, size, frame))


# Sub-commands and the kind of reply each gets: "+" positive, "-" negative,
# None no reply at all, anything else a reply that is neither.
REPLY_KINDS = [
    (0x22, 9, "-"), (0x26, 9, None), (0x26, 2, "v"), (0x68, 3, "v"), (0x68, 9, "-"), (0x68, 33, "v"),
    (0x68, 85, "v"), (0x69, 33, "+"), (0x69, 41, "+"), (0x69, 46, "+"), (0x69, 60, None), (0x6A, 23, "v"),
    (0x73, 1, "v"), (0x73, 64, "v"), (0x73, 99, "-"), (0x74, 102, "v"), (0x74, 104, "v"), (0x74, 99, "-"),
    (0x75, 52, "+"), (0x75, 99, "-"), (0x76, 32, "+"), (0x76, 99, "-"), (0x78, 15, "+"), (0x78, 99, "-"),
    (0x79, 35, "v"), (0x79, 99, "-"), (0x7D, 3, "v"), (0x7D, 9, "-"), (0x81, 99, "-"), (0x86, 11, "v"),
    (0x86, 12, "-"), (0x8B, 49, "v"), (0x8B, 9, "-"), (0x8E, 5, "v"), (0x8E, 7, "v"), (0x8E, 9, None),
    (0x92, 0x3C, "+"), (0x92, 0x31, "v"), (0x92, 0x70, "-"),
]


def reply_kinds(args):
    c = client()
    for cmd, sub, kind in REPLY_KINDS:
        r = c.command(cmd, sub, 0, 0, 0, first=0.5 if kind is None else 4.0)
        ctx = "0x%02x sub %d: %r" % (cmd, sub, r)
        if kind is None:
            check(r is None, ctx)
        elif kind == "+":
            check(r is not None and (r.sub,) + r.data == (sub, 0, 0, 0), ctx)
        elif kind == "-":
            negative(r, ctx)
        else:
            check(r is not None and not r.negative and r.sub == sub, ctx)


def framing(args):
    c = client()
    l1 = Peer(1001)
    # Key LED table: frame with L = 150 (copied), block on the channel only.
    frame, data = c.read_block(36, 255)
    check(frame.data == (255, 150, 0) and len(data) == 149, "all key LEDs: %r" % frame)
    # Only the reply's copies count: the panel's own notifications (a T-bar
    # report, 0xA2) may reach 1001 meanwhile.
    copies = [d for d in l1.datagrams(0.3) if d[6:8] == b"f1"]
    check([len(d) for d in copies] == [19], "only the frame is copied: %r" % copies)
    frame, data = c.read_block(80, 15)
    check(len(data) == 22 and l1.datagrams(0.3) == [], "audio volumes: frame not copied")
    frame, data = c.read_block(65)
    check(data == b"\0\0\0\0", "four zero bytes: %r" % data)

    # A block one byte short: refused once the polls run out, nothing changed.
    before = c.read_block(81)[1]
    got = c.send_block(0x51, 0, b"\x05" * 18, announced=20, first=4.0)
    check(len(got) == 1 and got[0].negative, "short block refused: %r" % got)
    check(c.read_block(81)[1] == before, "nothing changed")

    # A block shorter than what its sub-command reads.
    before = c.read_block(22)[1]
    negative(c.send_block(0x16, 1, b"\x01\x02\x03")[0], "three key bytes")
    check(c.read_block(22)[1] == before, "key unchanged")

    # The block of an unlisted sub-command is consumed; the next frame is served.
    check(c.send_block(0x77, 0, b"<T0001A2180000001b>" * 3, first=0.5) == [], "unlisted 0xF0: no reply")
    r = c.command(0xA2, 24)
    check(r is not None and r.sub == 24, "next frame served: %r" % r)

    # A block longer than the buffer is read and dropped: frames inside it
    # are never answered.
    inside = request(0, 0x99, 0x68, 16, 0)  # would power off
    data = (inside * 300)[:5000]
    got = c.send_block(0x51, 0, data, first=4.0)
    check(len(got) == 1 and got[0].negative, "oversized block refused once: %r" % got)
    check(c.command(0x68, 17).data[0] == 1, "still powered: no frame of the block was run")

    # Refusals and unanswered sub-commands.
    check(c.command(0x69, 99, first=0.5) is None, "unlisted 0x69: no reply")
    for sub in (1, 4, 80):
        negative(c.command(0x75, sub, 4), "0x75 layer 4 sub %d" % sub)
    check(c.command(0x25, 40).data == (0, 0, 0), "key above 36 reads as zeros")
    r = c.command(0x76, 0, 0, 7, 9)
    check(r.data == (0, 7, 0), "0x76 sub 0: d2 0: %r" % r)
    r = c.command(0x76, 35, 4, 7, 9)
    check(r.data == (4, 0, 0), "0x76 sub 35 of output 4 reads 0: %r" % r)
    # Audio indexes past the operation's table are refused before it is called.
    for sub, d0 in ((22, 3), (23, 3), (4, 12), (8, 4), (12, 3), (46, 2), (50, 5), (81, 2), (80, 0), (80, 12)):
        negative(c.command(0x81, sub, d0, 1), "0x81 sub %d index %d past its table" % (sub, d0))
    check(c.command(0x92, 0x35, 5).data[1:] == (0, 0), "no position: 0")
    for sub in (0x30, 0x31, 0x33, 0x43, 0x53, 0x63, 0x66, 0x67):
        negative(c.command(0x92, sub, 2, 1), "0x92 sub 0x%x channel 2" % sub)
    negative(c.command(0x86, 10, 2, 1), "HDMI mode of output 2")
    negative(c.send_block(0x1C, 4, bytes(18))[0], "background selector 4")
    # Text windows 0 and 1 only: another number would reach window 0's record.
    before = c.read_block(15, 0)[1]
    negative(c.send_block(0x0F, 2, bytes([1]) + bytes(16))[0], "text window 2")
    negative(c.send_block(0x10, 2, bytes(12))[0], "lines of text window 2")
    negative(c.read_block(15, 2)[0], "record of text window 2")
    check(c.read_block(15, 0)[1] == before, "window 0 unchanged")

    # Inputs past the five entries: block ignored, positive; read: no block.
    before = [c.read_block(11, i)[1] for i in range(5)]
    positive(c.send_block(0x0B, 7, bytes(range(10)))[0], "input aux 7")
    check([c.read_block(11, i)[1] for i in range(5)] == before, "no input changed")
    cfg_before = [c.read_block(9, i)[1] for i in range(5)]
    positive(c.send_block(0x09, 7, bytes(range(29)))[0], "input settings 7")
    check([c.read_block(9, i)[1] for i in range(5)] == cfg_before, "no input settings changed")
    frame, data = c.read_block(9, 7)
    check(data is None and not frame.negative, "input 7: positive, no block")
    frame, data = c.read_block(11, 9)
    check(data is None and not frame.negative, "aux 9: positive, no block")


def system(args):
    c = client()
    # Views 9 and 12 stored: the mask of views 8-15.
    for view in (9, 12):
        positive(c.command(0x68, 26, 1, view), "store view %d" % view)
    r = c.command(0x68, 27, 255, 1)
    check(r.data == (255, 1, 0b00010010), "used views 8-15: %r" % (r,))
    r = c.command(0x68, 27, 1, 12)
    check(r.data[2] == 0, "view 12 is not empty: %r" % (r,))
    r = c.command(0x68, 1)
    check((r.sub,) + r.data == (1, 0x41, 0x06, 0x01), "device type: %r" % r)
    check(c.command(0x68, 16, 0).data == (0, 0, 0), "powered off")
    check(c.command(0x68, 16, 1, first=8.0).data == (1, 0, 0), "powered on")
    r = c.command(0x68, 44, 1, 70)
    positive(r, "fan mode")
    check(c.command(0x68, 45).data == (1, 70, 0), "fan mode read back")
    check(c.command(0x8E, 3).data[0] in (0, 1), "DHCP byte")
    positive(c.command(0x8E, 2, c.command(0x8E, 3).data[0]), "DHCP unchanged, positive")


def wait_for_line(path, text, seconds=3.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if text in open(path, errors="replace").read():
            return True
        time.sleep(0.05)
    return False


def bluetooth_order(args):
    """Sub-commands that answer before the Bluetooth module is driven."""
    c = client()
    positive(c.command(0x81, 64, 0, 1), "Bluetooth power on")
    check(wait_for_line(args.sim_log, "AT+BTEN=1"), "the module got its power line")
    # The factory restore waits on the module for well over 100 ms; the
    # reply comes before it starts.
    start = time.monotonic()
    positive(c.command(0x81, 69), "Bluetooth factory restore")
    check(time.monotonic() - start < 0.1, "answered before the restore ran")
    check(wait_for_line(args.sim_log, "AT+RESTORE"), "the module got its restore line")


if __name__ == "__main__":
    sys.exit(run_named(globals(), {"--log": str, "--sim-log": str}))
