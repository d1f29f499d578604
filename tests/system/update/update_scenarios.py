#!/usr/bin/env python3
"""Firmware updates sent to the real controld by the independent sender
(update_sender.py), with the simulated boards playing their loaders and the
simulated configuration flash at $ROOT/dev/mtd0. Usage:
update_scenarios.py NAME --root ROOT --log CONTROLD_LOG --sim-log BOARDS_LOG --control FIFO
Exits non-zero (with the reason) when something misbehaves; byte
comparisons are made by cmp."""
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "boards"))
from scenarios import Boards, bring_up, check  # noqa: E402
from update_sender import Sender, UpdateError, blocks, image  # noqa: E402
from scenario_main import run_named  # noqa: E402


def payload(n, seed):
    return random.Random(seed).randbytes(n)


class Setup:
    def __init__(self, args):
        self.args = args
        self.boards = Boards(args.control, args.sim_log)
        self.sender = Sender()
        self.sender.peer.wait_ready()

    def path(self, name):
        return os.path.join(self.args.root, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def cmp(self, a, b, n=None):
        """cmp's verdict on the first n bytes (all when n is None)."""
        cmd = ["cmp"] + (["-n", str(n)] if n is not None else []) + [a, b]
        r = subprocess.run(cmd, capture_output=True, text=True)
        check(r.returncode == 0, "%s: %s" % (" ".join(cmd), r.stdout + r.stderr))

    def flash_holds(self, data):
        self.cmp(self.path("dev/mtd0"), self.write("expected-flash.bin", data), len(data))

    def board_received(self, board, sub, device, data):
        """The board rebuilds the blocks it got; they must be the image padded
        to whole blocks."""
        got = self.path("%s-%x-%d.bin" % (board, sub, device))
        self.boards.do("%s image %d %d %s" % (board, sub, device, got))
        check("%s image %d bytes, intact" % (board, len(b"".join(blocks(data)))) in self.boards.log(),
              "%s did not get every block intact" % board)
        self.cmp(got, self.write("expected-%s.bin" % board, b"".join(blocks(data))))

    def loader_entries(self, board):
        return [f for f in self.boards.frames(board) if f[2] == 0x9A and f[3] == 0x20]

    def controld_alive(self):
        check(self.sender.chip_version("mcu", 0) is not None, "controld stopped answering")


def stream(args):
    """A skipped image, a raw FPGA image, a front-panel image (its board
    reports the loader type) and an audio-board image in one stream."""
    s = Setup(args)
    s.boards.do("panel devtype 0x4102")
    fpga = payload(5000, 1)
    panel = image("mcu", 1, payload(2500, 2))
    audio = image("mcu", 11, payload(2100, 3))
    whole = image("skip3", 0, payload(3000, 4)) + image("fpga", 0, fpga) + panel + audio
    sent = s.sender.send_stream(whole, kind="fpga")
    check(sent == len(blocks(whole)), "blocks sent")
    check(s.sender.negatives == 0 and s.sender.resent == 0, "every block acknowledged at once")
    s.flash_holds(fpga)
    s.board_received("panel", 0xA0, 0, panel)
    s.board_received("audio", 0xA0, 11, audio)
    entries = s.loader_entries("panel")
    check(len(entries) == 2 and all(e[4] == 0 for e in entries), "panel asked into its loader twice: %r" % entries)
    check(s.loader_entries("audio") == [], "audio board not asked in (id 11)")
    with open(s.path("insmod.log")) as f:
        check(f.read().count("m25p80.ko") == 1, "flash driver loaded once")
    s.controld_alive()


def compressed(args):
    """An FPGA image of LZMAT records, made by the test encoder."""
    s = Setup(args)
    with open(s.path("lzmat-records.bin"), "rb") as f:
        records = f.read()
    with open(s.path("lzmat-data.bin"), "rb") as f:
        data = f.read()
    check(len(records) < len(data), "the records are compressed")
    s.sender.send_stream(image("fpga", 80, records), kind="fpga")
    check(s.sender.negatives == 0, "every block acknowledged")
    s.cmp(s.path("dev/mtd0"), s.path("lzmat-data.bin"), len(data))


def resend(args):
    """A block that arrives damaged is refused and sent again; a board that
    answers a block with another number gets it once more from the daemon."""
    s = Setup(args)
    s.boards.do("audio blockfault 1 other once")
    audio = image("mcu", 12, payload(3000, 5))
    s.sender.send_stream(audio, kind="mcu", corrupt={2})
    check(s.sender.negatives == 1 and s.sender.resent == 1, "one refusal, one resend (%d, %d)"
          % (s.sender.negatives, s.sender.resent))
    s.board_received("audio", 0xA0, 12, audio)
    copies = [f for f in s.boards.frames("audio") if f[2] == 0x9A and f[3] == 0xA0 and f[5] == 1]
    check(len(copies) == 2, "block 1 sent twice to the board: %d" % len(copies))


def refused(args):
    """A board block that never succeeds fails the image: the sender gives up
    on the next block; the daemon keeps serving."""
    s = Setup(args)
    s.boards.do("audio blockfault 1 other always")
    try:
        s.sender.send_stream(image("mcu", 13, payload(4000, 6)), kind="mcu")
        check(False, "the update went through")
    except UpdateError as e:
        check("block 2 refused" in str(e), str(e))
    s.controld_alive()
    with open(args.log) as f:
        check("update blockIndex = 1 error" in f.read(), "the daemon reports the block")


def garbage(args):
    """A block 0 of garbage is refused at once and starts no upload mode:
    another client is answered at once, not 10 s later."""
    s = Setup(args)
    reply = s.sender.write_data("fpga", 0, 0, payload(1024, 7))
    check(reply is not None and reply.negative, "garbage block 0 answered %r" % reply)
    other = Sender(timeout=3.0)
    r = other.chip_version("mcu", 0)
    check(r is not None and r.data == (0, 2, 2), "another client answered at once: %r" % r)


def queries(args):
    """Versions and control queries. The panel version is read over the board
    link, which waits 3000 ms for an answer only once it is up (20 ms before
    the board has said anything): bring it up first."""
    s = Setup(args)
    bring_up(s.boards, "panel", args.log)
    s.boards.do("panel answer 0x9a 0xb1 0xb1 0 0x34 0x12")
    r = s.sender.chip_version("mcu", 1)
    check(r is not None and r.data == (1, 0x34, 0x12), "panel version %r" % r)
    r = s.sender.chip_version("fpga", 0)
    check(r is not None and r.data == (0, 1, 5), "FPGA version %r" % r)
    r = s.sender.valid_data_length("fpga", 7)
    check(r is not None and (r.sub, r.data) == (0xA3, (7, 4, 0)), "valid data length %r" % r)
    r = s.sender.jump_to_bootloader(3)
    check(r is not None and (r.sub, r.data) == (0x20, (3, 0, 0)), "jump to boot loader %r" % r)


if __name__ == "__main__":
    options = {"--root": str, "--log": str, "--sim-log": str, "--control": str}
    sys.exit(run_named(globals(), options, (AssertionError, UpdateError)))
