#!/usr/bin/env python3
"""The screens follow the device: scenarios of the operator program on the
simulated device (started by ui_device_test.cpp as ui_scenarios.py's are),
where what goes in is a panel board frame, a request of another client on
UDP or a device state, and what comes out is on the screen and in the
device. Usage: follow_scenarios.py NAME --display :N --control FIFO
--sim-log LOG --ui-log LOG [--camera-log LOG]."""
import json
import time

from kova_peer import Peer
from ui_layout_scenarios import TILE_W, tile_centre, until
from ui_scenarios import (HOME_BACKGROUND, MAIN_MENU_TILE, Boards, Screen, check, copies, inputs_locked, layers,
                          led_tables, near, run_scenarios)

PRESET_AREA = (480, 270)          # the multiview's preset picture: a touch leaves the multiview
# A point of each layer bar button (rows: text, overlay, logo, B, A,
# background) below its picture and left of its text.
LAYER_ROW_Y = [133 + 148 * i for i in range(6)]
LAYER_BUTTON_EDGE_X = 40
LAYER_BUTTON_TOUCH_X = 230
LAYER_ON = (0x00, 0xB5, 0x78)
LAYER_OFF = (0x30, 0x34, 0x37)
LAYER_SELECTED = (0x00, 0x00, 0xFF)
LAYER_B_ROW, LAYER_A_ROW = 3, 4
KEY_LAYER_BG, KEY_LAYER_LOGO = 1, 4
TEMPERATURE_BULB = (50, 972)      # the bulb of the status bar's temperature picture
ORANGE_FROM_45 = (0xF0, 0x80, 0x00)


def to_home_page(screen):
    """Leaves the multiview for the home page, where the layer bar and the
    status bar show."""
    screen.wait_for(lambda raw: not near(screen.pixel(raw, 60, 300), HOME_BACKGROUND, 6), "the multiview", 60)
    end = time.monotonic() + 30
    while True:
        screen.touch(*PRESET_AREA)
        try:
            return screen.wait_for(lambda raw: near(screen.pixel(raw, 60, 300), HOME_BACKGROUND, 6), "home page", 4)
        except AssertionError:
            check(time.monotonic() < end, "the home page")


def layer_button(screen, raw, row):
    return screen.pixel(raw, LAYER_BUTTON_EDGE_X, LAYER_ROW_Y[row])


def key_colour(client, key):
    answer = client.command(0x25, key)
    check(answer is not None and not answer.negative, "key %d's colour: %r" % (key, answer))
    return answer.data


def view_load_sets_background_and_logo(args):
    """Another client loads a view that has the background and the logo on
    (their first pictures are on the device): the layer bar's BACKGROUND and
    LOGO buttons turn on, and the device's layer key LEDs turn green."""
    screen = Screen(args.display)
    client = Peer()
    client.wait_ready()
    # View 6 stored with both on, then both switched off on the preset.
    for command, sub, d0, d1, d2 in ((0x92, 0x52, 0, 1, 0), (0x92, 0x32, 0, 1, 0), (0x68, 26, 1, 5, 0),
                                     (0x92, 0x52, 0, 0, 0), (0x92, 0x32, 0, 0, 0)):
        answer = client.command(command, sub, d0, d1, d2)
        check(answer is not None and not answer.negative, "request %x %x: %r" % (command, sub, answer))
    raw = to_home_page(screen)
    time.sleep(5)  # past the start-up's own reading of the picture layers
    raw = screen.grab()
    check(near(layer_button(screen, raw, 5), LAYER_OFF, 8), "BACKGROUND off: %r" % (layer_button(screen, raw, 5),))
    check(near(layer_button(screen, raw, 2), LAYER_OFF, 8), "LOGO off: %r" % (layer_button(screen, raw, 2),))

    answer = client.command(0x68, 24, 5)  # load view 6
    check(answer is not None and not answer.negative, "view load: %r" % answer)
    def device_state():
        bg, logo = client.command(0x92, 0x53, 0), client.command(0x92, 0x33, 0)
        blocks = [client.read_block(0x01, layer) for layer in (10, 12)]
        return "device: background %r, logo %r, records %r" % (bg, logo, blocks)
    try:
        screen.wait_for(lambda raw: near(layer_button(screen, raw, 5), LAYER_ON, 8)
                        and near(layer_button(screen, raw, 2), LAYER_ON, 8), "BACKGROUND and LOGO on", 20)
    except AssertionError as e:
        raw = screen.grab()
        raise AssertionError("%s (buttons %r %r; %s)" % (e, layer_button(screen, raw, 5), layer_button(screen, raw, 2),
                                                        device_state()))
    until(lambda: key_colour(client, KEY_LAYER_BG) == (0, 255, 0) and key_colour(client, KEY_LAYER_LOGO) == (0, 255, 0),
          "the device's BACKGROUND and LOGO key LEDs green")


def preset_window_x(client):
    """Layer A's window X on the device (0x75 sub 13, low byte first)."""
    answer = client.command(0x75, 13, 0)
    check(answer is not None and not answer.negative, "layer A's window X: %r" % answer)
    return answer.data[1] | answer.data[2] << 8


def blue_left_edge(screen, raw, y=230):
    """The leftmost pixel of the preset view's blue layer frame on row y."""
    for x in range(316, 1070):
        r, g, b = screen.pixel(raw, x, y)
        if b > 200 and r < 60 and g < 60:
            return x
    return None


def joystick_moves_layer_a(args):
    """Joystick frames of the panel board (right, ten times) move the
    selected layer A: its frame on the preset view and its window on the
    device."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    client = Peer()
    client.wait_ready()
    to_home_page(screen)
    time.sleep(4)  # start-up tick 3 lets the joystick edit the selected layer
    before_x = preset_window_x(client)
    before_edge = until(lambda: blue_left_edge(screen, screen.grab()), "layer A's frame on the preset view")
    for _ in range(10):
        boards.do("panel event 0x01 40 0")  # x negative: right
        time.sleep(0.05)
    until(lambda: preset_window_x(client) >= before_x + 90, "layer A's window moved right on the device")
    moved = until(lambda: (lambda e: e if e and e > before_edge + 30 else None)(blue_left_edge(screen, screen.grab())),
                  "layer A's frame moved right on the preset view")
    check(moved - before_edge < 50, "the frame moved by the joystick's steps: %d to %d" % (before_edge, moved))


def camera_packets(log):
    try:
        with open(log) as f:
            return [json.loads(line)["packet"] for line in f if line.strip()]
    except FileNotFoundError:
        return []


MENU_KEY, ENTER_TISK_KEY, MENU_KNOB_KEY, FOCUS_KNOB_KEY = 27, 100, 101, 102
PTZ_TILE = 3                          # the main menu's third tile
KNOB_FOCUS = (0x45, 0xFF, 0xD1)       # the knob's focus frame round a menu tile
STARTUP_QUESTIONS = {"81090438ff", "81090435ff"}  # the start-up asks each camera these
PAD = (0x30, 0x34, 0x37)
PAD_CORNER = (1320 + 6, 240 + 6)      # the PTZ page's pad, up-left key


def knob_focus_on(screen, raw, tile):
    """Whether the knob's focus frame is round the main menu's `tile`: its
    left edge, halfway down."""
    x, y = tile_centre(tile, 204)  # the main menu's tiles are 204 high
    return near(screen.pixel(raw, x - TILE_W // 2 + 4, y), KNOB_FOCUS, 6)


def knobs_move_the_focus(args):
    """The Tisk panel: the menu knob's frames move the main menu's knob focus
    to the PTZ tile, whose page the knob's push opens; there the focus
    knob's frames focus camera 1 (VISCA focus, 81 01 04 08 ...). Each step
    waits for what the one before it shows: a knob frame the program takes
    before its menu is there moves nothing."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    screen.wait_for(lambda raw: not near(screen.pixel(raw, 60, 300), HOME_BACKGROUND, 6), "the multiview", 60)
    until(lambda: STARTUP_QUESTIONS <= set(camera_packets(args.camera_log)),
          "the start-up's questions to camera 1: %r" % camera_packets(args.camera_log), 60)
    boards.do("panel key %d 1 0" % MENU_KEY)
    boards.do("panel key %d 2 0" % MENU_KEY)
    screen.wait_for(lambda raw: knob_focus_on(screen, raw, 1) and
                    near(screen.pixel(raw, 1650, 450), MAIN_MENU_TILE), "the main menu, the knob's focus on tile 1",
                    20)
    for tile in range(2, PTZ_TILE + 1):
        boards.do("panel key %d 0 1" % MENU_KNOB_KEY)  # one detent right
        screen.wait_for(lambda raw: knob_focus_on(screen, raw, tile), "the knob's focus on tile %d" % tile, 10)
    seen = len(camera_packets(args.camera_log))
    boards.do("panel key %d 1 0" % ENTER_TISK_KEY)
    boards.do("panel key %d 2 0" % ENTER_TISK_KEY)
    screen.wait_for(lambda raw: near(screen.pixel(raw, *PAD_CORNER), PAD, 4) and
                    not near(screen.pixel(raw, 1650, 450), MAIN_MENU_TILE), "the PTZ page", 20)
    end = time.monotonic() + 20
    while not any(p.startswith("81010408") for p in camera_packets(args.camera_log)[seen:]):
        boards.do("panel key %d 0 2" % FOCUS_KNOB_KEY)  # two detents right
        check(time.monotonic() < end, "camera 1 focuses: %r" % camera_packets(args.camera_log)[seen:])
        time.sleep(0.5)


def temperature_of_the_thermal_zone(args):
    """The thermal zone reads 47.3 °C: the status bar's temperature picture
    is the orange one (45 to below 50), from the device's answer."""
    screen = Screen(args.display)
    to_home_page(screen)
    screen.wait_for(lambda raw: near(screen.pixel(raw, *TEMPERATURE_BULB), ORANGE_FROM_45, 40),
                    "the orange temperature picture", 30)


F1_KEY, TAKE_KEY = 19, 72          # F1 (F1-F8 run on) and TAKE, their entries in the key LED table
RED, GREEN = (255, 0, 0), (0, 255, 0)


def layer_a(client):
    """Layer A's preset and programme sources (0xF1 0x40)."""
    sources = layers(client)
    return sources[0], sources[2]


def f_key_colours(args, since):
    """F1-F8's (red, green, blue) in the last key LED table the panel board
    got after the first `since` tables; None before one came."""
    entries = f_key_entries(args, since)
    return None if entries is None else [e[1:] for e in entries]


def f_key_entries(args, since):
    """F1-F8 in the last key LED table the panel board got after the first
    `since` tables: (state, red, green, blue) each; None before one came."""
    with open(args.sim_log) as f:
        tables = led_tables(f.read())[since:]
    if not tables:
        return None
    return [tuple(tables[-1][1 + 4 * (F1_KEY + n):1 + 4 * (F1_KEY + n) + 4]) for n in range(8)]


def led_table_count(args):
    with open(args.sim_log) as f:
        return len(led_tables(f.read()))


def panel_take_follows(args):
    """Layer A's preset source changed on the panel and layer B put on the
    preset by touch, then the panel's TAKE key, whose take the board drives
    over the serial link: the screens follow the device at once. The preset
    holds the old programme after the exchange: the layer bar shows layer B
    off and A selected again, and the F keys light the new programme's source
    red and the preset's green."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    client = Peer()
    client.wait_ready()
    until(lambda: all(inputs_locked(client)), "inputs 1-4 locked: %r" % (inputs_locked(client),), 60)
    # Layer A on air: input 1 taken to the programme, input 2 on its preset.
    for step in ((0x75, 2, 0, 0), (0x75, 66), (0x75, 2, 0, 1)):
        check(client.command(*step) is not None, "controld answers %r" % (step,))
    until(lambda: layer_a(client) == (1, 0), "layer A: preset input 2, programme input 1: %r" % (layer_a(client),))
    to_home_page(screen)
    time.sleep(4)  # start-up tick 2 lets the F keys' LEDs go out
    preset, programme = layer_a(client)
    new = next(i for i in range(4) if i not in (preset, programme))
    seen = led_table_count(args)
    boards.do("panel key %d 1 0" % (F1_KEY + new))
    boards.do("panel key %d 2 0" % (F1_KEY + new))
    until(lambda: layer_a(client)[0] == new, "input %d on layer A's preset" % (new + 1), 20)

    def lit(green, red):
        colours = f_key_colours(args, seen)
        return colours is not None and colours[green] == GREEN and colours[red] == RED
    until(lambda: lit(new, programme), "F%d green and F%d red before the take" % (new + 1, programme + 1), 20)

    screen.touch(LAYER_BUTTON_TOUCH_X, LAYER_ROW_Y[LAYER_B_ROW])  # away from where the colour is read
    screen.wait_for(lambda raw: near(layer_button(screen, raw, LAYER_B_ROW), LAYER_SELECTED, 8)
                    and near(layer_button(screen, raw, LAYER_A_ROW), LAYER_ON, 8), "LAYER B on and selected", 20)

    seen = led_table_count(args)
    boards.do("panel key %d 1 0" % TAKE_KEY)
    boards.do("panel frame 0x78 0 0 0 0")
    boards.do("panel key %d 2 0" % TAKE_KEY)
    until(lambda: layer_a(client) == (programme, new), "the take on the device", 20)
    screen.wait_for(lambda raw: near(layer_button(screen, raw, LAYER_B_ROW), LAYER_OFF, 8)
                    and near(layer_button(screen, raw, LAYER_A_ROW), LAYER_SELECTED, 8),
                    "LAYER B off and LAYER A selected after the take", 20)
    until(lambda: lit(programme, new), "F%d red (programme) and F%d green (preset) after the take: %r"
          % (new + 1, programme + 1, f_key_colours(args, seen)), 20)


BG_ROW = 5
BACKGROUND_TILE = (1312, 764)      # the middle of the home page's BACKGROUND tile picture
SLOT_COLOURS = {1: (255, 0, 0), 2: (0, 255, 0), 3: (0, 0, 255)}
LIGHT_RED = 4                      # E_LED_LIGHT_RED: the F key of the slot shown


def background_slot(client):
    """The preset's background slot on the device (0x92 sub 0x51)."""
    answer = client.command(0x92, 0x51, 0)
    check(answer is not None and not answer.negative, "the background slot: %r" % (answer,))
    return answer.data[1]


def background_slot_lights_its_f_key(args):
    """Slots 1-3 of the background hold pictures (red, green, blue). The
    panel's layer key selects the background, F2 puts slot 2 on the device:
    from the device's record F2 is lit red and the home tile shows slot 2's
    picture; F2 again sends nothing; F3 puts slot 3 on the device."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    client, local = Peer(), Peer(1002)
    client.wait_ready()
    to_home_page(screen)
    time.sleep(4)  # start-up tick 2 lets the F keys' LEDs go out
    for kind in (1, 2):
        boards.do("panel key %d %d 0" % (KEY_LAYER_BG, kind))
    screen.wait_for(lambda raw: near(layer_button(screen, raw, BG_ROW), LAYER_SELECTED, 8), "BACKGROUND selected", 20)

    def press(key):
        for kind in (1, 2):
            boards.do("panel key %d %d 0" % (key, kind))

    for slot in (2, 3):
        seen = led_table_count(args)
        press(F1_KEY + slot - 1)
        until(lambda: background_slot(client) == slot, "slot %d on the device" % slot, 20)
        until(lambda: (f_key_entries(args, seen) or [None] * 8)[slot - 1] == (LIGHT_RED,) + RED,
              "F%d lit red: %r" % (slot, f_key_entries(args, seen)), 20)
        check(all(e[0] != LIGHT_RED for n, e in enumerate(f_key_entries(args, seen)) if n != slot - 1),
              "only F%d lit red: %r" % (slot, f_key_entries(args, seen)))
        screen.wait_for(lambda raw: near(screen.pixel(raw, *BACKGROUND_TILE), SLOT_COLOURS[slot], 24),
                        "the BACKGROUND tile shows slot %d's picture" % slot, 20)
        if slot == 2:
            local.datagrams(0.5)  # what came before
            press(F1_KEY + 1)
            check(not copies(local, 2, 0x92), "F2 on the slot shown sends nothing")
            check(background_slot(client) == 2, "slot 2 stays on the device")


SCENARIOS = {"view_load_sets_background_and_logo": view_load_sets_background_and_logo,
             "joystick_moves_layer_a": joystick_moves_layer_a,
             "knobs_move_the_focus": knobs_move_the_focus,
             "temperature_of_the_thermal_zone": temperature_of_the_thermal_zone,
             "panel_take_follows": panel_take_follows,
             "background_slot_lights_its_f_key": background_slot_lights_its_f_key}

if __name__ == "__main__":
    run_scenarios(SCENARIOS, ("--camera-log", False))
