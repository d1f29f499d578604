#!/usr/bin/env python3
"""Scenarios of the operator program on the simulated device: controld and
the simulated boards run in a private network namespace with panelui in a
window on a virtual X display (all started by the system test harness).
Usage: ui_scenarios.py NAME --display :N --control FIFO --sim-log LOG
--ui-log LOG. The boards are scripted through their control FIFO; touches go
through xdotool; the screen is read with ffmpeg's x11grab; the local client
on port 1002 sees controld's copies of the replies it gives the program.
Exits non-zero (with the reason) when something misbehaves."""
import argparse
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "controld"))
from kova_peer import Frame, Peer  # noqa: E402

WIDTH, HEIGHT = 1920, 1080
MENU_KEY = 27            # the device's MENU key code
MAIN_MENU_TILE = (0x23, 0x29, 0x2B)
HOME_BACKGROUND = (0x1A, 0x1C, 0x1E)


def check(cond, what):
    if not cond:
        raise AssertionError(what)


class Screen:
    """panelui's display. Without `pointer` a grab leaves the pointer out: it
    moves with every touch and would read as a page change."""

    def __init__(self, display, pointer=True):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display)
        self.pointer = pointer

    def _grab_one(self, *output, **run):
        return subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", str(int(self.pointer)),
                               "-video_size", "%dx%d" % (WIDTH, HEIGHT), "-i", self.display, "-frames:v", "1", *output],
                              **run)

    def grab(self):
        raw = self._grab_one("-f", "rawvideo", "-pix_fmt", "rgb24", "-", capture_output=True, check=True).stdout
        check(len(raw) == WIDTH * HEIGHT * 3, "a whole screen: %d bytes" % len(raw))
        return raw

    def save(self, path):
        """The screen as a PNG, kept for a look after a failure; a failed
        save fails nothing."""
        self._grab_one(path, check=False)

    @staticmethod
    def pixel(raw, x, y):
        i = (y * WIDTH + x) * 3
        return tuple(raw[i:i + 3])

    def touch(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=self.env, check=True)

    def wait_for(self, test, what, seconds=20):
        end = time.monotonic() + seconds
        while True:
            raw = self.grab()
            if test(raw):
                return raw
            check(time.monotonic() < end, what)
            time.sleep(0.2)


def near(a, b, tolerance=3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class Boards:
    def __init__(self, control, log):
        self.control, self.log_path = control, log

    def do(self, line):
        done = "board_sim: %s\n" % line
        with open(self.log_path) as f:
            before = f.read().count(done)
        with open(self.control, "w") as f:
            f.write(line + "\n")
        # As long as the boards' own scenarios give it: a starved two-core
        # run took board_sim past 3 s to read a line.
        end = time.monotonic() + 20
        while True:
            with open(self.log_path) as f:
                if f.read().count(done) > before:
                    return
            check(time.monotonic() < end, "board_sim did not take %r" % line)
            time.sleep(0.01)


def copies(peer, seconds, command):
    """Reply copies of `command` that port 1002 receives within `seconds`."""
    got, end = [], time.monotonic() + seconds
    while time.monotonic() < end:
        for data in peer.datagrams(0.2):
            if data.startswith(b"<F"):
                frame = Frame(data)
                if frame.command == command:
                    got.append(frame)
        if got:
            return got
    return got


# Centres of the five input tiles of the multiview (away from their labels
# and counters): the simulated capture paints each input one flat colour.
INPUT_TILES = ((240, 675), (720, 675), (1200, 675), (1680, 675), (240, 945))


def lock_menu_led_and_main_menu(args):
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    local = Peer(1002)
    black = (0, 0, 0)

    def tiles(raw):
        return [screen.pixel(raw, x, y) for x, y in INPUT_TILES]

    # The multiview covers the window: black until the engine's first picture
    # of the multiview capture. The reference is taken once every input tile
    # shows its colour and two grabs in a row agree, so a picture still being
    # drawn is never the reference.
    previous = []

    def settled(raw):
        now = tiles(raw)
        steady = len(previous) == len(now) and all(near(a, b, 6) for a, b in zip(previous, now))
        previous[:] = now
        home = near(screen.pixel(raw, 60, 300), HOME_BACKGROUND, 6)
        return steady and not home and all(max(c) - min(c) > 60 for c in now)
    multiview = tiles(screen.wait_for(settled, "the multiview's input pictures on screen", 60))

    def like_multiview(raw):
        return all(near(a, b, 24) for a, b in zip(tiles(raw), multiview))

    # The hint is black over the whole window with its white text and picture
    # in the middle.
    def bright(raw):
        return sum(1 for x in range(400, 1520, 2) for y in range(380, 720, 10)
                   if max(screen.pixel(raw, x, y)) > 100)

    def hint(raw):
        covered = ((5, 5), (1910, 1070), INPUT_TILES[0], INPUT_TILES[3], INPUT_TILES[4])
        return all(near(screen.pixel(raw, x, y), black, 0) for x, y in covered) and bright(raw) > 20

    # The T-bar away from its ends holds the panel: a touch is refused, MENU's
    # LED flashes (the key LED table goes to controld from port 1001) and the
    # hint covers the window in black for 2.4 s.
    boards.do("panel tbar 1 512")
    local.datagrams(0.2)
    # The report takes its time to reach the program on a busy machine: touch
    # again until the hint shows, leaving each touch time enough to be handled
    # so that few queue up. The copies wait in the socket meanwhile.
    end = time.monotonic() + 30
    while True:
        screen.touch(960, 540)
        try:
            screen.wait_for(hint, "the T-bar hint over the whole window", 4)
            break
        except AssertionError:
            check(time.monotonic() < end, "the T-bar hint over the whole window")
    led = copies(local, 5, 0xF0)
    check(led, "controld's copy of its answer to the LED table reaches port 1002")
    check(led[0].address == 1 and led[0].sequence == 0, "a copy is a notification frame: %r" % led[0])

    # The hint goes after its time though the T-bar still holds the panel
    # (a touch still queued restarts it: allow for a few).
    screen.wait_for(like_multiview, "the hint has gone", 20)

    # The T-bar at its end frees the panel: MENU, refused while held, now
    # opens the main menu (the board sends both reports in order on one line).
    boards.do("panel tbar 1 1024")

    # MENU pressed and released on the board: the main menu.
    boards.do("panel key %d 1 0" % MENU_KEY)
    boards.do("panel key %d 2 0" % MENU_KEY)
    raw = screen.wait_for(lambda raw: near(screen.pixel(raw, 1135, 130), MAIN_MENU_TILE), "the main menu", 20)
    check(near(screen.pixel(raw, 1650, 450), MAIN_MENU_TILE), "a tile of the second column")
    with open(args.ui_log) as f:
        log = f.read()
    check("panelcore: network side not started" not in log, "the program's network side runs")


F3_KEY = 21              # the F3 key's code, its entry in the key LED table
PIP_LAYER = 0x75, 0x1B      # the layer preset sources go to: data byte 1
PRESET_SOURCE = 0x75, 0x03  # a layer's preset source (d0 the layer): data byte 1


def selected_preset_source(client):
    """The preset source of the layer the preset acts on, as controld answers
    an independent client."""
    layer = client.command(*PIP_LAYER)
    check(layer is not None and not layer.negative, "the layer the preset source goes to: %r" % layer)
    answer = client.command(PRESET_SOURCE[0], PRESET_SOURCE[1], layer.data[1])
    check(answer is not None and not answer.negative, "a preset source answer: %r" % answer)
    return answer.data[1]


def layers(peer):
    """Preset A, preset B, programme A and whether layers A and B are on the
    programme (0xF1 0x40)."""
    frame, data = peer.read_block(0x40)
    check(data is not None and len(data) >= 21, "the layer sources: %r" % frame)
    return data[0], data[1], data[2], data[6] != 0, data[12] != 0


def inputs_locked(peer):
    """Whether inputs 1-4 have a measured picture size (0xF1 sub 10)."""
    frame, data = peer.read_block(10)
    check(data is not None and len(data) >= 24, "the input formats: %r" % frame)
    return [(data[8 + 2 * i] | data[9 + 2 * i] << 8) != 0 and (data[16 + 2 * i] | data[17 + 2 * i] << 8) != 0
            for i in range(4)]


def on_home_page(screen, raw):
    return near(screen.pixel(raw, 60, 300), HOME_BACKGROUND, 6)


def leave_multiview(screen):
    """Layer A is selected at start; a touch on the multiview's preset area
    leaves it for the home page."""
    screen.wait_for(lambda raw: not on_home_page(screen, raw), "the multiview", 60)
    screen.touch(480, 270)
    screen.wait_for(lambda raw: on_home_page(screen, raw), "the home page", 20)


def led_tables(log_text):
    """The key LED tables (brightness, then state, red, green, blue a key)
    the panel board received, oldest first."""
    tables = []
    for line in log_text.splitlines():
        if line.startswith("panel < ") and " f0 24 ff " in line and ":" in line:
            block = bytes(int(b, 16) for b in line.split(":", 1)[1].split())
            tables.append(block[:-1])
    return tables


def home_tile_preset_led_and_tally(args):
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)

    def camera_packets():
        try:
            with open(args.camera_log) as f:
                return [json.loads(line)["packet"] for line in f if line.strip()]
        except FileNotFoundError:
            return []

    # At start-up the program asks camera 3 two questions, each answered at
    # once; the touch comes after them, so that the tally is not queued
    # behind them.
    end = time.monotonic() + 60
    while not {"81090438ff", "81090435ff"} <= set(camera_packets()):
        check(time.monotonic() < end, "camera 3's start-up inquiries: %r" % camera_packets())
        time.sleep(0.2)
    time.sleep(1)

    client = Peer()
    client.wait_ready()

    def preset_source():
        return selected_preset_source(client)
    check(preset_source() != 2, "input 3 is not the preset source yet")
    leave_multiview(screen)
    with open(args.sim_log) as f:
        seen = len(led_tables(f.read()))
    seen_packets = len(camera_packets())
    screen.touch(1310, 330)  # home tile 3: HDMI3

    end = time.monotonic() + 20
    while preset_source() != 2:
        check(time.monotonic() < end, "the client reads preset source 2")
        time.sleep(0.2)

    # F3 lights green in the next LED table the panel board gets.
    def f3_green():
        with open(args.sim_log) as f:
            tables = led_tables(f.read())[seen:]
        return any(tuple(t[1 + 4 * F3_KEY + 1:1 + 4 * F3_KEY + 4]) == (0, 255, 0) for t in tables)
    end = time.monotonic() + 20
    while not f3_green():
        check(time.monotonic() < end, "an LED table with F3 green reaches the panel board")
        time.sleep(0.2)

    # Camera 3 shows its preset tally: VISCA 81 01 7E 01 0A 00 <state> FF.
    # Green: preset, not programme.
    end = time.monotonic() + 20
    while "81017e010a0003ff" not in camera_packets()[seen_packets:]:
        check(time.monotonic() < end, "camera 3 gets its preset tally: %r" % camera_packets()[seen_packets:])
        time.sleep(0.2)



F1_KEY, F2_KEY = 19, 20  # the F1 and F2 keys' codes


def f2_puts_input_2_on_the_preset(args):
    """F1, then F2 on the panel, on the home page: inputs 1 and 2 in turn
    become the preset source of the selected layer on the device."""
    boards = Boards(args.control, args.sim_log)
    client = Peer()
    client.wait_ready()
    leave_multiview(Screen(args.display))
    for key, source in ((F1_KEY, 0), (F2_KEY, 1)):
        boards.do("panel key %d 1 0" % key)
        boards.do("panel key %d 2 0" % key)
        end = time.monotonic() + 20
        while selected_preset_source(client) != source:
            check(time.monotonic() < end, "the client reads preset source %d (input %d)" % (source, source + 1))
            time.sleep(0.2)


SETTINGS_BUTTON = (1793, 981)


def standby_left_then_touches_act(args):
    """The device starts in standby; a key leaves it, under the black cover
    for its 5 s. Once the cover has gone a touch on the multiview's preset
    area shows the home page and one on the Settings button the main menu."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    black = (0, 0, 0)

    def inputs_shown(raw):
        return all(max(c) - min(c) > 60 for c in (screen.pixel(raw, x, y) for x, y in INPUT_TILES))
    screen.wait_for(inputs_shown, "the multiview's input pictures on screen", 60)
    boards.do("panel key %d 1 0" % F2_KEY)
    boards.do("panel key %d 2 0" % F2_KEY)

    def covered(raw):
        return all(near(screen.pixel(raw, x, y), black, 0) for x, y in ((5, 5), (1910, 1070)) + INPUT_TILES)
    screen.wait_for(covered, "the standby cover over the whole window", 20)
    # The cover takes touches while it shows. Once it has gone a touch counts:
    # again only after a while, as a busy window takes a touch late and a
    # second one would act on the home page the first opened.
    screen.wait_for(lambda raw: not covered(raw), "the standby cover gone", 30)
    end = time.monotonic() + 40
    while True:
        screen.touch(480, 270)
        try:
            screen.wait_for(lambda raw: on_home_page(screen, raw), "the home page", 10)
            break
        except AssertionError:
            check(time.monotonic() < end, "a touch on the preset area shows the home page after standby")
    screen.touch(*SETTINGS_BUTTON)
    screen.wait_for(lambda raw: near(screen.pixel(raw, 1135, 130), MAIN_MENU_TILE), "the main menu", 20)


def run_scenarios(scenarios, *extra):
    """Runs the scenario named on the command line with the harness's options
    (display, board control FIFO, board and panelui logs) and the script's own
    `extra` ones, (option, required) pairs; a failed check exits 1."""
    parser = argparse.ArgumentParser()
    parser.add_argument("name", choices=sorted(scenarios))
    for option in ("--display", "--control", "--sim-log", "--ui-log"):
        parser.add_argument(option, required=True)
    for option, required in extra:
        parser.add_argument(option, required=required)
    args = parser.parse_args()
    try:
        scenarios[args.name](args)
    except AssertionError as e:
        print("FAILED:", e)
        sys.exit(1)

SCENARIOS = {"lock_menu_led_and_main_menu": lock_menu_led_and_main_menu,
             "home_tile_preset_led_and_tally": home_tile_preset_led_and_tally,
             "f2_puts_input_2_on_the_preset": f2_puts_input_2_on_the_preset,
             "standby_left_then_touches_act": standby_left_then_touches_act}

if __name__ == "__main__":
    run_scenarios(SCENARIOS, ("--camera-log", False))
