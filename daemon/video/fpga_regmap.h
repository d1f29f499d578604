// The FPGA register map: register numbers and the fields inside them, as one
// list. Registers are 32 bits wide; an address is page << 8 | register. Page 0
// holds the global registers; every other page is one layer or window of the
// mixer and uses the page register numbers below. Accessors (fpga_regs.h) are
// built from these fields and never cache a value: each read goes to the FPGA.
#pragma once
#include <cstdint>

constexpr uint16_t FpgaAddr(int page, int reg) { return uint16_t((page & 0x7F) << 8 | (reg & 0xFF)); }

// A field: register, lowest bit and width. Global fields live on page 0.
struct FpgaField {
  uint8_t reg;
  uint8_t shift;
  uint8_t width;
  constexpr uint32_t mask() const { return (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u) << shift; }
  constexpr uint32_t put(uint32_t word, uint32_t value) const { return (word & ~mask()) | ((value << shift) & mask()); }
  constexpr uint32_t get(uint32_t word) const { return (word & mask()) >> shift; }
};

// Global registers (page 0).
enum FpgaGlobalReg : uint8_t {
  G_VERSION = 1,        // bits 15-8 major, 7-0 minor; 0 or 0xFFFF until the FPGA runs
  G_CONTROL = 2,        // bit 0 start pulse, bit 4 LVDS reset
  G_OUTPUT_CTRL = 3,    // written 8 after a new output timing
  G_LABEL_LEVEL = 11,   // written 160 before the multiview labels are drawn
  G_LAYER_SOURCE = 12,  // nibble k: input on video layer page 8+k; nibbles 4, 5: direct inputs
  G_OUTPUT_ROUTE = 14,  // 2-bit source per output, four-layer, holds, direct-input slots, flag 24
  G_CAPTURE = 15,       // bit 16: take the input frame into picture memory
  G_TAKE_CTRL = 16,     // bit 0 go, bit 1 manual mix, bit 2 manual wipe, bits 8-11 routing
  G_TAKE_STATUS = 17,   // bit 0 take done, bit 1 bank A on the programme output
  G_EFFECT = 18,        // transition effect number
  G_WIPE_STEP_H = 19,   // wipe steps per frame, 1-1023
  G_WIPE_STEP_V = 20,
  G_MIX_STEP = 21,     // mix step per frame, 1-1023
  G_TBAR_MIX = 22,     // manual mix position 0-1024
  G_TBAR_WIPE_H = 26,  // manual wipe position
  G_TBAR_WIPE_V = 27,
  G_WIPE_X = 28,  // wipe area
  G_WIPE_Y = 29,
  G_WIPE_W = 30,
  G_WIPE_H = 31,
  G_AUDIO_BUS = 37,           // six 2-bit bus selectors
  G_AUDIO_ROUTE = 38,         // byte n: source of audio output n
  G_AUDIO_MIX = 39,           // three 10-bit mix masks
  G_RUN = 41,                 // 1: mixer running
  G_INPUT_SELECT = 64,        // bits 0-3: source-select bit of inputs 0-3
  G_TESTPATTERN_COLOR = 126,  // 10 bits a channel: blue 20-29, green 10-19, red 0-9
  G_TESTPATTERN_MODE = 127,   // 0 pattern type 1, 4 solid colour
  G_OUT_POLARITY = 128,       // 0 while the timing is written, then polarity code << 8
  G_OUT_HTOTAL = 129,
  G_OUT_HACTIVE = 130,
  G_OUT_HFP = 131,
  G_OUT_HBP = 132,
  G_OUT_HSYNC = 133,
  G_OUT_VTOTAL = 134,
  G_OUT_VACTIVE = 135,
  G_OUT_VFP = 136,
  G_OUT_VBP = 137,
  G_OUT_VSYNC = 138,
  G_BOX_SELECT = 144,  // box b as (b << 8) | 0x41; 0 switches the boxes off
  G_BOX_START = 145,   // x << 16 | y
  G_BOX_END = 146,
};

// Registers of a layer or window page (pages 1-22).
enum FpgaPageReg : uint8_t {
  P_CTRL = 0,      // bit 0 on, bit 1 freeze, bit 8 interlaced source
  P_SRC_POS = 2,   // x << 16 | y
  P_SRC_SIZE = 3,  // w << 16 | h
  P_WIN_POS = 4,
  P_WIN_SIZE = 5,
  P_FEATHER = 6,
  P_FEATHER_POS = 7,
  P_BORDER = 9,     // bit 0 on, bits 1-3 width code, bits 4-7 colour code
  P_ALPHA = 10,     // opacity 0-256
  P_STATUS = 15,    // bit 0 layer ready (read only), bit 1 update hold
  P_KEY_CTRL = 16,  // bit 0 downstream key, bit 1 chroma key
  P_KEY_A = 17,
  P_KEY_B = 18,
  P_KEY_C = 19,
  P_KEY_D = 20,
  P_SCL_SRC_POS = 21,
  P_SCL_SRC_SIZE = 22,
  P_SCL_DST_POS = 23,
  P_SCL_DST_SIZE = 24,
  P_SCL_MID_SIZE = 25,
  P_SCL_VDOWN = 26,  // 16.16 scale factors
  P_SCL_HDOWN = 27,
  P_SCL_VUP = 28,
  P_SCL_HUP = 29,
  P_MEM_BASE = 30,  // bank << 30 | base address
  P_SCL_TAPS = 31,
  P_CLIP_POS = 26,    // background pages 13 and 15: clip window origin
  P_CLIP_SIZE = 27,   // (w - 1) << 16 | (h - 1)
  P_LABEL_CTRL = 32,  // label windows 0-10; windows 11-20 use these + 16 on page w - 10
  P_LABEL_DATA = 33,
  P_LABEL_POS = 34,
  P_LABEL_SIZE = 35,
  P_AUDIO_FLAG = 36,  // 1 shows the page's audio level display
  P_MARK_POS = 37,
  P_AUDIO_GAIN = 38,   // 0-256
  P_AUDIO_CTRL = 39,   // bit 0 channel on; pages 7+p: bit 8 delay, bit 9 echo
  P_AUDIO_LEVEL = 40,  // two 8-bit levels, bits 0-7 and 16-23 (read only)
  P_AUDIO_DELAY = 41,  // pages 7+p
  P_AUDIO_ECHO = 42,   // pages 7+p, six taps 42-47
  P_INPUT_CTRL = 64,   // pages n+1: colour-stage flag of input n
  P_CSC_COEF = 65,     // pages n+1: coefficients 0-12 in 65-77
  P_SDI_STATUS = 80,   // pages n+1, inputs 0-3 (read only)
  P_SDI_CLEAR = 81,
  T_BITMAP_SIZE = 129,  // text pages 18 and 22
  T_LOAD = 130,
  T_MODE = 131,
  T_SCROLL_STEP = 132,
  T_SCROLL_ON = 133,
  T_BLOCKS = 135,
  T_COLOR_A = 136,
  T_COLOR_B = 137,
};

constexpr int kFpgaLabelRegsHigh = 16;  // label windows 11-20: P_LABEL_* + 16

// Fields.
constexpr FpgaField F_VERSION_MINOR{G_VERSION, 0, 8};
constexpr FpgaField F_VERSION_MAJOR{G_VERSION, 8, 8};
constexpr FpgaField F_CONTROL_START{G_CONTROL, 0, 1};
constexpr FpgaField F_CONTROL_LVDS_RESET{G_CONTROL, 4, 1};
constexpr FpgaField F_ROUTE_FOUR_LAYER{G_OUTPUT_ROUTE, 8, 1};
constexpr FpgaField F_ROUTE_FLAG24{G_OUTPUT_ROUTE, 24, 1};
constexpr FpgaField F_CAPTURE{G_CAPTURE, 16, 1};
constexpr FpgaField F_TAKE_GO{G_TAKE_CTRL, 0, 1};
constexpr FpgaField F_TAKE_MANUAL_MIX{G_TAKE_CTRL, 1, 1};
constexpr FpgaField F_TAKE_MANUAL_WIPE{G_TAKE_CTRL, 2, 1};
constexpr FpgaField F_TAKE_ROUTING{G_TAKE_CTRL, 8, 4};
constexpr FpgaField F_TAKE_DONE{G_TAKE_STATUS, 0, 1};
constexpr FpgaField F_BANK_A_ON_PROGRAMME{G_TAKE_STATUS, 1, 1};
constexpr uint32_t kTBarFinishedMask = 0xD;  // G_TAKE_STATUS bits read as the T-bar finish test
constexpr FpgaField F_INPUT_SELECT{G_INPUT_SELECT, 0, 4};
constexpr FpgaField F_RUN{G_RUN, 0, 1};

constexpr FpgaField F_LAYER_ON{P_CTRL, 0, 1};
constexpr FpgaField F_LAYER_FREEZE{P_CTRL, 1, 1};
constexpr FpgaField F_LAYER_INTERLACED{P_CTRL, 8, 1};
constexpr FpgaField F_ALPHA{P_ALPHA, 0, 16};
constexpr FpgaField F_LAYER_READY{P_STATUS, 0, 1};
constexpr FpgaField F_LAYER_HOLD{P_STATUS, 1, 1};
constexpr FpgaField F_KEY_CTRL{P_KEY_CTRL, 0, 8};
constexpr FpgaField F_KEY_DOWNSTREAM{P_KEY_CTRL, 0, 1};
constexpr FpgaField F_KEY_CHROMA{P_KEY_CTRL, 1, 1};
constexpr FpgaField F_KEY_A{P_KEY_A, 0, 8};
constexpr FpgaField F_LABEL_ON{P_LABEL_CTRL, 0, 1};
constexpr FpgaField F_LABEL_LOAD{P_LABEL_CTRL, 1, 1};
constexpr FpgaField F_LABEL_STYLE{P_LABEL_CTRL, 2, 3};
constexpr FpgaField F_LABEL_LEVEL{P_LABEL_CTRL, 8, 8};
constexpr FpgaField F_AUDIO_CHANNEL_ON{P_AUDIO_CTRL, 0, 1};
constexpr FpgaField F_AUDIO_DELAY_ON{P_AUDIO_CTRL, 8, 1};
constexpr FpgaField F_AUDIO_ECHO_ON{P_AUDIO_CTRL, 9, 1};
constexpr FpgaField F_INPUT_FLAG{P_INPUT_CTRL, 0, 1};
constexpr FpgaField F_LOW16{0, 0, 16};  // register given by the caller
constexpr FpgaField F_HIGH16{0, 16, 16};

// Fields with an index: 2-bit source of output k, hold of output k, input of
// video layer k, direct input of slot s, byte n of the audio route.
constexpr FpgaField F_OUTPUT_SOURCE(int k) { return {G_OUTPUT_ROUTE, uint8_t(2 * k), 2}; }
constexpr FpgaField F_OUTPUT_HOLD(int k) { return {G_OUTPUT_ROUTE, uint8_t(9 + k), 1}; }
constexpr FpgaField F_DIRECT_INPUT_ON(int slot) { return {G_OUTPUT_ROUTE, uint8_t(16 + slot), 1}; }
constexpr FpgaField F_LAYER_SOURCE(int k) { return {G_LAYER_SOURCE, uint8_t(4 * k), 4}; }
constexpr FpgaField F_DIRECT_INPUT(int slot) { return {G_LAYER_SOURCE, uint8_t(16 + 4 * slot), 4}; }
constexpr FpgaField F_AUDIO_ROUTE(int n) { return {G_AUDIO_ROUTE, uint8_t(8 * n), 8}; }

// Pages.
constexpr int kFpgaPages = 128;
constexpr int kPageGlobal = 0;
constexpr int kPageVideoA0 = 8;  // video layers 0, 1 of bank A; bank B on 10, 11
constexpr int kPageVideoB0 = 10;
constexpr int kPageCapture = 20;                              // picture taken from an input frame
constexpr int FpgaInputPage(int input) { return input + 1; }  // thumbnails, colour stage, SDI status
constexpr int FpgaAudioPortPage(int port) { return 7 + port; }

// Logical layers whose page depends on which bank is on the programme output.
enum class FpgaLayer { Video0, Video1, Background, Still, Logo, Text };

// The two physical pages of each logical layer: one in bank A, one in bank B.
// Bit 1 of G_TAKE_STATUS set means bank A is on the programme output.
struct FpgaBankPages {
  FpgaLayer layer;
  uint8_t bank_a;
  uint8_t bank_b;
};
constexpr FpgaBankPages kFpgaBankPages[] = {
    {FpgaLayer::Video0, 8, 10}, {FpgaLayer::Video1, 9, 11}, {FpgaLayer::Background, 13, 15},
    {FpgaLayer::Still, 14, 16}, {FpgaLayer::Logo, 21, 17},  {FpgaLayer::Text, 22, 18},
};
