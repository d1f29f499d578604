// Output selections, test patterns, holds and HDMI/DVI modes, and the
// command-level operations built from layers, takes and the multiview.
#include "outputs.h"

#include "fpga_link.h"
#include "fpga_regs.h"
#include "hdmichip/gsv.h"
#include "multiview.h"
#include "out_format.h"
#include "core/audio_mixer.h"
#include "core/power.h"
#include "core/views.h"
#include "picture_layers.h"
#include "pip_keys.h"
#include "settings.h"
#include "systick.h"
#include "take.h"
#include "timer.h"

namespace {

constexpr int kSelections = 8;
constexpr int kTestPatternSelection = 2;
constexpr int kFirstDirectSelection = 3;  // 3-7: inputs 0-4
// Indexed by selection: 0 gives source code 2 and 1 gives code 1. setSelection reads it only for
// selections below 2.
constexpr int kSourceCodeOf[2] = {2, 1};  // selections 0 and 1
constexpr int kSourceTestPattern = 3;
constexpr uint32_t kPatternMode = 0, kSolidColourMode = 4;
constexpr uint32_t kFormatSettleMs = 200;
constexpr uint32_t kDeferredMs = 50;
constexpr uint32_t kRetakeGapMs = 50;

// Set by Output_GetTestPattern as well as Output_SetTestPattern, so merely reading an output's
// pattern type redirects the colour calls that follow.
int g_patternOutput = 0;  // the output the colour operations name
int g_flag24 = 0;
int g_pendingView = 0;

bool previewProgram() { return GetUserSetting()->workMode == 1; }

void writeRegister(uint8_t reg, uint32_t value) { FPGA_WriteReg(FpgaAddr(kPageGlobal, reg), value); }

// Hands out a reference into the settings, so assigning to the result stores the selection. Output
// 0 has its own field; any other number means output 1.
uint8_t& selectionOf(int output) {
  UserSetting* u = GetUserSetting();
  return output ? u->output1Layer : u->output0Layer;
}

// Output 1 uses direct-input slot 0, output 0 slot 1.
void setSelection(int output, int selection) {
  // The unsigned cast keeps the index within 0-7 for negative input too: -1 becomes 4294967295,
  // and modulo 8 that is 7.
  selection = int(unsigned(selection) % kSelections);
  selectionOf(output) = uint8_t(selection);
  const int slot = output ? 0 : 1;
  // Direct input is switched off first, whatever comes next, because only the last branch below
  // turns it on again; otherwise the slot would stay on under a mixer or test pattern selection.
  FPGA_SetOutputDirectInput(slot, false, 0);
  if (selection == kTestPatternSelection) {
    Output_SetTestPattern(output, 1);
    return;
  }
  if (selection < kTestPatternSelection)
    FPGA_SetOutputSource(output, kSourceCodeOf[selection]);
  else
    FPGA_SetOutputDirectInput(slot, true, selection - kFirstDirectSelection);
  writeRegister(G_TESTPATTERN_COLOR, 0);
}

// Runs from the timer, so it goes by the work mode in force when it fires, not by the one at the
// time the option was set.
void retakeLater() {
  if (previewProgram()) {
    Take_ExecuteFast(1);
    Take_ExecuteFast(0);
    systick_delayMs(kRetakeGapMs);
  }
  Take_ExecuteFast(1);
  Take_ExecuteFast(0);
}

// The view is read when the timer fires, so if another one is selected before then, the newer one
// is recalled.
void recallPendingView() { RecallViewAndTake(g_pendingView); }

}  // namespace

void Output0_SetLayer(int selection) { setSelection(0, selection); }
void Output1_SetLayer(int selection) { setSelection(1, selection); }
uint8_t Output0_GetLayer(void) { return GetUserSetting()->output0Layer; }
uint8_t Output1_GetLayer(void) { return GetUserSetting()->output1Layer; }
void Output2_SetLayer(int code) { FPGA_SetOutputSource(2, code); }
void Output3_SetLayer(int code) { FPGA_SetOutputSource(3, code); }
uint8_t Output23_GetLayer(void) { return GetUserSetting()->output23Layer; }

void Output_SetTestPattern(int output, int type) {
  // Modulo 2, so 2 means output 0 and 3 means output 1; the arrays below are never indexed outside
  // 0-1.
  output = int(unsigned(output) % 2);
  g_patternOutput = output;
  UserSetting* u = GetUserSetting();
  u->testPatternType[output] = uint8_t(type);
  switch (type) {
    case 0:
      // Goes back to the stored selection. If that is 2, setSelection calls this function again
      // with type 1, which does not call back, so the recursion ends there.
      setSelection(output, selectionOf(output));
      writeRegister(G_TESTPATTERN_COLOR, 0);
      break;
    case 1:
      FPGA_SetOutputSource(output, kSourceTestPattern);
      writeRegister(G_TESTPATTERN_MODE, kPatternMode);
      break;
    case 2:
      FPGA_SetOutputSource(output, kSourceTestPattern);
      writeRegister(G_TESTPATTERN_MODE, kSolidColourMode);
      // The settings keep the colour as 0xRRGGBB; only the converted value goes to the register.
      writeRegister(G_TESTPATTERN_COLOR, FPGA_TestPatternColor(u->testPatternColor[output]));
      break;
    default:
      break;
  }
}

uint8_t Output_GetTestPattern(int output) {
  g_patternOutput = int(unsigned(output) % 2);
  return GetUserSetting()->testPatternType[g_patternOutput];
}

void Output_SetTestPatternColor(uint32_t rgb) {
  GetUserSetting()->testPatternColor[g_patternOutput] = rgb;
  writeRegister(G_TESTPATTERN_COLOR, FPGA_TestPatternColor(rgb));
}

uint32_t Output_GetTestPatternColor(void) { return GetUserSetting()->testPatternColor[g_patternOutput]; }

void Output_SetHold(int output, int on) { FPGA_SetOutputHold(output, on != 0); }

// The chip monitor thread reads the mode without a lock: the byte is written
// and read whole, as an atomic.
int Output_SetHdmiMode(int output, uint8_t mode) {
  // Refused before the port array is indexed or the chip is touched.
  if (output < 0 || output > 1) return output;
  // Stored ahead of the link restart, so the setting already holds the new mode when the restart
  // is requested.
  __atomic_store_n(&GetUserSetting()->outputPort[output].hdmiMode, mode, __ATOMIC_RELAXED);
  HdmiChip_Accessors()->restart_tx_link(uint8_t(output));
  return 0;
}

uint8_t Output_GetHdmiMode(int output) {
  const UserSetting* u = GetUserSetting();
  if (!u) return 1;  // before the settings exist: HDMI
  return __atomic_load_n(&u->outputPort[output == 1 ? 1 : 0].hdmiMode, __ATOMIC_RELAXED);
}

void OutputCtrl_SetFlag24(int value) {
  // The value is kept as given while the hardware gets only on or off: 5 switches the flag on and
  // is read back as 5.
  g_flag24 = value;
  FPGA_SetRouteFlag24(value != 0);
}

int OutputCtrl_GetFlag24(void) { return g_flag24; }

uint8_t WorkMode_Get(void) { return GetUserSetting()->workMode; }

void WorkMode_Set(int mode) {
  // Stored before the preset is applied, so code called from here on that asks for the work mode
  // gets the new one.
  GetUserSetting()->workMode = uint8_t(mode);
  Preset_Apply(1);
  if (mode == 0) {
    Take_Execute(0);
    Bkg_UpdateClipWindow(0, 1);
  }
}

void OutFmt_Set(VideoFormatIndex format) {
  // A refused format would still run the takes below on air.
  if (OutFmt_Refuses(format, "OutFmt_Set")) return;
  OutFmt_Apply(0, format);
  systick_delayMs(kFormatSettleMs);
  // In preview/program mode each take brings the other channel to the
  // preset, whose own mode is laid out in turn.
  Live_SetPipMode(Pip_GetMode());
  // Two takes, so the channels end up where they started, each having been laid out once as the
  // preset. The mode is read again after the first take because the preset is then the other
  // channel.
  if (previewProgram()) {
    Take_Execute(0);
    Live_SetPipMode(Pip_GetMode());
    Take_Execute(0);
  }
  Multiview_Redraw();
}

void Layer_SetRetakeOption(uint8_t value) {
  GetUserSetting()->retakeOption = value;
  Timer_Start(retakeLater, kDeferredMs);
}

uint8_t Layer_GetRetakeOption(void) { return GetUserSetting()->retakeOption; }

void View_SelectDeferred(int view) {
  GetUserSetting()->currentView = uint8_t(view);
  // Keeps the full number for the recall, while the setting above holds only its low byte.
  g_pendingView = view;
  Timer_Start(recallPendingView, kDeferredMs);
}

void Outputs_ResetForTests(void) {
  g_patternOutput = 0;
  g_flag24 = 0;
  g_pendingView = 0;
}
