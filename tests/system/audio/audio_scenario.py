#!/usr/bin/env python3
"""Checks a cold start of controld with the simulated boards and Bluetooth
module (board_sim), from what crosses the wires: the lines of board_sim's log
("audio < ..." for each board-link frame the audio board received, with the
bytes of small data blocks, "bt < LINE" for each AT command line), the UDP
notifications on 127.0.0.1:1001 and :1002, and the settings files read by the
independent decoder. Written from the board-link frame layout (address,
sequence, command, sub-command, three data bytes, sum), the AT dialect and the
settings record layouts, not from the daemon's code.

  audio_scenario.py --log CONTROLD_LOG --sim-log BOARDS_LOG --control FIFO --settings DIR
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "controld"))
from kova_peer import Peer, request  # noqa: E402

DECODER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "settings", "decode_settings.py")
QUERIES = ("AT+I2SCFG", "AT+NAME", "AT+STAT")  # a query may be asked twice when its answer is late
STORED_NAME = "kova-quarn_s"  # the name of fresh settings
BT_RESULTS = ("read audio bt ", "bt module did not answer", "compare bt name ")


def cold_start_lines(controld_text):
    """The AT lines of the factory restore that a fresh settings folder causes,
    then of the power-on, as the daemon owes them for the answers its log shows
    it got. The module answers within the daemon's 10 ms at once, but on a
    loaded machine its answer can come later: the daemon then goes on as for a
    module that does not answer (sets the I2S value and reboots, sends the
    stored name)."""
    results = [l for l in controld_text.splitlines() if l.startswith(BT_RESULTS)]

    def take(prefix):
        if results and results[0].startswith(prefix):
            return results.pop(0)[len(prefix):]
        return None

    def i2s_lines():
        value = take("read audio bt i2s config=")
        return [] if value == "65" else ["AT+I2SCFG=65", "AT+REBOOT"]

    lines = ["AT+RESTORE", "AT+I2SCFG"] + i2s_lines() + ["AT+NAME=%s-,1" % STORED_NAME, "AT+NAME"]
    name = take("read audio bt name=")
    kept = take("bt module did not answer")
    check(name is not None or kept is not None, "the restore's name read in the log: %r" % results)
    lines += ["AT+I2SCFG"] + i2s_lines() + ["AT+NAME"]
    take("read audio bt name=")
    compared = take("compare bt name ")
    check(compared is not None, "the power-on's name comparison in the log: %r" % results)
    usr, result = compared.rsplit(",usr=", 1)[1].rsplit(",result=", 1)
    if result == "1":
        lines.append("AT+NAME=%s,0" % usr)
    return lines + ["AT+BTEN=1"], (name if kept is None else None)


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def note(command, sub, d0=0, d1=0, d2=0):
    return request(1, 0, command, sub, d0, d1, d2).replace(b"<T", b"<F")


def wait_for(what, predicate, seconds):
    end = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        check(time.monotonic() < end, "no %s within %.0f s" % (what, seconds))
        time.sleep(0.05)


class Log:
    def __init__(self, path):
        self.path = path

    def text(self):
        with open(self.path, errors="replace") as f:
            return f.read()

    def bt_lines(self):
        out = []
        for line in self.text().splitlines():
            if line.startswith("bt < "):
                text = line[5:]
                if not (out and text == out[-1] and text in QUERIES):
                    out.append(text)
        return out

    def audio_frames(self):
        """(8 frame bytes, block bytes or None) for each frame the audio board got."""
        out = []
        for line in self.text().splitlines():
            words = line.split()
            if len(words) < 10 or words[:2] != ["audio", "<"] or words[2] == "reply":
                continue
            frame = bytes(int(w, 16) for w in words[2:10])
            check(sum(frame[:7]) & 0xFF == frame[7], "frame sum: %s" % frame.hex())
            block = None
            if ":" in line:
                block = bytes(int(w, 16) for w in line.split(":", 1)[1].split())
            out.append((frame, block))
        return out


def status_blocks(log):
    """The 13-byte status blocks (command 0xF0, sub-command 0x81, data 0, 13, 0)."""
    return [b for f, b in log.audio_frames() if f[2:7] == bytes([0xF0, 0x81, 0, 13, 0])]


def expected_status(gain0, gain1):
    # flag 8, microphone flags 1 and 4, gains, levels A, levels B, 0, then the sum.
    body = bytes([1, 1, 0, 2, 2, gain0, gain1, 0, 0, 20, 20, 0])
    return body + bytes([sum(body) & 0xFF])


def decoded(folder, field):
    out = subprocess.run([sys.executable, DECODER, "get", folder, field], capture_output=True, text=True).stdout
    return out.strip().partition("=")[2]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--log")
    ap.add_argument("--sim-log")
    ap.add_argument("--control")
    ap.add_argument("--settings")
    args = ap.parse_args()
    boards, controld = Log(args.sim_log), Log(args.log)
    l1, l2 = Peer(1001), Peer(1002)
    client = Peer()
    try:
        client.wait_ready(20)
        ready = time.monotonic()

        # The Bluetooth module: factory restore of the fresh settings, power-on,
        # then the state query, 3 s after the power-on.
        lines = wait_for("the state query", lambda: "AT+STAT" in boards.bt_lines() and boards.bt_lines(), 11)
        expected, restore_name = cold_start_lines(controld.text())
        check(lines == expected + ["AT+STAT"], "AT lines: %r, owed for the answers taken: %r" % (lines, expected))
        # After the restore btName is the module's answer, or stays when none came.
        check(decoded(args.settings, "btname") == (restore_name or STORED_NAME),
              "btName after the restore: %r" % decoded(args.settings, "btname"))

        # Power-on sends the microphone gains of the selected presets: 3 and 8.
        gains = [f for f, _ in boards.audio_frames() if f[2:4] == bytes([0x81, 6])]
        check(gains and tuple(gains[-1][4:7]) == (3, 8, 0), "gain frames: %r" % [g.hex() for g in gains])
        blocks = status_blocks(boards)
        check(blocks and blocks[0] == expected_status(50, 50), "status block of the cold start: %r" % blocks)

        # A knob frame of the panel: notified to both ports, and channel 0's gain
        # (page 1) follows: 1023 -> volume 99 -> factor 253.
        l1.datagrams(0.05), l2.datagrams(0.05)
        with open(args.control, "w") as f:
            f.write("panel knob 1 1023\n")
        knob = note(0x22, 2, 1, 0xFF, 0x03)
        check(l1.datagrams(1.0, 0.1) == [knob] and l2.datagrams(1.0, 0.1) == [knob], "knob notified to both ports")
        wait_for("the gain write", lambda: "--Audio_SetChannelFactor--output=0x100,Volume=253" in controld.text(), 2)

        # The microphone switch: 1001 only.
        with open(args.control, "w") as f:
            f.write("audio mic 1\n")
        check(l1.datagrams(1.0, 0.1) == [note(0x81, 3, 0, 1, 0)], "switch notified to 1001")
        check(l2.datagrams(0.3) == [], "switch not notified to 1002")

        # 15 s after start the board is synced again: its version, then the
        # status block with the power-on gains; the record reaches the disk.
        blocks = wait_for("the second status block", lambda: len(status_blocks(boards)) >= 2 and status_blocks(boards),
                          max(1, 19 - (time.monotonic() - ready)))
        # The state query ran on the daemon's main loop long before this sync:
        # the module's state is stored when its answer came in time; the
        # query was asked again when nothing came at first.
        if "BT STATE=" in controld.text():
            check("BT A2DPSTAT=0" in controld.text(), "the state answer taken")
        else:
            raw = [l for l in boards.text().splitlines() if l.startswith("bt < ")]
            check(raw[-2:] == ["bt < AT+STAT"] * 2, "no state answer taken, yet not asked again: %r" % raw[-3:])
        check(blocks[1] == expected_status(3, 8), "status block after 15 s: %s" % blocks[1].hex())
        frames = [f for f, _ in boards.audio_frames()]
        version = [i for i, f in enumerate(frames) if f[2:4] == bytes([0x68, 1])]
        check(len(version) >= 2, "the version is asked again: %r" % [f.hex() for f in frames])
        wait_for("the saved effect board record",
                 lambda: decoded(args.settings, "board") == "flag8=1 flag1=1,0 flag4=2,2 gain=3,8 levelA=0,0 "
                                                            "levelB=20,20", 6)
    except AssertionError as e:
        print("FAIL: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
