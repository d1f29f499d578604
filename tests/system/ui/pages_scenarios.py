#!/usr/bin/env python3
"""Scenarios of the list pages on the simulated device (started by
ui_device_test.cpp as ui_scenarios.py's are): what goes in is a panel board
frame, what comes out is on the screen. Usage: pages_scenarios.py NAME
--display :N --control FIFO --sim-log LOG --ui-log LOG."""
import time

from settings_scenarios import settings_list
from ui_layout_scenarios import MENU_X, MENU_Y
from ui_scenarios import Boards, Screen, near, run_scenarios

DISPLAY_ROW = 9                    # "Display" in the settings list of the LED build
ROW_SELECTED = (0x3A, 0x42, 0x44)
ROW_PLAIN = (0x23, 0x29, 0x2B)
# A point of each display page row's ground, between its texts and its slider.
DISPLAY_ROWS = ((MENU_X + 374, MENU_Y + 85), (MENU_X + 374, MENU_Y + 210 + 85))
# Joystick reports (type, x, y): the type's bit 0x01 is x negative, the
# right; 0x10 is y negative, up.
JOYSTICK_RIGHT, JOYSTICK_UP = "0x01 40 0", "0x10 0 40"


def selected_row(screen, raw):
    """The display page's selected row (0 or 1), None when the page shows neither."""
    colours = [screen.pixel(raw, *point) for point in DISPLAY_ROWS]
    for row, other in ((0, 1), (1, 0)):
        if near(colours[row], ROW_SELECTED, 4) and near(colours[other], ROW_PLAIN, 4):
            return row
    return None


def joystick_right_selects_the_next_display_row(args):
    """The display page opened from the settings list: joystick right on the
    panel selects its second row, joystick up the first again."""
    screen, boards = Screen(args.display), Boards(args.control, args.sim_log)
    settings_list(screen, boards, DISPLAY_ROW)
    screen.wait_for(lambda raw: selected_row(screen, raw) == 0, "the display page, its first row selected", 20)
    boards.do("panel event " + JOYSTICK_RIGHT)
    screen.wait_for(lambda raw: selected_row(screen, raw) == 1, "joystick right: the second row selected", 10)
    time.sleep(0.5)  # a list page takes no move for 300 ms after a change
    boards.do("panel event " + JOYSTICK_UP)
    screen.wait_for(lambda raw: selected_row(screen, raw) == 0, "joystick up: the first row selected", 10)


SCENARIOS = {"joystick_right_selects_the_next_display_row": joystick_right_selects_the_next_display_row}

if __name__ == "__main__":
    run_scenarios(SCENARIOS)
