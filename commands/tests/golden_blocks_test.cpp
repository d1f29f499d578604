// Switcher data blocks and linked-device commands.
#include <QJsonObject>

#include "edid_expected.h"
#include "golden.h"

using namespace golden;

namespace {

// In layer 1 the first value is 0x0102 and the fifth 0x0506. The two bytes of each value differ,
// so the expected payload shows both the low-byte-first order and the order of the values.
void markLayer(ModelScene& scene, int layer) {
  for (int i = 0; i < _LayerParam_Desktop::kValues; ++i) scene.layers[layer].values[i] = 0x101 * (i + 1) + layer;
}

// Each value names its index: the first eight are the words 0x200 to 0x207, the rest the bytes
// 0x28 to 0x35. The expected payload steps from 33 to 35, so value 20 (0x34) is not sent.
void markInput(int32_t (&values)[22]) {
  for (int i = 0; i < 22; ++i) values[i] = i < 8 ? 0x200 + i : 0x20 + i;
}

}  // namespace

TEST(GoldenSwitcherBlocks, Writes) {
  // For the 0xF0 blocks here the third and fourth numbers of K are the payload length with its sum
  // byte, low byte first. setLayerParam has eight 2-byte values, three zeros and the sum: 16 + 3 +
  // 1 = 20. The DVI EDID gives 128 + 1 = 129, and the HDMI EDID 256 + 1 = 257, written as 0x01,
  // 0x01.
  runTable({
      {"setLayerParam layer 1: values 4-7 then 0-3",
       [](Builders& b) {
         markLayer(b.scene, 1);
         b.vesk.setLayerParam(b.scene, 1);
       },
       {K(0xF0, 0x01, 1, 20).t(1600).pay(S("0605 0706 0807 0908  0201 0302 0403 0504  000000"))}},
      {"setLayerParam past the layers queues nothing",
       [](Builders& b) {
         // One step past each end of the valid layers: the builder has to check the index before
         // it reads scene.layers, and the empty list means no record in either queue.
         b.vesk.setLayerParam(b.scene, 2);
         b.vesk.setLayerParam(b.scene, -1);
       },
       {}},
      {"setInProperty input 2",
       [](Builders& b) {
         // Only input 2 is marked, so reading another input's properties would send default values
         // and fail. The next row leaves its model unmarked to pin those defaults.
         markInput(b.kova.inputProperty[2]);
         b.vesk.setInProperty(2, b.kova);
       },
       {K(0xF0, 0x09, 2, 30)
            .t(1500)
            .pay(S("0002 0102 0202 0302 0402 0502 0602 0702"
                   "28 29 2a 2b 2c 2d 2e 2f 30 31 32 33  35"))}},
      {"setInProperty default input 0",
       [](Builders& b) { b.vesk.setInProperty(0, b.kova); },
       {K(0xF0, 0x09, 0, 30)
            .t(1500)
            .pay(S("0000 0000 0000 0000 0000 0000 0000 0000"
                   "00 00 00 00 00 32 32 32 32 80 80 80  01"))}},
      {"setInProperty outside 0-4 queues nothing",
       [](Builders& b) {
         // Inputs 0 to 4 are valid, so 5 and -1 are the nearest values that must be turned away.
         b.vesk.setInProperty(5, b.kova);
         b.vesk.setInProperty(-1, b.kova);
       },
       {}},
      {"setEdidInputPort DVI",
       [](Builders& b) { b.vesk.setEdidInputPort(3, 0, b.kova); },
       {K(0xF0, 0x0C, 3, 129, 0).t(1500).pay(S(expectedDviEdid()))}},
      {"setEdidInputPort HDMI",
       [](Builders& b) { b.vesk.setEdidInputPort(1, 1, b.kova); },
       {K(0xF0, 0x0C, 1, 0x01, 0x01).t(1500).pay(S(expectedHdmiEdid()))}},
      {"setEdidInputPort 2 queues nothing", [](Builders& b) { b.vesk.setEdidInputPort(1, 2, b.kova); }, {}},
      {"setDskPara",
       [](Builders& b) {
         // The ten values of record 0 become 0a to 13. The 99 in record 1 would appear as 63, so
         // its absence proves that record is not sent; the eleventh byte is 01.
         for (int i = 0; i < 10; ++i) b.scene.dskRecords[0][i] = 10 + i;
         b.scene.dskRecords[1][0] = 99;
         b.vesk.setDskPara(b.scene);
       },
       {K(0xF0, 0x16, 1, 12).t(1600).pay(S("0a 0b 0c 0d 0e 0f 10 11 12 13 01"))}},
      {"setBackGroundInfo",
       [](Builders& b) {
         // Four different sizes show the order of the fields: 300 is 0x012c and goes out as 2c 01,
         // 1920 is 0x0780 and goes out as 80 07. The group of four is expected twice, then the two
         // arguments: 16 + 2 + 1 = 19 bytes.
         b.vesk.setBackGroundInfo(QJsonObject{{"scaleX", 10}, {"scaleY", 300}, {"scaleW", 1920}, {"scaleH", 1080}}, 4,
                                  5);
       },
       {K(0xF0, 0x1C, 0, 19).pay(S("0a00 2c01 8007 3804  0a00 2c01 8007 3804  04 05"))}},
      {"setBackGroundInfo empty object",
       [](Builders& b) { b.vesk.setBackGroundInfo(QJsonObject(), 1, 2); },
       {K(0xF0, 0x1C, 0, 19).pay(S("0000 0000 0000 0000 0000 0000 0000 0000 01 02"))}},
      {"setVFASceneInfo",
       [](Builders& b) {
         // Four different bytes reveal the byte order: these words go out high byte first, unlike
         // the layer values, so 1000 ends as 00 00 03 e8. Word 1 is left at 0. The length is 9
         // entries of 5 bytes, 3 words of 4, 6 single bytes and the sum: 45 + 12 + 6 + 1 = 64.
         b.scene.vfaWords[0] = 0x01020304;
         b.scene.vfaWords[2] = 1000;
         for (int i = 0; i < 6; ++i) b.scene.vfaBytes[i] = 0x40 + i;
         b.vesk.setVFASceneInfo(800, b.scene);
       },
       // Nine entries {i, -20, 0, 1, 1} by default.
       {K(0xF0, 0x51, 0, 64)
            .t(800)
            .pay(S("00 ec 00 01 01  01 ec 00 01 01  02 ec 00 01 01  03 ec 00 01 01  04 ec 00 01 01"
                   "05 ec 00 01 01  06 ec 00 01 01  07 ec 00 01 01  08 ec 00 01 01"
                   "01020304 00000000 000003e8  40 41 42 43 44 45"))}},
      {"setRecordInfo",
       [](Builders& b) { b.vesk.setRecordInfo(b.kova, 2, 3, 4); },
       {K(0xF0, 0xB2, 0, 7).t(1500).pay(S("02 01 03 04 80 bb"))}},
  });
}

// The reads expect an empty payload, with an index, where there is one, in param1. Time-outs 810
// to 813 are used once each to show that the caller's own value reaches the record;
// getDevRecordTime takes no argument and keeps 3000.
TEST(GoldenSwitcherBlocks, Reads) {
  runTable({
      {"getLayerPara", [](Builders& b) { b.vesk.getLayerPara(810, 1); }, {K(0xF1, 0x01, 1).t(810)}},
      {"getInputPortInfo", [](Builders& b) { b.vesk.getInputPortInfo(b.kova); }, {K(0xF1, 0x03).t(1500)}},
      {"getInProperty", [](Builders& b) { b.vesk.getInProperty(4, b.kova); }, {K(0xF1, 0x09, 4).t(1500)}},
      {"getInputCardInfo", [](Builders& b) { b.vesk.getInputCardInfo(b.kova); }, {K(0xF1, 0x0A).t(1500)}},
      {"getDskPara", [](Builders& b) { b.vesk.getDskPara(811); }, {K(0xF1, 0x16).t(811)}},
      {"getLogoCount", [](Builders& b) { b.vesk.getLogoCount(812); }, {K(0xF1, 0x19).t(812)}},
      {"getLayerABInputInfo", [](Builders& b) { b.vesk.getLayerABInputInfo(b.kova); }, {K(0xF1, 0x40, 1).t(1500)}},
      {"getVFASceneInfo", [](Builders& b) { b.vesk.getVFASceneInfo(813); }, {K(0xF1, 0x51).t(813)}},
      {"getRecordInfo", [](Builders& b) { b.vesk.getRecordInfo(b.kova, 1); }, {K(0xF1, 0xB2, 1).t(1500)}},
      {"getDevRecordTime", [](Builders& b) { b.vesk.getDevRecordTime(); }, {K(0xF1, 0xB2)}},
  });
}

// These payloads are given without S(), with the sum written out where there is one: 01 to 05 add
// up to 0f, making 6 bytes. setTakeDuetoContainer sends four bytes with 02 at the chosen index,
// then the sum 02. The picture row has neither sum nor length.
TEST(GoldenSwitcherBlocks, LinkedDevices) {
  const QString ip = QStringLiteral("192.168.1.77");
  runTable({
      {"setDevCurrSceneIndex",
       [&](Builders& b) { b.vesk.setDevCurrSceneIndex(6, ip, 1000); },
       {K(0x68, 0x18, 6).to(ip, 1000)}},
      {"setTakeDuetoContainer 0",
       [&](Builders& b) { b.vesk.setTakeDuetoContainer(0, ip, 1001); },
       {K(0xF0, 0x38, 0, 5).to(ip, 1001).pay("02 00 00 00 02")}},
      {"setTakeDuetoContainer 3",
       [&](Builders& b) { b.vesk.setTakeDuetoContainer(3, ip, 1001); },
       {K(0xF0, 0x38, 0, 5).to(ip, 1001).pay("00 00 00 02 02")}},
      {"setTakeDuetoContainer outside 0-3 queues nothing",
       [&](Builders& b) {
         // Index 4 would fall on the place of the sum byte and -1 before the data, so both must be
         // refused.
         b.vesk.setTakeDuetoContainer(4, ip, 1001);
         b.vesk.setTakeDuetoContainer(-1, ip, 1001);
       },
       {}},
      {"setContainerAndBankArr",
       [&](Builders& b) { b.vesk.setContainerAndBankArr(1, 2, 3, 4, 5, ip, 1000); },
       {K(0xF0, 0x68, 0, 6).to(ip, 1000).pay("01 02 03 04 05 0f")}},
      {"getContainerAndBankArr",
       [&](Builders& b) { b.vesk.getContainerAndBankArr(ip, 1000); },
       {K(0xF1, 0x68).to(ip, 1000)}},
      {"sendPictureWeb: Base64 of <PVW> and the bytes",
       [&](Builders& b) { b.vesk.sendPictureWeb(b.kova, ip, 9000, QByteArray("\xff\xd8\x01", 3)); },
       // "<PVW>" ff d8 01 in Base64
       {K(0xF0, 0x00).t(1500).to(ip, 9000).pay(QByteArray("PFBWVz7/2AE="))}},
  });
}
