"""Scenarios of the settings pages on the simulated device (the harness starts
controld, the simulated boards, an LED sending card on its serial node, Xvfb
and panelui of the LED build). Usage: settings_scenarios.py NAME --display :N
--control FIFO --sim-log LOG --ui-log LOG --led-log LOG --root DIR. Touches go
through xdotool; controld is read back with an independent protocol client on
port 1000, the card by its log, the files under the device root."""
import json
import os
import sys
import time

from ui_scenarios import MAIN_MENU_TILE, MENU_KEY, Boards, Screen, check, near, run_scenarios  # noqa: E402
from ui_layout_scenarios import MENU_X, MENU_Y, SETTINGS_LIST, drag, shows, tile_centre, until  # noqa: E402
from kova_peer import Peer  # noqa: E402

ROWS = 16                          # the settings list of the LED build
NETWORK_ROW, FAN_ROW, LED_ROW, RESET_ROW = 3, 8, 12, 15
SCROLLED = ROWS * 110 - 10 - 860   # how far the list moves to show its end
KEYS = ["7", "8", "9", "4", "5", "6", "1", "2", "3", "0", ".", "backspace"]
KEYBOARD_X, KEYBOARD_Y = MENU_X + (748 - 540) // 2, MENU_Y + 860 - 700   # the network page's keyboard


def settings_list(screen, boards, row):
    """Opens the settings list from the main menu and touches `row` (0
    first); rows past the first eight are reached with the list at its end.
    MENU on a menu page goes home first."""
    def on_menu(raw):
        return near(screen.pixel(raw, 1135, 130), MAIN_MENU_TILE)

    def menu_key_until(test, what):
        # A loaded machine may miss a press while the program is busy: press again.
        for attempt in range(4):
            boards.do("panel key %d 1 0" % MENU_KEY)
            boards.do("panel key %d 2 0" % MENU_KEY)
            try:
                return screen.wait_for(test, what, 15)
            except AssertionError:
                if attempt == 3:
                    raise
    if on_menu(screen.grab()):
        menu_key_until(lambda raw: not on_menu(raw), "back home")
    menu_key_until(on_menu, "the main menu")
    screen.touch(*tile_centre(8, 204))
    screen.wait_for(lambda raw: shows(screen, raw, SETTINGS_LIST), "the settings list", 20)
    top = MENU_Y + row * 110
    if row >= 7:
        for _ in range(2):
            drag(screen, MENU_X + 374, 800, 100)
            time.sleep(1.5)
        screen.wait_for(lambda raw: shows(screen, raw, SETTINGS_LIST, MENU_Y + 11 * 110 - SCROLLED),
                        "the list at its end", 10)
        top -= SCROLLED
    screen.touch(MENU_X + 374, top + 50)
    time.sleep(1.5)  # the page opens and asks the device


def fan(peer):
    """The fan's mode (1 automatic) and level as controld reports them; None
    without an answer, or when a late answer to an earlier read came first."""
    try:
        frame = peer.command(0x68, 43)
    except AssertionError:
        return None
    return frame.data if frame is not None else None


def keyboard_up(screen, raw):
    """Whether the number keyboard (#23292B) covers its place: two points of
    its lower part, over the page's plain ground when it is closed, show its
    colour."""
    return all(near(screen.pixel(raw, KEYBOARD_X + x, KEYBOARD_Y + y), (0x23, 0x29, 0x2B), 4)
               for x, y in ((270, 660), (530, 680)))


def key(screen, name):
    k = KEYS.index(name)
    screen.touch(KEYBOARD_X + 20 + (k % 3) * 170 + 80, KEYBOARD_Y + 110 + (k // 3) * 100 + 45)


def read(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def card_frames(log):
    return [json.loads(line).get("bytes", "") for line in read(log).splitlines() if line.strip()]


def settings_pages_to_the_device(args):
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    peer = Peer()
    peer.wait_ready()
    dhcpcd = os.path.join(args.root, "etc/dhcpcd.conf")
    command = os.path.join(args.root, "userdata/recovery/command")

    # Fan: "Level 3" (the third tile of the page's two-column grid).
    settings_list(screen, boards, FAN_ROW)
    screen.touch(MENU_X + 182, MENU_Y + 220 + 100)
    until(lambda: fan(peer) == (0, 3, 0), "controld's fan reads level 3", 15)

    # Network: DHCP off by its switch, then the address "10.0.0.9" and the
    # mask "255.255.255.0" typed on the keyboard (each text cleared first),
    # each saved.
    settings_list(screen, boards, NETWORK_ROW)
    # The switch's groove shows beside its handle: green on its left when on,
    # grey on its right when off.
    on_at, off_at = (MENU_X + 620, MENU_Y + 175), (MENU_X + 700, MENU_Y + 175)
    screen.wait_for(lambda raw: near(screen.pixel(raw, *on_at), (0x00, 0xB5, 0x78), 8),
                    "the page shows controld's DHCP on", 20)
    screen.touch(MENU_X + 678, MENU_Y + 175)
    screen.wait_for(lambda raw: near(screen.pixel(raw, *off_at), (0x99, 0x99, 0x99), 8), "DHCP off", 10)
    time.sleep(1)
    # Each field's keyboard is typed on once it is up, and the next field
    # touched once it has closed (a loaded machine draws it late).
    for field, text in ((0, "10.0.0.9"), (1, "255.255.255.0")):
        screen.touch(MENU_X + 374, MENU_Y + 2 * 120 + field * 120 + 55)
        screen.wait_for(lambda raw: keyboard_up(screen, raw), "the keyboard of field %d" % field, 20)
        for _ in range(16):
            key(screen, "backspace")
        for c in text:
            key(screen, c)
        screen.touch(KEYBOARD_X + 140, KEYBOARD_Y + 635)  # Save
        screen.wait_for(lambda raw: not keyboard_up(screen, raw), "the keyboard closed", 20)
    until(lambda: "static ip_address=10.0.0.9/24" in read(dhcpcd),
          "the DHCP client's file holds the address: %r" % read(dhcpcd), 15)

    # LED: the cabinet width row's ► (the fifth row, below four list rows).
    settings_list(screen, boards, LED_ROW)
    before = len(card_frames(args.led_log))
    check(before > 0, "the LED page asks the card on opening")
    screen.touch(MENU_X + 748 - 60, MENU_Y + 4 * 110 + 150)
    until(lambda: any(f[4:8] == "9018" for f in card_frames(args.led_log)[before:]),
          "the card receives a cabinet width (0x90 sub 0x18): %r" % card_frames(args.led_log)[before:], 10)

    # Factory reset: the Reset button below the version row.
    settings_list(screen, boards, RESET_ROW)
    screen.touch(MENU_X + 374, MENU_Y + 110 + 30 + 50)
    started = time.monotonic()
    until(lambda: (fan(peer) or (0,))[0] == 1, "the reset puts the fan back on automatic", 20)
    until(lambda: "static ip_address=192.168.5.98/24" in read(dhcpcd),
          "the reset puts the delivered address back: %r" % read(dhcpcd), 15)
    until(lambda: "--wipe_all" in read(command), "the recovery's command file holds --wipe_all", 20)
    at = time.monotonic() - started
    check(9 <= at <= 16, "the recovery command is written at 10 s, not %.1f s" % at)
    check("10.0.0.9" not in read(os.path.join(args.root, "usr/sddata/panelcore.ini")),
          "the panel forgot its stored settings")
    time.sleep(2)  # panelui must still run now: the harness checks


SCENARIOS = {"settings_pages_to_the_device": settings_pages_to_the_device}

if __name__ == "__main__":
    run_scenarios(SCENARIOS, ("--led-log", True), ("--root", True))
