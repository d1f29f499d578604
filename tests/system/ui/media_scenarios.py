#!/usr/bin/env python3
"""Media library scenarios of the operator program on the simulated device
(started by ui_media_test.cpp, one after the other on the same program): a
USB disk that a fake `df` lists, with the picture and the videos the test put
on it (the video given, then a blue and a red one), and an NDI sender in
another process. Usage: media_scenarios.py NAME --display :N --control FIFO
--sim-log LOG --ui-log LOG --root DEVICE_ROOT --picture PATH [--video PATH].
Exits non-zero (with the reason) when something misbehaves."""
import argparse
import os
import subprocess
import sys
import time

from ui_scenarios import HOME_BACKGROUND, Boards, Screen, check, copies, near
from kova_peer import Peer

LAYER_KEY_1 = 1                  # the background layer's key
GREEN = (0x00, 0xB5, 0x78)       # the chosen slot's border
SLOT_2 = (1115 + 370 + 24, 40)   # top left of slot 2
SLOT_8 = (SLOT_2[0], 40 + 3 * (200 + 24))  # top left of slot 8, which no scenario chooses
FIRST_FILE = (200, 330)
BACKGROUND = (0x1B, 0x1D, 0x1F)  # the library's own background
PREVIOUS_PAGE = (65, 60)         # the browser title's left arrow
SEARCH_NDI = (537, 595)          # "search NDI", in the middle of the NDI panel
SEARCH_FILL = (380, 595)         # the button's fill, left of its text
SEARCH_GREEN = (0x10, 0x62, 0x4A)
NDI_ROW = (100, 185)             # inside the first source's row of the list
ROW_GREY = (0x30, 0x34, 0x37)
ICON_COLUMN = 54                 # the file rows' icons (and the lit folder button above them)
FOLDER_GREEN = (0x0F, 0x6A, 0x4F)
REG_TAKE_STATUS = 17             # bit 1: bank A on the programme
BKG_PAGES = (13, 15)             # the preset's background page by that bit
REG_WIN_SIZE = 5                 # a layer page's window size


def decoded(path):
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          capture_output=True, check=True).stdout


def background_slot(args):
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    local = Peer(1002)
    # The run's first key waits for the start-up to show the multiview.
    screen.wait_for(lambda raw: not near(screen.pixel(raw, 60, 300), HOME_BACKGROUND, 6), "the multiview", 60)
    open_background_library(screen, boards)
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


def open_background_library(screen, boards):
    """A long press of the background's layer key opens the background
    library; held until the page shows (the slots: white borders on its
    dark background)."""
    boards.do("panel key %d 1 0" % LAYER_KEY_1)
    start = time.monotonic()
    # The page reads the disk and draws its slots' pictures: on two busy
    # cores, beside the program's start-up, it was not there after 20 s.
    screen.wait_for(lambda raw: near(screen.pixel(raw, SLOT_8[0] + 1, SLOT_8[1] + 100), (255, 255, 255), 40),
                    "the background library with its slots", 40)
    print("the background library showed %.1f s after the key went down" % (time.monotonic() - start))
    boards.do("panel key %d 2 0" % LAYER_KEY_1)
    time.sleep(1.5)  # another library page with slots may still be there before it


def ndi_search(args):
    """From the background library the left arrow wraps to the NDI inputs;
    "search NDI" lists the sender that runs in another process."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    open_background_library(screen, boards)
    screen.touch(*PREVIOUS_PAGE)
    screen.wait_for(lambda raw: near(screen.pixel(raw, *SEARCH_FILL), SEARCH_GREEN, 24), "the \"search NDI\" button", 20)
    screen.touch(*SEARCH_NDI)
    # Without a source the button comes back; with one, the list shows its row.
    screen.wait_for(lambda raw: near(screen.pixel(raw, *NDI_ROW), ROW_GREY, 6), "the sender's row in the list", 30)
    raw = screen.grab()
    check(not near(screen.pixel(raw, *SEARCH_FILL), SEARCH_GREEN, 24), "the search button is gone")


def psnr(first, second):
    """ffmpeg's PSNR of two pictures of one size (the average over the components)."""
    out = subprocess.run(["ffmpeg", "-hide_banner", "-i", first, "-i", second, "-lavfi", "psnr", "-f", "null", "-"],
                         capture_output=True, text=True).stderr
    for line in out.splitlines():
        if "PSNR" in line and "average:" in line:
            value = line.split("average:")[1].split()[0]
            return float("inf") if value == "inf" else float(value)
    raise AssertionError("no PSNR from ffmpeg: " + out[-400:])


def file_rows(screen, raw):
    """The tops of the file rows' icons, below the lit "Material" button."""
    rows, y, seen_button, in_icon = [], 130, False, False
    while y < 1000:
        p = screen.pixel(raw, ICON_COLUMN, y)
        if near(p, FOLDER_GREEN, 10):
            seen_button = True
        elif seen_button:
            icon = not near(p, BACKGROUND, 10)
            if icon and not in_icon:
                rows.append(y)
            in_icon = icon
        y += 1
    return rows


def open_video_library(screen, boards, files):
    """Two pages left of the NDI inputs is the video player; returns the
    tops of its file rows once the disk's files are listed."""
    open_background_library(screen, boards)
    screen.touch(*PREVIOUS_PAGE)
    # The NDI inputs: the search button, or the list a search left.
    screen.wait_for(lambda raw: near(screen.pixel(raw, *SEARCH_FILL), SEARCH_GREEN, 24) or
                    near(screen.pixel(raw, *NDI_ROW), ROW_GREY, 6), "the NDI inputs' page", 20)
    screen.touch(*PREVIOUS_PAGE)
    raw = screen.wait_for(lambda raw: len(file_rows(screen, raw)) >= files, "the disk's videos in the list", 20)
    return file_rows(screen, raw)


def dump_output(args):
    """The simulated card's picture on screen as a PNG (put in place whole), or
    None when it wrote none within 5 s."""
    png = os.path.join(args.root, "dev/dri/card0.png")
    if os.path.exists(png):
        os.remove(png)
    open(os.path.join(args.root, "dev/dri/card0.dump"), "w").close()
    wait = time.monotonic() + 5
    while not os.path.exists(png) and time.monotonic() < wait:
        time.sleep(0.02)
    return png if os.path.exists(png) else None


def middle_colour(png):
    """The R, G, B of the middle pixel of a 1920 x 1080 picture."""
    return tuple(subprocess.run(["ffmpeg", "-loglevel", "error", "-i", png, "-vf", "crop=1:1:960:540", "-f", "rawvideo",
                                 "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout)


def video_output(args):
    """The disk's MP4, touched in the video library, shows on the HDMI output
    (the simulated card's picture against ffmpeg's decode of the file)."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    rows = open_video_library(screen, boards, 1)
    screen.touch(600, rows[0] + 24)
    reference = os.path.join(args.root, "video_frame.png")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", args.video, "-frames:v", "1", reference], check=True)
    # The file plays once the output's picture is the file's own (the clip is a still picture).
    end, best = time.monotonic() + 30, 0
    while time.monotonic() < end and best <= 30:
        time.sleep(1)
        png = dump_output(args)
        if png:
            best = max(best, psnr(png, reference))
    check(best > 30, "the HDMI output shows the video: %.1f dB" % best)


BLUE, RED = (0x00, 0x00, 0xFF), (0xFF, 0x00, 0x00)
CHOSEN_NAME = (0x00, 0xB5, 0x78)  # the chosen file's name


def chosen(screen, raw, row):
    """Whether the file of the row whose icon starts at `row` is the chosen one (its name green)."""
    return any(near(screen.pixel(raw, x, y), CHOSEN_NAME, 30) for y in range(row + 8, row + 40, 2)
               for x in range(ICON_COLUMN + 40, ICON_COLUMN + 400, 2))


def video_touched_twice(args):
    """The operator taps past one file to the next: the red file, then 0.15 s
    later the blue one, tapped again until the list takes it (it takes no
    touch while a file loads, so the touch it takes comes just after the red
    file's start was answered). The blue file reaches the HDMI output and the
    red one does not come back."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    rows = open_video_library(screen, boards, 3)  # bars, blue, red
    first = time.monotonic()
    screen.touch(600, rows[2] + 24)
    time.sleep(max(0, first + 0.15 - time.monotonic()))
    touches = []
    while not touches or not chosen(screen, screen.grab(), rows[1]):
        check(len(touches) < 40, "the list takes the second file")
        touches.append(time.monotonic())
        screen.touch(600, rows[1] + 24)
    # The touch taken is the last one or the one before (a touch while the blue file loads is not taken).
    taken = touches[-2] if len(touches) > 1 else touches[-1]
    check(taken - first < 5, "the list takes the second file once the first has started: %.2f s" % (taken - first))
    # A dump takes a while (seconds on a loaded machine): the blue picture came
    # after the last dump asked for without it and before the one with it was written.
    colour, before, got = None, taken, None
    while time.monotonic() < taken + 12:  # a stop lost would leave the red file for its 30 s
        asked = time.monotonic()
        png = dump_output(args)
        colour = png and middle_colour(png)
        if colour and near(colour, BLUE, 40):
            got = time.monotonic()
            break
        before = asked
    print("the blue file touched %.2f s after the red one (%d touches); on the output %s after that touch" %
          (taken - first, len(touches),
           "%.2f-%.2f s" % (before - taken, got - taken) if got is not None else "never"))
    check(got is not None, "the second file touched on the output in a dump asked for within 12 s: %r" % (colour,))
    end = time.monotonic() + 2
    while time.monotonic() < end:
        png = dump_output(args)
        colour = png and middle_colour(png)
        check(not colour or near(colour, BLUE, 40), "the second file stays on the output: %r" % (colour,))


SCENARIOS = {"background_slot": background_slot, "ndi_search": ndi_search, "video_output": video_output,
             "video_touched_twice": video_touched_twice}

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("name", choices=sorted(SCENARIOS))
    parser.add_argument("--display", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--sim-log", required=True)
    parser.add_argument("--ui-log", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--picture", required=True)
    parser.add_argument("--video")
    args = parser.parse_args()
    try:
        SCENARIOS[args.name](args)
    except AssertionError as e:
        Screen(args.display).save(os.environ.get("MEDIA_FAILED_PNG", os.path.join(args.root, "failed.png")))
        print("FAILED:", e)
        sys.exit(1)
