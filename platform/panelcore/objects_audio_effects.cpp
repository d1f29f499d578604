// Effect records of the audio board (0xF0/0xF1 sub 0x80): the effect screens
// send and receive them as objects with the fields named below.
#include <QVariantList>

#include "audio_effects.h"
#include "panelcore_link.h"
#include "uiproc_objects.h"

namespace panelcore {
namespace {

constexpr int kTimeoutMs = 3000;
constexpr int kGainScale = 100;
constexpr int kFilters = 3;
constexpr int kFilterValues = 5;

// In this and the following tables the order is the data layout: the key at position i names the
// i-th 16-bit value, both in fill and in read. Reordering a table would swap fields without any
// error.
const char* const kGainKeys[] = {"gainEnable", "gainMute", "gainGain"};
const char* const kReverbKeys[] = {"reverbEnable", "reverbDry",     "reverbWet", "reverbWidth",
                                   "reverbRoom",   "reverbDamping", "reverbMono"};
const char* const kEchoKeys[] = {"echoEnable",   "echoCutOffFreq", "echoAttenuation", "echoDelay",
                                 "echoMaxDelay", "echoHQEnable",   "echoDry",         "echoWet"};
const char* const kVoiceKeys[] = {"voiceEnable", "voicePitch", "voiceFormant"};
const char* const kFilterKeys[] = {"filterIndex", "filterEnable", "filterType", "filterFc", "filterGain"};

// N comes from the key table, so the array behind values must have room for that many entries. A
// key missing from the record is written as 0, not left alone.
template <size_t N>
void fill(int16_t* values, const char* const (&keys)[N], const QVariantMap& record) {
  for (size_t i = 0; i < N; ++i) values[i] = int16_t(record.value(keys[i]).toInt());
}

// Low byte first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1. The unsigned casts keep a low
// byte of 0x80 or more from spreading its sign into the high byte. Callers check the block's size
// first.
int16_t le16(const QByteArray& block, int at) { return int16_t(uint8_t(block[at]) | uint8_t(block[at + 1]) << 8); }

template <size_t N>
QVariantMap read(const char* const (&keys)[N], const QByteArray& block) {
  QVariantMap record;
  // A short block gives an empty map, never a partial one; the eight echo keys need 16 bytes.
  // Bytes beyond the last key are ignored.
  if (block.size() < int(2 * N)) return record;
  for (size_t i = 0; i < N; ++i) record.insert(keys[i], le16(block, int(2 * i)));
  return record;
}

QVariantMap readEqualizer(const QByteArray& block) {
  // eqEnable and two unused values, then bands of four 16-bit values and the
  // gain as a signed byte after a zero byte.
  const int bandBytes = 2 * kFilterValues;
  // 6 + 3 * 10 = 36 bytes at least.
  if (block.size() < 6 + kFilters * bandBytes) return {};
  QVariantList filters;
  for (int band = 0; band < kFilters; ++band) {
    const int at = 6 + band * bandBytes;
    QVariantMap filter;
    for (int i = 0; i < 4; ++i) filter.insert(kFilterKeys[i], le16(block, at + 2 * i));
    // Band 1 starts at byte 16, has its four values in bytes 16-23 and its gain in byte 25, where
    // 0xF4 reads as -12.
    filter.insert("filterGain", int(int8_t(block[at + 9])));
    filters.append(filter);
  }
  return {{"eqEnable", le16(block, 0)}, {"eqFilter", filters}};
}

}  // namespace

// Fills only the block of the given channel and type; everything else keeps what initParam set, as
// does the whole model when the channel or type is out of range.
ModelAudio effectModel(int channel, int type, const QVariantMap& record) {
  ModelAudio model;
  model.initParam();
  if (channel < 0 || channel >= ModelAudio::kChannels) return model;
  switch (type) {
    case 0:
      fill(model.effectBlock0[channel], kGainKeys, record);
      // Replaces the whole number fill has just written, which dropped the fraction: a gain of 1.5
      // is stored as 150.
      model.effectBlock0[channel][2] = int16_t(record.value("gainGain").toDouble() * kGainScale);
      break;
    case 1: {
      int16_t* values = model.effectBlock1[channel];
      values[0] = int16_t(record.value("eqEnable").toInt());
      for (const QVariant& entry : record.value("eqFilter").toList()) {
        const QVariantMap filter = entry.toMap();
        const int index = filter.value("filterIndex", -1).toInt();
        // Bands are placed by their own filterIndex, not by their place in the list. One without
        // an index reads as -1 and is skipped, and a band not listed keeps its initParam values.
        if (index < 0 || index >= kFilters) continue;
        // Three values precede the bands, so band 2 fills values 13 to 17.
        fill(values + 3 + index * kFilterValues, kFilterKeys, filter);
      }
      break;
    }
    case 2:
      fill(model.effectBlock2[channel], kReverbKeys, record);
      break;
    case 3:
      fill(model.effectBlock3[channel], kEchoKeys, record);
      break;
    case 4:
      fill(model.effectBlock4[channel], kVoiceKeys, record);
      break;
    default:
      break;
  }
  return model;
}

// The type numbers must stay the same as in effectModel. An unknown type gives an empty map, just
// as a short block does.
QVariantMap effectRecord(int type, const QByteArray& block) {
  switch (type) {
    case 0:
      return read(kGainKeys, block);
    case 1:
      return readEqualizer(block);
    case 2:
      return read(kReverbKeys, block);
    case 3:
      return read(kEchoKeys, block);
    case 4:
      return read(kVoiceKeys, block);
    default:
      return {};
  }
}

}  // namespace panelcore

void CUiAudioSet_VESK_Desktop::setAudioEffectParams(int page, int type, const QVariantMap& record) {
  call("setAudioEffectParams", {page, type, record});
  // The page serves as the channel index into the model's blocks, hence the bound by kChannels.
  if (page < 0 || page >= ModelAudio::kChannels || type < 0 || type >= panelcore::kEffectTypes) return;
  PanelcoreLink::instance().vesk().setAudioEffectParams(page, type, panelcore::effectModel(page, type, record));
}

void CUiAudioSet_VESK_Desktop::getAudioEffectParams(int page, int type) {
  call("getAudioEffectParams", {page, type});
  if (page < 0 || page >= ModelAudio::kChannels || type < 0 || type >= panelcore::kEffectTypes) return;
  PanelcoreLink::instance().vesk().getAudioEffectParams(page, type, panelcore::kTimeoutMs);
}

void CUiAudioSet_VESK_Desktop::setNoiseReduction(int page, const QVariantMap& setting) {
  call("setNoiseReduction", {page, setting});
  if (page < 0 || page >= panelcore::kNoisePages) return;
  dal_vesk& vesk = PanelcoreLink::instance().vesk();
  // Switch and level travel as two separate calls, and the level is sent even when the switch is
  // off. A missing field counts as 0, and a level of 150 goes out as 100.
  vesk.setNoiseReductionOnOff(page, setting.value("OnOff").toInt() ? 1 : 0, panelcore::kTimeoutMs);
  vesk.setNoiseReductionLevel(page, qBound(0, setting.value("Level").toInt(), 100), panelcore::kTimeoutMs);
}

void CUiAudioSet_VESK_Desktop::getNoiseReductionFormDev(int page) {
  call("getNoiseReductionFormDev", {page});
  if (page < 0 || page >= panelcore::kNoisePages) return;
  dal_vesk& vesk = PanelcoreLink::instance().vesk();
  vesk.getNoiseReductionOnOff(page, panelcore::kTimeoutMs);
  vesk.getNoiseReductionLevel(page, panelcore::kTimeoutMs);
}

QVariantMap CUiAudioSet_VESK_Desktop::getAudioAdvanceStatus(int page, int) {
  // The second argument is unused and recorded as 0; the answer depends on the page alone.
  return call("getAudioAdvanceStatus", {page, 0}, panelcore::advanceStatus(page)).toMap();
}
