// Accessors of the FPGA registers (fields and pages in fpga_regmap.h). Three
// shapes: a whole-register writer writes its value; a field setter reads the
// register, replaces only its field and writes it back, so fields of one
// register set one after another all survive; a getter reads and returns the
// field. Page-based accessors take the page (or label window, input, audio
// port) first. Out-of-range outputs, slots, windows and registers are refused
// with a line on the log instead of landing in a neighbouring field.
#pragma once
#include <cstdint>

#include "fpga_regmap.h"

// Generic shapes.
void FPGA_WriteField(int page, FpgaField field, uint32_t value);  // whole register: the field, the rest zero
void FPGA_SetField(int page, FpgaField field, uint32_t value);    // read, replace, write back
uint32_t FPGA_GetField(int page, FpgaField field);
void FPGA_WriteRegLow16(int page, int reg, uint16_t value);
void FPGA_WriteRegHigh16(int page, int reg, uint16_t value);

// Bank rule: read from G_TAKE_STATUS at every call.
bool FPGA_IsBankAOnProgramme(void);
int FPGA_LayerPage(FpgaLayer layer, bool programme, bool bank_a_on_programme);
int FPGA_ProgrammePage(FpgaLayer layer);
int FPGA_PresetPage(FpgaLayer layer);

// Bits of a page register: (page, on).
#define FPGA_PAGE_BIT_SETTERS(X)                 \
  X(FPGA_SetLayerOn, F_LAYER_ON)                 \
  X(FPGA_SetLayerFreeze, F_LAYER_FREEZE)         \
  X(FPGA_SetLayerInterlaced, F_LAYER_INTERLACED) \
  X(FPGA_SetLayerHold, F_LAYER_HOLD)             \
  X(FPGA_SetChromaKeyOn, F_KEY_CHROMA)           \
  X(FPGA_SetAudioChannelEnable, F_AUDIO_CHANNEL_ON)
// Bits read from a page register: (page).
#define FPGA_PAGE_BIT_GETTERS(X) \
  X(FPGA_IsLayerOn, F_LAYER_ON)  \
  X(FPGA_IsLayerReady, F_LAYER_READY)
// Page registers written whole: (page, value), the value cut to the field.
#define FPGA_PAGE_WRITERS(X)                \
  X(FPGA_SetSrcPos, FpgaWhole(P_SRC_POS))   \
  X(FPGA_SetSrcSize, FpgaWhole(P_SRC_SIZE)) \
  X(FPGA_SetWinPos, FpgaWhole(P_WIN_POS))   \
  X(FPGA_SetWinSize, FpgaWhole(P_WIN_SIZE)) \
  X(FPGA_SetBorder, FpgaWhole(P_BORDER))    \
  X(FPGA_SetLayerAlpha, F_ALPHA)            \
  X(FPGA_SetKeyCtrl, F_KEY_CTRL)
// Global bits: (on).
#define FPGA_GLOBAL_BIT_SETTERS(X)         \
  X(FPGA_SetFourLayer, F_ROUTE_FOUR_LAYER) \
  X(FPGA_SetRouteFlag24, F_ROUTE_FLAG24)   \
  X(FPGA_SetTakeGo, F_TAKE_GO)
// Global fields: (value).
#define FPGA_GLOBAL_FIELD_SETTERS(X) X(FPGA_SetTakeRouting, F_TAKE_ROUTING)
// Global registers written whole: (value).
#define FPGA_GLOBAL_WRITERS(X)              \
  X(FPGA_SetEffect, FpgaWhole(G_EFFECT))    \
  X(FPGA_SetMixStep, FpgaWhole(G_MIX_STEP)) \
  X(FPGA_SetTBarMix, FpgaWhole(G_TBAR_MIX))

constexpr FpgaField FpgaWhole(uint8_t reg) { return {reg, 0, 32}; }

#define X(name, field) void name(int page, bool on);
FPGA_PAGE_BIT_SETTERS(X)
#undef X
#define X(name, field) bool name(int page);
FPGA_PAGE_BIT_GETTERS(X)
#undef X
#define X(name, field) void name(int page, uint32_t value);
FPGA_PAGE_WRITERS(X)
#undef X
#define X(name, field) void name(bool on);
FPGA_GLOBAL_BIT_SETTERS(X)
#undef X
#define X(name, field) void name(uint32_t value);
FPGA_GLOBAL_FIELD_SETTERS(X)
FPGA_GLOBAL_WRITERS(X)
#undef X

// Output routing. Outputs and direct-input slots outside 0-3 / 0-1 are refused.
void FPGA_SetOutputSource(int output, int code);  // 2 selection 0, 1 selection 1, 3 test pattern
void FPGA_SetOutputHold(int output, bool on);
void FPGA_SetOutputDirectInput(int slot, bool on, int input);  // off clears the route bit only
void FPGA_SetLayerSource(int layer, int input);                // layer mod 4, input mod 5
int FPGA_GetLayerSource(int layer);
void FPGA_SetInputSelect(int input, bool on);             // bit (input mod 4); bits 4-31 written zero
void FPGA_SetInputSourceBit(int input, int alternative);  // the same bit, as the input commands name it

// Transitions.
void FPGA_SetManualMode(bool on);  // on: bit 1 for effects 5 and 19, else bit 2; go cleared
void FPGA_SetWipeStepH(int n);     // clamped to 1-1023
void FPGA_SetWipeStepV(int n);
void FPGA_SetWipeArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
void FPGA_SetTBarWipe(uint32_t h, uint32_t v);

// Keys.
void FPGA_SetKeyReg(int page, int reg, uint32_t value);        // registers 17 (as a byte) to 20
void FPGA_SetChromaKeyReg(int page, int reg, uint32_t value);  // registers 18 to 20

// Multiview label windows 0-20.
void FPGA_SetLabelOn(int window, bool on);
bool FPGA_IsLabelOn(int window);
void FPGA_SetLabelLoad(int window, bool on);
void FPGA_SetLabelStyle(int window, int n);  // n & 7
void FPGA_SetLabelLevel(int window, int n);  // 8 bits
void FPGA_SetLabelRect(int window, int x, int y, int w, int h);
void FPGA_WriteLabelData(int window, uint32_t word);

// Audio and the colour stage.
void FPGA_SetAudioRouting(int output, int code);   // byte of output 0-3
void FPGA_SetAudioDelayEnable(int port, bool on);  // clears echo
void FPGA_SetAudioMixEnable(int port, bool on);    // echo; clears delay
void FPGA_SetAudioDelay(int port, uint32_t value);
void FPGA_SetInputFlag(int input, bool on);
void FPGA_SetColourCoef(int input, int k, uint32_t value);  // k 0-12

// Test pattern colour from 0xRRGGBB: each channel x 4 in 10 bits, red lowest.
uint32_t FPGA_TestPatternColor(uint32_t rgb);
