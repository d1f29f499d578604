#!/usr/bin/env python3
"""Generates the label glyph tables of controld from Terminus bitmap fonts.

Reads the PCF files of Debian's xfonts-terminus (a small reader of its own,
no imaging library) and writes a C++ source with:
  kLabelFont16x24  95 glyphs (characters 32-126) of 48 bytes: 24 rows of two
                   bytes, low byte first, bit 0 the leftmost pixel; the glyph
                   cell of the 22-line font sits in rows 0-21, rows 22-23 blank
  kLabelFont8x16   95 glyphs of 16 bytes, one a row, bit 0 the leftmost pixel
  kLabelIconRec, kLabelIconOnAir
                   160 x 36 icons, 20 bytes a row: a frame with the lettering
                   REC (after a round dot) or ON AIR, drawn here from the bold
                   22-line font

Usage: make_glyph_tables.py FONT_DIR OUT_CPP
"""
import gzip
import os
import struct
import sys

PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8
PCF_ACCELERATORS = 1 << 1
PCF_COMPRESSED_METRICS = 0x100

FIRST_CHAR, LAST_CHAR = 32, 126
ICON_W, ICON_H = 160, 36


class Pcf:
    """The glyphs of one PCF font as rows of booleans in the font's cell."""

    def __init__(self, path):
        opener = gzip.open if path.endswith(".gz") else open
        with opener(path, "rb") as f:
            self.data = f.read()
        if self.data[:4] != b"\x01fcp":
            raise ValueError(f"{path}: not a PCF font")
        (count,) = struct.unpack_from("<I", self.data, 4)
        self.tables = {}
        for i in range(count):
            kind, fmt, size, offset = struct.unpack_from("<IIII", self.data, 8 + 16 * i)
            self.tables[kind] = (fmt, size, offset)
        self._read_accelerators()
        self._read_metrics()
        self._read_bitmaps()
        self._read_encodings()

    def _table(self, kind):
        fmt, _, offset = self.tables[kind]
        (own_fmt,) = struct.unpack_from("<I", self.data, offset)
        big = bool(own_fmt & (1 << 2))
        return own_fmt, ">" if big else "<", offset + 4

    def _read_accelerators(self):
        kind = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in self.tables else PCF_ACCELERATORS
        _, e, pos = self._table(kind)
        # Eight flag bytes, then font ascent and descent.
        self.ascent, self.descent = struct.unpack_from(e + "ii", self.data, pos + 8)

    def _read_metrics(self):
        fmt, e, pos = self._table(PCF_METRICS)
        self.metrics = []
        if fmt & PCF_COMPRESSED_METRICS:
            (n,) = struct.unpack_from(e + "H", self.data, pos)
            pos += 2
            for i in range(n):
                b = self.data[pos + 5 * i : pos + 5 * i + 5]
                self.metrics.append(tuple(x - 0x80 for x in b))
        else:
            (n,) = struct.unpack_from(e + "I", self.data, pos)
            pos += 4
            for i in range(n):
                self.metrics.append(struct.unpack_from(e + "hhhhh", self.data, pos + 12 * i))

    def _read_bitmaps(self):
        fmt, e, pos = self._table(PCF_BITMAPS)
        (n,) = struct.unpack_from(e + "I", self.data, pos)
        pos += 4
        self.offsets = struct.unpack_from(e + "%dI" % n, self.data, pos)
        pos += 4 * n + 16
        self.bitmap_base = pos
        self.pad = 1 << (fmt & 3)
        self.msbit_first = bool(fmt & (1 << 3))
        self.msbyte_first = bool(fmt & (1 << 2))
        self.unit = 1 << ((fmt >> 4) & 3)

    def _read_encodings(self):
        _, e, pos = self._table(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, default = struct.unpack_from(e + "hhhhh", self.data, pos)
        pos += 10
        cols = max2 - min2 + 1
        count = cols * (max1 - min1 + 1)
        indices = struct.unpack_from(e + "%dH" % count, self.data, pos)
        self.encoding = {}
        for i, glyph in enumerate(indices):
            if glyph != 0xFFFF:
                self.encoding[(min1 + i // cols) * 256 + min2 + i % cols] = glyph

    def cell_width(self):
        return self.metrics[self.encoding[ord("M")]][2]

    def cell_height(self):
        return self.ascent + self.descent

    def glyph(self, code):
        """Rows (top first) of the character's cell, each a list of 0/1."""
        w, h = self.cell_width(), self.cell_height()
        cell = [[0] * w for _ in range(h)]
        if code not in self.encoding:
            return cell
        index = self.encoding[code]
        lsb, rsb, _, ascent, descent = self.metrics[index]
        gw, gh = rsb - lsb, ascent + descent
        stride = ((gw + 7) // 8 + self.pad - 1) // self.pad * self.pad
        base = self.bitmap_base + self.offsets[index]
        for y in range(gh):
            row = self.data[base + y * stride : base + (y + 1) * stride]
            row = self._unit_order(row)
            for x in range(gw):
                byte = row[x // 8]
                bit = (byte >> (7 - x % 8)) & 1 if self.msbit_first else (byte >> (x % 8)) & 1
                cx, cy = lsb + x, self.ascent - ascent + y
                if bit and 0 <= cx < w and 0 <= cy < h:
                    cell[cy][cx] = 1
        return cell

    def _unit_order(self, row):
        # Bytes within a scan unit are stored in the font's byte order.
        if self.unit == 1 or self.msbyte_first:
            return row
        out = bytearray()
        for i in range(0, len(row), self.unit):
            out += row[i : i + self.unit][::-1]
        return bytes(out)


def pack_rows(rows, width_bytes):
    """Rows of 0/1 pixels as bytes, bit 0 the leftmost pixel."""
    out = bytearray()
    for row in rows:
        for b in range(width_bytes):
            byte = 0
            for bit in range(8):
                x = b * 8 + bit
                if x < len(row) and row[x]:
                    byte |= 1 << bit
            out.append(byte)
    return bytes(out)


def font_table(font, cell_w, cell_h):
    if font.cell_width() > cell_w or font.cell_height() > cell_h:
        raise ValueError("font cell larger than the table's glyph")
    out = bytearray()
    for code in range(FIRST_CHAR, LAST_CHAR + 1):
        rows = [r + [0] * (cell_w - len(r)) for r in font.glyph(code)]
        rows += [[0] * cell_w for _ in range(cell_h - len(rows))]
        out += pack_rows(rows, cell_w // 8)
    return bytes(out)


def draw_icon(font, text, dot):
    """A 2-pixel frame (corner pixels cut) around the lettering, optionally
    after a filled round dot. Returns the bytes and where the lettering starts."""
    px = [[0] * ICON_W for _ in range(ICON_H)]
    for y in range(ICON_H):
        for x in range(ICON_W):
            edge = x < 2 or x >= ICON_W - 2 or y < 2 or y >= ICON_H - 2
            tip = x in (0, ICON_W - 1) and y in (0, ICON_H - 1)
            if edge and not tip:
                px[y][x] = 1
    gw, gh = font.cell_width(), font.cell_height()
    text_w = gw * len(text)
    left = 8 if not dot else 0
    if dot:
        cx, cy, r = 24, ICON_H // 2, 9
        for y in range(ICON_H):
            for x in range(ICON_W):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r:
                    px[y][x] = 1
        left = 44
    x0 = left + (ICON_W - 8 - left - text_w) // 2
    y0 = (ICON_H - gh) // 2
    for k, ch in enumerate(text):
        for gy, row in enumerate(font.glyph(ord(ch))):
            for gx, bit in enumerate(row):
                if bit:
                    px[y0 + gy][x0 + k * gw + gx] = 1
    return pack_rows(px, ICON_W // 8), (x0, y0)


def c_array(name, data):
    lines = [f"const uint8_t {name}[{len(data)}] = {{"]
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02X" % b for b in data[i : i + 16]) + ",")
    lines.append("};")
    return "\n".join(lines)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    font_dir, out_path = sys.argv[1], sys.argv[2]
    path = lambda name: os.path.join(font_dir, name + "_iso-8859-1.pcf.gz")
    big, small, bold = Pcf(path("ter-u22n")), Pcf(path("ter-u16n")), Pcf(path("ter-u22b"))
    rec, rec_at = draw_icon(bold, "REC", True)
    on_air, on_air_at = draw_icon(bold, "ON AIR", False)
    parts = [
        "// Generated by daemon/video/fonts/make_glyph_tables.py from the Terminus",
        "// fonts (SIL Open Font License 1.1, see TERMINUS-OFL.txt beside this file).",
        '#include "label_glyphs.h"',
        "",
        c_array("kLabelFont16x24", font_table(big, 16, 24)),
        c_array("kLabelFont8x16", font_table(small, 8, 16)),
        c_array("kLabelIconRec", rec),
        c_array("kLabelIconOnAir", on_air),
        f"const LabelIconLettering kLabelIconRecLettering = {{{rec_at[0]}, {rec_at[1]}}};",
        f"const LabelIconLettering kLabelIconOnAirLettering = {{{on_air_at[0]}, {on_air_at[1]}}};",
        "",
    ]
    tmp = out_path + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(parts))
    os.replace(tmp, out_path)


if __name__ == "__main__":
    main()
