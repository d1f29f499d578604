#!/usr/bin/env python3
"""Scenarios run against controld and the simulated boards (board_sim), both
started by the system test harness in a private network namespace. Usage:
scenarios.py NAME --log CONTROLD_LOG --sim-log BOARDS_LOG --control FIFO.
The boards are scripted through their control FIFO and report every frame
they receive in their log; controld is reached over UDP with the client of
../controld. Exits non-zero (with the reason) when something misbehaves."""
import os
import re
import select
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "controld"))
from kova_peer import Frame, Peer, request  # noqa: E402
from scenario_main import run_named  # noqa: E402
import panel_lamps  # noqa: E402


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def note(command, sub, d0=0, d1=0, d2=0):
    """A notification frame as the local ports receive it."""
    return request(1, 0, command, sub, d0, d1, d2).replace(b"<T", b"<F")


class Boards:
    def __init__(self, control, log):
        self.control, self.log_path = control, log

    def log(self):
        with open(self.log_path) as f:
            return f.read()

    def do(self, line):
        done = "board_sim: %s\n" % line
        before = self.log().count(done)
        with open(self.control, "w") as f:
            f.write(line + "\n")
        end = time.monotonic() + 20
        while self.log().count(done) <= before:
            check(time.monotonic() < end, "board_sim did not take %r" % line)
            time.sleep(0.01)

    def wait_frames(self, board, count):
        """The board's request frames once it has logged `count` of them."""
        end = time.monotonic() + 20
        while len(self.frames(board)) < count:
            check(time.monotonic() < end, "%s received %r, want %d frames" % (board, self.frames(board), count))
            time.sleep(0.01)
        return self.frames(board)

    def frames(self, board, replies=False):
        """Frames the board received: request frames, or the daemon's replies
        to text commands on the serial port."""
        out = []
        for line in self.log().splitlines():
            words = line.split()
            if len(words) < 3 or words[0] != board or words[1] != "<":
                continue
            if (words[2] == "reply") != replies:
                continue
            out.append(tuple(int(w, 16) for w in words[3 if replies else 2:][:8]))
        return out


def bring_up(boards, board, controld_log):
    """A board link is up once the daemon has taken a frame from the board;
    it prints every 0x68 0x01 frame it takes, with the board's port."""
    line = "0x68 0x01 read uart port--%d" % {"panel": 0, "audio": 1}[board]

    def taken():
        with open(controld_log) as f:
            return f.read().count(line)

    before = taken()
    boards.do("%s frame 0x68 1 0 0 0" % board)
    end = time.monotonic() + 20
    while taken() <= before:
        check(time.monotonic() < end, "controld took no frame from the %s board" % board)
        time.sleep(0.01)


class Setup:
    def __init__(self, args):
        self.boards = Boards(args.control, args.sim_log)
        self.l1, self.l2 = Peer(1001), Peer(1002)
        self.client = Peer()
        self.client.wait_ready()
        self.args = args
        self.quiet()

    def quiet(self):
        self.l1.datagrams(0.1), self.l2.datagrams(0.1)

    def bring_up(self, board):
        bring_up(self.boards, board, self.args.log)

    def notified(self, frame, to=("l1", "l2")):
        for name in ("l1", "l2"):
            got = getattr(self, name).datagrams(10 if name in to else 0.2, 0.1)
            want = [frame] if name in to else []
            check(got == want, "notification to %s: %r, want %r" % (name, got, want))

    def controld_log(self):
        with open(self.args.log) as f:
            return f.read()


def forward(args):
    s = Setup(args)
    s.bring_up("panel"), s.bring_up("audio")
    s.boards.do("panel answer 0x68 1 1 0x41 0x06 0")
    s.boards.do("audio answer 0x68 1 1 0x42 0x07 9")
    for address, board, port, data in ((1, "panel", 0, (0x41, 6, 0)), (2, "audio", 1, (0x42, 7, 9)),
                                       (7, "audio", 1, (0x42, 7, 9))):
        before = {b: len(s.boards.frames(b)) for b in ("panel", "audio")}
        got = s.client.ask(request(address, 0x40 + address, 0x68, 1, 5, 6, 7))
        check(len(got) == 1, "one reply to address %d: %r" % (address, got))
        r = got[0]
        check((r.address, r.sequence, r.command, r.sub, r.data) == (address, 0x40 + address, 0x68, 1, data),
              "reply to address %d carries the board's sub-command and data: %r" % (address, r))
        for b in ("panel", "audio"):
            frames = s.boards.frames(b)
            if b == board:
                check(len(frames) == before[b] + 1, "%s got the request: %r" % (b, frames))
                f = frames[-1]
                check((f[0], f[2], f[3], f[4], f[5], f[6]) == (port, 0x68, 1, 5, 6, 7),
                      "the frame on %s's link: %r" % (b, f))
            else:
                check(len(frames) == before[b], "%s got nothing: %r" % (b, frames))
        s.quiet()


def panel_reports(args):
    s = Setup(args)
    for line, frame in (("panel key 13 1 4", note(0x22, 1, 13, 1, 4)), ("panel key 13 2 0", note(0x22, 1, 13, 2, 0)),
                        ("panel knob 3 700", note(0x22, 2, 3, 700 & 0xFF, 700 >> 8)),
                        ("panel event 9 8 7", note(0x22, 3, 9, 8, 7)), ("panel tbar 1 512", note(0xA2, 24, 1, 0, 2)),
                        ("panel block 0x22 0000131e0102", note(0x22, 1, 160, 1, 2))):
        s.boards.do(line)
        s.notified(frame)
    got = s.client.ask(request(0, 5, 0xA2, 24))
    check(len(got) == 1 and got[0].data == (1, 0, 2), "0xA2 sub 24 answers the last T-bar report: %r" % got)
    log = s.controld_log()
    for line in ("recv key_value =13_0xd,key_state=1,key_step=4", "recv Adc[3] = 700",
                 "recv composite key=4894,0x131e,state=1,step=2"):
        check(line in log, "controld printed %r" % line)


def mic_notice(args):
    s = Setup(args)
    s.boards.do("audio mic 1")
    s.notified(note(0x81, 3, 0, 1, 0), to=("l1",))
    check("receive audio board set cmd =0x3,3" in s.controld_log(), "the switch frame was printed")


def panel_commands(args):
    s = Setup(args)
    c = s.client
    check(c.ask(request(0, 1, 0x22, 1, 13, 1, 0), first=0.3) == [], "a key event from a client is not answered")
    s.notified(note(0x22, 1, 13, 1, 0))
    before = len(s.boards.frames("panel"))
    got = c.ask(request(0, 2, 0x22, 0))
    check(len(got) == 1 and (got[0].sub, got[0].data) == (0, (0, 0, 0)), "0x22 sub 0: positive reply %r" % got)
    frames = s.boards.wait_frames("panel", before + 1)
    check(len(frames) == before + 1 and frames[-1][2:4] == (0x22, 0), "0x22 sub 0 reached the panel: %r" % frames)
    s.quiet()
    s.bring_up("panel")
    s.boards.do("panel answer 0x9A 0xB1 0xB1 0 0x34 0x12")
    for req, want in ((request(0, 3, 0x6A, 9, 4), (9, (4, 0x34, 0x12))), (request(0, 4, 0x6A, 3), (3, (2, 2, 0))),
                      (request(0, 5, 0x6A, 22, 5), (22, (5, 0, 0))), (request(0, 6, 0x6A, 23), (23, (5, 0, 0))),
                      (request(0, 7, 0x6A, 4), (0xFF, (0xFF, 0xFF, 0xFF))),
                      (request(0, 8, 0x22, 7), (0xFF, (0xFF, 0xFF, 0xFF)))):
        got = c.ask(req)
        check(len(got) == 1 and (got[0].sub, got[0].data) == want, "%r: %r, want %r" % (req, got, want))


def key_lamps(args):
    """The panel's key lamps as controld sets them: the table at power-on,
    a key's colour and state, and the one-key blocks of a client, also for
    a key past the table (the Tisk panel's CUSTOM_1, 47)."""
    s = Setup(args)
    path = os.path.join(os.path.dirname(args.sim_log), "lamps.txt")
    end = time.monotonic() + 20
    while len(panel_lamps.read(s.boards, path)[1]) < 37:
        check(time.monotonic() < end, "the power-on LED table reaches the panel")
        time.sleep(0.1)
    brightness, lamps = panel_lamps.read(s.boards, path)
    check(lamps[33][1:] == (255, 0, 255) and lamps[36][1:] == (255, 255, 0), "table colours: %r" % lamps)
    c = s.client
    for req in (request(0, 1, 0x24, 5, 10, 20, 30), request(0, 2, 0x26, 3, 5, 2)):
        got = c.ask(req)
        check(len(got) == 1 and not got[0].negative, "%r: %r" % (req, got))
    for key, block in ((47, bytes([90, 3, 255, 0, 0])), (20, bytes([90, 1, 0, 255, 0])),
                       (47, bytes([90, 0, 0, 0, 0]))):
        got = c.send_block(0x24, key, block)
        check(got and not got[0].negative, "key %d's block: %r" % (key, got))
        end = time.monotonic() + 20
        while panel_lamps.read(s.boards, path)[1].get(key) != tuple(block[1:]):
            check(time.monotonic() < end, "key %d lit %r: %r" % (key, block[1:], panel_lamps.read(s.boards, path)))
            time.sleep(0.05)
    brightness, lamps = panel_lamps.read(s.boards, path)
    check(brightness == 90, "the blocks' brightness: %r" % brightness)
    check(lamps[5] == (2, 10, 20, 30), "key 5's colour and state: %r" % (lamps[5],))


def first_reply_after(peer, data, limit):
    start = time.monotonic()
    peer.send(data)
    ready, _, _ = select.select([peer.sock], [], [], limit)
    elapsed = time.monotonic() - start
    replies = peer.datagrams(0.05) if ready else []
    return elapsed, replies


def silent_board(args):
    """The first request to a board that stopped answering waits 3000 ms for
    it; the time-out takes the link down, and the next waits only 20 ms. The
    client's time from send to reply is never shorter than the daemon's wait,
    so the lower bound is tight; the upper bounds leave room for a loaded
    machine and stay below what the other wait would cost."""
    s = Setup(args)
    s.bring_up("audio")
    # Power-on has sent the audio board frames of its own already.
    frames = len(s.boards.frames("audio"))
    timeouts = lambda: len(re.findall(r"3\. can't receive 104 = \d+ \d+", s.controld_log()))
    before = timeouts()
    s.boards.do("audio silent 1")
    elapsed, got = first_reply_after(s.client, request(2, 1, 0x68, 0x57, 3), 30.0)
    check(len(got) == 1 and Frame(got[0]).negative and Frame(got[0]).sequence == 1,
          "first forwarded request refused: %r" % got)
    check(2.98 <= elapsed < 5.9, "first forwarded request: %.3f s" % elapsed)
    check(timeouts() == before + 1, "one time-out printed")
    elapsed, got = first_reply_after(s.client, request(2, 2, 0x68, 0x57, 3), 30.0)
    check(len(got) == 1 and Frame(got[0]).negative and Frame(got[0]).sequence == 2,
          "next forwarded request refused: %r" % got)
    check(elapsed < 2.9, "next forwarded request while the link is down: %.3f s" % elapsed)
    check(timeouts() == before + 2, "its time-out printed")
    check(len(s.boards.wait_frames("audio", frames + 2)) == frames + 2, "the silent board still received the frames")


def serial_shared(args):
    s = Setup(args)
    s.boards.do("panel raw " + request(0, 0x61, 0xA2, 24).decode())
    end = time.monotonic() + 20
    while not s.boards.frames("panel", replies=True):
        check(time.monotonic() < end, "no reply on serial port 0")
        time.sleep(0.02)
    r = s.boards.frames("panel", replies=True)[0]
    check((r[1], r[2], r[3]) == (0x61, 0xA2, 24), "serial reply %r" % (r,))
    # The panel board also gets what power-on sends it (the key LEDs); the
    # text command must not be among its frames.
    check(all(f[2] != 0xA2 for f in s.boards.frames("panel")), "a text command is not taken for a board frame")
    s.boards.do("panel key 5 1 0")
    s.notified(note(0x22, 1, 5, 1, 0))
    time.sleep(0.2)
    check(len(s.boards.frames("panel", replies=True)) == 1, "a board frame does not reach the dispatcher")


if __name__ == "__main__":
    sys.exit(run_named(globals(), {"--log": str, "--sim-log": str, "--control": str}))
