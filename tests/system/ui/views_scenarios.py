#!/usr/bin/env python3
"""Views and PTZ cameras on the simulated device (the harness starts controld,
the simulated boards, Xvfb, panelui with two VISCA cameras in its PTZ list
and the cameras, ui_views_test.cpp). Usage: views_scenarios.py NAME --display
:N --control FIFO --sim-log LOG --ui-log LOG --cameras LOG0,LOG1. Touches go
through xdotool; the device is read back with an independent protocol client
on port 1000; the cameras log every packet they get."""
import json
import sys
import time

from ui_scenarios import Boards, Screen, check, near, run_scenarios  # noqa: E402
from ui_layout_scenarios import MENU_X, MENU_Y, TILE_W, TILE_H, main_menu, tile_centre, until  # noqa: E402
from kova_peer import Frame, Peer  # noqa: E402

SCENE_TILE = 4              # SCENE on the main menu
MESSAGE_PANEL = (0x30, 0x34, 0x37)
MESSAGE_AT = (960, 400)     # inside the message box, above its text
YES_AT = (1185, 700)        # its right button
ROW = (0x23, 0x29, 0x2B)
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


def layers(peer):
    """Preset A, programme A and whether layer A is on the programme (0xF1 0x40)."""
    frame, data = peer.read_block(0x40)
    check(data is not None and len(data) >= 21, "the layer sources: %r" % frame)
    return data[0], data[2], data[6] != 0


def views_cameras_and_vfa(args):
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    cameras = Cameras(args.cameras.split(","))
    peer = Peer()
    local = Peer(1002)
    peer.wait_ready()
    # Start-up asks each camera two questions; they are answered at once.
    until(lambda: all({"81090438ff", "81090435ff"} <= set(cameras.packets(i)) for i in range(2)),
          "both cameras' start-up questions", 60)

    # Layer A (the PIP layer at start): input 1 taken to the programme,
    # input 2 its preset source, the layer on. Camera i belongs to input i + 1.
    # (The simulated board reports no layer on the programme after a take, so
    # the programme camera is never one that protection holds here; the rule
    # itself is tested offscreen, tst_camera_move.)
    for step in ((0x75, 2, 0, 0), (0x75, 66), (0x75, 2, 0, 1), (0x75, 28, 0, 1)):
        check(peer.command(*step) is not None, "controld answers %r" % (step,))
    until(lambda: layers(peer)[:2] == (1, 0), "layer A: preset 2, programme 1: %r" % (layers(peer),))

    # The views page; view 3 is empty: its tile offers to save, YES saves it
    # with preset 12 (view index 2 + 10) in both cameras.
    view = 2
    check(not view_stored(peer, view), "view 3 starts empty")
    main_menu(screen, boards)
    screen.touch(*tile_centre(SCENE_TILE, 204))
    corner = (MENU_X + TILE_W - 12, MENU_Y + TILE_H - 12)
    screen.wait_for(lambda raw: not near(screen.pixel(raw, 1135, 130), ROW) and
                    not near(screen.pixel(raw, *corner), ROW), "the views page", 20)
    marks = cameras.marks()
    screen.touch(*tile_centre(view + 1))
    screen.wait_for(lambda raw: near(screen.pixel(raw, *MESSAGE_AT), MESSAGE_PANEL, 4), "the save question", 10)
    screen.touch(*YES_AT)
    stored = preset(1, view + PRESET_OFFSET)
    until(lambda: all(stored in cameras.since(marks, i) for i in range(2)),
          "both cameras store preset 12: %r" % [cameras.since(marks, i) for i in range(2)], 15)
    until(lambda: view_stored(peer, view), "controld reports view 3 stored (0x68 sub 27)", 15)

    # Protection on, T-bar mode (the stored settings): taking view 3 moves
    # the camera of layer A's preset source; the programme's is not a preset
    # source and stays.
    screen.wait_for(lambda raw: not near(screen.pixel(raw, *MESSAGE_AT), MESSAGE_PANEL, 4), "the question closed", 10)
    time.sleep(0.5)  # the tile's picture is read back 120 ms after the save
    marks = cameras.marks()
    screen.touch(*tile_centre(view + 1))
    recalled = preset(2, view + PRESET_OFFSET)
    until(lambda: recalled in cameras.since(marks, 1), "camera 2 (preset source) recalls preset 12: %r" %
          [cameras.since(marks, i) for i in range(2)], 15)
    time.sleep(1)
    check(not any(p.startswith("8101043f02") for p in cameras.since(marks, 0)),
          "camera 1 (on air) stays: %r" % cameras.since(marks, 0))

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
    _, programme, _ = layers(peer)
    check(programme in (0, 1), "a camera's input on the programme: %d" % programme)
    want = preset(2, vfa_view + PRESET_OFFSET)
    until(lambda: want in cameras.since(marks, programme), "the programme camera %d recalls preset 15: %r" %
          (programme + 1, [cameras.since(marks, i) for i in range(2)]), 15)


SCENARIOS = {"views_cameras_and_vfa": views_cameras_and_vfa}

if __name__ == "__main__":
    run_scenarios(SCENARIOS, ("--cameras", True))
