#!/usr/bin/env python3
"""Views and PTZ cameras on the simulated device (the harness starts controld,
the simulated boards and HDMI chips, Xvfb, panelui with two VISCA cameras in its PTZ list
and the cameras, ui_views_test.cpp). Usage: views_scenarios.py NAME --display
:N --control FIFO --sim-log LOG --ui-log LOG --cameras LOG0,LOG1 --root DIR.
Touches go through xdotool; the device is read back with an independent
protocol client on port 1000 (and controld's copies of the program's
requests on port 1002); the cameras log every packet they get."""
import json
import os
import subprocess
import sys
import time

from ui_scenarios import Boards, Screen, check, inputs_locked, layers, near, MENU_KEY, run_scenarios  # noqa: E402
from ui_layout_scenarios import (MENU_X, MENU_Y, SETTINGS_LIST, TILE_W, TILE_H, shows,  # noqa: E402
                                 tile_centre, until, window_block)
from follow_scenarios import LAYER_ON, PAD, PAD_CORNER, key_colour, layer_button, preset_window_x  # noqa: E402
from settings_scenarios import RESET_ROW, read, settings_list  # noqa: E402
from kova_peer import Frame, Peer  # noqa: E402

EFFECT_TILE_N, PTZ_TILE, SCENE_TILE = 1, 3, 4   # TRANSIT EFFECTS, PTZ and SCENE on the main menu
EFFECT_TILE = (0x2C, 0x3E, 0x3B)
FAST_BUTTON = (MENU_X + 60 + 150, MENU_Y + 70 + 32)  # "Fast" on the switch mode page
PAD_UP = (1320 + 128 + 60, 240 + 60)
MESSAGE_PANEL = (0x30, 0x34, 0x37)
MESSAGE_AT = (960, 400)     # inside the message box, above its text
YES_AT = (1185, 700)        # its right button
NO_AT = (735, 700)          # its left button
ROW = (0x23, 0x29, 0x2B)
VIEW_PLUS = (0xA0, 0xA0, 0xA4)                  # an empty view tile's plus
PRESET_OFFSET = 10


def preset(kind, n):
    """A VISCA preset packet: kind 1 store, 2 recall."""
    return "8101043f%02x%02xff" % (kind, n)


class Cameras:
    def __init__(self, logs):
        self.logs = logs

    def packets(self, camera):
        try:
            with open(self.logs[camera]) as f:
                return [json.loads(line)["packet"] for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def marks(self):
        return [len(self.packets(i)) for i in range(len(self.logs))]

    def since(self, marks, camera):
        return self.packets(camera)[marks[camera]:]


def view_stored(peer, view):
    """controld's answer to 0x68 sub 27 for one view: 1 empty, 0 stored."""
    frame = peer.command(0x68, 27, 1, view)
    check(frame is not None and not frame.negative, "an answer to 0x68 sub 27: %r" % frame)
    return frame.data[2] == 0


def work_mode(peer):
    """controld's operation mode, 0 direct, 1 T-bar (0x78 sub 3)."""
    frame = peer.command(0x78, 3)
    check(frame is not None and not frame.negative, "an answer to 0x78 sub 3: %r" % frame)
    return frame.data[0]


def to_main_menu(screen, boards):
    """MENU until the main menu shows: from a menu page the first press may
    show the home screen."""
    for _ in range(3):
        for kind in (1, 2):
            boards.do("panel key %d %d 0" % (MENU_KEY, kind))
        try:
            screen.wait_for(lambda raw: near(screen.pixel(raw, 1135, 130), ROW), "the main menu", 6)
            return
        except AssertionError:
            pass
    check(False, "the main menu after three MENU presses")


def moves(packets):
    """The pan-tilt drive packets (81 01 06 01) among a camera's packets."""
    return [p for p in packets if p.startswith("81010601")]


def press_and_release(screen, x, y, held=0.3):
    for action in (["mousemove", str(x), str(y), "mousedown", "1"], ["mouseup", "1"]):
        subprocess.run(["xdotool"] + action, env=screen.env, check=True)
        time.sleep(held)


def views_cameras_and_vfa(args):
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    cameras = Cameras(args.cameras.split(","))
    peer = Peer()
    local = Peer(1002)
    peer.wait_ready()
    # Start-up asks each camera two questions; they are answered at once.
    until(lambda: all({"81090438ff", "81090435ff"} <= set(cameras.packets(i)) for i in range(2)),
          "both cameras' start-up questions", 60)

    # Inputs 1 and 2 carry a picture (a layer of an input without one is
    # switched off by the next refresh of the preset).
    until(lambda: all(inputs_locked(peer)[:2]), "inputs 1 and 2 locked: %r" % (inputs_locked(peer),), 60)

    # Layer A (the PIP layer at start): input 1 taken to the programme and
    # chosen again as its preset source, the layer on air; then both layers
    # on the preset (PIP mode 18), layer B's source input 2, its programme
    # layer off. Camera i belongs to input i + 1.
    for step in ((0x75, 2, 0, 0), (0x75, 66), (0x75, 2, 0, 0), (0x75, 30, 0, 18)):
        check(peer.command(*step) is not None, "controld answers %r" % (step,))
    until(lambda: layers(peer) == (0, 1, 0, True, False),
          "layer A: preset 1, programme 1 on air; layer B: preset 2: %r" % (layers(peer),))

    # The views page; view 3 is empty: its tile offers to save, YES saves it
    # with preset 12 (view index 2 + 10) in both cameras.
    view = 2
    check(not view_stored(peer, view), "view 3 starts empty")
    views_page(screen, boards)
    marks = cameras.marks()
    screen.touch(*tile_centre(view + 1))
    screen.wait_for(lambda raw: near(screen.pixel(raw, *MESSAGE_AT), MESSAGE_PANEL, 4), "the save question", 10)
    screen.touch(*YES_AT)
    stored = preset(1, view + PRESET_OFFSET)
    until(lambda: all(stored in cameras.since(marks, i) for i in range(2)),
          "both cameras store preset 12: %r" % [cameras.since(marks, i) for i in range(2)], 15)
    until(lambda: view_stored(peer, view), "controld reports view 3 stored (0x68 sub 27)", 15)

    # Protection on, T-bar mode (the stored settings): taking view 3 moves
    # camera 2 (layer B's preset source); camera 1 is layer A's preset source
    # too, but live on A's programme, and stays.
    screen.wait_for(lambda raw: not near(screen.pixel(raw, *MESSAGE_AT), MESSAGE_PANEL, 4), "the question closed", 10)
    time.sleep(0.5)  # the tile's picture is read back 120 ms after the save
    check(layers(peer) == (0, 1, 0, True, False), "camera 1 on air before the take: %r" % (layers(peer),))
    marks = cameras.marks()
    screen.touch(*tile_centre(view + 1))
    recalled = preset(2, view + PRESET_OFFSET)
    until(lambda: recalled in cameras.since(marks, 1), "camera 2 (preset source) recalls preset 12: %r" %
          [cameras.since(marks, i) for i in range(2)], 15)
    time.sleep(1)
    check(not any(p.startswith("8101043f02") for p in cameras.since(marks, 0)),
          "camera 1 (on air) stays: %r" % cameras.since(marks, 0))

    # Direct mode (the switch mode page: a long press on an effect tile, then
    # "Fast"): the same view taken again moves camera 1 as well.
    to_main_menu(screen, boards)
    screen.touch(*tile_centre(EFFECT_TILE_N, 204))
    corner = (MENU_X + TILE_W - 12, MENU_Y + TILE_H - 12)
    screen.wait_for(lambda raw: not near(screen.pixel(raw, 1135, 130), ROW) and
                    near(screen.pixel(raw, *corner), EFFECT_TILE, 4), "the effect selector", 20)
    press_and_release(screen, *tile_centre(1), held=1.5)
    screen.wait_for(lambda raw: not near(screen.pixel(raw, *corner), EFFECT_TILE, 4), "the switch mode page", 20)
    screen.touch(*FAST_BUTTON)
    until(lambda: work_mode(peer) == 0, "controld in direct mode", 10)
    views_page(screen, boards)
    check(layers(peer)[2:4] == (0, True), "camera 1 on air before the take: %r" % (layers(peer),))
    marks = cameras.marks()
    screen.touch(*tile_centre(view + 1))
    until(lambda: recalled in cameras.since(marks, 0), "camera 1 (on air, direct mode) recalls preset 12: %r" %
          [cameras.since(marks, i) for i in range(2)], 15)

    # Still in direct mode, so protection holds no camera here.
    # VFA on with the no-source rule on view 6 (index 5) after 1 s of
    # silence: every input's threshold 0, which no level is below. View 6
    # holds the live state. controld takes it and tells the program, which
    # moves the programme camera to preset 15 (view 6 + 10).
    vfa_view = 5
    check(peer.command(0x68, 26, 1, vfa_view) is not None, "view 6 stored by the client")
    frame, block = peer.read_block(0x51)
    check(block is not None and len(block) == 63, "the VFA block: %r" % frame)
    block = bytearray(block)
    for i in range(9):
        block[5 * i + 1] = 0
    block[49:53] = (1000).to_bytes(4, "big")
    block[57], block[59], block[62] = vfa_view, 1, 1
    got = peer.send_block(0x51, 0, bytes(block))
    check(got and not got[0].negative, "controld takes the VFA block: %r" % got)
    marks = cameras.marks()

    # controld's notice of the view VFA takes (0x68 sub 25: last view, new
    # view, 1), as the second local client on port 1002 gets it.
    def vfa_notice():
        for data in local.datagrams(0.5):
            if data.startswith(b"<F"):
                frame = Frame(data[:19])
                if (frame.command, frame.sub, frame.data[1], frame.data[2]) == (0x68, 25, vfa_view, 1):
                    return True
        return False
    until(vfa_notice, "controld takes view 6 by VFA", 45)
    programme = layers(peer)[2]
    check(programme in (0, 1), "a camera's input on the programme: %d" % programme)
    want = preset(2, vfa_view + PRESET_OFFSET)
    until(lambda: want in cameras.since(marks, programme), "the programme camera %d recalls preset 15: %r" %
          (programme + 1, [cameras.since(marks, i) for i in range(2)]), 15)

    # The PTZ page drives camera 1 (the configuration's selected camera):
    # the pad's up arrow pressed and released reaches it as up, then stop
    # twice, at the default speed 17 (pan 30, tilt 29 of the camera's range).
    to_main_menu(screen, boards)
    screen.touch(*tile_centre(PTZ_TILE, 204))
    screen.wait_for(lambda raw: near(screen.pixel(raw, *PAD_CORNER), PAD, 4) and
                    not near(screen.pixel(raw, 1135, 130), ROW), "the PTZ page", 20)
    marks = cameras.marks()
    press_and_release(screen, *PAD_UP)
    want = ["810106011e1d0301ff", "810106011e1d0303ff", "810106011e1d0303ff"]
    until(lambda: len(moves(cameras.since(marks, 0))) >= 3, "three drive packets at camera 1: %r" %
          cameras.since(marks, 0), 10)
    time.sleep(0.5)
    check(moves(cameras.since(marks, 0)) == want, "up, stop, stop: %r" % cameras.since(marks, 0))
    check(moves(cameras.since(marks, 1)) == [], "camera 2 is not driven: %r" % cameras.since(marks, 1))


SCENE_LOOP_ROW = 5                     # "Scene Loop" in the settings list of this build
LAYER_B_BUTTON = (137, 20 + 3 * 148 + 74)
LAYER_OFF = (0x30, 0x34, 0x37)
PRESET_VIEW = (320, 20, 744, 420)      # the window's preset picture with the selected layer's frame
FRAME_BLUE = (0, 0, 255)


def store_view(peer, view, mode, windows):
    """Programme and preset as `mode` (PIP) with the layers' windows, stored
    as `view` (a take swaps preset and programme: the preset is set again)."""
    for step in range(2):
        check(peer.command(0x75, 30, 0, mode) is not None, "controld takes PIP mode %d" % mode)
        for layer, window in windows.items():
            check(peer.send_block(0x01, layer, window_block(*window)), "controld answers the window block")
        if step == 0:
            check(peer.command(0x75, 66) is not None, "controld takes the preset")
    check(peer.command(0x68, 26, 1, view) is not None, "view %d stored by the client" % (view + 1))
    until(lambda: view_stored(peer, view), "controld reports view %d stored" % (view + 1))


def scene_loop_follows_views(args):
    """Views 1 (layer A alone over the whole output) and 2 (layers A and B,
    A in the top left quarter) stored, the loop switched on from its page:
    the layer bar's LAYER B and the preset view's frame follow each take."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    peer = Peer()
    peer.wait_ready()
    # Inputs 1 and 2 carry a picture (a layer of an input without one is
    # switched off by the next refresh of the preset): layer A shows input
    # 1, layer B input 2.
    until(lambda: all(inputs_locked(peer)[:2]), "inputs 1 and 2 locked: %r" % (inputs_locked(peer),), 60)
    for step in ((0x75, 2, 0, 0), (0x75, 66), (0x75, 2, 0, 0), (0x75, 30, 0, 18)):
        check(peer.command(*step) is not None, "controld answers %r" % (step,))
    until(lambda: layers(peer)[:2] == (0, 1), "layer A on input 1, layer B on input 2: %r" % (layers(peer),))
    check(peer.command(0x75, 26, 0) is not None, "layer A is the PIP layer")
    store_view(peer, 0, 16, {0: (0, 0, 1920, 1080)})
    store_view(peer, 1, 18, {0: (0, 0, 960, 540), 1: (1280, 720, 640, 360)})

    to_main_menu(screen, boards)
    screen.touch(*tile_centre(8, 204))
    screen.wait_for(lambda raw: shows(screen, raw, SETTINGS_LIST), "the settings list", 20)
    screen.touch(MENU_X + 374, MENU_Y + SCENE_LOOP_ROW * 110 + 50)
    screen.wait_for(lambda raw: not shows(screen, raw, SETTINGS_LIST), "the scene loop page", 20)
    time.sleep(1)
    screen.touch(MENU_X + 640, MENU_Y + 55)  # the loop's switch

    x0, y0, w, h = PRESET_VIEW
    line = y0 + h // 4  # crosses both frames' sides

    def frame_sides(raw):
        return [x for x in range(x0, x0 + w) if near(screen.pixel(raw, x, line), FRAME_BLUE, 40)]

    def view_1(raw):  # B off, A's frame along the whole preset view
        sides = frame_sides(raw)
        return (near(screen.pixel(raw, *LAYER_B_BUTTON), LAYER_OFF, 6) and any(x > x0 + w - 12 for x in sides)
                and not any(abs(x - (x0 + w // 2)) < 8 for x in sides))

    def view_2(raw):  # B on, A's frame ending half way across
        sides = frame_sides(raw)
        return (not near(screen.pixel(raw, *LAYER_B_BUTTON), LAYER_OFF, 6)
                and any(abs(x - (x0 + w // 2)) < 8 for x in sides) and not any(x > x0 + w - 12 for x in sides))

    # The loop's spacing is at most 60 s and at least 5 s: each view comes
    # within two spacings, one after the other, twice over.
    for want, what in ((view_1, "view 1"), (view_2, "view 2"), (view_1, "view 1 again"), (view_2, "view 2 again")):
        screen.wait_for(want, "the layer bar and the preset frame show " + what, 130)


KEY_LAYER_LOGO, KEY_F1 = 4, 19        # the device's key codes of the logo's layer key and F1
LOGO_ON = (0x92, 0x32, 0)             # the preset logo's switch (then 1 on, 0 off)
VIEWS_SAVE_BUTTON = 58                # below a tile's centre on the save page: its save button


def views_page(screen, boards):
    """From the main menu to the views page, once its tiles are there: the
    last two views, which no scenario stores, show their plus. (A page on
    its way, not yet drawn, takes no touch on a view.)"""
    to_main_menu(screen, boards)
    screen.touch(*tile_centre(SCENE_TILE, 204))
    screen.wait_for(lambda raw: all(near(screen.pixel(raw, *tile_centre(n)), VIEW_PLUS, 6) for n in (7, 8)),
                    "the views page", 20)


def answer_yes(screen, what):
    screen.wait_for(lambda raw: near(screen.pixel(raw, *MESSAGE_AT), MESSAGE_PANEL, 4), what, 10)
    screen.touch(*YES_AT)
    screen.wait_for(lambda raw: not near(screen.pixel(raw, *MESSAGE_AT), MESSAGE_PANEL, 4), "the question closed", 10)


def view_requests(local, seconds):
    """The copies of this program's view store (0x68 sub 26) and view load
    (sub 24) requests that controld sends the second local port, as
    (sub, view) in order."""
    got, end = [], time.monotonic() + seconds
    while time.monotonic() < end:
        for data in local.datagrams(0.2):
            if data.startswith(b"<F"):
                frame = Frame(data[:19])
                if frame.command == 0x68 and frame.sub in (24, 26):
                    got.append((frame.sub, frame.data[1] if frame.sub == 26 else frame.data[0]))
    return got


def view_take_and_edited_save(args):
    """View 1 holds the logo on, view 2 not; both have layer A over the top
    left quarter. Taking view 2 on the views page turns the LOGO button and
    its key LED off, taking view 1 then turns them on. Then the joystick moves layer A: choosing view 2 asks to
    save the edit, and saving it into view 2 takes view 2 (controld's copies
    of the store and the load, F2 green, layer A where it was moved)."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    peer = Peer()
    local = Peer(1002)
    peer.wait_ready()
    until(lambda: inputs_locked(peer)[0], "input 1 locked: %r" % (inputs_locked(peer),), 60)
    for step in ((0x75, 2, 0, 0), (0x75, 26, 0), (0x75, 30, 0, 16)):
        check(peer.command(*step) is not None, "controld answers %r" % (step,))
    check(peer.send_block(0x01, 0, window_block(0, 0, 960, 540)), "controld takes layer A's window")
    for view, logo in ((0, 1), (1, 0)):
        check(peer.command(*LOGO_ON, logo) is not None, "the logo switched")
        check(peer.command(0x68, 26, 1, view) is not None, "view %d stored by the client" % (view + 1))
        until(lambda: view_stored(peer, view), "controld reports view %d stored" % (view + 1))

    views_page(screen, boards)
    time.sleep(3)  # past the start-up's own reading of the layers
    # Start-up counts as an edit: the first tap may ask to save it; NO.
    screen.touch(*tile_centre(2))
    try:
        screen.wait_for(lambda raw: near(screen.pixel(raw, *MESSAGE_AT), MESSAGE_PANEL, 4), "a question", 3)
        screen.touch(*NO_AT)
        time.sleep(1)
        screen.touch(*tile_centre(2))
    except AssertionError:
        pass
    screen.wait_for(lambda raw: near(layer_button(screen, raw, 2), LAYER_OFF, 8), "view 2: the LOGO button off", 15)
    until(lambda: key_colour(peer, KEY_LAYER_LOGO) == (255, 255, 255), "the LOGO key's LED white")
    screen.touch(*tile_centre(1))
    screen.wait_for(lambda raw: near(layer_button(screen, raw, 2), LAYER_ON, 8), "view 1: the LOGO button on", 15)
    until(lambda: key_colour(peer, KEY_LAYER_LOGO) == (0, 255, 0), "the LOGO key's LED green")
    until(lambda: key_colour(peer, KEY_F1) == (0, 255, 0), "F1 green for view 1")

    # The joystick moves layer A (selected: the PIP layer) to the right.
    before = preset_window_x(peer)
    for _ in range(6):
        boards.do("panel event 0x01 40 0")  # x negative: right
        time.sleep(0.05)
    moved = until(lambda: (lambda x: x if x >= before + 40 else None)(preset_window_x(peer)),
                  "layer A moved right on the device from %d" % before)
    time.sleep(1)  # the move's last step has gone out
    moved = preset_window_x(peer)
    local.datagrams(0.2)
    screen.touch(*tile_centre(2))
    answer_yes(screen, "Save the edited content ?")
    screen.wait_for(lambda raw: not near(screen.pixel(raw, *tile_centre(2)), ROW, 4), "the save page", 15)
    time.sleep(1)
    x, y = tile_centre(2)
    screen.touch(x, y + VIEWS_SAVE_BUTTON)
    answer_yes(screen, "Save the view 2")
    requests = view_requests(local, 5)
    check(requests[-2:] == [(26, 1), (24, 1)], "view 2 stored, then loaded: %r" % requests)
    until(lambda: key_colour(peer, KEY_F1 + 1) == (0, 255, 0) and key_colour(peer, KEY_F1) == (255, 255, 255),
          "F2 green, F1 white: %r %r" % (key_colour(peer, KEY_F1 + 1), key_colour(peer, KEY_F1)))
    check(preset_window_x(peer) == moved, "view 2 holds layer A where it was moved: %d, not %d" %
          (preset_window_x(peer), moved))


VFA_ROW, ZOOM_OUT_KEY = 6, 90             # the settings list's VFA row; the panel's ZOOM OUT key
VFA_TIME_ROW = (MENU_X + 20, MENU_Y + 225)  # in the detection time's row, shown while VFA is on


def confirm_time(peer):
    """controld's VFA confirm time in ms (bytes 45-48 of the 0x51 block)."""
    frame, block = peer.read_block(0x51)
    check(block is not None and len(block) == 63, "the VFA block: %r" % frame)
    return int.from_bytes(block[45:49], "big")


def vfa_detection_time_in_ms(args):
    """VFA switched on by a client; on the VFA page one ZOOM OUT press raises
    the detection time from 0.3 s to 0.4 s, which controld keeps as 400 ms."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    peer = Peer()
    peer.wait_ready()
    frame, block = peer.read_block(0x51)
    check(block is not None and len(block) == 63, "the VFA block: %r" % frame)
    block = bytearray(block)
    block[62] = 1
    got = peer.send_block(0x51, 0, bytes(block))
    check(got and not got[0].negative, "controld takes the VFA block: %r" % got)
    check(confirm_time(peer) == 300, "the confirm time starts at 300 ms: %d" % confirm_time(peer))
    settings_list(screen, boards, VFA_ROW)
    screen.wait_for(lambda raw: near(screen.pixel(raw, *VFA_TIME_ROW), ROW, 4), "the VFA page's time rows", 15)
    for kind in (1, 2):
        boards.do("panel key %d %d 0" % (ZOOM_OUT_KEY, kind))
    until(lambda: confirm_time(peer) == 400, "controld's confirm time 400 ms: %d" % confirm_time(peer), 10)


PRESET_MARK = (428, 852)              # the PTZ page's first preset tile: the mark of a stored picture
PRESET_TILE = (0x23, 0x29, 0x2B)
PRESET_PICTURE = "usr/sddata/ptz/camera1_0.png"


def ptz_page(screen, boards):
    to_main_menu(screen, boards)
    screen.touch(*tile_centre(PTZ_TILE, 204))
    screen.wait_for(lambda raw: near(screen.pixel(raw, *PAD_CORNER), PAD, 4) and
                    not near(screen.pixel(raw, 1135, 130), ROW), "the PTZ page", 20)


def ptz_presets_then_factory_reset(args):
    """Camera 1's first preset has a picture: the PTZ page shows it. Then the
    factory reset, up to its second stage (4 s after the press), which stores
    the start-up time 12 among the program's settings."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    Peer().wait_ready()
    ptz_page(screen, boards)
    screen.wait_for(lambda raw: not near(screen.pixel(raw, *PRESET_MARK), PRESET_TILE, 8), "preset 1's picture", 10)
    settings_list(screen, boards, RESET_ROW)
    screen.touch(MENU_X + 374, MENU_Y + 110 + 30 + 50)  # Reset, below the version row
    settings = os.path.join(args.root, "usr/sddata/panelcore.ini")
    until(lambda: "sdkInitTime=12" in read(settings), "the reset's second stage: %r" % read(settings), 20)
    time.sleep(1)  # the stage's last calls


def ptz_page_without_presets(args):
    """After the reset's restart the PTZ page shows no preset picture: none
    is kept any more."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    Peer().wait_ready()
    ptz_page(screen, boards)
    time.sleep(1)
    raw = screen.grab()
    check(near(screen.pixel(raw, *PRESET_MARK), PRESET_TILE, 8), "no preset picture: %r" %
          (screen.pixel(raw, *PRESET_MARK),))
    check(not os.path.exists(os.path.join(args.root, PRESET_PICTURE)), "the preset picture is gone")


SCENARIOS = {"views_cameras_and_vfa": views_cameras_and_vfa,
             "scene_loop_follows_views": scene_loop_follows_views,
             "view_take_and_edited_save": view_take_and_edited_save,
             "ptz_presets_then_factory_reset": ptz_presets_then_factory_reset,
             "ptz_page_without_presets": ptz_page_without_presets,
             "vfa_detection_time_in_ms": vfa_detection_time_in_ms}

if __name__ == "__main__":
    run_scenarios(SCENARIOS, ("--cameras", True), ("--root", True))
