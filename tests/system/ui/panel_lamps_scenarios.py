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
F3 = 21
ENTER, MENU_KNOB = 100, 101     # the Tisk panel's Enter key and menu knob (state 0: right)
KNOB_RIGHT = 0
LAST_LAMP = 56                  # CUSTOM 10: keys 1-56 have lamps on the Tisk panel
PRESSED, RELEASED = 1, 2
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


def factory_test_key(boards, state):
    """The panel's factory-test key, a composite key it reports in a data
    block (code 0x131E), which controld passes on as key 160."""
    boards.do("panel block 0x22 0000131e%02x00" % state)


def tisk_keypad_test_lamps(args):
    """The factory test's keypad page on the Tisk panel, opened by the
    factory-test key held: every key with a lamp (1-56) white; F3 and VIEW 3
    pressed go dark, the others stay white; its "Complete" (the knob, then
    Enter) closes the window, and every lamp the panel had before it opened
    is back, the stored view 3's key lit again."""
    boards = Boards(args.control, args.sim_log)
    root = os.path.dirname(args.sim_log)
    path = os.path.join(root, "lamps.txt")

    def lamps():
        found = panel_lamps.read(boards, path)[1]
        return [found.get(key) for key in range(1, LAST_LAMP + 1)]

    def wait_for(want, what, seconds=15):
        seen = [None]

        def matches():
            seen[0] = lamps()
            return want(seen[0])
        end = time.monotonic() + seconds
        while not matches():
            check(time.monotonic() < end, "%s: %r" % (what, seen[0]))
            time.sleep(0.2)
        return seen[0]

    # The start-up's requests are done once it has stored the next start's
    # HDMI wait (its fifth tick); view 3 (stored) is lit, the other views dark.
    settings = os.path.join(root, "usr/sddata/panelcore.ini")
    end = time.monotonic() + 60
    while "sdkInitTime=8" not in open(settings).read():
        check(time.monotonic() < end, "the start-up's fifth tick")
        time.sleep(0.2)
    stored_view = VIEW_1 + 2
    before = wait_for(lambda found: found[stored_view - 1] is not None and found[stored_view - 1][0] == LIT and
                      all(found[VIEW_1 + i - 1] == (DARK, 0, 0, 0) for i in range(10) if VIEW_1 + i != stored_view),
                      "view 3's key lit, the other scene keys dark", 60)

    # Held past the long press (3 s): the test window opens on its keypad page.
    white = [(LIT, 255, 255, 255)] * LAST_LAMP
    factory_test_key(boards, PRESSED)
    wait_for(lambda found: found == white, "every key white")
    factory_test_key(boards, RELEASED)

    # A key's event puts its own lamp out.
    for key in (F3, stored_view):
        boards.do("panel key %d %d 0" % (key, PRESSED))
        boards.do("panel key %d %d 0" % (key, RELEASED))
    want = list(white)
    want[F3 - 1] = want[stored_view - 1] = (DARK, 255, 255, 255)
    wait_for(lambda found: found == want, "F3 and VIEW 3 dark, every other key white")

    # The menu knob turned right to the page's last button, "Complete", and
    # Enter: the window closes and gives every key its colours back.
    for _ in range(3):
        boards.do("panel key %d %d 1" % (MENU_KNOB, KNOB_RIGHT))
    boards.do("panel key %d %d 0" % (ENTER, PRESSED))
    boards.do("panel key %d %d 0" % (ENTER, RELEASED))
    # The keys the panel had a lamp for before (the CUSTOM keys of a fresh
    # start have none yet: the program has not sent them).
    known = [key for key in range(1, LAST_LAMP + 1) if before[key - 1] is not None]
    check(all(VIEW_1 + i in known for i in range(10)), "the scene keys' lamps before the test: %r" % before)
    wait_for(lambda found: all(found[key - 1] == before[key - 1] for key in known),
             "every lamp as before the test %r, view 3's key lit as stored" % before)


SCENARIOS = {"tisk_scene_and_custom_key_lamps": tisk_scene_and_custom_key_lamps,
             "tisk_keypad_test_lamps": tisk_keypad_test_lamps}

if __name__ == "__main__":
    run_scenarios(SCENARIOS)
