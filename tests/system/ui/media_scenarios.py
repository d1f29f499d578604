#!/usr/bin/env python3
"""Media library scenarios of the operator program on the simulated device
(started by ui_media_test.cpp): a USB disk that a fake `df` lists, with the
pictures the test put on it. Usage: media_scenarios.py NAME --display :N
--control FIFO --sim-log LOG --ui-log LOG --root DEVICE_ROOT --picture PATH.
Exits non-zero (with the reason) when something misbehaves."""
import argparse
import os
import subprocess
import sys
import time

from ui_scenarios import Boards, Screen, check, copies, near
from kova_peer import Peer

LAYER_KEY_1 = 1                  # the background layer's key
GREEN = (0x00, 0xB5, 0x78)       # the chosen slot's border
SLOT_2 = (1115 + 370 + 24, 40)   # top left of slot 2
FIRST_FILE = (200, 330)
REG_TAKE_STATUS = 17             # bit 1: bank A on the programme
BKG_PAGES = (13, 15)             # the preset's background page by that bit
REG_WIN_SIZE = 5                 # a layer page's window size


def decoded(path):
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          capture_output=True, check=True).stdout


def save(screen, path):
    """The screen as a PNG (kept beside the device root for a look after a failure)."""
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1920x1080", "-i",
                    screen.display, "-frames:v", "1", path], check=False)


def background_slot(args):
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    local = Peer(1002)
    # A long press of the background's layer key opens the background library.
    # Held until the page shows (the slots: white borders on its dark background).
    boards.do("panel key %d 1 0" % LAYER_KEY_1)
    screen.wait_for(lambda raw: near(screen.pixel(raw, SLOT_2[0] + 1, SLOT_2[1] + 100), (255, 255, 255), 40),
                    "the background library with its slots", 20)
    boards.do("panel key %d 2 0" % LAYER_KEY_1)
    screen.touch(SLOT_2[0] + 185, SLOT_2[1] + 100)
    screen.wait_for(lambda raw: near(screen.pixel(raw, SLOT_2[0] + 5, SLOT_2[1] + 100), GREEN, 10),
                    "slot 2 chosen (green border)", 10)
    local.datagrams(0.2)
    # The file of the disk: shown once the list arrived.
    screen.wait_for(lambda raw: not near(screen.pixel(raw, FIRST_FILE[0], FIRST_FILE[1]), (0x1B, 0x1D, 0x1F), 6),
                    "the disk's picture in the list", 20)
    screen.touch(*FIRST_FILE)
    target = os.path.join(args.root, "usr/sddata/Background/BKG_002.bin")
    end = time.monotonic() + 20
    while not os.path.exists(target):
        check(time.monotonic() < end, "the picture file of slot 2")
        time.sleep(0.2)
    time.sleep(0.5)
    with open(target, "rb") as f:
        data = f.read()
    lines = decoded(args.picture)
    width, height = data[16] | data[17] << 8, data[18] | data[19] << 8
    check(len(data) == 20 + 3 * width * height, "a whole picture file: %d bytes for %dx%d" % (len(data), width, height))
    check(data[20:] == lines, "the picture file holds ffmpeg's decode of the disk's picture")
    # The slot applied: controld's answer to the background style (copied to port 1002).
    styles, end = [], time.monotonic() + 15
    while not styles and time.monotonic() < end:
        styles = [f for f in copies(local, 1, 0x92) if f.sub == 0x50]
    check(styles, "controld answered the background style of slot 2")
    check(styles[0].data[0] == 0 and styles[0].data[1] == 2, "style of slot 2 on the preset side: %r" % styles[0])
    # The preset's background page shows the picture at its own size: its
    # window size register holds width << 16 | height (bank A on the
    # programme moves the preset's background to the other page).
    peer = Peer()
    page = BKG_PAGES[peer.peek(REG_TAKE_STATUS) >> 1 & 1]
    size = peer.peek(page << 8 | REG_WIN_SIZE)
    check(size == width << 16 | height, "background window size 0x%08x for %dx%d" % (size, width, height))


SCENARIOS = {"background_slot": background_slot}

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("name", choices=sorted(SCENARIOS))
    parser.add_argument("--display", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--sim-log", required=True)
    parser.add_argument("--ui-log", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--picture", required=True)
    args = parser.parse_args()
    try:
        SCENARIOS[args.name](args)
    except AssertionError as e:
        save(Screen(args.display), os.environ.get("MEDIA_FAILED_PNG", os.path.join(args.root, "failed.png")))
        print("FAILED:", e)
        sys.exit(1)
