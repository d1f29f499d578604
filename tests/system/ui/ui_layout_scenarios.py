#!/usr/bin/env python3
"""Scenarios of the transition and layout pages on the simulated device (the
harness starts controld, the simulated boards, Xvfb and panelui as for
ui_scenarios.py). Usage: ui_layout_scenarios.py NAME --display :N --control
FIFO --sim-log LOG --ui-log LOG. Touches go through xdotool; the device is
read back with an independent protocol client on port 1000."""
import subprocess
import sys
import time

from ui_scenarios import Boards, Screen, check, near, MENU_KEY, run_scenarios  # noqa: E402
from kova_peer import Peer  # noqa: E402

MENU_X, MENU_Y = 1130, 30          # the menu pages' place in the window
TILE_W, TILE_H, GAP_X, GAP_Y = 364, 200, 22, 15
EFFECT_TILE = (0x2C, 0x3E, 0x3B)
EFFECT_TILE_SELECTED = (0x00, 0xB5, 0x78)
MAIN_MENU_TILE = (0x23, 0x29, 0x2B)
CHROMA_TILE_SELECTED = (0x78, 0x6C, 0xDF)
CHROMA_TILE_W, CHROMA_GAP = 175, 16
PIP_TILE = (0x2A, 0x32, 0x3E)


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


def main_menu(screen, boards):
    boards.do("panel key %d 1 0" % MENU_KEY)
    boards.do("panel key %d 2 0" % MENU_KEY)
    screen.wait_for(lambda raw: near(screen.pixel(raw, 1135, 130), MAIN_MENU_TILE), "the main menu", 20)


def preset_window(peer, layer):
    """Scale x, y, w, h of a preset layer as controld reports it."""
    frame, data = peer.read_block(0x01, layer)
    check(data is not None and len(data) >= 16, "a window of preset layer %d: %r" % (layer, frame))
    return [data[i] | data[i + 1] << 8 for i in range(8, 16, 2)]


def open_layer_window(screen, boards):
    """The main menu's PIP tile, then SCALE: the layer window page. Returns
    the test that tells the PIP page on screen."""
    corner = (MENU_X + TILE_W - 12, MENU_Y + TILE_H - 12)

    def on_pip_page(raw):
        return near(screen.pixel(raw, *corner), PIP_TILE, 4) and not near(screen.pixel(raw, 1135, 130),
                                                                           MAIN_MENU_TILE)
    main_menu(screen, boards)
    screen.touch(*tile_centre(2, 204))
    screen.wait_for(on_pip_page, "the PIP page", 20)
    screen.touch(*tile_centre(7))
    screen.wait_for(lambda raw: not on_pip_page(raw), "the layer window page", 20)
    return on_pip_page


def pip_tile_to_the_device(args):
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    peer = Peer()
    peer.wait_ready()
    # Layer A's window set by another client: 640x360 at 100, 60 (crop words,
    # then scale words, then three record bytes).
    words = [0, 0, 1920, 1080, 100, 60, 640, 360]
    block = b"".join(bytes((w & 0xFF, w >> 8)) for w in words) + bytes(3)
    check(peer.send_block(0x01, 0, block), "controld answers the window block")
    check(preset_window(peer, 0) == [100, 60, 640, 360], "controld keeps layer A's window")

    # SCALE opens the layer window page, which asks the device for layer A's
    # window: the window keeps the answer as layer A's record.
    on_pip_page = open_layer_window(screen, boards)
    time.sleep(1)
    # MENU there goes back to the PIP page.
    boards.do("panel key %d 1 0" % MENU_KEY)
    boards.do("panel key %d 2 0" % MENU_KEY)
    screen.wait_for(on_pip_page, "back on the PIP page", 20)
    # Tile 4 puts the window in the bottom right corner of the 1920x1080 output.
    screen.touch(*tile_centre(4))
    end = time.monotonic() + 15
    while True:
        window = preset_window(peer, 0)
        if window == [1280, 720, 640, 360]:
            break
        check(time.monotonic() < end, "controld reports layer A at 1280, 720: %r" % window)
        time.sleep(0.2)


ROW = (0x23, 0x29, 0x2B)
CHOOSER_ROWS = (ROW, (0x00, 0xB5, 0x78))
# Rows and gaps of a menu page at its right side, by distance from its top:
# the pages below stack rows of their own heights.
SETTINGS_LIST = ((160, 380), (215, 325))       # rows 100 high, 10 apart (the first may be selected)
INPUT_SOURCE_PAGE = ((60, 195), (127, 262))    # rows 120 high, 15 apart
INPUT_PROPERTY_PAGE = ((10, 300), (96, 290))    # rows 90, then 80 high, 12 apart
BACK_BUTTON = (1456, 981)                       # the "<" below the menu pages


def shows(screen, raw, page, top=MENU_Y):
    rows, gaps = page
    return (all(near(screen.pixel(raw, MENU_X + 700, top + y), ROW, 4) for y in rows) and
            not any(near(screen.pixel(raw, MENU_X + 700, top + y), ROW, 4) for y in gaps))


def chooser_entry(n, entries):
    """Centre of entry n (0 first) of the window's list chooser of `entries`
    rows (110 high, 24 apart, in a box 140 higher, centred in the window)."""
    top = 540 - (entries * 110 + (entries - 1) * 24 + 140) // 2 + 110
    return 960, top + n * 134 + 55


def connector(peer, n):
    frame = peer.command(0x73, 25, n)
    check(frame is not None and not frame.negative and frame.data[0] == n, "connector of input %d: %r" % (n + 1, frame))
    return frame.data[1]


def brightness(peer, n):
    frame, data = peer.read_block(9, n)
    check(data is not None and len(data) >= 22, "settings of input %d: %r" % (n + 1, frame))
    return data[21]


def drag(screen, x, y0, y1):
    """A slow drag by the mouse, as a finger scrolls a list."""
    steps = list(range(y0, y1, -40 if y1 < y0 else 40)) + [y1]
    subprocess.run(["xdotool", "mousemove", str(x), str(y0), "mousedown", "1"], env=screen.env, check=True)
    for y in steps:
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=screen.env, check=True)
    subprocess.run(["xdotool", "mouseup", "1"], env=screen.env, check=True)


def input_pages_by_touch(args):
    """IN 2 to its SDI connector on the input source page, then a brightness
    step on the input property page: IN 2 stays on SDI."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    peer = Peer()
    peer.wait_ready()
    check(connector(peer, 1) == 0, "IN 2 starts on HDMI")
    before = brightness(peer, 1)

    def chooser(entries):
        # Its first row, left of the menu pages, in either of its colours.
        x, y = chooser_entry(0, entries)
        screen.wait_for(lambda raw: any(near(screen.pixel(raw, x - 300, y), c, 4) for c in CHOOSER_ROWS),
                        "the list chooser", 20)

    # Settings (main menu tile 8), row 3 "Input Source" of the SDI build, row
    # IN 2, entry "SDI 2".
    main_menu(screen, boards)
    screen.touch(*tile_centre(8, 204))
    screen.wait_for(lambda raw: shows(screen, raw, SETTINGS_LIST), "the settings list", 20)
    screen.touch(MENU_X + 374, MENU_Y + 2 * 110 + 50)
    screen.wait_for(lambda raw: shows(screen, raw, INPUT_SOURCE_PAGE), "the input source page", 20)
    screen.touch(MENU_X + 374, MENU_Y + 135 + 60)
    chooser(2)
    screen.touch(*chooser_entry(1, 2))
    until(lambda: connector(peer, 1) == 1, "controld puts IN 2 on its SDI connector", 15)

    # The Back button goes back to the settings list; scrolled to its end,
    # its 16 rows (100 high, 10 apart) end at the bottom of the page (860
    # high), so row 12 "Input Property" starts 320 below the page's top.
    screen.touch(*BACK_BUTTON)
    screen.wait_for(lambda raw: shows(screen, raw, SETTINGS_LIST), "back on the settings list", 20)
    for _ in range(2):
        drag(screen, MENU_X + 374, 800, 100)
        time.sleep(1.5)
    row_top = MENU_Y + 11 * 110 - (16 * 110 - 10 - 860)
    def at_end(raw):
        return shows(screen, raw, SETTINGS_LIST, row_top)
    screen.wait_for(at_end, "the list at its end", 10)
    # A touch while the list still moves (its flick, on a busy machine) only
    # stops it: touched again while the list is still what shows.
    end = time.monotonic() + 40
    while True:
        screen.touch(MENU_X + 374, row_top + 50)
        try:
            screen.wait_for(lambda raw: shows(screen, raw, INPUT_PROPERTY_PAGE), "the input property page", 10)
            break
        except AssertionError:
            check(time.monotonic() < end and at_end(screen.grab()), "the input property page")
    # Row 1 "Input", entry "HDMI2": the page asks for that input's settings.
    screen.touch(MENU_X + 374, MENU_Y + 45)
    chooser(4)
    screen.touch(*chooser_entry(1, 4))
    time.sleep(2)  # the page shows the device's values of HDMI2
    # The brightness row's "+" (row 3, below the input and switch rows).
    screen.touch(MENU_X + 620, MENU_Y + 204 + 40)
    until(lambda: brightness(peer, 1) == before + 1, "controld takes IN 2's brightness %d" % (before + 1), 15)
    check(connector(peer, 1) == 1, "IN 2 stays on its SDI connector after the brightness change")


LAYER_B_KEY = 3                        # the panel's layer key of layer B (key = 6 - layer)
WINDOW_ROW, WINDOW_ROW_GAP = 110, 12   # the layer window page's rows
H_POS_ROW = 2


def window_block(x, y, w, h):
    """A preset layer's window block: crop words (the whole source), scale
    words, then three record bytes."""
    return b"".join(bytes((v & 0xFF, v >> 8)) for v in (0, 0, 1920, 1080, x, y, w, h)) + bytes(3)


def layer_window_a_then_b(args):
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    peer = Peer()
    peer.wait_ready()
    # Both layers on the preset, each with a window of its own.
    check(peer.command(0x75, 30, 0, 18) is not None, "controld takes PIP mode 18")
    a, b = [100, 60, 640, 360], [1200, 600, 480, 270]
    for layer, window in ((0, a), (1, b)):
        check(peer.send_block(0x01, layer, window_block(*window)), "controld answers the window block")
    check(preset_window(peer, 0) == a and preset_window(peer, 1) == b, "controld keeps both windows")

    open_layer_window(screen, boards)  # on layer A

    # The H Pos row's value: settled on layer A's, then on layer B's once
    # the layer key has made B the edited layer and the device answered.
    top = MENU_Y + H_POS_ROW * (WINDOW_ROW + WINDOW_ROW_GAP)
    value = [(MENU_X + x, top + y) for x in range(640, 735, 3) for y in range(25, 85, 3)]

    def settled(what, unlike=None):
        last = None
        end = time.monotonic() + 20
        while True:
            raw = screen.grab()
            shown = [screen.pixel(raw, *p) for p in value]
            if shown == last and (unlike is None or shown != unlike):
                return shown
            check(time.monotonic() < end, what)
            last = shown
            time.sleep(0.5)
    shown_a = settled("layer A's values shown")
    boards.do("panel key %d 1 0" % LAYER_B_KEY)
    boards.do("panel key %d 2 0" % LAYER_B_KEY)
    settled("layer B's values shown", unlike=shown_a)

    # One step of H Pos: layer B's window moves by one pixel, and nothing
    # else of it (nor of layer A) changes.
    screen.touch(MENU_X + 600, top + 53)
    until(lambda: preset_window(peer, 1) == [1201, 600, 480, 270],
          "controld's layer B window: %r" % (preset_window(peer, 1),), 15)
    check(preset_window(peer, 0) == a, "layer A's window stays: %r" % (preset_window(peer, 0),))


JOYSTICK_RIGHT = 0x01   # a joystick report's type: x negative, the right


def held_joystick_moves_layer_a(args):
    """The joystick held to the right (the panel board reports it again and
    again): layer A moves right on the device while it is held, and stays
    where it is once the reports end."""
    boards = Boards(args.control, args.sim_log)
    peer = Peer()
    peer.wait_ready()
    # Layer A's window set by another client, read again by the program when
    # the T-bar reports an end.
    check(peer.send_block(0x01, 0, window_block(100, 60, 640, 360)), "controld answers the window block")
    boards.do("panel tbar 1 1024")
    time.sleep(1)

    # Hold: until the layer moves (the program takes joystick moves from its
    # third second on), then on, collecting where controld has it meanwhile.
    seen, end = [100], time.monotonic() + 40
    while len(seen) < 4:
        check(time.monotonic() < end, "layer A moves right while the joystick is held: %r" % seen)
        boards.do("panel event %d 5 0" % JOYSTICK_RIGHT)
        x = preset_window(peer, 0)[0]
        if x != seen[-1]:
            check(x > seen[-1], "only to the right: %r then %d" % (seen, x))
            seen.append(x)
        time.sleep(0.05)
    # Let go: the moves already queued and the last place go out (on a busy
    # machine that can take a while, with pauses between them), so the layer
    # counts as stopped once three seconds pass without a move.
    last, end, quiet = preset_window(peer, 0), time.monotonic() + 30, 0
    while quiet < 3:
        time.sleep(1)
        now = preset_window(peer, 0)
        quiet = quiet + 1 if now == last else 0
        check(time.monotonic() < end, "layer A stops once the joystick is let go: %r then %r" % (last, now))
        last = now
    check(last[0] >= seen[-1] and last[1:] == [60, 640, 360], "layer A kept its row and size: %r" % last)
    time.sleep(2)
    check(preset_window(peer, 0) == last, "layer A stays once the joystick is let go")


SCENARIOS = {"effect_and_chroma_key_to_the_device": effect_and_chroma_key_to_the_device,
             "held_joystick_moves_layer_a": held_joystick_moves_layer_a,
             "input_pages_by_touch": input_pages_by_touch,
             "layer_window_a_then_b": layer_window_a_then_b,
             "pip_tile_to_the_device": pip_tile_to_the_device}

if __name__ == "__main__":
    run_scenarios(SCENARIOS)
