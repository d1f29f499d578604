// dal_vesk: video commands of the switcher (0x73-0x78, 0x7D, 0x86, 0x8B, 0x92,
// 0xA2). No payloads.
#include "dal_vesk.h"

// Inputs, outputs, sources, layers and ports.

void dal_vesk::getInputFormat(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0x73, 0x01, a, 0, 0); }
// The time-out is the last argument here and the first one in setPVWShowModel. Check each
// signature before adding a call, since all arguments are ints.
void dal_vesk::setInputSource(int a, int b, int c) { sendCmd(c, 0x73, 0x18, a, b, 0); }
// Reads use the setter's sub-command plus one and keep only the selecting byte, here a.
void dal_vesk::getInputSource(int a, int b) { sendCmd(b, 0x73, 0x19, a, 0, 0); }
// The only command in this file that takes a data value from the model; the others read just its
// time-out. Set outputFormat before the call.
void dal_vesk::setOutFormat(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x74, 0x00, 0, model.outputFormat, 0); }
void dal_vesk::getOutFormat(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x74, 0x01, 0, 0, 0); }
void dal_vesk::setPVWShowModel(int a, int b, int c) { sendCmd(a, 0x74, 0x67, b, c, 0); }
void dal_vesk::getPVWShowModel(int a) { sendCmd(a, 0x74, 0x68, 0, 0, 0); }
void dal_vesk::setPstInputInfo(int a, int b, ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x75, 0x02, a, b, 0); }
// Shares 0x75/0x02 with setPstInputInfo. The last byte picks the target, 0 for PST and 1 for PGM,
// so it must not be treated as padding.
void dal_vesk::setPgmInputInfo(int a, int b, ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x75, 0x02, a, b, 1); }
// Carries only a and no PST/PGM byte, so the request itself does not say which of the two is
// wanted.
void dal_vesk::getPstInputInfo(int a, ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x75, 0x03, a, 0, 0); }
// The value goes in the second data byte with 0 ahead of it, whereas setPIPLayerOnOff puts its
// first argument in the first byte.
void dal_vesk::setPIPLayer(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0x75, 0x1A, 0, a, 0); }
void dal_vesk::getPIPLayer(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x75, 0x1B, 0, 0, 0); }
void dal_vesk::setPIPLayerOnOff(ModelKovaQuarn model, int a, int b) { sendCmd(model.timeoutMs, 0x75, 0x1C, a, b, 0); }
void dal_vesk::getPIPLayerOnOff(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0x75, 0x1D, a, 0, 0); }
void dal_vesk::setPIPmodel(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0x75, 0x1E, 0, a, 0); }
void dal_vesk::getPIPmodel(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x75, 0x1F, 0, 0, 0); }
// The 1 is fixed, so this call has no form that sends 0 for the same layer.
void dal_vesk::setLayerFull(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0x75, 0x20, a, 1, 0); }
// Names no layer, unlike the setter, which sends one.
void dal_vesk::getLayerFull(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x75, 0x21, 0, 0, 0); }
void dal_vesk::setOutputLayer(ModelKovaQuarn model, int a, int b) { sendCmd(model.timeoutMs, 0x76, 0x22, a, b, 0); }
void dal_vesk::getOutputLayer(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0x76, 0x23, a, 0, 0); }
// Like setPIPLayer, this puts its value in the second data byte and 0 in the first.
void dal_vesk::setShowFourLayer(int a, int b) { sendCmd(a, 0x76, 0x26, 0, b, 0); }
void dal_vesk::setBackupSignal(int a, int b, int c) { sendCmd(a, 0x76, 0x30, b, c, 0); }
// The model comes last in the calls for input info, bypass and TP port, but first in the layer
// calls.
void dal_vesk::getByPassMode(int a, ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x77, 0x41, a, 0, 0); }
void dal_vesk::setTPInputPort(int a, int b, ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x77, 0x46, a, b, 0); }
void dal_vesk::getTPInputPort(int a, ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x77, 0x47, a, 0, 0); }

// Switching, test patterns, output timing and scene loop.

void dal_vesk::setSwitchMode(int a, int b, int c) { sendCmd(c, 0x78, 0x00, a, b, 0); }
void dal_vesk::setEffectMode(int a, int b) { sendCmd(a, 0x78, 0x06, b, 0, 0); }
void dal_vesk::getEffectMode(int a) { sendCmd(a, 0x78, 0x07, 0, 0, 0); }
// The position is split low byte first into the first two data bytes: 1000 (0x03E8) is sent as
// 0xE8, 0x03. There is no time-out argument; 3000 is fixed.
void dal_vesk::setTBarValue(int a) { sendCmd(3000, 0x78, 0x08, a & 0xFF, (a >> 8) & 0xFF, 0); }
// Same byte order and place as the T-bar value, so the largest time that survives is 65535.
void dal_vesk::setEffectTime(int a, int b) { sendCmd(a, 0x78, 0x0A, b & 0xFF, (b >> 8) & 0xFF, 0); }
void dal_vesk::getEffectTime(int a) { sendCmd(a, 0x78, 0x0B, 0, 0, 0); }
void dal_vesk::setWorkModel(int a, int b) { sendCmd(a, 0x78, 0x12, b, 0, 0); }
void dal_vesk::getWorkModel(int a) { sendCmd(a, 0x78, 0x13, 0, 0, 0); }
void dal_vesk::setOuptTPMode(int a, int b, int c) { sendCmd(a, 0x7D, 0x00, b, c, 0); }
void dal_vesk::getOuptTPMode(int a, int b) { sendCmd(a, 0x7D, 0x01, b, 0, 0); }
// The three values take up all the data bytes, which leaves no room to name an output as
// setOuptTPMode can.
void dal_vesk::setOuptTPColor(int a, int b, int c, int d) { sendCmd(a, 0x7D, 0x02, b, c, d); }
void dal_vesk::getOuptTPColor(int a) { sendCmd(a, 0x7D, 0x03, 0, 0, 0); }
// In the 0x86 group the first byte selects and the second carries the value; the matching reads
// send only the first.
void dal_vesk::setDeOnoff(ModelKovaQuarn model, int a, int b) { sendCmd(model.timeoutMs, 0x86, 0x00, a, b, 0); }
void dal_vesk::getDeOnoff(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0x86, 0x01, a, 0, 0); }
void dal_vesk::setDeOuptType(ModelKovaQuarn model, int a, int b) { sendCmd(model.timeoutMs, 0x86, 0x0A, a, b, 0); }
void dal_vesk::getDeOuptType(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0x86, 0x0B, a, 0, 0); }
void dal_vesk::setSceneControlOnOff(int a, int b) { sendCmd(a, 0x8B, 0x30, b, 0, 0); }
// The read sends a fixed 1 where most reads without a selector send 0; getSceneControlTime does
// the same.
void dal_vesk::getSceneControlOnOff(int a) { sendCmd(a, 0x8B, 0x31, 1, 0, 0); }

// Uses all three data bytes, so 24 bits fit: 70000 (0x011170) is sent as 0x01, 0x11, 0x70.
void dal_vesk::setSceneControlTime(int a, int b) {
  // Most significant byte first, unlike the other multi-byte values.
  sendCmd(a, 0x8B, 0x32, (b >> 16) & 0xFF, (b >> 8) & 0xFF, b & 0xFF);
}

void dal_vesk::getSceneControlTime(int a) { sendCmd(a, 0x8B, 0x33, 1, 0, 0); }
// The read does not follow the setter's command 0x78: it has its own command byte, 0xA2, with
// sub-command 0x18.
void dal_vesk::getTBarValue(int a) { sendCmd(a, 0xA2, 0x18, 0, 0, 0); }

// Pictures: logo 0x30-0x3F, still 0x40-0x45, background 0x50-0x55.

void dal_vesk::setLogoStyle(int a, int b, int c, int d) { sendCmd(a, 0x92, 0x30, b, c, d); }
void dal_vesk::getLogoStyle(int a, int b) { sendCmd(a, 0x92, 0x31, b, 0, 0); }
void dal_vesk::setLogoOnoff(int a, int b, int c) { sendCmd(a, 0x92, 0x32, b, c, 0); }
void dal_vesk::getLogoOnoff(int a, int b) { sendCmd(a, 0x92, 0x33, b, 0, 0); }
// The position follows the selecting byte, low byte first: 700 (0x02BC) is sent as 0xBC, 0x02. A
// negative position goes out as 16-bit two's complement.
void dal_vesk::setLogoPosX(int a, int b, int c) { sendCmd(a, 0x92, 0x34, b, c & 0xFF, (c >> 8) & 0xFF); }
void dal_vesk::getLogoPosX(int a, int b) { sendCmd(a, 0x92, 0x35, b, 0, 0); }
void dal_vesk::setLogoPosY(int a, int b, int c) { setLogoPosX(a, b, c); }
void dal_vesk::getLogoPosY(int a, int b) { getLogoPosX(a, b); }
// Sends no index, so the question is not tied to one logo as getLogoOnoff is.
void dal_vesk::isLogoExist(int a) { sendCmd(a, 0x92, 0x3F, 0, 0, 0); }
void dal_vesk::setStillStyle(int a, int b, int c, int d) { sendCmd(a, 0x92, 0x40, b, c, d); }
void dal_vesk::getStillStyle(int a, int b) { sendCmd(a, 0x92, 0x41, b, 0, 0); }
void dal_vesk::setStillOnoff(int a, int b, int c) { sendCmd(a, 0x92, 0x42, b, c, 0); }
void dal_vesk::getStillOnoff(int a, int b) { sendCmd(a, 0x92, 0x43, b, 0, 0); }
// Split like the logo position; only the sub-command differs, 0x44 instead of 0x34.
void dal_vesk::setStillPosX(int a, int b, int c) { sendCmd(a, 0x92, 0x44, b, c & 0xFF, (c >> 8) & 0xFF); }
void dal_vesk::getStillPosX(int a, int b) { sendCmd(a, 0x92, 0x45, b, 0, 0); }
void dal_vesk::setStillPosY(int a, int b, int c) { setStillPosX(a, b, c); }
void dal_vesk::getStillPosY(int a, int b) { getStillPosX(a, b); }
// The background commands are the still ones moved up by 0x10, so a change to the layout of one
// group probably concerns the other.
void dal_vesk::setBackGroundStyle(int a, int b, int c, int d) { sendCmd(a, 0x92, 0x50, b, c, d); }
void dal_vesk::getBackGroundStyle(int a, int b) { sendCmd(a, 0x92, 0x51, b, 0, 0); }
void dal_vesk::setBackGroundOnoff(int a, int b, int c) { sendCmd(a, 0x92, 0x52, b, c, 0); }
void dal_vesk::getBackGroundOnoff(int a, int b) { sendCmd(a, 0x92, 0x53, b, 0, 0); }
// Only the low 16 bits are sent, in the same order as for logo and still.
void dal_vesk::setBackGroundPosX(int a, int b, int c) { sendCmd(a, 0x92, 0x54, b, c & 0xFF, (c >> 8) & 0xFF); }
void dal_vesk::getBackGroundPosX(int a, int b) { sendCmd(a, 0x92, 0x55, b, 0, 0); }
void dal_vesk::setBackGroundPosY(int a, int b, int c) { setBackGroundPosX(a, b, c); }
void dal_vesk::getBackGroundPosY(int a, int b) { getBackGroundPosX(a, b); }
