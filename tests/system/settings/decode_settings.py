#!/usr/bin/env python3
"""Independent decoder of controld's settings files.

Written from the stored record layouts (little-endian, byte offsets), not from
the daemon's headers. Two commands:

  decode_settings.py cold-start DIR   check DIR (the settings folder) after a
                                      start with an empty folder
  decode_settings.py get DIR NAME...  print NAME=value for decoded fields
"""
import os
import struct
import sys

USER_SIZE, PREF_SIZE, BOARD_SIZE, VIEW_SIZE, DEVINFO_SIZE = 3028, 112, 636, 740, 220
HEAD_MAGIC, TAIL_MAGIC, PREF_ID, VIEW_VALID = 0x20250CDA, 0x00123456, 0x06247638, 0x12345678

# Offsets inside save0.sav
INPUT_TIMING, TIMING_SIZE = 4, 22
INPUT_CFG, INPUT_CFG_SIZE = 356, 36
INPUT_AUX, INPUT_AUX_SIZE = 536, 24
PGM_LAYER, LAYER_SIZE = 656, 30
OUTPUT_TIMING, OUTPUT_TIMING_SIZE = 776, 28
OUTPUT_PORT, OUTPUT_PORT_SIZE = 916, 16
VIEW = 980                      # embedded view, same layout as a view file
PGM_OVERLAY, OVERLAY_SIZE = 1720, 82
AUDIO, AUDIO_SIZE = 1840, 456
BT_NAME = 2297
KEY_LEDS, KEY_COUNT = 2359, 37  # brightness, then state, red, green, blue, 37 bytes each
MV_LABEL, MV_LABEL_SIZE = 2510, 22
VFA_TIME, VFA_INPUT = 2960, 2976

# Offsets inside AudioBoardSetting.sav: effect stage t of channel i lies at
# STAGE_AT[t] + STAGE_LEN[t] * i, 16-bit values (stage 3 signed).
B_FLAG8, B_MIC_FLAG1, B_MIC_FLAG4, B_MIC_GAIN, B_WORD18, B_MIC_LEVEL = 4, 5, 8, 12, 18, 50
STAGE_AT, STAGE_LEN = (26, 62, 486, 542, 606), (6, 106, 14, 16, 6)
STAGE_DEFAULTS = (
    (0, 0, 0),
    (1, 0, 0, 1, 0, 100, 724, 768, 1, 0, 800, 724, 256, 1, 0, 3000, 724, 512) + (0,) * 35,
    (0, 50, 100, 100, 60, 50, 0),
    (0, 7500, -200, 400, 1000, 0, 100, 100),
    (0, 200, 130),
)

# Offsets inside a view record
V_PST_LAYER, V_PST_OVERLAY, V_CROPS, V_AUDIO, V_VALIDITY = 16, 136, 218, 280, 736

# Colour of each front-panel key after a reset: white, but key 33 magenta,
# 34 green, 35 blue and 36 yellow.
KEY_COLOURS = [(255, 255, 255)] * 33 + [(255, 0, 255), (0, 255, 0), (0, 0, 255), (255, 255, 0)]


def u8(b, o):
    return b[o]


def u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def u32(b, o):
    return struct.unpack_from("<I", b, o)[0]


def text(b, o, n):
    return b[o:o + n].split(b"\0", 1)[0].decode("latin-1")


def timing(b, o, whole_frame):
    """An input TimingRecord or an OutputTiming: the fields both share."""
    return {
        "format": u8(b, o), "polarity": u8(b, o + 1),
        "hTotal": u16(b, o + 2), "vTotal": u16(b, o + 4),
        "hStart": u16(b, o + 6), "vStart": u16(b, o + 8),
        "hActive": u16(b, o + 10), ("vActive" if whole_frame else "vActiveField"): u16(b, o + 12),
        "hSync": u16(b, o + 14), "vSync": u16(b, o + 16),
        "byte18": u8(b, o + 18), "rate": u8(b, o + 20),
    }


def layer(b, o):
    return {
        "source": u8(b, o),
        "crop": tuple(u16(b, o + 4 + 2 * i) for i in range(4)),
        "window": tuple(u16(b, o + 12 + 2 * i) for i in range(4)),
        "on": u8(b, o + 20), "byte22": u8(b, o + 22),
        "bytes23": tuple(b[o + 23:o + 28]),
    }


def board_stage(a, t, i):
    n = STAGE_LEN[t] // 2
    return struct.unpack_from(("<%dh" if t == 3 else "<%dH") % n, a, STAGE_AT[t] + STAGE_LEN[t] * i)


def board_summary(a):
    """Switches, gains and levels of the effect board's record."""
    levels = struct.unpack_from("<4H", a, B_MIC_LEVEL)
    return "flag8=%d flag1=%d,%d flag4=%d,%d gain=%d,%d levelA=%d,%d levelB=%d,%d" % (
        (u8(a, B_FLAG8), u8(a, B_MIC_FLAG1), u8(a, B_MIC_FLAG1 + 1), u8(a, B_MIC_FLAG4), u8(a, B_MIC_FLAG4 + 1))
        + struct.unpack_from("<2H", a, B_MIC_GAIN) + (levels[0], levels[2], levels[1], levels[3]))


def key_led(u, key):
    """(state, red, green, blue) of one key in the key LED table."""
    return tuple(u8(u, KEY_LEDS + 1 + KEY_COUNT * part + key) for part in range(4))


def quad(b, o):
    return ".".join(str(x) for x in b[o:o + 4])


def audio_channel(b, o):
    return {
        "on": u8(b, o), "volume": u8(b, o + 1), "hdmiEmbed": u8(b, o + 2),
        "delay": struct.unpack_from("<ii", b, o + 4),
        "gainIndex": u8(b, o + 12),
        "gainPreset": struct.unpack_from("<5I", b, o + 16),
    }


class Checker:
    def __init__(self):
        self.failures = []
        self.count = 0

    def eq(self, what, got, want):
        self.count += 1
        if got != want:
            self.failures.append(f"{what}: got {got!r}, want {want!r}")


# Row 82 "4096x2160x60" and row 10 "1920x1080x60" of the format table.
ROW_82 = {"format": 82, "polarity": 0, "hTotal": 4400, "vTotal": 2250, "hStart": 216, "vStart": 82,
          "hActive": 4096, "vActiveField": 2160, "hSync": 88, "vSync": 10, "byte18": 0, "rate": 60}
ROW_10 = {"format": 10, "polarity": 0, "hTotal": 2200, "vTotal": 1125, "hStart": 192, "vStart": 41,
          "hActive": 1920, "vActive": 1080, "hSync": 44, "vSync": 5, "byte18": 0, "rate": 60}


def check_cold_start(folder):
    c = Checker()
    names = sorted(os.listdir(folder))
    c.eq("files", names, ["AudioBoardSetting.sav", "UserPref.sav", "save0.sav"])
    sizes = {n: os.path.getsize(os.path.join(folder, n)) for n in names}
    c.eq("UserPref.sav size", sizes.get("UserPref.sav"), PREF_SIZE)
    c.eq("save0.sav size", sizes.get("save0.sav"), USER_SIZE)
    c.eq("AudioBoardSetting.sav size", sizes.get("AudioBoardSetting.sav"), BOARD_SIZE)
    if c.failures:
        return c

    p = open(os.path.join(folder, "UserPref.sav"), "rb").read()
    c.eq("pref id", u32(p, 0), PREF_ID)
    c.eq("pref autosave interval", u16(p, 6), 2000)
    c.eq("pref byte 8", u8(p, 8), 1)
    c.eq("pref dhcp", u8(p, 9), 1)
    c.eq("pref address", tuple(p[10:14]), (192, 168, 0, 100))
    c.eq("pref gateway", tuple(p[14:18]), (192, 168, 0, 1))
    c.eq("pref mask", tuple(p[18:22]), (255, 255, 255, 0))
    c.eq("pref map", tuple(p[42:50]), tuple(range(8)))
    c.eq("pref fan automatic, step", (u8(p, 50), u8(p, 51)), (1, 1))

    a = open(os.path.join(folder, "AudioBoardSetting.sav"), "rb").read()
    c.eq("board magic words", (u32(a, 0), u32(a, 632)), (HEAD_MAGIC, TAIL_MAGIC))
    # The microphone gains start as the mixer's volumes of channels 6 and 7.
    c.eq("board switches, gains, levels", board_summary(a),
         "flag8=1 flag1=1,0 flag4=2,2 gain=50,50 levelA=0,0 levelB=20,20")
    c.eq("board words 18", struct.unpack_from("<3H", a, B_WORD18), (0, 0, 0))
    for t in range(5):
        for i in range(3):
            c.eq(f"board stage {t} channel {i}", board_stage(a, t, i), STAGE_DEFAULTS[t])
    used = [(4, 7), (8, 10), (12, 16), (18, 24), (26, 44), (50, 58), (62, 380), (486, 528), (542, 590), (606, 624)]
    spare = bytes(a[o] for o in range(4, 632) if not any(lo <= o < hi for lo, hi in used))
    c.eq("board reserved bytes", spare, bytes(len(spare)))

    u = open(os.path.join(folder, "save0.sav"), "rb").read()
    c.eq("user magic words", (u32(u, 0), u32(u, 3024)), (HEAD_MAGIC, TAIL_MAGIC))
    for i in range(9):
        c.eq(f"input timing {i}", timing(u, INPUT_TIMING + TIMING_SIZE * i, False), ROW_82)
        c.eq(f"input timing {i} bytes 19, 21", (u8(u, INPUT_TIMING + TIMING_SIZE * i + 19),
                                                 u8(u, INPUT_TIMING + TIMING_SIZE * i + 21)), (0, 0))
    for i in range(9, 16):
        o = INPUT_TIMING + TIMING_SIZE * i
        c.eq(f"input timing {i} (unused)", u[o:o + TIMING_SIZE], bytes(TIMING_SIZE))
    for i in range(5):
        o = OUTPUT_TIMING + OUTPUT_TIMING_SIZE * i
        c.eq(f"output timing {i}", timing(u, o, True), ROW_10)
        c.eq(f"output timing {i} transition ms", u32(u, o + 24), 1000)
        o = INPUT_CFG + INPUT_CFG_SIZE * i
        c.eq(f"input {i} crop and scale", tuple(u16(u, o + 4 + 2 * k) for k in range(8)),
             (0, 0, 4096, 2160, 0, 0, 4096, 2160))
        c.eq(f"input {i} bytes 20, 21", (u8(u, o + 20), u8(u, o + 21)), (128, 1))
        c.eq(f"input {i} picture adjust", tuple(u[o + 22:o + 29]), (50, 50, 50, 50, 128, 128, 128))
        c.eq(f"input {i} extra, stage, source type", (u8(u, o + 32), u8(u, o + 33), u8(u, o + 35)), (50, 0, 2))
        o = INPUT_AUX + INPUT_AUX_SIZE * i
        c.eq(f"input aux {i}", (u8(u, o + 2), u16(u, o + 6), u16(u, o + 8), u16(u, o + 10)), (1, 208, 208, 208))
    for i in range(2):
        o = OUTPUT_PORT + OUTPUT_PORT_SIZE * i
        c.eq(f"output port {i}", (u8(u, o + 1), u8(u, o + 3), u16(u, o + 4), u16(u, o + 6), u16(u, o + 8),
                                  u16(u, o + 10)), (1, 0, 192, 41, 1920, 1080))
    for i in range(4):
        c.eq(f"programme layer {i}", layer(u, PGM_LAYER + LAYER_SIZE * i),
             {"source": i, "crop": (0, 0, 4096, 2160), "window": (0, 0, 1920, 1080), "on": 1, "byte22": 5,
              "bytes23": (50,) * 5})
    c.eq("work mode, multiview, flag 950, pip layer, after reset, view, last view",
         tuple(u[948:955]), (1, 0, 1, 0, 1, 0, 0))
    c.eq("custom width, height, rate", struct.unpack_from("<3I", u, 960), (1024, 768, 60))
    c.eq("bytes 976-979", tuple(u[976:980]), (1, 10, 0, 5))

    ov = u[PGM_OVERLAY:PGM_OVERLAY + OVERLAY_SIZE]
    c.eq("overlay byte 2", u8(ov, 2), 3)
    c.eq("overlay logo, still, background, text indexes", (ov[12], ov[18], ov[24], ov[30]), (1, 1, 1, 1))
    c.eq("overlay feather width, positions", (u16(ov, 42), u16(ov, 44), u16(ov, 46)), (700, 30, 30))
    c.eq("overlay pip mode", u8(ov, 49), 16)
    c.eq("overlay dsk bytes", tuple(ov[52:55]), (3, 255, 0))
    c.eq("overlay dsk words", struct.unpack_from("<9H", ov, 56), (0, 48, 200, 1232, 560, 200, 0, 255, 0))
    c.eq("overlay chroma words", struct.unpack_from("<3H", ov, 76), (612, 412, 512))
    c.eq("multiview level display", u8(u, 1834), 1)

    for ch in range(12):
        got = audio_channel(u, AUDIO + 36 * ch)
        if ch < 9:
            presets = {6: (2, (7, 8, 3, 0, 0)), 7: (1, (7, 8, 3, 0, 0)), 8: (3, (0, 0, 0, 0, 0))}
            index, preset = presets.get(ch, (0, (0, 0, 0, 0, 0)))
            want = {"on": 1, "volume": 50, "hdmiEmbed": 0, "delay": (0, 0), "gainIndex": index, "gainPreset": preset}
        else:
            want = dict(got, on=1, volume=0, hdmiEmbed=1, delay=(0, 0))
        c.eq(f"audio channel {ch}", got, want)
    for k in range(3):
        o = AUDIO + 432 + 6 * k
        c.eq(f"audio output {k}", (u8(u, o), u16(u, o + 2), u16(u, o + 4)), (1, 50, 1023))
    c.eq("audio HDMI switches, port sources", tuple(u[AUDIO + 450:AUDIO + 455]), (1, 1, 1, 6, 7))
    c.eq("bluetooth on", u8(u, 2296), 1)
    c.eq("bluetooth name", text(u, BT_NAME, 32), "kova-quarn_s")
    c.eq("auto view switch seconds", u32(u, 2336), 5)
    c.eq("output layers", tuple(u[2341:2344]), (1, 0, 1))
    c.eq("view frame, byte 2357, retake", tuple(u[2356:2359]), (1, 1, 1))
    c.eq("fan mode, level", tuple(u[2508:2510]), (0, 40))
    c.eq("key LED brightness", u8(u, KEY_LEDS), 100)
    c.eq("key LEDs", [key_led(u, k) for k in range(KEY_COUNT)], [(1,) + KEY_COLOURS[k] for k in range(KEY_COUNT)])

    labels = [text(u, MV_LABEL + MV_LABEL_SIZE * i + 2, 20) for i in range(20)]
    c.eq("labels", labels, [f"HDMI {i}" for i in range(5)] + ["PREVIEW", "PROGRAM"] + ["N/A"] * 13)

    c.eq("audio-follow-video switches", tuple(u[2952:2958]), (0,) * 6)
    c.eq("audio-follow-video times", struct.unpack_from("<4I", u, VFA_TIME), (300, 2000, 6000, 6000))
    c.eq("audio-follow-video map", [tuple(u[VFA_INPUT + 5 * i:VFA_INPUT + 5 * i + 5]) for i in range(9)],
         [(0, ch, 20, 0, 0) for ch in (6, 7, 8, 5, 0, 1, 2, 3, 4)])

    v = u[VIEW:VIEW + VIEW_SIZE]
    c.eq("embedded view validity", u32(v, V_VALIDITY), VIEW_VALID)
    c.eq("embedded view byte 0", u8(v, 0), 0)
    c.eq("embedded view layer sources", [u8(v, V_PST_LAYER + LAYER_SIZE * i) for i in range(4)], [1, 1, 2, 3])
    for i in range(4):
        got = layer(v, V_PST_LAYER + LAYER_SIZE * i)
        want = layer(u, PGM_LAYER + LAYER_SIZE * i)
        got.pop("source"), want.pop("source")
        c.eq(f"embedded view layer {i}", got, want)
    c.eq("embedded view overlay", v[V_PST_OVERLAY:V_PST_OVERLAY + OVERLAY_SIZE], ov)
    c.eq("embedded view audio", v[V_AUDIO:V_AUDIO + AUDIO_SIZE], u[AUDIO:AUDIO + AUDIO_SIZE])
    return c


def get_fields(folder, names):
    u = open(os.path.join(folder, "save0.sav"), "rb").read()
    out = {}
    for name in names:
        kind, _, arg = name.partition(":")
        if kind == "output0":
            t = timing(u, OUTPUT_TIMING, True)
            out[name] = f"{t['format']} {t['hActive']}x{t['vActive']} {t['hTotal']}x{t['vTotal']} {t['rate']}"
        elif kind == "custom":
            out[name] = "%dx%dx%d" % struct.unpack_from("<3I", u, 960)
        elif kind == "label":
            out[name] = text(u, MV_LABEL + MV_LABEL_SIZE * int(arg) + 2, 20)
        elif kind == "btname":
            out[name] = text(u, BT_NAME, 32)
        elif kind == "board":
            out[name] = board_summary(open(os.path.join(folder, "AudioBoardSetting.sav"), "rb").read())
        elif kind == "keyled":
            state, red, green, blue = key_led(u, int(arg))
            out[name] = "%d %d,%d,%d" % (state, red, green, blue)
        elif kind == "brightness":
            out[name] = str(u8(u, KEY_LEDS))
        elif kind == "afterreset":
            out[name] = str(u8(u, 952))
        elif kind == "fan":
            out[name] = "%d %d" % (u8(u, 2508), u8(u, 2509))
        elif kind == "net":
            p = open(os.path.join(folder, "UserPref.sav"), "rb").read()
            out[name] = "dhcp=%d ip=%s gw=%s mask=%s dns=%s" % (u8(p, 9), quad(p, 10), quad(p, 14), quad(p, 18),
                                                                 quad(p, 22))
        elif kind == "viewcrop":
            view, index = (int(x) for x in arg.split(","))
            vb = open(os.path.join(folder, f"view{view}.sav"), "rb").read()
            out[name] = "%d,%d,%d,%d %dx%d" % struct.unpack_from("<6H", vb, V_CROPS + 12 * index)
        elif kind == "views":
            out[name] = " ".join(str(n) for n in range(36) if view_valid(folder, n))
        elif kind == "viewlayer":
            view, index = (int(x) for x in arg.split(","))
            vb = open(os.path.join(folder, f"view{view}.sav"), "rb").read()
            l = layer(vb, V_PST_LAYER + LAYER_SIZE * index)
            out[name] = "%d %d,%d,%d,%d" % ((l["source"],) + l["window"])
        else:
            raise SystemExit(f"unknown field {name}")
    return out


def view_valid(folder, n):
    path = os.path.join(folder, f"view{n}.sav")
    if not os.path.exists(path):
        return False
    data = open(path, "rb").read()
    return len(data) == VIEW_SIZE and u32(data, V_VALIDITY) == VIEW_VALID


def main(argv):
    if len(argv) >= 3 and argv[1] == "cold-start":
        c = check_cold_start(argv[2])
        for f in c.failures:
            print("FAIL", f)
        print(f"{c.count} checks, {len(c.failures)} failed")
        return 1 if c.failures else 0
    if len(argv) >= 4 and argv[1] == "get":
        for k, v in get_fields(argv[2], argv[3:]).items():
            print(f"{k}={v}")
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
