#!/usr/bin/env python3
"""The Tisk panel's key lamps on the simulated device (started by
ui_device_test.cpp as ui_scenarios.py's are): what goes in is a panel board
frame and a touch, what comes out is read from the simulated panel board's
key lamps (the state, red, green and blue it keeps from the frames it got
through controld). Usage: panel_lamps_scenarios.py NAME --display :N
--control FIFO --sim-log LOG --ui-log LOG."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "boards"))
import panel_lamps  # noqa: E402
from ui_scenarios import Boards, Screen, check, near, run_scenarios  # noqa: E402

VIEW_1, CUSTOM_1 = 37, 47       # the scene keys' and the CUSTOM keys' first codes
LIT, DARK = 1, 0                # light types: on, off
FLASH = 3                       # the second flashing light type
MESSAGE_PANEL = (0x30, 0x34, 0x37)
MESSAGE_AT = (960, 400)         # inside the message box, above its text
YES_AT = (1185, 700)            # its right button


def tisk_scene_and_custom_key_lamps(args):
    """VIEW 3 held on the panel asks to add view 3; YES stores it and its key
    lights green (stored, not on preset) while the other scene keys stay
    dark; VIEW 3 pressed takes it and its key turns red (on preset). CUSTOM 1
    (input 1 brighter) flashes red, and goes dark 5 s after."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    path = os.path.join(os.path.dirname(args.sim_log), "lamps.txt")

    def lamps():
        return panel_lamps.read(boards, path)[1]

    def scene_keys():
        found = lamps()
        return [found.get(VIEW_1 + i) for i in range(10)]

    def wait_for(read, want, what, seconds=15):
        """Reads until `read()` gives `want`; the failure names what was read last."""
        seen = [None]

        def matches():
            seen[0] = read()
            return seen[0] == want
        end = time.monotonic() + seconds
        while not matches():
            check(time.monotonic() < end, "%s: %r" % (what, seen[0]))
            time.sleep(0.2)

    # At start the program sends the scene keys: none stored, all dark.
    wait_for(scene_keys, [(DARK, 0, 0, 0)] * 10, "the ten scene keys dark", 60)

    # VIEW 3 held past the long press (3 s): the question, then YES.
    view = 2
    boards.do("panel key %d 1 0" % (VIEW_1 + view))
    screen.wait_for(lambda raw: near(screen.pixel(raw, *MESSAGE_AT), MESSAGE_PANEL, 4), "the add question", 15)
    boards.do("panel key %d 2 0" % (VIEW_1 + view))
    screen.touch(*YES_AT)
    want = [(DARK, 0, 0, 0)] * 10
    want[view] = (LIT, 0, 255, 0)
    wait_for(scene_keys, want, "view 3's key green, the others dark")

    # A short press takes the view: on preset, red.
    screen.wait_for(lambda raw: not near(screen.pixel(raw, *MESSAGE_AT), MESSAGE_PANEL, 4), "the question closed", 10)
    boards.do("panel key %d 1 0" % (VIEW_1 + view))
    boards.do("panel key %d 2 0" % (VIEW_1 + view))
    want[view] = (LIT, 255, 0, 0)
    wait_for(scene_keys, want, "view 3's key red")

    # CUSTOM 1's shortcut: its key flashes red, then goes dark after 5 s.
    boards.do("panel key %d 1 0" % CUSTOM_1)
    boards.do("panel key %d 2 0" % CUSTOM_1)
    wait_for(lambda: lamps().get(CUSTOM_1), (FLASH, 255, 0, 0), "CUSTOM 1 flashes red")
    lit = time.monotonic()
    wait_for(lambda: lamps().get(CUSTOM_1), (DARK, 0, 0, 0), "CUSTOM 1 dark again", 20)
    check(time.monotonic() - lit > 3, "the flash lasted its 5 s: %.1f s seen" % (time.monotonic() - lit))


SCENARIOS = {"tisk_scene_and_custom_key_lamps": tisk_scene_and_custom_key_lamps}

if __name__ == "__main__":
    run_scenarios(SCENARIOS)
