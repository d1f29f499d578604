// dal_vesk: panel, system and audio commands of the switcher (0x22, 0x24-0x26,
// 0x68, 0x81) and the key-colour, Bluetooth-name and audio-effect blocks.
#include <QDebug>

#include "dal_vesk.h"
#include "record_build.h"

using namespace truvo;

namespace {

// "#RRGGBB": characters 2-3, 4-5 and 6-7 read as hexadecimal numbers.
int colourPart(const QString& text, int first) { return text.mid(first - 1, 2).toInt(nullptr, 16); }

// One byte per entry, each entry read as a hexadecimal number.
QByteArray hexEntries(const QStringList& list) {
  // The list order is the byte order of the block, and an empty list gives an empty block.
  QByteArray out;
  out.reserve(list.size());
  // An entry that is not a hexadecimal number becomes 0, and a larger one keeps only its low byte:
  // "1FF" is stored as 0xFF.
  for (const QString& entry : list) out.append(char(entry.toInt(nullptr, 16)));
  return out;
}

// The caller must make sure that count values can be read; there is no check against the array
// size here.
void appendValues(QByteArray& out, const int16_t* values, int count) {
  for (int i = 0; i < count; ++i) appendLe16(out, values[i]);
}

// Effect block `type` of channel `channel`; empty for a channel or type
// outside the model.
QByteArray effectBlock(const ModelAudio& model, int channel, int type) {
  QByteArray out;
  // Checked before any array is indexed. The empty result is also how setAudioEffectParams learns
  // that there is nothing to send as a block.
  if (channel < 0 || channel >= ModelAudio::kChannels) return out;
  switch (type) {
    case 0:
      appendValues(out, model.effectBlock0[channel], 3);
      break;
    case 1: {
      // Layout of the row: three leading values, then five values for each band.
      const int16_t* values = model.effectBlock1[channel];
      appendValues(out, values, 3);
      for (int band = 0; band < ModelAudio::kEqBands; ++band) {
        // Band 0 starts at index 3, band 1 at index 8, band 2 at index 13.
        const int16_t* v = values + 3 + band * 5;
        appendValues(out, v, 4);
        // The fifth value of a band is sent as a zero byte followed by its low byte, not through
        // appendValues like the other four. A band so takes ten bytes, and swapping these two
        // appends would change the wire format.
        out.append(char(0));
        out.append(char(v[4] & 0xFF));
      }
      break;
    }
    case 2:
      appendValues(out, model.effectBlock2[channel], 7);
      break;
    case 3:
      appendValues(out, model.effectBlock3[channel], 8);
      break;
    case 4:
      appendValues(out, model.effectBlock4[channel], 3);
      break;
    default:
      break;
  }
  return out;
}

// Effect type in the high nibble, channel in the low one.
int effectSelector(int channel, int type) { return int((unsigned(type) << 4 | unsigned(channel & 0x0F)) & 0xFF); }

}  // namespace

// Panel and system.

void dal_vesk::setKeyBoardLock(int a, int b, int c) { sendCmd(a, 0x22, 0x06, 0, b, c); }
// The setter's sub-command plus one with zero values, the usual form of a read request in this
// file.
void dal_vesk::getKeyBoardLock(int a) { sendCmd(a, 0x22, 0x07, 0, 0, 0); }

void dal_vesk::setButtonColorByIndex(ModelKovaQuarn model, int a, const QString& text) {
  // "#FF8000" is sent as 255, 128, 0. A part that is missing or not hexadecimal is sent as 0.
  sendCmd(model.timeoutMs, 0x24, a, colourPart(text, 2), colourPart(text, 4), colourPart(text, 6));
}

// Reading a key colour has its own command byte, 0x25, instead of the next sub-command of 0x24.
// The model serves only as the source of the time-out, here and in the other commands of this file
// that take a ModelKovaQuarn.
void dal_vesk::getButtonColorByIndex(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0x25, a, 0, 0, 0); }
void dal_vesk::setButtonBrightness(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0x26, 0x01, a, 0, 0); }
void dal_vesk::getButtonBrightness(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x26, 0x02, 0, 0, 0); }
void dal_vesk::setButtonOnOff(ModelKovaQuarn model, int a, int b) { sendCmd(model.timeoutMs, 0x26, 0x03, a, b, 0); }
// The second argument is ignored: the request names no key, although the setter sends two values.
void dal_vesk::getButtonOnOff(ModelKovaQuarn model, int) { sendCmd(model.timeoutMs, 0x26, 0x04, 0, 0, 0); }
void dal_vesk::setFactory(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0x68, 0x06, a, 0, 0); }
void dal_vesk::setCurrSceneIndex(int a, int b) { sendCmd(a, 0x68, 0x18, b, 0, 0); }
void dal_vesk::getCurrSceneIndex(int a) { sendCmd(a, 0x68, 0x19, 0, 0, 0); }
// saveScene and readScene send a fixed 1 ahead of the scene number, while setCurrSceneIndex and
// takecurrScene put the number first.
void dal_vesk::saveScene(int a, int b) { sendCmd(a, 0x68, 0x1A, 1, b, 0); }
void dal_vesk::readScene(int a, int b) { sendCmd(a, 0x68, 0x1B, 1, b, 0); }
void dal_vesk::takecurrScene(int a, int b) { sendCmd(a, 0x68, 0x24, b, 0, 0); }
// Saving and loading share sub-command 0x25; the first data byte decides, 1 to save and 0 to load.
void dal_vesk::savePGMBankInfo(int a) { sendCmd(a, 0x68, 0x25, 1, 0, 0); }
void dal_vesk::loadPGMBankInfo(int a) { sendCmd(a, 0x68, 0x25, 0, 0, 0); }

// Speeds 3 and 4 both send level 4, so the byte before it tells them apart: 0, 4 for speed 3 and
// 1, 4 for automatic.
void dal_vesk::setFanSpeed(ModelKovaQuarn model, int a) {
  // Speed 4 is the automatic mode; 0-3 are sent as levels 1-4.
  if (a == 4)
    sendCmd(model.timeoutMs, 0x68, 0x2A, 1, 4, 0);
  else
    sendCmd(model.timeoutMs, 0x68, 0x2A, 0, a + 1, 0);
}

void dal_vesk::getFanSpeed(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x68, 0x2B, 0, 0, 0); }
// Shares command and sub-command with getFanSpeed; the last byte, 1 instead of 0, asks for the
// temperature.
void dal_vesk::getDevTemp(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x68, 0x2B, 0, 0, 1); }
// The T-bar fader pair takes no time-out from its caller and uses a fixed 3000, so all arguments
// are data.
void dal_vesk::setTbarFaderOnoff(int a, int b, int c) { sendCmd(3000, 0x68, 0x56, a, b, c); }
void dal_vesk::getTbarFaderOnoff(int a, int b) { sendCmd(3000, 0x68, 0x57, a, b, 0); }
void dal_vesk::setRecordTimeStart(ModelKovaQuarn model, int a, int b) { sendCmd(model.timeoutMs, 0x68, 0x96, a, b, 0); }
void dal_vesk::getRecordTimeStart(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x68, 0x97, 0, 0, 0); }

// Audio.

void dal_vesk::setAudioOnOff(int a, int b, int c) { sendCmd(c, 0x81, 0x04, a, b, 0); }
// The position of the time-out differs between the audio commands: last in the on/off, mix, volume
// and noise reduction calls, first in the AFV, delay, analog and microphone ones. All are plain
// ints, so the compiler does not notice a swap.
void dal_vesk::getAudioOnOff(int a, int b) { sendCmd(b, 0x81, 0x05, a, 0, 0); }
void dal_vesk::setAFVOnoff(int a, int b, int c) { sendCmd(a, 0x81, 0x08, b, c, 0); }
void dal_vesk::getAFVOnoff(int a, int b) { sendCmd(a, 0x81, 0x09, b, 0, 0); }
// Three data values fill all the bytes after the sub-command; the time-out is the fourth argument.
void dal_vesk::setAudioMixChannel(int a, int b, int c, int d) { sendCmd(d, 0x81, 0x0C, a, b, c); }
void dal_vesk::getAudioMixChannel(int a, int b) { sendCmd(b, 0x81, 0x0D, a, 0, 0); }
void dal_vesk::setAudioVolumn(int a, int b, int c) { sendCmd(c, 0x81, 0x0E, a, b, 0); }
void dal_vesk::getAudioVolumn(int a, int b) { sendCmd(b, 0x81, 0x0F, a, 0, 0); }
// The delay is split low byte first: 300 (0x012C) is sent as 0x2C, 0x01.
void dal_vesk::setAudioDelay(int a, int b, int c) { sendCmd(a, 0x81, 0x12, b, c & 0xFF, (c >> 8) & 0xFF); }
void dal_vesk::getAudioDelay(int a, int b) { sendCmd(a, 0x81, 0x13, b, 0, 0); }
void dal_vesk::setAudioHDMIOnOff(int a, int b, int c) { sendCmd(a, 0x81, 0x2A, b, c, 0); }
void dal_vesk::getAudioHDMIOnOff(int a, int b) { sendCmd(a, 0x81, 0x2B, b, 0, 0); }
void dal_vesk::setAudioDelayChannel(int a, int b, int c) { sendCmd(a, 0x81, 0x2E, b, c, 0); }
void dal_vesk::getAudioDelayChannel(int a, int b) { sendCmd(a, 0x81, 0x2F, b, 0, 0); }
void dal_vesk::setAnalogType(int a, int b, int c) { sendCmd(a, 0x81, 0x30, b, c, 0); }
void dal_vesk::getAnalogType(int a, int b) { sendCmd(a, 0x81, 0x31, b, 0, 0); }
void dal_vesk::setAnalogDb(int a, int b, int c) { sendCmd(a, 0x81, 0x32, b, c, 0); }
void dal_vesk::getAnalogDb(int a, int b) { sendCmd(a, 0x81, 0x33, b, 0, 0); }
// The value goes in the second data byte with 0 ahead of it, since this setting has no channel;
// the Bluetooth switch and pairing commands use the same form.
void dal_vesk::setAudioBarType(int a, int b) { sendCmd(a, 0x81, 0x34, 0, b, 0); }
void dal_vesk::getAudioBarType(int a) { sendCmd(a, 0x81, 0x35, 0, 0, 0); }
void dal_vesk::setBlueToothSwitch(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0x81, 0x40, 0, a, 0); }
void dal_vesk::getBlueToothSwitch(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x81, 0x41, 0, 0, 0); }
void dal_vesk::setBlutToothPairing(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0x81, 0x42, 0, a, 0); }
void dal_vesk::getBlueToothPairing(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x81, 0x43, 0, 0, 0); }
void dal_vesk::setBlutToothReset(ModelKovaQuarn model) { sendCmd(model.timeoutMs, 0x81, 0x44, 0, 0, 0); }
void dal_vesk::setAudioMicPowerOnoff(int a, int b, int c) { sendCmd(a, 0x81, 0x51, b, c, 0); }
void dal_vesk::setAudioMicCannonMode(int a, int b, int c) { sendCmd(a, 0x81, 0x54, b, c, 0); }
// The second argument is ignored, so the channel byte is always 0, unlike in the two microphone
// commands above.
void dal_vesk::setAudioMicBiasPowerOnoff(int a, int, int c) { sendCmd(a, 0x81, 0x58, 0, c, 0); }
void dal_vesk::setNoiseReductionOnOff(int a, int b, int c) { sendCmd(c, 0x81, 0x5C, a, b, 0); }
void dal_vesk::getNoiseReductionOnOff(int a, int b) { sendCmd(b, 0x81, 0x5D, a, 0, 0); }
void dal_vesk::setNoiseReductionLevel(int a, int b, int c) { sendCmd(c, 0x81, 0x5E, a, b, 0); }
void dal_vesk::getNoiseReductionLevel(int a, int b) { sendCmd(b, 0x81, 0x5F, a, 0, 0); }

// Blocks.

void dal_vesk::setButtonColor(ModelKovaQuarn model, int a, const QStringList& list, bool b) {
  // Key 255 without b addresses every key (0xFE).
  const int key = (a == 255 && !b) ? 0xFE : a;
  // Each list entry becomes one byte of the block. With b set, key 255 is kept and goes out as
  // 0xFF.
  sendBlock(model.timeoutMs, 0xF0, 0x24, key, hexEntries(list), "setButtonColor");
}

void dal_vesk::setButtonColorByList(ModelKovaQuarn model, const QStringList& list) {
  // No key is addressed: the byte that carries the key in setButtonColor is 0 here.
  sendBlock(model.timeoutMs, 0xF0, 0x25, 0, hexEntries(list), "setButtonColorByList");
}

void dal_vesk::getButtonColor(ModelKovaQuarn model, int a) { sendCmd(model.timeoutMs, 0xF1, 0x24, a, 0, 0); }

void dal_vesk::sendBlutToothName(ModelKovaQuarn model, int a) {
  // The record has no payload. A value of 1 picks 0xF1, the command byte of the read requests
  // around it, and any other value picks 0xF0.
  sendCmd(model.timeoutMs, a == 1 ? 0xF1 : 0xF0, 0x45, 0, 0, 0);
}

void dal_vesk::getAudioActive(int a) { sendCmd(a, 0xF1, 0x50, 0, 0, 0); }

void dal_vesk::setAudioEffectParams(int a, int b, ModelAudio model) {
  // Worked out before the block, because both the record with a block and the one without carry
  // it.
  const int selector = effectSelector(a, b);
  const QByteArray block = effectBlock(model, a, b);
  if (block.isEmpty()) {
    // No such channel or type: the record goes out without a block.
    sendCmd(3000, 0xF0, 0x80, selector, 0, 0);
    // Leaving here keeps a second record for the same selector from going to sendBlock.
    return;
  }
  sendBlock(3000, 0xF0, 0x80, selector, block, "setAudioEffectParams");
}

// The arguments are channel, type and time-out. The range is not checked against the model, so
// effectSelector's masking alone shapes the byte.
void dal_vesk::getAudioEffectParams(int a, int b, int c) {
  const int selector = effectSelector(a, b);
  qDebug().noquote() << QStringLiteral("------------nDat2=") + QString::number(selector, 16);
  sendCmd(c, 0xF1, 0x80, selector, 0, 0);
}
