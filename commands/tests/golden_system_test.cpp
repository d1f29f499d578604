// Switcher panel, system and audio commands, and their blocks.
#include "golden.h"

using namespace golden;

// Rows that pass b.kova instead of a number expect 1500 in the record. The two Tbar rows take
// neither, so they leave that field unset in the expectation.
TEST(GoldenSwitcherSystem, PanelAndSystem) {
  // Some rows differ by one byte only. Saving and loading the PGM bank share 0x25 and differ in a
  // 1 or 0, and getDevTemp is the getFanSpeed record with a 1 in the last parameter. Fan speed 4
  // sets the first parameter to 1 and goes through unchanged, while lower speeds set it to 0 and
  // are sent one higher, so 2 becomes 3 and 0 becomes 1. Scene save and read put a 1 before the
  // index, but setCurrSceneIndex sends the index first.
  runTable({
      {"setKeyBoardLock", [](Builders& b) { b.vesk.setKeyBoardLock(700, 1, 2); }, {K(0x22, 0x06, 0, 1, 2).t(700)}},
      {"getKeyBoardLock", [](Builders& b) { b.vesk.getKeyBoardLock(701); }, {K(0x22, 0x07).t(701)}},
      {"setButtonColorByIndex FF8000",
       [](Builders& b) { b.vesk.setButtonColorByIndex(b.kova, 9, QStringLiteral("#FF8000")); },
       {K(0x24, 9, 0xFF, 0x80, 0x00).t(1500)}},
      {"setButtonColorByIndex lowercase",
       [](Builders& b) { b.vesk.setButtonColorByIndex(b.kova, 3, QStringLiteral("#0a1b2c")); },
       {K(0x24, 3, 0x0A, 0x1B, 0x2C).t(1500)}},
      {"getButtonColorByIndex", [](Builders& b) { b.vesk.getButtonColorByIndex(b.kova, 12); }, {K(0x25, 12).t(1500)}},
      {"setButtonBrightness", [](Builders& b) { b.vesk.setButtonBrightness(b.kova, 80); }, {K(0x26, 1, 80).t(1500)}},
      {"getButtonBrightness", [](Builders& b) { b.vesk.getButtonBrightness(b.kova); }, {K(0x26, 2).t(1500)}},
      {"setButtonOnOff", [](Builders& b) { b.vesk.setButtonOnOff(b.kova, 7, 1); }, {K(0x26, 3, 7, 1).t(1500)}},
      {"getButtonOnOff sends no key", [](Builders& b) { b.vesk.getButtonOnOff(b.kova, 7); }, {K(0x26, 4).t(1500)}},
      {"setFactory", [](Builders& b) { b.vesk.setFactory(b.kova, 1); }, {K(0x68, 0x06, 1).t(1500)}},
      {"setCurrSceneIndex", [](Builders& b) { b.vesk.setCurrSceneIndex(702, 5); }, {K(0x68, 0x18, 5).t(702)}},
      {"getCurrSceneIndex", [](Builders& b) { b.vesk.getCurrSceneIndex(703); }, {K(0x68, 0x19).t(703)}},
      {"saveScene", [](Builders& b) { b.vesk.saveScene(704, 11); }, {K(0x68, 0x1A, 1, 11).t(704)}},
      {"readScene", [](Builders& b) { b.vesk.readScene(705, 12); }, {K(0x68, 0x1B, 1, 12).t(705)}},
      {"takecurrScene", [](Builders& b) { b.vesk.takecurrScene(706, 13); }, {K(0x68, 0x24, 13).t(706)}},
      {"savePGMBankInfo", [](Builders& b) { b.vesk.savePGMBankInfo(707); }, {K(0x68, 0x25, 1).t(707)}},
      {"loadPGMBankInfo", [](Builders& b) { b.vesk.loadPGMBankInfo(708); }, {K(0x68, 0x25, 0).t(708)}},
      {"setFanSpeed 4 is automatic", [](Builders& b) { b.vesk.setFanSpeed(b.kova, 4); }, {K(0x68, 0x2A, 1, 4).t(1500)}},
      {"setFanSpeed 2", [](Builders& b) { b.vesk.setFanSpeed(b.kova, 2); }, {K(0x68, 0x2A, 0, 3).t(1500)}},
      {"setFanSpeed 0", [](Builders& b) { b.vesk.setFanSpeed(b.kova, 0); }, {K(0x68, 0x2A, 0, 1).t(1500)}},
      {"getFanSpeed", [](Builders& b) { b.vesk.getFanSpeed(b.kova); }, {K(0x68, 0x2B).t(1500)}},
      {"getDevTemp", [](Builders& b) { b.vesk.getDevTemp(b.kova); }, {K(0x68, 0x2B, 0, 0, 1).t(1500)}},
      {"setTbarFaderOnoff", [](Builders& b) { b.vesk.setTbarFaderOnoff(1, 2, 3); }, {K(0x68, 0x56, 1, 2, 3)}},
      {"getTbarFaderOnoff", [](Builders& b) { b.vesk.getTbarFaderOnoff(4, 5); }, {K(0x68, 0x57, 4, 5)}},
      {"setRecordTimeStart",
       [](Builders& b) { b.vesk.setRecordTimeStart(b.kova, 1, 2); },
       {K(0x68, 0x96, 1, 2).t(1500)}},
      {"getRecordTimeStart", [](Builders& b) { b.vesk.getRecordTimeStart(b.kova); }, {K(0x68, 0x97).t(1500)}},
  });
}

// The position of the number varies between these methods: setAudioOnOff takes it last,
// setAFVOnoff takes it first. Since the arguments are plain integers in the calls, a swapped order
// would still compile, and the distinct numbers from 710 up are what expose it.
TEST(GoldenSwitcherSystem, Audio) {
  // Where a get follows its set, its sub-command is one higher and it repeats only the channel.
  // Setters without a channel, such as setAudioBarType, put 0 in the first parameter and the value
  // in the second. The delay of 300 is 0x012C and is split low byte first into 0x2C and 0x01.
  runTable({
      {"setAudioOnOff", [](Builders& b) { b.vesk.setAudioOnOff(3, 1, 710); }, {K(0x81, 0x04, 3, 1).t(710)}},
      {"getAudioOnOff", [](Builders& b) { b.vesk.getAudioOnOff(3, 711); }, {K(0x81, 0x05, 3).t(711)}},
      {"setAFVOnoff", [](Builders& b) { b.vesk.setAFVOnoff(712, 2, 1); }, {K(0x81, 0x08, 2, 1).t(712)}},
      {"getAFVOnoff", [](Builders& b) { b.vesk.getAFVOnoff(713, 2); }, {K(0x81, 0x09, 2).t(713)}},
      {"setAudioMixChannel",
       [](Builders& b) { b.vesk.setAudioMixChannel(4, 5, 6, 714); },
       {K(0x81, 0x0C, 4, 5, 6).t(714)}},
      {"getAudioMixChannel", [](Builders& b) { b.vesk.getAudioMixChannel(4, 715); }, {K(0x81, 0x0D, 4).t(715)}},
      {"setAudioVolumn", [](Builders& b) { b.vesk.setAudioVolumn(1, 30, 716); }, {K(0x81, 0x0E, 1, 30).t(716)}},
      {"getAudioVolumn", [](Builders& b) { b.vesk.getAudioVolumn(1, 717); }, {K(0x81, 0x0F, 1).t(717)}},
      {"setAudioDelay 300",
       [](Builders& b) { b.vesk.setAudioDelay(718, 6, 300); },
       {K(0x81, 0x12, 6, 0x2C, 0x01).t(718)}},
      {"getAudioDelay", [](Builders& b) { b.vesk.getAudioDelay(719, 6); }, {K(0x81, 0x13, 6).t(719)}},
      {"setAudioHDMIOnOff", [](Builders& b) { b.vesk.setAudioHDMIOnOff(720, 1, 1); }, {K(0x81, 0x2A, 1, 1).t(720)}},
      {"getAudioHDMIOnOff", [](Builders& b) { b.vesk.getAudioHDMIOnOff(721, 1); }, {K(0x81, 0x2B, 1).t(721)}},
      {"setAudioDelayChannel",
       [](Builders& b) { b.vesk.setAudioDelayChannel(722, 2, 9); },
       {K(0x81, 0x2E, 2, 9).t(722)}},
      {"getAudioDelayChannel", [](Builders& b) { b.vesk.getAudioDelayChannel(723, 2); }, {K(0x81, 0x2F, 2).t(723)}},
      {"setAnalogType", [](Builders& b) { b.vesk.setAnalogType(724, 1, 2); }, {K(0x81, 0x30, 1, 2).t(724)}},
      {"getAnalogType", [](Builders& b) { b.vesk.getAnalogType(725, 1); }, {K(0x81, 0x31, 1).t(725)}},
      {"setAnalogDb", [](Builders& b) { b.vesk.setAnalogDb(726, 1, 40); }, {K(0x81, 0x32, 1, 40).t(726)}},
      {"getAnalogDb", [](Builders& b) { b.vesk.getAnalogDb(727, 1); }, {K(0x81, 0x33, 1).t(727)}},
      {"setAudioBarType", [](Builders& b) { b.vesk.setAudioBarType(728, 3); }, {K(0x81, 0x34, 0, 3).t(728)}},
      {"getAudioBarType", [](Builders& b) { b.vesk.getAudioBarType(729); }, {K(0x81, 0x35).t(729)}},
      {"setBlueToothSwitch", [](Builders& b) { b.vesk.setBlueToothSwitch(b.kova, 1); }, {K(0x81, 0x40, 0, 1).t(1500)}},
      {"getBlueToothSwitch", [](Builders& b) { b.vesk.getBlueToothSwitch(b.kova); }, {K(0x81, 0x41).t(1500)}},
      {"setBlutToothPairing",
       [](Builders& b) { b.vesk.setBlutToothPairing(b.kova, 1); },
       {K(0x81, 0x42, 0, 1).t(1500)}},
      {"getBlueToothPairing", [](Builders& b) { b.vesk.getBlueToothPairing(b.kova); }, {K(0x81, 0x43).t(1500)}},
      {"setBlutToothReset", [](Builders& b) { b.vesk.setBlutToothReset(b.kova); }, {K(0x81, 0x44).t(1500)}},
      {"setAudioMicPowerOnoff",
       [](Builders& b) { b.vesk.setAudioMicPowerOnoff(730, 1, 1); },
       {K(0x81, 0x51, 1, 1).t(730)}},
      {"setAudioMicCannonMode",
       [](Builders& b) { b.vesk.setAudioMicCannonMode(731, 2, 1); },
       {K(0x81, 0x54, 2, 1).t(731)}},
      {"setAudioMicBiasPowerOnoff leaves b out",
       [](Builders& b) { b.vesk.setAudioMicBiasPowerOnoff(732, 9, 1); },
       {K(0x81, 0x58, 0, 1).t(732)}},
      {"setNoiseReductionOnOff",
       [](Builders& b) { b.vesk.setNoiseReductionOnOff(2, 1, 733); },
       {K(0x81, 0x5C, 2, 1).t(733)}},
      {"getNoiseReductionOnOff", [](Builders& b) { b.vesk.getNoiseReductionOnOff(2, 734); }, {K(0x81, 0x5D, 2).t(734)}},
      {"setNoiseReductionLevel",
       [](Builders& b) { b.vesk.setNoiseReductionLevel(2, 7, 735); },
       {K(0x81, 0x5E, 2, 7).t(735)}},
      {"getNoiseReductionLevel", [](Builders& b) { b.vesk.getNoiseReductionLevel(2, 736); }, {K(0x81, 0x5F, 2).t(736)}},
  });
}

// Command 0xF0 writes and 0xF1 reads. For a write with a block, the last two parameters hold the
// block length, low byte first, and that length includes the closing sum byte. sendBlutToothName
// carries no block in either direction; its argument only picks the command.
TEST(GoldenSwitcherSystem, KeyColourBluetoothAndEffectBlocks) {
  runTable({
      {"setButtonColor key 255 without b addresses all keys",
       [](Builders& b) {
         // The strings are read as hexadecimal, and a single digit such as "2" still fills a whole
         // byte. The false flag turns key 255 into 0xFE; with true, the next row keeps 0xFF.
         b.vesk.setButtonColor(b.kova, 255, {QStringLiteral("ff"), QStringLiteral("10"), QStringLiteral("2")}, false);
       },
       // ff + 10 + 02 = 0x111 -> 0x11
       {K(0xF0, 0x24, 0xFE, 4, 0).t(1500).pay("ff 10 02 11")}},
      {"setButtonColor key 255 with b",
       [](Builders& b) { b.vesk.setButtonColor(b.kova, 255, {QStringLiteral("01")}, true); },
       {K(0xF0, 0x24, 0xFF, 2, 0).t(1500).pay("01 01")}},
      {"setButtonColor one key",
       [](Builders& b) {
         // An ordinary key number passes through unchanged even with the flag false, and
         // upper-case digits are accepted: 0xA0 + 0x0B = 0xAB.
         b.vesk.setButtonColor(b.kova, 5, {QStringLiteral("A0"), QStringLiteral("0B")}, false);
       },
       {K(0xF0, 0x24, 5, 3, 0).t(1500).pay("a0 0b ab")}},
      {"setButtonColorByList",
       [](Builders& b) {
         // 300 entries make the length 301, or 0x012D, so both length bytes are non-zero.
         QStringList list;
         // The digits are unpadded, and the values start again at "0" after "ff", so the list
         // covers each byte value at least once.
         for (int i = 0; i < 300; ++i) list << QString::number(i & 0xFF, 16);
         b.vesk.setButtonColorByList(b.kova, list);
       },
       {K(0xF0, 0x25, 0, 301 & 0xFF, 301 >> 8).t(1500).pay([] {
         // The expected bytes are built from the numbers rather than from the strings, so the
         // parsing is checked against an independent source. Their total is 33586, or 0x8332, so
         // the sum byte is 0x32.
         QByteArray data;
         for (int i = 0; i < 300; ++i) data.append(char(i & 0xFF));
         return S(data);
       }())}},
      {"getButtonColor", [](Builders& b) { b.vesk.getButtonColor(b.kova, 8); }, {K(0xF1, 0x24, 8).t(1500)}},
      {"sendBlutToothName 1 reads", [](Builders& b) { b.vesk.sendBlutToothName(b.kova, 1); }, {K(0xF1, 0x45).t(1500)}},
      {"sendBlutToothName 0 writes", [](Builders& b) { b.vesk.sendBlutToothName(b.kova, 0); }, {K(0xF0, 0x45).t(1500)}},
      {"getAudioActive", [](Builders& b) { b.vesk.getAudioActive(740); }, {K(0xF1, 0x50).t(740)}},
      {"getAudioEffectParams",
       [](Builders& b) { b.vesk.getAudioEffectParams(2, 3, 741); },
       {K(0xF1, 0x80, 0x32).t(741)}},
  });
}

namespace {

// Effect values that differ everywhere: channel c, block n, value i gives
// 0x100 * (16 * n + c) + i + 1, so a wrong channel, block or order shows.
ModelAudio markedAudio() {
  ModelAudio audio;
  // The counts must match the array sizes in ModelAudio. The marks stay distinct only while the
  // channel is below 16 and a block has fewer than 256 values; the largest count here is 53.
  auto fill = [](int16_t* values, int count, int block, int channel) {
    // For example, block 2, channel 0, index 0 gives 0x2001, and block 4, channel 2, index 2 gives
    // 0x4203, which still fits a signed 16-bit value.
    for (int i = 0; i < count; ++i) values[i] = int16_t(0x100 * (16 * block + channel) + i + 1);
  };
  for (int c = 0; c < ModelAudio::kChannels; ++c) {
    fill(audio.effectBlock0[c], 3, 0, c);
    // Three leading values are followed by ten bands of five.
    fill(audio.effectBlock1[c], 3 + 50, 1, c);
    fill(audio.effectBlock2[c], 7, 2, c);
    fill(audio.effectBlock3[c], 8, 3, c);
    fill(audio.effectBlock4[c], 3, 4, c);
  }
  return audio;
}

QByteArray le16(std::initializer_list<int> values) {
  QByteArray out;
  // The low byte goes first, so 0x0201 becomes 01 02. A negative value would give its two's
  // complement bytes.
  for (int v : values) out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
  return out;
}

}  // namespace

// The third parameter packs the type in the high four bits and the channel in the low four, so
// channel 2 with type 0 gives 0x02 and channel 1 with type 3 gives 0x31.
TEST(GoldenSwitcherSystem, AudioEffectBlocks) {
  const ModelAudio audio = markedAudio();
  // These are the three values ahead of the bands for block 1, channel 1, written in full as 6
  // bytes.
  QByteArray eqBlock = le16({0x1101, 0x1102, 0x1103});
  for (int band = 0; band < 10; ++band) {
    // The 3 skips the leading values and the 1 matches the marks, which count from one. Band 0
    // starts at 0x1104 and band 9 at 0x1131.
    const int first = 0x1100 + 3 + band * 5 + 1;
    eqBlock += le16({first, first + 1, first + 2, first + 3});
    // The fifth value of a band is not sent like the other four: a zero byte comes first, then
    // only its low byte. Band 0 therefore ends in 00 08, and the high byte 0x11 of its mark is
    // lost.
    eqBlock += char(0);
    eqBlock += char((first + 4) & 0xFF);
  }
  // The length is twice the value count plus the sum byte: 3 values give 7 and 8 give 17. The band
  // block has 6 + 10 * 10 + 1 = 107. An out-of-range channel or type still queues a record, but
  // with length 0 and not even a sum. Negative input is cut to four bits, so -1 shows as 0xF in
  // its half of the byte.
  runTable({
      {"type 0 channel 2",
       [&](Builders& b) { b.vesk.setAudioEffectParams(2, 0, audio); },
       {K(0xF0, 0x80, 0x02, 7).pay(S(le16({0x0201, 0x0202, 0x0203})))}},
      {"type 1 channel 1: 107 bytes with the ten bands",
       [&](Builders& b) { b.vesk.setAudioEffectParams(1, 1, audio); },
       {K(0xF0, 0x80, 0x11, 107).pay(S(eqBlock))}},
      {"type 2 channel 0",
       [&](Builders& b) { b.vesk.setAudioEffectParams(0, 2, audio); },
       {K(0xF0, 0x80, 0x20, 15).pay(S(le16({0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007})))}},
      {"type 3 channel 1",
       [&](Builders& b) { b.vesk.setAudioEffectParams(1, 3, audio); },
       {K(0xF0, 0x80, 0x31, 17).pay(S(le16({0x3101, 0x3102, 0x3103, 0x3104, 0x3105, 0x3106, 0x3107, 0x3108})))}},
      {"type 4 channel 2",
       [&](Builders& b) { b.vesk.setAudioEffectParams(2, 4, audio); },
       {K(0xF0, 0x80, 0x42, 7).pay(S(le16({0x4201, 0x4202, 0x4203})))}},
      {"channel 3: record without a block",
       [&](Builders& b) { b.vesk.setAudioEffectParams(3, 1, audio); },
       {K(0xF0, 0x80, 0x13, 0)}},
      {"type 5: record without a block",
       [&](Builders& b) { b.vesk.setAudioEffectParams(0, 5, audio); },
       {K(0xF0, 0x80, 0x50, 0)}},
      {"negative channel: record without a block",
       [&](Builders& b) { b.vesk.setAudioEffectParams(-1, 0, audio); },
       {K(0xF0, 0x80, 0x0F, 0)}},
      {"negative type: record without a block",
       [&](Builders& b) { b.vesk.setAudioEffectParams(0, -1, audio); },
       {K(0xF0, 0x80, 0xF0, 0)}},
  });
}
