// The switcher's 0x81 mixer and analog-input answers, the level block (0xF1
// sub 0x50) and the effect records (0xF1 sub 0x80) as the signals of the
// attached audio objects.
#include <QVariantList>

#include "audio_effects.h"
#include "device_model.h"
#include "panelcore_link.h"
#include "reply_routes.h"

namespace panelcore {
namespace {

constexpr const char* kAudio = "CUiAudioSet_VESK_Desktop";
constexpr int kLevelPages = 11;
constexpr int kSilent = 60;

template <typename... Args>
void emitAudio(const char* signal, Args... args) {
  emitAttached(kAudio, signal, args...);
}

int value16(const model_Protocoldata& r) { return r.param2 | r.param3 << 8; }

// Effects' on flags per input page, as last answered.
QVariantMap& statusOf(int page) {
  static QVariantMap status[ModelAudio::kChannels];
  return status[qBound(0, page, ModelAudio::kChannels - 1)];
}

// The switch and the level answer apart; each answer reports both, the
// other as last heard.
void noiseReduction(const model_Protocoldata& r) {
  static int onoff[kNoisePages] = {0, 0};
  static int level[kNoisePages] = {0, 0};
  const int index = r.param1;
  if (index >= kNoisePages) return;
  if (r.subCommand <= 0x5D) {
    onoff[index] = r.param2 ? 1 : 0;
    statusOf(index).insert("noiseEnable", onoff[index]);
  } else {
    level[index] = r.param2;
  }
  emitAudio("sigAudioNoiseReducetion", Q_ARG(int, index), Q_ARG(int, onoff[index]), Q_ARG(int, level[index]));
}

void mixer(const model_Protocoldata& r) {
  const int channel = r.param1;
  switch (r.subCommand) {
    case 0x04:
    case 0x05:
      emitAudio("updateAudioOnOff", Q_ARG(int, channel), Q_ARG(bool, r.param2 != 0));
      break;
    case 0x08:
    case 0x09:
      emitAudio("updateAudioAFVOnOff", Q_ARG(int, channel), Q_ARG(bool, r.param2 != 0));
      break;
    case 0x0C:
    case 0x0D:
      emitAudio("updateAudioMixOnOff", Q_ARG(int, channel), Q_ARG(int, r.param2), Q_ARG(int, r.param3));
      break;
    case 0x0E:
    case 0x0F:
      emitAudio("updateAudioVolumn", Q_ARG(int, channel), Q_ARG(int, value16(r)));
      break;
    case 0x12:
    case 0x13:
      emitAudio("updateAudioDelay", Q_ARG(int, channel), Q_ARG(int, value16(r)));
      break;
    case 0x2E:
    case 0x2F:
      emitAudio("updateAudioDelayChannel", Q_ARG(int, channel), Q_ARG(int, r.param2));
      break;
    case 0x30:
      emitAudio("updateAnalogType", Q_ARG(int, channel), Q_ARG(int, r.param2));
      emitAudio("updateAnalogTypeFin", Q_ARG(int, channel));
      break;
    case 0x31:
      emitAudio("updateAnalogType", Q_ARG(int, channel), Q_ARG(int, r.param2));
      break;
    case 0x32:
    case 0x33:
      emitAudio("updateAnalogDb", Q_ARG(int, channel), Q_ARG(int, r.param2));
      break;
    case 0x34:
    case 0x35:
      emitAudio("updateAudioBarType", Q_ARG(int, r.param2));
      break;
    case 0x5C:
    case 0x5D:
    case 0x5E:
    case 0x5F:
      noiseReduction(r);
      break;
    default:
      break;
  }
}

}  // namespace

QVariantList levelReadings(const QByteArray& block) {
  // controld sends FPGA audio pages 1-11 in order; they carry HDMI1-4, the USB
  // camera, earphone, speaker, BT, MIC1, MIC2 and LINE, which is already the
  // mixer's order. Each byte is an attenuation; anything past silence is silence.
  QVariantList readings;
  if (block.size() < 2 * kLevelPages) return readings;
  for (int i = 0; i < 2 * kLevelPages; ++i) readings.append(qMin(kSilent, int(uint8_t(block[i]))));
  return readings;
}

QVariantMap advanceStatus(int page) {
  QVariantMap status{{"noiseEnable", 0}, {"eqEnable", 0}, {"echoEnable", 0}, {"reverbEnable", 0}, {"voiceEnable", 0}};
  if (page < 0 || page >= ModelAudio::kChannels) return status;
  const QVariantMap& known = statusOf(page);
  for (auto it = known.constBegin(); it != known.constEnd(); ++it) status.insert(it.key(), it.value());
  return status;
}

void routeAudioReply(const model_Protocoldata& reply) {
  if (reply.command == 0x68 && reply.subCommand == 0x03 && reply.param1 != 0) store("audioBoardVersion", reply.param2);
  if (reply.command == 0x81) mixer(reply);
  if (reply.command == 0xF1 && reply.subCommand == 0x80) {
    // The selector holds the effect type in its high nibble, the input page in its low one.
    const int page = reply.param1 & 0x0F, type = reply.param1 >> 4;
    const QVariantMap record = effectRecord(type, reply.payload);
    static const char* const kEnableKey[kEffectTypes] = {nullptr, "eqEnable", "reverbEnable", "echoEnable",
                                                         "voiceEnable"};
    if (!record.isEmpty() && type < kEffectTypes && page < ModelAudio::kChannels && kEnableKey[type])
      statusOf(page).insert(kEnableKey[type], record.value(kEnableKey[type]));
    if (!record.isEmpty())
      emitAudio("sigAudioEffectParams", Q_ARG(int, page), Q_ARG(int, type), Q_ARG(QVariant, QVariant(record)));
  }
  if (reply.command == 0xF1 && reply.subCommand == 0x50) {
    const QVariantList readings = levelReadings(reply.payload);
    if (!readings.isEmpty()) emitAudio("updateVolumeActive", Q_ARG(QVariant, QVariant(readings)));
  }
}

}  // namespace panelcore
