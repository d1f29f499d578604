#!/usr/bin/env python3
"""Output pages of the operator program on the whole simulated device (started
by scripts/run for output_pages_test.cpp): each step leaves the screen as the
next one expects it, and saves the pages it shows as PNGs.
Usage: output_scenarios.py STEP --display :N --control FIFO --sim-log LOG
--shots DIR. Exits non-zero (with the reason) when something misbehaves."""
import argparse
import array
import json
import math
import os
import sys
import time

from kova_peer import Peer
from ui_scenarios import Boards, Screen, check, near

MENU_KEY = 27
MAIN_MENU_OUTPUT = (1310, 790)
# The output menu's cards, two columns: Multi-View, Program, Resolution,
# Stream, Record, USB2 Mode, the cloud, NDI.
CARDS = [(1310, 126), (1695, 126), (1310, 337), (1695, 337), (1310, 548), (1695, 548), (1310, 760), (1695, 760)]
STREAM_CARD, RECORD_CARD, NDI_CARD = CARDS[3], CARDS[4], CARDS[7]
BACK = (1454, 980)
SWITCH = (1786, 84)          # the switch of row 1 (ON AIR, NDI)
SWITCH_ON_AT = (1748, 84)    # its track's left end: green when on
URL_ROW_DOT = (1540, 444)    # the state dot of the first URL row
RECORD_BUTTON = (1757, 110)
RECORD_BUTTON_FACE = (1690, 135)  # clear of the text and of the pointer
UNDER_SAVING_HINT = (1200, 615)    # a record page card the saving hint covers
GREEN = (0x00, 0xB5, 0x78)
SWITCH_OFF = (0x99, 0x99, 0x99)  # a switch's track when off
ONAIR_KEY, RECORD_KEY = 28, 29
# The status bar's stream and record time texts (its bottom row).
STREAM_TIME = [(x, y) for x in range(470, 700, 2) for y in range(1000, 1032, 2)]
RECORD_TIME = [(x, y) for x in range(780, 1010, 2) for y in range(1000, 1032, 2)]
RIGHT_SIDE = [(x, y) for x in range(1140, 1880, 37) for y in range(40, 880, 29)]


def alike(side, other):
    """Two menu sides alike but for a few pixels (a focus frame)."""
    same = sum(1 for a, b in zip(side, other) if near(a, b, 12))
    return same >= 0.95 * len(other)


class Steps:
    def __init__(self, args):
        self.screen, self.shots = Screen(args.display, pointer=False), args.shots
        self.boards = Boards(args.control, args.sim_log)
        self.control = args.control

    def right_side(self, raw):
        return [self.screen.pixel(raw, x, y) for x, y in RIGHT_SIDE]

    def open_by(self, act, what, picture, page=None, shows=None):
        """Does `act` and waits until the menu side has changed and then holds
        still for two grabs (a page still loading is never taken for it).
        With `page`, a menu seen before, it waits until the menu side looks
        like that menu's, as remembered in the shots folder (a focus frame may
        have moved): a time text that moves on the page being left is never
        taken for the menu. The first step to open it remembers it. With
        `shows`, a test of the grab, the page is known by it: a busy window
        can hold a touched card in its pressed colour for seconds and then
        drop the touch, which leaves the page it was on."""
        remembered = self.remembered(page)
        before = self.right_side(self.screen.grab())

        def opened(raw):
            if shows:
                return shows(raw)
            now = self.right_side(raw)
            return alike(now, remembered) if remembered else now != before
        last = []

        def steady(raw):
            now = self.right_side(raw)
            same = now == last
            last[:] = now
            return same
        # A touch while the previous page still changes is dropped: again
        # after a while without a change. A change that passes (a card's
        # pressed colour) and leaves the page as it was is no change either.
        # A touch taken late is not dropped, and the same touch again would
        # act on the page it opened: the while is long (a grab alone takes
        # 1.5 s on a busy machine).
        end = time.monotonic() + 60
        while True:
            act()
            last[:] = []
            try:
                self.screen.wait_for(opened, what + " opens", 12)
                raw = self.screen.wait_for(steady, what + " settles", 20)
                if shows(raw) if shows else remembered or not alike(self.right_side(raw), before):
                    break
            except AssertionError:
                pass
            check(time.monotonic() < end, what + " opens")
        if page and not remembered:
            with open(self.side_file(page), "w") as f:
                json.dump(self.right_side(raw), f)
        if picture:
            self.screen.save(os.path.join(self.shots, "device_output_%s.png" % picture))

    def forget(self, *pages):
        """A new run's first step: the menus are remembered afresh."""
        for page in pages:
            if os.path.exists(self.side_file(page)):
                os.remove(self.side_file(page))

    def side_file(self, page):
        return os.path.join(self.shots, "side_%s.json" % page)

    def remembered(self, page):
        if not page or not os.path.exists(self.side_file(page)):
            return None
        with open(self.side_file(page)) as f:
            return [tuple(p) for p in json.load(f)]

    def pixel_is(self, at, colour, what, seconds=20):
        self.screen.wait_for(lambda raw: near(self.screen.pixel(raw, *at), colour, 12), what, seconds)

    def switch_on(self, what):
        """Touches the first row's switch until it is seen on. A page still
        busy with its first answers can drop the touch (as open_by knows), or
        take it only after the check gave up, so that the next touch switches
        it off again: touched until it stays on."""
        for attempt in range(4):
            self.screen.touch(*SWITCH)
            try:
                self.pixel_is(SWITCH_ON_AT, GREEN, what, 10)
                return
            except AssertionError:
                if attempt == 3:
                    raise

    def output_menu(self):
        self.forget("main_menu", "output_menu")
        self.open_by(lambda: self.key(MENU_KEY), "the main menu", None, "main_menu")
        self.open_by(lambda: self.screen.touch(*MAIN_MENU_OUTPUT), "the output menu", "menu", "output_menu")

    def card(self, at, name):
        self.open_by(lambda: self.screen.touch(*BACK), "the output menu", None, "output_menu")
        self.open_by(lambda: self.screen.touch(*at), "the %s page" % name, name)

    # --- steps, in the order the test runs them
    def on_air_row(self, raw):
        """The first row's switch (the stream page's ON AIR) is there: its
        track, green or grey."""
        return any(near(self.screen.pixel(raw, x, SWITCH[1]), colour, 12)
                   for x in range(1728, 1804, 4) for colour in (GREEN, SWITCH_OFF))

    def stream_on_air(self):
        """Output menu, stream page, ON AIR: the selected URL row reports the
        connection ("Success" beside a green dot)."""
        self.output_menu()
        self.open_by(lambda: self.screen.touch(*STREAM_CARD), "the stream page", "stream", shows=self.on_air_row)
        self.switch_on("ON AIR switched on")
        self.pixel_is(URL_ROW_DOT, GREEN, "the URL row's state turns to connected", 40)
        self.screen.save(os.path.join(self.shots, "device_output_stream_on_air.png"))

    def record_start(self):
        self.card(RECORD_CARD, "record")
        self.screen.touch(*RECORD_BUTTON)
        self.screen.wait_for(lambda raw: self.screen.pixel(raw, *RECORD_BUTTON_FACE)[0] > 0xC0 and
                             self.screen.pixel(raw, *RECORD_BUTTON_FACE)[1] < 0x60, "the record button turns to STOP",
                             20)
        self.screen.save(os.path.join(self.shots, "device_output_record_running.png"))

    def record_stop(self):
        card = self.screen.pixel(self.screen.grab(), *UNDER_SAVING_HINT)
        self.screen.touch(*RECORD_BUTTON)
        self.screen.wait_for(lambda raw: self.screen.pixel(raw, *RECORD_BUTTON_FACE)[0] < 0x80,
                             "the record button back to START", 20)
        # The saving hint takes every touch until the engine has closed the
        # file (8.55 s at the least, 60 s at the most): wait it out, or the
        # next touch is lost and the hint's going is taken for a new page.
        try:
            self.screen.wait_for(lambda raw: not near(self.screen.pixel(raw, *UNDER_SAVING_HINT), card, 12),
                                 "the saving hint", 15)
        except AssertionError:
            pass  # gone before it was seen
        self.pixel_is(UNDER_SAVING_HINT, card, "the saving hint gone", 70)

    def device_clock(self, clock):
        """The switcher's count-up clock (0 recording, 1 streaming): its run
        state and seconds."""
        _, block = self.client.read_block(0xB2)
        check(block is not None and len(block) >= 10, "the count-up clocks: %r" % (block,))
        b = block[5 * clock:5 * clock + 5]
        return b[0], (b[1] << 8 | b[2]) * 3600 + b[3] * 60 + b[4]

    def time_runs(self, area, clock, what):
        """The status bar's time text changes from second to second, and the
        switcher's clock runs and counts."""
        texts = []

        def changed(raw):
            texts.append([self.screen.pixel(raw, x, y) for x, y in area])
            return len(texts) > 1 and texts[-1] != texts[-2]
        for _ in range(3):
            self.screen.wait_for(changed, what + " advances on the status bar", 10)
            texts[:] = texts[-1:]
        state, seconds = self.device_clock(clock)
        check(state == 1 and seconds >= 1, what + ": the switcher's clock runs (%d, %d s)" % (state, seconds))

    def time_stops(self, area, clock, what):
        """The text holds still for three seconds, and the switcher's clock
        stands at zero."""
        def text():
            raw = self.screen.grab()
            return [self.screen.pixel(raw, x, y) for x, y in area]
        end = time.monotonic() + 30
        while True:
            first = text()
            time.sleep(3)
            if first == text():
                break
            check(time.monotonic() < end, what + " stops on the status bar")
        check(self.device_clock(clock) == (0, 0), what + ": the switcher's clock stopped: %r" % (self.device_clock(clock),))

    def key(self, code):
        self.boards.do("panel key %d 1 0" % code)
        self.boards.do("panel key %d 2 0" % code)

    def running_times_by_the_keys(self):
        """ONAIR and RECORD of the panel board: the stream and record times
        advance on the status bar and on the switcher's clocks, and stop at
        the second press."""
        self.client = Peer()
        self.client.wait_ready()
        if self.device_clock(1)[0] != 0:  # streaming from an earlier step
            self.key(ONAIR_KEY)
            self.time_stops(STREAM_TIME, 1, "the stream time")
        self.key(ONAIR_KEY)
        self.time_runs(STREAM_TIME, 1, "the stream time")
        self.key(ONAIR_KEY)
        self.time_stops(STREAM_TIME, 1, "the stream time")
        self.key(RECORD_KEY)
        self.time_runs(RECORD_TIME, 0, "the record time")
        self.key(RECORD_KEY)
        self.time_stops(RECORD_TIME, 0, "the record time")

    def ndi_on(self):
        """From another output page: the NDI page, its switch on."""
        self.card(NDI_CARD, "ndi")
        self.ndi_switch_on()

    def ndi_on_at_start(self):
        """From the multiview of a program just started: through the main and
        output menus to the NDI page, its switch on."""
        self.output_menu()
        self.open_by(lambda: self.screen.touch(*NDI_CARD), "the ndi page", "ndi")
        self.ndi_switch_on()

    def ndi_switch_on(self):
        self.switch_on("the NDI switch on")
        # The finish arrives once the sender is up (or has failed): the
        # switch still on a few seconds later means it runs.
        time.sleep(6)
        raw = self.screen.grab()
        check(near(self.screen.pixel(raw, *SWITCH_ON_AT), GREEN, 12), "the NDI switch stays on")
        self.screen.save(os.path.join(self.shots, "device_output_ndi_on.png"))

    def pad_plays(self):
        """The mixer's third pad: its delivered effect (two bell tones, 1318.5
        Hz then 1046.5 Hz, each half a second) heard on the simulated HDMI
        sound card."""
        # MENU until the main menu: from a page it goes to the multiview,
        # from there to the main menu. Not the Home button: made again after
        # a late page, its touch lands on the multiview's REC area.
        self.open_by(lambda: self.key(MENU_KEY), "the main menu", None, "main_menu")
        self.open_by(lambda: self.screen.touch(*MAIN_MENU_AUDIO), "the mixer", None,
                     shows=lambda raw: near(self.screen.pixel(raw, *MIXER_CORNER), MIXER_BACKGROUND, 12))
        played = os.path.join(os.path.dirname(os.path.dirname(self.control)), "sim", "alsa", "card0.play")
        mark = os.path.getsize(played)
        self.screen.touch(*PAD_3)
        end = time.monotonic() + 20
        while True:
            with open(played, "rb") as f:
                f.seek(mark)
                heard = f.read()
            start = heard_start(heard)
            if start >= 0 and len(heard) - start >= HDMI_BYTES_A_SECOND:
                break
            check(time.monotonic() < end, "the pad heard on the HDMI card (%d bytes, start %d)" % (len(heard), start))
            time.sleep(0.2)
        left = left_channel(heard[start:start + HDMI_BYTES_A_SECOND])
        rate = HDMI_BYTES_A_SECOND // 4
        first, second = left[:int(rate * 0.45)], left[int(rate * 0.55):int(rate * 0.95)]
        for part, tone, other in ((first, 1318.5, 1046.5), (second, 1046.5, 1318.5)):
            check(tone_power(part, tone, rate) > 20 * tone_power(part, other, rate),
                  "%.1f Hz heard over %.1f Hz" % (tone, other))
            check(tone_power(part, tone, rate) > 20 * tone_power(part, 440.0, rate), "%.1f Hz over 440 Hz" % tone)
        self.screen.save(os.path.join(self.shots, "device_output_pad_playing.png"))


MAIN_MENU_AUDIO = (1698, 570)           # the main menu's AUDIO tile
MIXER_CORNER = (1905, 1070)
MIXER_BACKGROUND = (0x26, 0x26, 0x26)
PAD_3 = (40 + 80 + 12 + 2 * (190 + 12) + 95, 890 + 85)
HDMI_BYTES_A_SECOND = 48000 * 4         # S16_LE stereo at 48 kHz


def heard_start(data):
    """Offset of the first stereo frame that is not silent, -1 for none."""
    for i in range(0, len(data) - 3, 4):
        if data[i:i + 4] != b"\0\0\0\0":
            return i
    return -1


def left_channel(data):
    samples = array.array("h")
    samples.frombytes(data[:len(data) // 4 * 4])
    return samples[0::2]


def tone_power(samples, hz, rate):
    """Goertzel: the power of one frequency in the samples."""
    k = 2 * math.cos(2 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return s1 * s1 + s2 * s2 - k * s1 * s2


if __name__ == "__main__":
    steps = [name for name in vars(Steps) if not name.startswith("_") and name not in
             ("right_side", "open_by", "forget", "side_file", "remembered", "pixel_is", "output_menu", "card", "switch_on", "ndi_switch_on", "device_clock", "time_runs", "time_stops",
              "key")]
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=sorted(steps))
    parser.add_argument("--display", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--sim-log", required=True)
    parser.add_argument("--shots", required=True)
    args = parser.parse_args()
    os.makedirs(args.shots, exist_ok=True)
    try:
        getattr(Steps(args), args.step)()
    except AssertionError as e:
        Screen(args.display, pointer=False).save(os.path.join(args.shots, "device_output_failed_%s.png" % args.step))
        print("FAILED:", e)
        sys.exit(1)
