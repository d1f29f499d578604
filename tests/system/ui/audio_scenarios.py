#!/usr/bin/env python3
"""The audio mixer and the echo screen on the simulated device (the harness
starts controld with a version-2 audio board, the simulated boards, Xvfb and
panelui as for ui_scenarios.py). Usage: audio_scenarios.py NAME --display :N
--control FIFO --sim-log LOG --ui-log LOG, with DEVICE_ROOT set. Touches go through
xdotool; the device is read back with an independent protocol client on port
1000 and the FPGA's registers through its peek; MIC1's level is given to the
simulated FPGA through its levels file under the device root."""
import os
import sys
import time

from ui_scenarios import Boards, Screen, check, near, MENU_KEY, MAIN_MENU_TILE, run_scenarios  # noqa: E402
from ui_layout_scenarios import tile_centre, until  # noqa: E402
from kova_peer import Peer  # noqa: E402

MIXER_BACKGROUND = (0x26, 0x26, 0x26)
BLACK = (0, 0, 0)
BUTTON = (0x30, 0x34, 0x37)
METER_COVER = (0x1A, 0x1A, 0x1A)

# The mixer's first strip is MIC1: its icon, its fader column (348 pixels from
# y 160) and its left meter.
MIC1_ICON = (115, 75)
MIC1_FADER_X, FADER_TOP, FADER_HEIGHT = 80, 160, 348
MIC1_METER_X = 134
DELAY0_UP = (588, 835)
ADVANCE_SET = (1540, 780)
ECHO_CARD = (1430, 370)
EFFECT_DEFAULT = (1760, 75)

MIC1_CHANNEL = 6
MIC1_LEVEL_PAGE = 9                      # the FPGA audio page of MIC1's level reading
MIC1_GAIN_REGISTER = 7 << 8 | 38         # the volume factor of channel 6
DELAY0_REGISTER = 7 << 8 | 41            # port 0's delay in samples
EQUALIZER_OF_MIC1_READ = "get effect type = 1 ,index = 0"  # controld's log line for that record
ECHO_OF_MIC1 = 3 << 4 | 0                # 0xF1 sub 128 selector: effect type 3 (echo), input 0
# The echo record's signed 16-bit values in block order (enable, cut-off,
# attenuation, delay, max delay, HQ, dry, wet): the default column.
ECHO_DEFAULT = (0, 7500, -200, 400, 1000, 0, 100, 100)


def set_level(root, page, left, right):
    """The level word of an FPGA audio page (left in bits 0-7, right in 16-23),
    renamed into place so the simulator never reads half a file."""
    path = os.path.join(root, "tmp", "fpga_sim.levels")
    with open(path + ".new", "w") as f:
        f.write("%d 0x%08x\n" % (page, right << 16 | left))
    os.rename(path + ".new", path)


def echo_record(peer):
    frame, data = peer.read_block(128, ECHO_OF_MIC1)
    check(data is not None and len(data) >= 16, "an echo record of MIC1: %r %r" % (frame, data))
    return tuple(int.from_bytes(data[i:i + 2], "little", signed=True) for i in range(0, 16, 2))


def mixer_echo_and_meter(args):
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    peer = Peer()
    peer.wait_ready()
    # MIC1 starts at 50: another client moves it away first, so the fader's 50 is seen to arrive.
    peer.command(0x81, 14, MIC1_CHANNEL, 20)
    before = peer.command(0x81, 15, MIC1_CHANNEL)
    check(before is not None and before.data[1] == 20, "another client sets MIC1 to 20: %r" % before)
    # The same for MIC1's echo: another client's record first.
    other = (1, 300, -10, 30, 300, 1, 50, 50)
    got = peer.send_block(128, ECHO_OF_MIC1, b"".join(v.to_bytes(2, "little", signed=True) for v in other))
    check(len(got) == 1 and not got[0].negative, "controld takes another echo record: %r" % got)
    check(echo_record(peer) == other, "MIC1's echo is another client's: %r" % (echo_record(peer),))
    root = os.environ["DEVICE_ROOT"]
    set_level(root, MIC1_LEVEL_PAGE, 60, 60)

    # MENU, then the AUDIO tile: the mixer.
    boards.do("panel key %d 1 0" % MENU_KEY)
    boards.do("panel key %d 2 0" % MENU_KEY)
    screen.wait_for(lambda raw: near(screen.pixel(raw, 1135, 130), MAIN_MENU_TILE), "the main menu", 20)
    screen.touch(*tile_centre(6, 204))
    # The mixer's background right of the pads.
    screen.wait_for(lambda raw: near(screen.pixel(raw, 1905, 1070), MIXER_BACKGROUND, 2), "the mixer", 20)

    # A silent MIC1 covers its whole meter; a loud one uncovers it to 348 x 12 / 60.
    def cover_ends_at(raw):
        y = FADER_TOP
        while y < FADER_TOP + FADER_HEIGHT and near(screen.pixel(raw, MIC1_METER_X, y), METER_COVER, 4):
            y += 1
        return y - FADER_TOP
    screen.wait_for(lambda raw: cover_ends_at(raw) >= FADER_HEIGHT - 1, "MIC1's meter covered while silent", 10)
    set_level(root, MIC1_LEVEL_PAGE, 12, 12)
    raw = screen.wait_for(lambda raw: cover_ends_at(raw) < FADER_HEIGHT // 2, "MIC1's meter moves up", 10)
    check(abs(cover_ends_at(raw) - FADER_HEIGHT * 12 // 60) <= 2, "MIC1's cover 348 x 12 / 60: %d"
          % cover_ends_at(raw))

    # MIC1's fader touched in the middle of its column: volume 50 and its factor.
    screen.touch(MIC1_FADER_X, FADER_TOP + FADER_HEIGHT // 2)

    def volume():
        frame = peer.command(0x81, 15, MIC1_CHANNEL)
        return frame is not None and abs(frame.data[1] - 50) <= 1 and frame.data[1]
    v = until(volume, "controld reads MIC1 at 50")
    on = peer.command(0x81, 5, MIC1_CHANNEL)
    check(on is not None and not on.negative, "MIC1's on flag: %r" % on)
    factor = peer.peek(MIC1_GAIN_REGISTER)
    check(factor == v * (on.data[1] & 1) * 256 // 100 and factor > 0,
          "MIC1's gain register holds its factor: %d for volume %d" % (factor, v))

    # One ► of delay line 0: 10 ms, 480 samples at 48 kHz.
    screen.touch(*DELAY0_UP)

    def delay():
        frame = peer.command(0x81, 19, 0)
        return frame is not None and (frame.data[1] | frame.data[2] << 8) == 10
    until(delay, "controld reads delay line 0 at 10 ms")
    check(peer.peek(DELAY0_REGISTER) == 480, "the delay register: %d" % peer.peek(DELAY0_REGISTER))

    # MIC1's icon: its analog page, which on its first opening already knows
    # the effect board (version 2) and asks MIC1's effect records.
    def equalizer_reads():
        with open(os.path.join(root, "controld.log"), errors="replace") as f:
            return f.read().count(EQUALIZER_OF_MIC1_READ)
    check(equalizer_reads() == 0, "nobody asked MIC1's equalizer yet")
    screen.touch(*MIC1_ICON)
    screen.wait_for(lambda raw: near(screen.pixel(raw, 1850, 1050), BLACK, 0) and
                    near(screen.pixel(raw, ADVANCE_SET[0], 850), BUTTON, 12), "MIC1's analog page", 20)
    until(equalizer_reads, "the analog page asks MIC1's equalizer record of the version-2 board")
    # "Advance set", the echo card, its default.
    screen.touch(*ADVANCE_SET)
    screen.wait_for(lambda raw: near(screen.pixel(raw, ADVANCE_SET[0], 850), BLACK, 0) and
                    not near(screen.pixel(raw, *ECHO_CARD), BLACK, 8), "the advanced menu", 20)
    screen.touch(*ECHO_CARD)
    screen.wait_for(lambda raw: near(screen.pixel(raw, *ECHO_CARD), BLACK, 0) and
                    near(screen.pixel(raw, EFFECT_DEFAULT[0], 110), BUTTON, 12), "the echo screen", 20)
    screen.touch(*EFFECT_DEFAULT)
    until(lambda: echo_record(peer) == ECHO_DEFAULT, "controld keeps the echo default (echo off)")


SCENARIOS = {"mixer_echo_and_meter": mixer_echo_and_meter}

if __name__ == "__main__":
    run_scenarios(SCENARIOS)
