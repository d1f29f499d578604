#!/usr/bin/env python3
"""The reference for the multiview labels and text bitmaps: Pillow renders the
texts from the same Terminus font files (read by Pillow's own PCF reader) and
compares them bit for bit with what the simulated FPGA assembled.

  overlay_peer.py render DIR   writes DIR/client.bits: a caption the way a
                               client renders it for a text window
  overlay_peer.py check DIR    checks every entry of DIR/manifest.txt

Rules, from the device's description: characters 32-126 (others draw as a
space) in columns of 16 pixels (16 x 24 font: the 22 lines of the font's cell
from row 2) or 8 pixels (8 x 16 font: the 16 lines from row 2). Bitmaps sent
to the FPGA are 1 bit a pixel, bit 0 of a byte the leftmost pixel, rows top
first.
"""
import gzip
import os
import sys

from PIL import Image, PcfFontFile

FONTS = os.environ.get("KV_TERMINUS_DIR", "/usr/share/fonts/X11/misc")


def load_font(name):
    with gzip.open(os.path.join(FONTS, name + "_iso-8859-1.pcf.gz"), "rb") as f:
        font = PcfFontFile.PcfFontFile(f)
    # The cell's ascent and descent: the farthest any glyph reaches from the
    # baseline (a character-cell font has them in every glyph).
    boxes = [g[1] for g in font.glyph if g]
    return font, max(-b[1] for b in boxes), max(b[3] for b in boxes)


BIG, BIG_ASCENT, _ = load_font("ter-u22n")
SMALL, SMALL_ASCENT, _ = load_font("ter-u16n")
BOLD, BOLD_ASCENT, BOLD_DESCENT = load_font("ter-u22b")


def draw_text(canvas, text, left, top, font, ascent, column):
    """Each character's glyph in its own column; the cell's top row at top."""
    for k, ch in enumerate(text):
        code = ord(ch)
        if code < 32 or code > 126:
            code = 32
        glyph = font.glyph[code]
        if not glyph:
            continue
        _, dst, _, im = glyph
        canvas.paste(im, (left + k * column + dst[0], top + ascent + dst[1]))


def expected(entry):
    kind, w, h = entry["kind"], int(entry["width"]), int(entry["height"])
    img = Image.new("1", (w, h), 0)
    if kind == "line16":
        draw_text(img, entry["text"], 0, 2, BIG, BIG_ASCENT, 16)
    elif kind == "twoline":
        draw_text(img, entry["text"], 0, 2, BIG, BIG_ASCENT, 16)
        draw_text(img, entry["format"], 0, 24 + 2, SMALL, SMALL_ASCENT, 8)
    elif kind == "testpattern":
        draw_text(img, entry["text"], 0, int(entry["top"]), BIG, BIG_ASCENT, 16)
    elif kind == "client":
        img = client_bitmap()[0]
    else:
        raise ValueError("unknown kind " + kind)
    return img


def lettering(entry):
    """Only the lettering box of an icon, drawn by the project's own hand."""
    text, x0, y0 = entry["text"], int(entry["x"]), int(entry["y"])
    w = int(entry["width"])
    img = Image.new("1", (w, int(entry["height"])), 0)
    advance = BOLD.glyph[ord("M")][0][0]
    draw_text(img, text, x0, y0, BOLD, BOLD_ASCENT, advance)
    box = (x0, y0, x0 + advance * len(text), y0 + BOLD_ASCENT + BOLD_DESCENT)
    return img, box


def client_bitmap():
    """A caption rendered as a client would, at 640 x 24."""
    img = Image.new("1", (640, 24), 0)
    draw_text(img, "Breaking: 1080p50 live @ 19:30", 4, 1, BIG, BIG_ASCENT, 12)
    return img, 640, 24


def pack(img):
    w, h = img.size
    px = img.load()
    out = bytearray()
    for y in range(h):
        for b in range((w + 7) // 8):
            byte = 0
            for bit in range(8):
                x = 8 * b + bit
                if x < w and px[x, y]:
                    byte |= 1 << bit
            out.append(byte)
    return bytes(out)


def read_pbm(path):
    """A PBM as ink 1, background 0 (a PBM's 1 bits are black, which Pillow
    reads as 0)."""
    with open(path, "rb") as f:
        img = Image.open(f).convert("L")
    return img.point(lambda v: 0 if v else 255).convert("1")


def differences(got, want, box=None):
    if got.size != want.size:
        return ["size %s, expected %s" % (got.size, want.size)]
    x0, y0, x1, y1 = box or (0, 0) + got.size
    g, w = got.load(), want.load()
    bad = []
    for y in range(y0, y1):
        for x in range(x0, x1):
            if bool(g[x, y]) != bool(w[x, y]):
                bad.append((x, y))
    return ["%d pixels differ, first at %s" % (len(bad), bad[0])] if bad else []


def picture(img):
    w, h = img.size
    px = img.load()
    return "\n".join("".join("#" if px[x, y] else "." for x in range(w)) for y in range(h))


def check(folder):
    failures = 0
    entries = []
    with open(os.path.join(folder, "manifest.txt")) as f:
        for line in f:
            line = line.rstrip("\n")
            if line:
                entries.append(dict(field.split("=", 1) for field in line.split("\t")))
    for entry in entries:
        got = read_pbm(os.path.join(folder, entry["pbm"]))
        if entry["kind"] == "icon":
            want, box = lettering(entry)
            problems = differences(got, want, box)
        else:
            want = expected(entry)
            problems = differences(got, want)
        name = "%s %r" % (entry["pbm"], entry.get("text"))
        if problems:
            failures += 1
            print("FAIL", name, "; ".join(problems))
            print("got:\n" + picture(got) + "\nexpected:\n" + picture(want))
        else:
            print("ok  ", name)
    if not entries:
        print("FAIL empty manifest")
        return 1
    return 1 if failures else 0


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("render", "check"):
        sys.exit(__doc__)
    folder = sys.argv[2]
    if sys.argv[1] == "render":
        img, w, h = client_bitmap()
        with open(os.path.join(folder, "client.bits"), "wb") as f:
            f.write(pack(img))
        return 0
    return check(folder)


if __name__ == "__main__":
    sys.exit(main())
