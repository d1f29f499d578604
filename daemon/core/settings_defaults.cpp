// Default values of the settings records. UserSetting_SetDefaults runs its
// steps in a fixed order: later fillers read what earlier ones wrote (layers
// take the input and output sizes), and fields it does not name keep their
// content.
#include <cstdio>
#include <cstring>

#include "bluetooth.h"
#include "key_leds.h"
#include "settings.h"
#include "video_format.h"

namespace {

// Format indexes travel as uint8_t and are stored in the one-byte formatIndex, so a default here
// must stay below 256.
constexpr VideoFormatIndex kDefaultInputFormat = 82;   // "4096x2160x60"
constexpr VideoFormatIndex kDefaultOutputFormat = 10;  // "1920x1080x60"
constexpr const char* kDefaultBtName = "kova-quarn_s";

void setIp(uint8_t* field, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  field[0] = a;
  field[1] = b;
  field[2] = c;
  field[3] = d;
}

// Writes the named fields one by one and leaves the reserved bytes alone, so whatever they held
// before a reset stays in the record.
void overlayDefaults(OverlayBlock& ov) {
  ov.ovByte0 = 0;
  ov.ovByte1 = 0;
  ov.ovByte2 = 3;
  std::memset(ov.ovFlags, 0, sizeof ov.ovFlags);
  ov.ovWord8 = 0;
  ov.ovWord10 = 0;
  ov.logoIndex = 1;
  ov.logoOn = 0;
  ov.logoX = ov.logoY = 0;
  ov.stillIndex = 1;
  ov.stillOn = 0;
  ov.stillX = ov.stillY = 0;
  ov.bkgIndex = 1;
  ov.bkgOn = 0;
  ov.bkgX = ov.bkgY = 0;
  ov.txtIndex = 1;
  ov.txtOn = 0;
  ov.txtX = ov.txtY = 0;
  ov.txtParam = 0;
  ov.featherOn = 0;
  ov.featherMode = 0;
  ov.featherWidth = 700;
  ov.featherPosition[0] = 30;
  ov.featherPosition[1] = 30;
  ov.pipByte = 0;
  ov.pipMode = 16;
  ov.keyByte = 0;
  ov.dskOn = 0;
  const uint8_t dskByte[3] = {3, 255, 0};
  std::memcpy(ov.dskByte, dskByte, sizeof dskByte);
  const uint16_t dskWord[9] = {0, 48, 200, 1232, 560, 200, 0, 255, 0};
  for (int i = 0; i < 9; ++i) ov.dskWord[i] = dskWord[i];
  ov.chromaOn = 0;
  // Must be set before the next two lines, which read it and become 612 and 412.
  ov.chromaWord[2] = 512;  // the key's centre; the other two lie 100 either side
  ov.chromaWord[0] = ov.chromaWord[2] + 100;
  ov.chromaWord[1] = ov.chromaWord[2] - 100;
}

void audioBlockDefaults(AudioBlock& a) {
  // Gives channels 0 to 8 their common values. It has to run before the microphone and line
  // presets below, which overwrite part of channels 6, 7 and 8.
  for (int c = 0; c < 9; ++c) {
    AudioChannel& ch = a.channel[c];
    ch.on = 1;
    ch.volume = 50;
    ch.hdmiEmbed = 0;
    ch.delayMs = 0;
    ch.delayExtra = 0;
    ch.gainIndex = 0;
    std::memset(ch.gainPreset, 0, sizeof ch.gainPreset);
  }
  // Microphone channels 6 and 7 and the line channel 8 start on their own presets.
  const uint32_t micPreset[5] = {7, 8, 3, 0, 0};
  a.channel[6].gainIndex = 2;
  std::memcpy(a.channel[6].gainPreset, micPreset, sizeof micPreset);
  a.channel[7].gainIndex = 1;
  std::memcpy(a.channel[7].gainPreset, micPreset, sizeof micPreset);
  // Changes the index alone: the presets of channel 8 stay the zeros written by the loop above.
  a.channel[8].gainIndex = 3;
  // These three channels start at volume 0 with hdmiEmbed set. Their gainIndex and gainPreset are
  // not written and keep what the record held.
  for (int c = 9; c < 12; ++c) {
    AudioChannel& ch = a.channel[c];
    ch.on = 1;
    ch.volume = 0;
    ch.hdmiEmbed = 1;
    ch.delayMs = 0;
    ch.delayExtra = 0;
  }
  for (AudioOutput& out : a.output) {
    out.on = 1;
    out.level = 50;
    // 1023 is 0x3FF: bits 0 to 9 are set, bits 10 to 15 are clear.
    out.mixMask = 1023;
  }
  for (uint8_t& b : a.outByte) b = 1;
  a.outputSource[0] = 6;
  a.outputSource[1] = 7;
}

}  // namespace

// UserPref_Init calls this when the file is short or its id is wrong, so the record may hold
// partly loaded bytes. The mac and reserved fields are not touched, and writing the file is left
// to the caller.
void UserPref_SetDefaults() {
  UserPref* p = GetUserPref();
  p->id = kUserPrefId;
  // A stored 0 or 1 survives the reset, while a 7, for example, becomes 0. prefByte5 below follows
  // the same rule but falls back to 1.
  if (p->prefByte4 > 1) p->prefByte4 = 0;
  // Must not be zero, because 0 turns the autosave off.
  p->autosaveIntervalMs = 2000;
  p->prefByte39 = 0;
  p->prefByte40 = 0;
  if (p->prefByte5 > 1) p->prefByte5 = 1;
  p->dhcpOn = 1;
  p->prefByte8 = 1;
  // The fixed addresses are filled in although dhcpOn is 1, so the record holds a complete set if
  // DHCP is switched off.
  setIp(p->ipAddress, 192, 168, 0, 100);
  setIp(p->gateway, 192, 168, 0, 1);
  setIp(p->netMask, 255, 255, 255, 0);
  setIp(p->dns1, 1, 1, 1, 1);
  setIp(p->dns2, 1, 0, 0, 1);
  p->prefByte36 = 0;
  p->prefByte37 = 0;
  p->prefByte41 = 0;
  for (int i = 0; i < 8; ++i) p->prefMap[i] = static_cast<uint8_t>(i);
  p->fanAuto = 1;
  p->fanStep = 1;
}

// Fills one input timing from the format table. The height is the field height, so an interlaced
// format stores half its frame height; layers and input crops take their sizes from here.
void UserSetting_SetInputTiming(int i, uint8_t format) {
  if (i < 0 || i >= 16) return;
  TimingRecord& t = GetUserSetting()->inputTiming[i];
  VidFmt_FillSharedTiming(t, format);
  t.vActiveField = VidFmt_GetVActiveField(format);
  t.byte19 = 0;
  t.byte21 = 0;
}

// Unlike the input side, this stores the whole frame height. Entry 0 is what GetOutputWidth and
// GetOutputHeight return.
void UserSetting_SetOutputTiming(int i, uint8_t format) {
  if (i < 0 || i >= 5) return;
  OutputTiming& t = GetUserSetting()->outputTiming[i];
  VidFmt_FillSharedTiming(t, format);
  t.vActive = VidFmt_GetVActive(format);
  t.transitionTimeMs = 1000;
}

// Layer i shows input i uncropped, stretched over the whole of output 0. Input timing i and output
// timing 0 must already be filled, otherwise stale or zero sizes are copied.
void PgmLayer_SetDefaults(int i) {
  if (i < 0 || i >= 4) return;
  UserSetting* u = GetUserSetting();
  LayerRecord& l = u->pgmLayer[i];
  l.source = static_cast<uint8_t>(i);
  l.byte1 = l.byte2 = l.byte3 = 0;
  l.cropX = 0;
  l.cropY = 0;
  l.cropWidth = u->inputTiming[i].hActive;
  l.cropHeight = u->inputTiming[i].vActiveField;
  l.windowX = 0;
  l.windowY = 0;
  l.windowWidth = GetOutputWidth();
  l.windowHeight = GetOutputHeight();
  l.on = 1;
  l.byte22 = 5;
  std::memset(l.byte23, 50, sizeof l.byte23);
}

void InputCfg_SetAdjustDefaults(int i) {
  if (i < 0 || i >= 5) return;
  InputCfg& c = GetUserSetting()->inputCfg[i];
  std::memset(c.pictureAdjust, 50, sizeof c.pictureAdjust);
  std::memset(c.colourGain, 128, sizeof c.colourGain);
  c.pictureAdjustExtra = 50;
}

// Crop and scale rectangles both start as the full input picture, so input timing i has to be
// filled first. Timings 5 to 15 have no matching InputCfg.
void InputCfg_SetDefaults(int i) {
  if (i < 0 || i >= 5) return;
  UserSetting* u = GetUserSetting();
  InputCfg& c = u->inputCfg[i];
  const TimingRecord& t = u->inputTiming[i];
  c.sourceSelect = 0;
  c.byte1 = 0;
  c.byte2 = 0;
  c.cropX = c.cropY = 0;
  c.cropWidth = t.hActive;
  c.cropHeight = t.vActiveField;
  c.scaleX = c.scaleY = 0;
  c.scaleWidth = t.hActive;
  c.scaleHeight = t.vActiveField;
  c.byte20 = 128;
  c.byte21 = 1;
  InputCfg_SetAdjustDefaults(i);
  c.colourStageOn = 0;
  // Goes with sourceSelect 0 above: both name the HDMI receiver, in different codes.
  c.sourceType = 2;
}

// The fields word12, word14 and word16 are not written and keep their content.
void InputAux_SetDefaults(int i) {
  if (i < 0 || i >= 5) return;
  InputAux& a = GetUserSetting()->inputAux[i];
  a.byte1 = 0;
  a.byte2 = 1;
  a.byte3 = 0;
  a.byte4 = 0;
  a.word6 = a.word8 = a.word10 = 208;
}

// Fills the programme-side audio block; the view's copy follows later in
// UserSetting_BuildViewPart. The Bluetooth steps are ordered: write the default name, reset the
// module, terminate the field, then restore the default if the name came back empty.
void Audio_SetDefaults() {
  UserSetting* u = GetUserSetting();
  audioBlockDefaults(u->audio);
  u->byte1832 = 0;
  u->monitorSelect = 0;
  u->byte1835 = 0;
  u->byte1834 = 1;
  std::memset(u->audioByte, 0, sizeof u->audioByte);
  u->btPowerOn = 1;
  std::snprintf(u->btName, sizeof u->btName, "%s", kDefaultBtName);
  Bt_FactoryReset();  // the module reports the name it now carries
  // A module that did not answer leaves no name: keep ours, and never let the
  // field run past its end.
  u->btName[sizeof u->btName - 1] = '\0';
  if (u->btName[0] == '\0') std::snprintf(u->btName, sizeof u->btName, "%s", kDefaultBtName);
}

void Vfa_SetDefaults() {
  UserSetting* u = GetUserSetting();
  u->vfaOn = 0;
  u->vfaByte1 = 0;
  u->vfaSilenceSwitchOn = 0;
  u->vfaSilenceView = 0;
  u->vfaCommonSwitchOn = 0;
  u->vfaCommonView = 0;
  const uint32_t times[4] = {300, 2000, 6000, 6000};
  for (int i = 0; i < 4; ++i) u->vfaTime[i] = times[i];
  // Position is the input slot, value the audio channel: slot 0 listens to channel 6, slot 3 to
  // channel 5 and slot 4 to channel 0.
  const uint8_t channel[9] = {6, 7, 8, 5, 0, 1, 2, 3, 4};
  // The braces fill members by position (enabled, channel, threshold, view, byte4), so reordering
  // VfaInput would silently shift these values.
  for (int i = 0; i < 9; ++i) u->vfaInput[i] = VfaInput{0, channel[i], 20, 0, 0};
}

// Labels 0 to 4 read "HDMI 0" to "HDMI 4", 5 is "PREVIEW", 6 is "PROGRAM" and 7 to 19 are "N/A".
// The text is cleared first so that no old characters remain behind the terminator in the saved
// record.
void MvLabel_SetDefaults() {
  UserSetting* u = GetUserSetting();
  for (int i = 0; i < 20; ++i) {
    MvLabel& label = u->mvLabel[i];
    label.on = 0;
    label.byte1 = 0;
    std::memset(label.text, 0, sizeof label.text);
    if (i < 5)
      std::snprintf(label.text, sizeof label.text, "%s %d", "HDMI", i);
    else
      std::snprintf(label.text, sizeof label.text, "%s", i == 5 ? "PREVIEW" : i == 6 ? "PROGRAM" : "N/A");
  }
}

// Copies the programme layers, audio and overlay into the stored view, so those parts must be
// final before the call. The view's inputCropSnapshot is left as it was.
void UserSetting_BuildViewPart() {
  UserSetting* u = GetUserSetting();
  std::memcpy(u->view.pstLayer, u->pgmLayer, sizeof u->pgmLayer);
  u->view.validity = kViewValid;
  u->view.viewByte0 = 0;
  std::memcpy(&u->view.audio, &u->audio, sizeof u->audio);
  std::memcpy(&u->view.pstOverlay, &u->pgmOverlay, sizeof u->pgmOverlay);
  // Comes after the layer copy, which would overwrite it. With default layers, view layer 0
  // changes from source 0 to 1, layer 1 already has 1, and the programme layers stay unchanged.
  u->view.pstLayer[0].source = 1;
  u->view.pstLayer[1].source = 1;
}

// Changes memory only; UserSetting_Init saves the slot afterwards. It needs the records allocated,
// since it writes through the live pointers, including the live view.
void UserSetting_SetDefaults() {
  UserSetting* u = GetUserSetting();
  u->headMagic = kHeadMagic;
  u->tailMagic = kTailMagic;

  u->afterFactoryReset = 1;
  u->byte977 = 10;
  u->byte976 = 1;
  u->output1Layer = 0;
  u->output0Layer = 1;
  u->output23Layer = 1;
  u->byte2344 = 0;
  u->autoViewSwitchOn = 0;
  u->autoViewSwitchSeconds = 5;
  u->byte2357 = 1;
  u->fanMode = 0;
  u->fanLevel = 40;

  // Runs before the loop below because layers and input configurations copy their sizes from these
  // timings. Entries 9 to 15 keep their content.
  for (int i = 0; i < 9; ++i) UserSetting_SetInputTiming(i, kDefaultInputFormat);

  // Runs five times for the outputs, input configurations and auxiliary records. There are only
  // four layers, so PgmLayer_SetDefaults refuses the last call, with i = 4.
  for (int i = 0; i < 5; ++i) {
    UserSetting_SetOutputTiming(i, kDefaultOutputFormat);
    PgmLayer_SetDefaults(i);  // needs output 0's size: output 0 is filled first
    InputCfg_SetDefaults(i);
    InputAux_SetDefaults(i);
  }

  Audio_SetDefaults();
  Vfa_SetDefaults();

  u->word1828 = 0;
  u->workMode = 1;
  u->multiviewMode = 0;
  u->pipLayer = 0;

  for (OutputPort& port : u->outputPort) {
    port.byte0 = 0;
    port.byte2 = 0;
    port.byte12 = 0;
    port.byte13 = 0;
    port.hdmiMode = 1;
    port.hStart = VidFmt_GetHStart(kDefaultOutputFormat);
    port.vStart = VidFmt_GetVStart(kDefaultOutputFormat);
    port.hActive = VidFmt_GetHActive(kDefaultOutputFormat);
    port.vActiveField = VidFmt_GetVActiveField(kDefaultOutputFormat);
    port.syncPolarity = VidFmt_GetSyncPolarityBits(kDefaultOutputFormat);
  }

  u->flag950 = 1;
  u->customWidth = 1024;
  u->customHeight = 768;
  u->customRate = 60;
  u->currentView = 0;
  u->flag955 = 0;
  u->flag956 = 0;
  // Reads currentView, so it must follow that assignment.
  u->lastView = u->currentView;
  u->layerPageSwap = 0;
  u->transitionEffect = 5;
  u->retakeOption = 1;

  overlayDefaults(u->pgmOverlay);

  u->byte2340 = 0;
  u->viewFrameOn = 1;

  // Needs layers, audio and pgmOverlay complete. The next call then copies the finished view into
  // the live view and marks it valid; swapping the two would publish the old view.
  UserSetting_BuildViewPart();
  ViewSetting_FromUser();
  KeyLeds_SetDefaults();
  MvLabel_SetDefaults();
}
