#!/usr/bin/env python3
"""Scenarios of the transition and layout pages on the simulated device (the
harness starts controld, the simulated boards, Xvfb and panelui as for
ui_scenarios.py). Usage: ui_layout_scenarios.py NAME --display :N --control
FIFO --sim-log LOG --ui-log LOG. Touches go through xdotool; the device is
read back with an independent protocol client on port 1000."""
import argparse
import sys
import time

from ui_scenarios import Boards, Screen, check, near, MENU_KEY  # noqa: E402
from kova_peer import Peer  # noqa: E402

MENU_X, MENU_Y = 1130, 30          # the menu pages' place in the window
TILE_W, TILE_H, GAP_X, GAP_Y = 364, 200, 22, 15
EFFECT_TILE = (0x2C, 0x3E, 0x3B)
EFFECT_TILE_SELECTED = (0x00, 0xB5, 0x78)
MAIN_MENU_TILE = (0x23, 0x29, 0x2B)
CHROMA_TILE_SELECTED = (0x78, 0x6C, 0xDF)
CHROMA_TILE_W, CHROMA_GAP = 175, 16


def tile_centre(n, height=TILE_H):
    """Centre of tile n (1-8) of a two-column menu page."""
    col, row = (n - 1) % 2, (n - 1) // 2
    return MENU_X + col * (TILE_W + GAP_X) + TILE_W // 2, MENU_Y + row * (height + GAP_Y) + height // 2


def until(test, what, seconds=10):
    end = time.monotonic() + seconds
    while True:
        value = test()
        if value:
            return value
        check(time.monotonic() < end, what)
        time.sleep(0.2)


def effect_and_chroma_key_to_the_device(args):
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    peer = Peer()
    peer.wait_ready()
    # MENU on the panel: the main menu; its first tile opens the effect selector.
    boards.do("panel key %d 1 0" % MENU_KEY)
    boards.do("panel key %d 2 0" % MENU_KEY)
    screen.wait_for(lambda raw: near(screen.pixel(raw, 1135, 130), MAIN_MENU_TILE), "the main menu", 20)
    screen.touch(*tile_centre(1, 204))
    corner = (MENU_X + TILE_W - 12, MENU_Y + TILE_H - 12)
    screen.wait_for(lambda raw: near(screen.pixel(raw, *corner), EFFECT_TILE, 4), "the effect selector", 20)
    # Tile 4 is the cross opening from the centre, the device's effect 6.
    x, y = tile_centre(4)
    screen.touch(x, y)
    screen.wait_for(lambda raw: near(screen.pixel(raw, x + TILE_W // 2 - 12, y + TILE_H // 2 - 12),
                                     EFFECT_TILE_SELECTED, 4), "tile 4 selected", 10)

    def effect():
        frame = peer.command(0x78, 7)
        return frame is not None and frame.data[0] == 6 and frame
    until(effect, "controld reports effect 6")
    check(peer.peek(18) == 7, "the transition register holds the effect's code 7: %d" % peer.peek(18))

    # Back to the main menu; CHROMA KEY, then the green tile (the fourth).
    def main_menu():
        boards.do("panel key %d 1 0" % MENU_KEY)
        boards.do("panel key %d 2 0" % MENU_KEY)
        screen.wait_for(lambda raw: near(screen.pixel(raw, 1135, 130), MAIN_MENU_TILE), "the main menu", 20)
    green = (MENU_X + 3 * (CHROMA_TILE_W + CHROMA_GAP) + CHROMA_TILE_W // 2, MENU_Y + 100)
    green_corner = (MENU_X + 3 * (CHROMA_TILE_W + CHROMA_GAP) + CHROMA_TILE_W - 12, MENU_Y + 188)

    def chroma_page():
        main_menu()
        screen.touch(*tile_centre(5, 204))
        # The reset row, below the tiles and the three slider rows.
        screen.wait_for(lambda raw: near(screen.pixel(raw, MENU_X + 20, 750), (0x30, 0x34, 0x37), 4) and
                        not near(screen.pixel(raw, 1135, 130), MAIN_MENU_TILE), "the chroma key page", 20)
    chroma_page()
    screen.touch(*green)

    def key_block():
        frame, data = peer.read_block(22)
        return data is not None and data[0] == 1 and data[1] == 3 and data
    data = until(key_block, "controld keeps the green key")
    values = [data[4] << 8 | data[5], data[6] << 8 | data[7], data[8] << 8 | data[9]]
    check(values == [1232, 560, 200], "the green window reaches controld whole: %r" % values)
    # The reopened page shows what the device reports.
    chroma_page()
    screen.wait_for(lambda raw: near(screen.pixel(raw, *green_corner), CHROMA_TILE_SELECTED, 4),
                    "the reopened page shows the green tile", 10)


SCENARIOS = {"effect_and_chroma_key_to_the_device": effect_and_chroma_key_to_the_device}

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("name", choices=sorted(SCENARIOS))
    parser.add_argument("--display", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--sim-log", required=True)
    parser.add_argument("--ui-log", required=True)
    args = parser.parse_args()
    try:
        SCENARIOS[args.name](args)
    except AssertionError as e:
        print("FAILED:", e)
        sys.exit(1)
