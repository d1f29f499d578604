#!/usr/bin/env python3
"""Independent model of what the video-mixing FPGA's registers must hold.

Reads a register dump of the simulated FPGA (JSON lines: one record a case,
with the case's settings and the registers after the daemon ran it) and
checks each record against values computed here from the register map and
the rules of the colour stage, the picture-in-picture layouts, the multiview
layout and the SDI receiver status. It shares no code with the daemon.

usage: fpga_model.py DUMP
Prints one line per failed check and a summary "N checks, M failed"; exits 1
when any check failed or the dump holds no record.
"""
import json
import sys

import numpy as np

f32 = np.float32

# Register map.
G_TAKE_STATUS, G_OUTPUT_ROUTE = 17, 14
G_OUT_HACTIVE, G_OUT_VACTIVE = 130, 135
G_BOX_SELECT, G_BOX_START, G_BOX_END = 144, 145, 146
P_CTRL, P_SRC_POS, P_SRC_SIZE, P_WIN_POS, P_WIN_SIZE, P_BORDER = 0, 2, 3, 4, 5, 9
P_MEM_BASE, P_LABEL_CTRL, P_LABEL_CTRL_HIGH, P_MARK_POS = 30, 32, 48, 37
P_CSC_COEF = 65

CANVAS_W, CANVAS_H = 1920, 1080


class Checker:
    def __init__(self):
        self.checks = 0
        self.failed = 0

    def eq(self, what, got, want):
        self.checks += 1
        if got != want:
            self.failed += 1
            print(f"FAIL {what}: got {got}, want {want}")


class Regs:
    def __init__(self, triples):
        self.r = {(p, r): v for p, r, v in triples}

    def __call__(self, page, reg):
        return self.r.get((page, reg), 0)

    def pair(self, page, reg):
        v = self(page, reg)
        return (v >> 16, v & 0xFFFF)

    def signed_pair(self, page, reg):
        def s16(x):
            return x - 0x10000 if x & 0x8000 else x
        hi, lo = self.pair(page, reg)
        return (s16(hi), s16(lo))


# --- Colour stage -----------------------------------------------------------

MATRIX_BASE = [1023, 0, 1611, 1023, 191, 478, 1023, 1898, 0]


def map_contrast(c):
    return c // 2 + 25 if c <= 50 else (c - 50) // 3 + 51


def colour_coefficients(s):
    """The 13 coefficients for one input's picture settings, single precision."""
    r, g, b = (f32(s[k]) * f32(2) / f32(256) for k in ("red", "green", "blue"))
    s16 = (s["saturation"] * 3084 + 50) // 100 & 0xFFFF
    c16 = (map_contrast(s["contrast"]) * 2048 + 50) // 100 & 0xFFFF
    sat = f32(s16) * f32(4) / f32(4096)
    con = f32(c16) * f32(4) / f32(4096)
    out = []
    for k, t in enumerate(MATRIX_BASE):
        gain = {0: r, 3: g, 6: b}.get(k)
        x = (con * gain if gain is not None else con * sat) * f32(t)
        out.append(4095 if x > 4095 else 0 if x < 0 else int(x))
    out.append((s["brightness"] * 1024 + 50) // 100)
    out += [4 * 128] * 3
    return out


def check_colour(c, rec, regs):
    n = rec["input"]
    want = colour_coefficients(rec["settings"])
    for k in range(13):
        c.eq(f"colour input {n} {rec['settings']} coefficient {k}", regs(n + 1, P_CSC_COEF + k), want[k])


# --- Picture-in-picture -----------------------------------------------------

def pip_layout(mode, w, h, kept):
    """(on0, on1, window0, window1) the mode gives the preset's two layers."""
    third_w, third_h = w // 3, h // 3
    corner = {
        1: ((w - third_w) // 2, (h - third_h) // 2),
        2: (0, 0),
        3: (w - third_w, 0),
        4: (0, h - third_h),
        5: (w - third_w, h - third_h),
        6: (0, (h - third_h) // 2),
        7: (w - third_w, (h - third_h) // 2),
    }
    if mode in (0, 16):
        return 1, 0, kept[0], kept[1]
    if mode == 17:
        return 0, 1, kept[0], kept[1]
    if mode == 19:
        return 0, 0, kept[0], kept[1]
    if mode in corner:
        x, y = corner[mode]
        return 1, 1, (0, 0, w, h), (x, y, third_w, third_h)
    if mode in (8, 9):
        left = (0, h // 2 - h // 4, w // 2, h // 2)
        right = (w // 2, h // 2 - h // 4, w // 2, h // 2)
        return (1, 1, left, right) if mode == 8 else (1, 1, right, left)
    return 1, 1, kept[0], kept[1]


def preset_page(regs, n):
    bank_a_on_programme = regs(0, G_TAKE_STATUS) >> 1 & 1
    return (10 + n) if bank_a_on_programme else (8 + n)


def check_pip(c, rec, regs):
    mode = rec["mode"]
    w, h = regs(0, G_OUT_HACTIVE), regs(0, G_OUT_VACTIVE)
    kept = [tuple(k) for k in rec["kept"]]
    on0, on1, w0, w1 = pip_layout(mode, w, h, kept)
    for n, (on, win) in enumerate(((on0, w0), (on1, w1))):
        page = preset_page(regs, n)
        what = f"PIP mode {mode} on {w}x{h}, layer {n} (page {page})"
        c.eq(what + " on", regs(page, P_CTRL) & 1, on)
        if on:  # a layer that is off keeps whatever window it had
            c.eq(what + " position", regs.signed_pair(page, P_WIN_POS), win[:2])
            c.eq(what + " size", regs.pair(page, P_WIN_SIZE), win[2:])


# --- Multiview --------------------------------------------------------------

def cells(mode):
    """Pane width and height, thumbnail width and height."""
    return (960, 540, 480, 270) if mode == 0 else (960, 1080 - 360, 384, 360)


def thumb_origin(mode, n):
    pw, ph, tw, th = cells(mode)
    if mode == 0:
        return ((n % 4) * tw, ph + (n // 4) * th)
    # One row of five cells filling the lines below the panes.
    return (n * tw, ph)


def marker(mode, n):
    pw, ph, tw, th = cells(mode)
    if n < 5:
        x, y = thumb_origin(mode, n)
        return (x + 5, y + 5)
    if n < 7:
        return (960 * (n - 5) + 5, 5)
    s = {7: 3, 8: 0, 9: 1, 10: 2}[n]
    below = th if mode == 0 else 0  # the row of cells they sit in
    if tw > 320:
        return (s * 110 + tw + 40, ph + below + 60)
    return (s * 82 + tw + 10, ph + below + 36)


def border(on, colour, width):
    return (1 if on else 0) | (width & 7) << 1 | (colour & 15) << 4


def frame_boxes(mode, portrait):
    p, q, _, _ = cells(mode)
    y0 = 0
    if portrait:
        a, b, cw, e, d = 0, y0, p, q - 80, q * 1080 // 1920 - 80
    else:
        a, b, cw, e, d = 4, y0 + 4, p - 8, q - 88, p - 88
    l, m = (p - d) // 2, (q - e) // 2
    t, r = y0 + q // 2, (p - d - 20) // 2
    u, v = (p - 2) // 2, (q - e - 20) // 2
    return [
        (a, b, a + cw, b + e + 80), (a + 2, b + 2, a + cw - 2, b + e + 78),
        (l, m, l + d, m + e), (l + 2, m + 2, l + d - 2, m + e - 2),
        (r, t, r + 20, t + 2), (r + d, t, r + d + 20, t + 2),
        (u, v, u + 2, v + 20), (u, v + e, u + 2, v + e + 20),
    ]


def box_writes(mode, portrait, on):
    """The writes to the box registers: select, start and end of each box;
    eight zero selects to switch them off."""
    if not on:
        return [[G_BOX_SELECT, 0]] * 8
    out = []
    for b, (left, top, right, bottom) in enumerate(frame_boxes(mode, portrait)):
        out += [[G_BOX_SELECT, b << 8 | 0x41], [G_BOX_START, left << 16 | top], [G_BOX_END, right << 16 | bottom]]
    return out


def scaler_crop(inp):
    """The crop size the page's source registers show: the whole picture,
    one field of it for an interlaced input (the scaler reads fields)."""
    w, h = inp["width"], inp["height"]
    return (w, h // 2 if inp["interlaced"] else h)


def check_layout(c, rec, regs):
    mode, portrait = rec["mode"], rec["format"] == 70
    pw, ph, tw, th = cells(mode)
    ow, oh = regs(0, G_OUT_HACTIVE), regs(0, G_OUT_VACTIVE)
    tag = f"layout mode {mode} format {rec['format']}"
    for n, inp in enumerate(rec["inputs"]):
        page = n + 1
        c.eq(f"{tag} thumbnail {n} position", regs.signed_pair(page, P_WIN_POS), thumb_origin(mode, n))
        c.eq(f"{tag} thumbnail {n} size", regs.pair(page, P_WIN_SIZE), (tw, th))
        c.eq(f"{tag} thumbnail {n} crop", regs.pair(page, P_SRC_SIZE), scaler_crop(inp))
        x, y = thumb_origin(mode, n)
        c.eq(f"{tag} thumbnail {n} inside the picture", x + tw <= CANVAS_W and y + th <= CANVAS_H, True)
        c.eq(f"{tag} thumbnail {n} off until its signal comes", regs(page, P_CTRL) & 1, 0)
    for k in range(2):
        page = 6 + k
        if portrait:
            w = ph * 1080 // 1920
            want = ((960 * k + (960 - w) // 2, 0), (w, ph))
        else:
            want = ((960 * k, 0), (pw, ph))
        c.eq(f"{tag} pane {k} position", regs.signed_pair(page, P_WIN_POS), want[0])
        c.eq(f"{tag} pane {k} size", regs.pair(page, P_WIN_SIZE), want[1])
        c.eq(f"{tag} pane {k} crop", regs.pair(page, P_SRC_SIZE), (ow, oh))
        c.eq(f"{tag} pane {k} on", regs(page, P_CTRL) & 1, 1)
    for n in range(7):
        c.eq(f"{tag} window {n} memory", regs(n + 1, P_MEM_BASE), n * 30000)
    for n in range(11):
        x, y = marker(mode, n)
        c.eq(f"{tag} marker {n}", regs.pair(n + 1, P_MARK_POS), (x, y))
        c.eq(f"{tag} marker {n} inside the picture", x < CANVAS_W and y < CANVAS_H, True)
    # Outline boxes.
    c.eq(f"{tag} outline cell", regs.pair(19, P_WIN_POS), (2 * tw - 2, 1078 - th))
    c.eq(f"{tag} outline cell size", regs.pair(19, P_WIN_SIZE), (tw + 4, th + 4))
    c.eq(f"{tag} outline cell border", regs(19, P_BORDER), border(True, 4, 4))
    c.eq(f"{tag} outline row", regs.pair(12, P_WIN_POS), (tw, 1080 - th))
    c.eq(f"{tag} outline row size", regs.pair(12, P_WIN_SIZE), (3 * tw, th))
    c.eq(f"{tag} outline row border", regs(12, P_BORDER), border(True, 4, 2))
    # Tally: ordinary borders, the preset's PIP layer input, then the
    # programme's layers 1 and 0 when on.
    want = {page: border(True, 4, 2) for page in range(1, 8)}
    t = rec["tally"]
    pip_mode = t["pipMode"]
    pip = 0 if pip_mode in (0, 16) else 1 if pip_mode == 17 else t["pipLayer"]
    want[t["presetSources"][pip] % 5 + 1] = border(True, 0, 4)
    for n in (1, 0):
        if t["programmeOn"][n]:
            want[t["programmeSources"][n] % 5 + 1] = border(True, 2, 4)
    for page in range(1, 8):
        c.eq(f"{tag} border of page {page}", regs(page, P_BORDER), want[page])
    # Frame boxes, as written in order.
    c.eq(f"{tag} frame boxes", rec["boxWrites"], box_writes(mode, portrait, rec["frameBoxes"]))


def label_on(regs, w):
    return (regs(w, P_LABEL_CTRL) if w <= 10 else regs(w - 10, P_LABEL_CTRL_HIGH)) & 1


def check_full_screen(c, rec, regs):
    s = rec["source"]
    ow, oh = regs(0, G_OUT_HACTIVE), regs(0, G_OUT_VACTIVE)
    tag = f"full screen {s} format {rec['format']}"
    if s >= 5:
        crop = (ow, oh)
        if rec["format"] == 70:
            w = CANVAS_H * 1080 // 1920
            win = ((CANVAS_W - w) // 2, 0, w, CANVAS_H)
        elif ow >= CANVAS_W and oh >= CANVAS_H:
            win = (0, 0, CANVAS_W, CANVAS_H)
        else:
            win = ((CANVAS_W - ow) // 2, (CANVAS_H - oh) // 2, ow, oh)
    else:
        inp = rec["inputs"][s]
        w, h = inp["width"], inp["height"]
        crop = scaler_crop(inp)
        if w >= CANVAS_W and h >= CANVAS_H:
            win = (0, 0, CANVAS_W, CANVAS_H)
        else:
            win = ((CANVAS_W - w) // 2, (CANVAS_H - h) // 2, w, h)
    page = s + 1
    c.eq(f"{tag} position", regs.signed_pair(page, P_WIN_POS), win[:2])
    c.eq(f"{tag} size", regs.pair(page, P_WIN_SIZE), win[2:])
    c.eq(f"{tag} crop", regs.pair(page, P_SRC_SIZE), crop)
    c.eq(f"{tag} memory", regs(page, P_MEM_BASE), 0)
    for n in range(7):
        c.eq(f"{tag} window {n} on", regs(n + 1, P_CTRL) & 1, 1 if n == s else 0)
        c.eq(f"{tag} window {n} border", regs(n + 1, P_BORDER) & 1, 0)
    for w in range(1, 17):
        c.eq(f"{tag} label window {w} off", label_on(regs, w), 0)
    c.eq(f"{tag} boxes off", rec["boxWrites"], box_writes(0, False, False))
    c.eq(f"{tag} outlines off", (regs(19, P_BORDER) | regs(12, P_BORDER)) & 1, 0)
    c.eq(f"{tag} output 0 released", regs(0, G_OUTPUT_ROUTE) >> 9 & 1, 0)


# --- SDI receiver status ----------------------------------------------------

SIZE_CODE = [5, 4, 43, 5, 0, 1] + [44] * 10
RATES = [0, 96, 2398, 24, 4795, 25, 2997, 30, 48, 50, 5994, 60]
RATE_COLUMNS = [23, 24, 25, 29, 30, 50, 59, 60]
# size code: row of formats by rate column; (progressive, interlaced); None: no format.
SDI_TABLE = {
    0: {60: (0, 36)},
    1: {50: (1, 37)},
    4: dict(zip(RATE_COLUMNS, [(9, None), (8, None), (7, None), (6, None), (5, None), (4, None), (3, None),
                               (2, None)])),
    5: dict(zip(RATE_COLUMNS, [(21, None), (19, None), (17, None), (15, None), (13, None), (12, 39), (11, 63),
                               (10, 38)])),
    43: dict(zip(RATE_COLUMNS, [(116, None), (117, None), (118, None), (119, None), (120, None), (121, None),
                                (122, None), (123, None)])),
}


def sdi_format(word):
    if not word >> 10 & 1:
        return 127
    interlaced = not word >> 13 & 1
    size = SIZE_CODE[word & 15]
    index = word >> 4 & 15
    rate = RATES[index] if 2 <= index <= 11 else 0
    if interlaced:
        rate = rate * 2 & 0xFFFF
    if rate > 1000:
        rate //= 100
    entry = SDI_TABLE.get(size, {}).get(rate)
    if entry is None:
        return 127
    fmt = entry[1] if interlaced else entry[0]
    return 127 if fmt is None else fmt


def check_sdi(c, rec, regs):
    n = rec["input"]
    word = regs(n + 1, 80)
    c.eq(f"SDI input {n} status {word:#x}", rec["format"], sdi_format(word))


CHECKS = {
    "colour": check_colour,
    "pip": check_pip,
    "layout": check_layout,
    "fullscreen": check_full_screen,
    "sdi": check_sdi,
}


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    c = Checker()
    records = 0
    with open(sys.argv[1]) as dump:
        for line in dump:
            rec = json.loads(line)
            CHECKS[rec["kind"]](c, rec, Regs(rec["regs"]))
            records += 1
    print(f"{records} records, {c.checks} checks, {c.failed} failed")
    return 1 if c.failed or not records else 0


if __name__ == "__main__":
    sys.exit(main())
