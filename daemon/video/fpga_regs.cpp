/*
 * Turns named fields and pages into reads and writes of 32-bit FPGA registers over the SPI link.
 * Accessors either write a register whole, which takes one transfer and zeroes the bits outside
 * the field, or read it, replace the field and write it back, which takes two and keeps the
 * neighbours. Nothing is cached, so the FPGA holds the only state, and the bank rule is worked out
 * again from the take status at each request. Two updates of one register must not interleave,
 * because the later write back would restore the bits the earlier one changed.
 */
#include "fpga_regs.h"

#include <cstdio>

#include "fpga_link.h"

namespace {

uint32_t read(int page, int reg) { return FPGA_ReadReg(FpgaAddr(page, reg)); }
void write(int page, int reg, uint32_t value) { FPGA_WriteReg(FpgaAddr(page, reg), value); }

// Returns nothing so that a void accessor can log and leave in one statement, before it has
// touched a register.
void refuse(const char* function, const char* what, int value) {
  printf("%s: %s %d refused\r\n", function, what, value);
}

// Moves a field to a later register and keeps its bit position. F_LOW16 and F_HIGH16 have register
// 0, so for them the offset is the register number itself.
constexpr FpgaField shifted(FpgaField f, int regs) { return {uint8_t(f.reg + regs), f.shift, f.width}; }

// Label window w: registers 32-35 of page w up to window 10, 48-51 of page
// w - 10 from window 11.
bool labelField(const char* function, int window, FpgaField f, int* page, FpgaField* field) {
  // Window 13, for example, gives page 3 and turns P_LABEL_POS from register 34 into 50. A refused
  // window leaves both outputs unset, so callers must test the result before using them.
  if (window < 0 || window > 20) {
    refuse(function, "label window", window);
    return false;
  }
  *page = window <= 10 ? window : window - 10;
  *field = window <= 10 ? f : shifted(f, kFpgaLabelRegsHigh);
  return true;
}

}  // namespace

void FPGA_WriteField(int page, FpgaField field, uint32_t value) { write(page, field.reg, field.put(0, value)); }

// put drops the bits of value above the field's width, so an oversized value cannot spill into the
// bits next to it.
void FPGA_SetField(int page, FpgaField field, uint32_t value) {
  write(page, field.reg, field.put(read(page, field.reg), value));
}

uint32_t FPGA_GetField(int page, FpgaField field) { return field.get(read(page, field.reg)); }

void FPGA_WriteRegLow16(int page, int reg, uint16_t value) { FPGA_SetField(page, shifted(F_LOW16, reg), value); }
void FPGA_WriteRegHigh16(int page, int reg, uint16_t value) { FPGA_SetField(page, shifted(F_HIGH16, reg), value); }

bool FPGA_IsBankAOnProgramme(void) { return FPGA_GetField(kPageGlobal, F_BANK_A_ON_PROGRAMME) != 0; }

// Equal flags select bank A and different flags bank B. With bank A on the programme output, the
// preset page of Logo compares false with true and gives 17; with bank B there, the same request
// gives 21. A layer without a row in the table gives -1.
int FPGA_LayerPage(FpgaLayer layer, bool programme, bool bank_a_on_programme) {
  for (const FpgaBankPages& p : kFpgaBankPages)
    if (p.layer == layer) return programme == bank_a_on_programme ? p.bank_a : p.bank_b;
  return -1;
}

// Costs one status read per call. A page number kept across a bank change names the opposite side,
// so ask again after a take.
int FPGA_ProgrammePage(FpgaLayer layer) { return FPGA_LayerPage(layer, true, FPGA_IsBankAOnProgramme()); }
int FPGA_PresetPage(FpgaLayer layer) { return FPGA_LayerPage(layer, false, FPGA_IsBankAOnProgramme()); }

// The lists in fpga_regs.h are expanded there into declarations and here into bodies, so a new
// accessor of a known shape needs one line in its list. X is redefined for each shape because the
// bodies differ.
#define X(name, field) \
  void name(int page, bool on) { FPGA_SetField(page, field, on ? 1 : 0); }
FPGA_PAGE_BIT_SETTERS(X)
#undef X
#define X(name, field) \
  bool name(int page) { return FPGA_GetField(page, field) != 0; }
FPGA_PAGE_BIT_GETTERS(X)
#undef X
#define X(name, field) \
  void name(int page, uint32_t value) { FPGA_WriteField(page, field, value); }
FPGA_PAGE_WRITERS(X)
#undef X
#define X(name, field) \
  void name(bool on) { FPGA_SetField(kPageGlobal, field, on ? 1 : 0); }
FPGA_GLOBAL_BIT_SETTERS(X)
#undef X
#define X(name, field) \
  void name(uint32_t value) { FPGA_SetField(kPageGlobal, field, value); }
FPGA_GLOBAL_FIELD_SETTERS(X)
#undef X
#define X(name, field) \
  void name(uint32_t value) { FPGA_WriteField(kPageGlobal, field, value); }
FPGA_GLOBAL_WRITERS(X)
#undef X

void FPGA_SetOutputSource(int output, int code) {
  // Outputs are 0-3; a larger one would land in the four-layer, hold and
  // direct-input bits of the same register.
  if (output < 0 || output > 3) return refuse("FPGA_SetOutputSource", "output", output);
  // Each output has two bits: code 3 on output 2 lands as 0x30 in bits 4-5.
  FPGA_SetField(kPageGlobal, F_OUTPUT_SOURCE(output), uint32_t(code));
}

void FPGA_SetOutputHold(int output, bool on) {
  if (output < 0 || output > 3) return refuse("FPGA_SetOutputHold", "output", output);
  FPGA_SetField(kPageGlobal, F_OUTPUT_HOLD(output), on ? 1 : 0);
}

void FPGA_SetOutputDirectInput(int slot, bool on, int input) {
  if (slot < 0 || slot > 1) return refuse("FPGA_SetOutputDirectInput", "slot", slot);
  // The route bit and the input number are in different registers, so this takes two updates, the
  // bit first. Slot 1 uses bit 17 of G_OUTPUT_ROUTE and bits 20-23 of G_LAYER_SOURCE.
  FPGA_SetField(kPageGlobal, F_DIRECT_INPUT_ON(slot), on ? 1 : 0);
  if (on) FPGA_SetField(kPageGlobal, F_DIRECT_INPUT(slot), uint32_t(input));
}

void FPGA_SetLayerSource(int layer, int input) {
  // Out-of-range numbers wrap here instead of being refused: layer 5 becomes 1 and input 7 becomes
  // 2. The unsigned conversion keeps the remainder from going negative, so layer -1 becomes 3.
  FPGA_SetField(kPageGlobal, F_LAYER_SOURCE(int(unsigned(layer) % 4)), unsigned(input) % 5);
}

int FPGA_GetLayerSource(int layer) { return int(FPGA_GetField(kPageGlobal, F_LAYER_SOURCE(int(unsigned(layer) % 4)))); }

void FPGA_SetInputSelect(int input, bool on) {
  // With 0x1 in the register, switching input 2 on writes 0x5. Input 4 wraps onto bit 0, which it
  // shares with input 0.
  const uint32_t bit = 1u << (unsigned(input) % 4);
  const uint32_t bits = F_INPUT_SELECT.get(read(kPageGlobal, G_INPUT_SELECT));
  FPGA_WriteField(kPageGlobal, F_INPUT_SELECT, on ? bits | bit : bits & ~bit);
}

void FPGA_SetInputSourceBit(int input, int alternative) { FPGA_SetInputSelect(input, alternative != 0); }

void FPGA_SetManualMode(bool on) {
  uint32_t ctrl = read(kPageGlobal, G_TAKE_CTRL);
  // All changes are made on one copy and reach the FPGA in a single write. With effect 5 selected,
  // 0x301 becomes 0x302: go is cleared, manual mix set and the routing in bits 8-11 kept.
  ctrl = F_TAKE_GO.put(ctrl, 0);
  if (on) {
    const uint32_t effect = read(kPageGlobal, G_EFFECT);
    ctrl = (effect == 5 || effect == 19) ? F_TAKE_MANUAL_MIX.put(ctrl, 1) : F_TAKE_MANUAL_WIPE.put(ctrl, 1);
  } else {
    // Both manual bits are cleared, since the effect may have changed after manual mode was
    // switched on.
    ctrl = F_TAKE_MANUAL_WIPE.put(F_TAKE_MANUAL_MIX.put(ctrl, 0), 0);
  }
  write(kPageGlobal, G_TAKE_CTRL, ctrl);
}

static uint32_t wipeStep(int n) { return uint32_t(n < 1 ? 1 : n > 1023 ? 1023 : n); }
void FPGA_SetWipeStepH(int n) { write(kPageGlobal, G_WIPE_STEP_H, wipeStep(n)); }
void FPGA_SetWipeStepV(int n) { write(kPageGlobal, G_WIPE_STEP_V, wipeStep(n)); }

void FPGA_SetWipeArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  write(kPageGlobal, G_WIPE_X, x);
  write(kPageGlobal, G_WIPE_Y, y);
  write(kPageGlobal, G_WIPE_W, w);
  write(kPageGlobal, G_WIPE_H, h);
}

void FPGA_SetTBarWipe(uint32_t h, uint32_t v) {
  write(kPageGlobal, G_TBAR_WIPE_H, h);
  write(kPageGlobal, G_TBAR_WIPE_V, v);
}

void FPGA_SetKeyReg(int page, int reg, uint32_t value) {
  if (reg < P_KEY_A || reg > P_KEY_D) return refuse("FPGA_SetKeyReg", "register", reg);
  // Only the first key register is cut to 8 bits; the other three take the full word.
  write(page, reg, reg == P_KEY_A ? F_KEY_A.put(0, value) : value);
}

void FPGA_SetChromaKeyReg(int page, int reg, uint32_t value) {
  if (reg < P_KEY_B || reg > P_KEY_D) return refuse("FPGA_SetChromaKeyReg", "register", reg);
  write(page, reg, value);
}

void FPGA_SetLabelOn(int window, bool on) {
  int page;
  FpgaField f;
  if (labelField("FPGA_SetLabelOn", window, F_LABEL_ON, &page, &f)) FPGA_SetField(page, f, on ? 1 : 0);
}

bool FPGA_IsLabelOn(int window) {
  int page;
  FpgaField f;
  // The && keeps a refused window from reading the unset page and field; it simply reports off.
  return labelField("FPGA_IsLabelOn", window, F_LABEL_ON, &page, &f) && FPGA_GetField(page, f) != 0;
}

void FPGA_SetLabelLoad(int window, bool on) {
  int page;
  FpgaField f;
  if (labelField("FPGA_SetLabelLoad", window, F_LABEL_LOAD, &page, &f)) FPGA_SetField(page, f, on ? 1 : 0);
}

void FPGA_SetLabelStyle(int window, int n) {
  int page;
  FpgaField f;
  if (labelField("FPGA_SetLabelStyle", window, F_LABEL_STYLE, &page, &f)) FPGA_SetField(page, f, uint32_t(n) & 7);
}

void FPGA_SetLabelLevel(int window, int n) {
  int page;
  FpgaField f;
  if (labelField("FPGA_SetLabelLevel", window, F_LABEL_LEVEL, &page, &f)) FPGA_SetField(page, f, uint32_t(n));
}

void FPGA_SetLabelRect(int window, int x, int y, int w, int h) {
  int page;
  FpgaField pos, size;
  if (!labelField("FPGA_SetLabelRect", window, FpgaWhole(P_LABEL_POS), &page, &pos)) return;
  // The result can be ignored because the same window has just passed the check, and the page
  // comes out the same.
  labelField("FPGA_SetLabelRect", window, FpgaWhole(P_LABEL_SIZE), &page, &size);
  // The shift itself discards the upper bits of x, but y has to be masked, or a negative y would
  // overwrite the x half with ones.
  write(page, pos.reg, uint32_t(x) << 16 | (uint32_t(y) & 0xFFFF));
  write(page, size.reg, uint32_t(w) << 16 | (uint32_t(h) & 0xFFFF));
}

void FPGA_WriteLabelData(int window, uint32_t word) {
  int page;
  FpgaField f;
  if (labelField("FPGA_WriteLabelData", window, FpgaWhole(P_LABEL_DATA), &page, &f)) write(page, f.reg, word);
}

void FPGA_SetAudioRouting(int output, int code) {
  if (output < 0 || output > 3) return refuse("FPGA_SetAudioRouting", "output", output);
  FPGA_SetField(kPageGlobal, F_AUDIO_ROUTE(output), uint32_t(code));
}

void FPGA_SetAudioDelayEnable(int port, bool on) {
  const int page = FpgaAudioPortPage(port);
  const uint32_t ctrl = read(page, P_AUDIO_CTRL);
  // Delay and echo exclude each other, and both bits change in one write while channel-on in bit 0
  // survives: 0x201 with delay switched on becomes 0x101. Switching delay off clears echo as well.
  write(page, P_AUDIO_CTRL, F_AUDIO_DELAY_ON.put(F_AUDIO_ECHO_ON.put(ctrl, 0), on ? 1 : 0));
}

void FPGA_SetAudioMixEnable(int port, bool on) {
  const int page = FpgaAudioPortPage(port);
  const uint32_t ctrl = read(page, P_AUDIO_CTRL);
  write(page, P_AUDIO_CTRL, F_AUDIO_ECHO_ON.put(F_AUDIO_DELAY_ON.put(ctrl, 0), on ? 1 : 0));
}

void FPGA_SetAudioDelay(int port, uint32_t value) { write(FpgaAudioPortPage(port), P_AUDIO_DELAY, value); }

void FPGA_SetInputFlag(int input, bool on) { FPGA_SetField(FpgaInputPage(input), F_INPUT_FLAG, on ? 1 : 0); }

void FPGA_SetColourCoef(int input, int k, uint32_t value) {
  if (k < 0 || k > 12) return refuse("FPGA_SetColourCoef", "coefficient", k);
  write(FpgaInputPage(input), P_CSC_COEF + k, value);
}

uint32_t FPGA_TestPatternColor(uint32_t rgb) {
  const uint32_t red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
  // Multiplying by 4 widens 8 bits to 10, so 255 becomes 1020. 0xFF8000 gives red 1020 and green
  // 512 << 10, together 0x803FC.
  return (blue * 4) << 20 | (green * 4) << 10 | red * 4;
}
