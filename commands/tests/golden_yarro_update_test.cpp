// Third device family and the update/factory tool: device type -1, no cap.
#include "golden.h"

using namespace golden;

namespace {

// The result has exactly n bytes, and the same n gives the same bytes, so a test can call this
// once for the input and again for the expectation.
QByteArray counting(int n) {
  // The buffer starts with undefined content, which is fine only because the loop writes each
  // byte.
  QByteArray out(n, Qt::Uninitialized);
  // The values wrap at 256, and since 7 is odd, 256 neighbouring bytes are all different before
  // the pattern repeats. A block shifted by a few bytes is noticed, but a shift of exactly 256
  // would not be.
  for (int i = 0; i < n; ++i) out[i] = char(i * 7 + 3);
  return out;
}

}  // namespace

TEST(GoldenYarro1, Commands) {
  // Opening and closing the audio switch share sub-command 0x02: opening sends 0 and then the
  // channel, closing sends 1 and 0.
  runTable({
      {"versionGet", [](Builders& b) { b.yarro.versionGet(950); }, {A(0x6A, 0x00).t(950)}},
      {"imageRotation", [](Builders& b) { b.yarro.imageRotation(951, 1, 2); }, {A(0x80, 0x20, 1, 2).t(951)}},
      {"getImageRotation", [](Builders& b) { b.yarro.getImageRotation(952, 1); }, {A(0x80, 0x21, 1).t(952)}},
      {"openAudioSwitch", [](Builders& b) { b.yarro.openAudioSwitch(953, 4); }, {A(0xC0, 0x02, 0, 4).t(953)}},
      {"closeAudioSwitch", [](Builders& b) { b.yarro.closeAudioSwitch(954); }, {A(0xC0, 0x02, 1, 0).t(954)}},
      {"getAudioSwitch", [](Builders& b) { b.yarro.getAudioSwitch(955); }, {A(0xC0, 0x03).t(955)}},
      {"audioSwitchExchange", [](Builders& b) { b.yarro.audioSwitchExchange(956, 2); }, {A(0xC0, 0x04, 2).t(956)}},
      {"audioDelay", [](Builders& b) { b.yarro.audioDelay(957, 1, 80); }, {A(0xC0, 0x06, 1, 80).t(957)}},
      {"getAudioDelay", [](Builders& b) { b.yarro.getAudioDelay(958, 1); }, {A(0xC0, 0x07, 1).t(958)}},
      {"getSerialNumber", [](Builders& b) { b.yarro.getSerialNumber(959); }, {A(0xF1, 0x44).t(959)}},
      {"getSignalSource", [](Builders& b) { b.yarro.getSignalSource(960); }, {A(0xF1, 0xB3).t(960)}},
      {"f_SendCmd with data and text",
       [](Builders& b) {
         // f_SendCmd passes its four parameter bytes, the data and the text through as given. It
         // adds no sum to the data and does not write the length of 3 into the parameters.
         const uchar data[] = {1, 2, 3};
         b.yarro.f_SendCmd(961, 0x10, 1, 2, 3, 4, data, 3, QStringLiteral("hello"));
       },
       {A(0x10, 1, 2, 3, 4).t(961).pay("01 02 03").txt(QStringLiteral("hello"))}},
  });
}

TEST(GoldenUpdateTool, ReadsAndBootLoader) {
  // OSD save and clear send a 0 before the slot, while the boot loader jump sends its argument
  // directly. read_kovaSN expects the same 0xF1, 0x44 record as the third family's
  // getSerialNumber.
  runTable({
      {"read_DeviceType", [](Builders& b) { b.tool.read_DeviceType(970); }, {A(0x68, 0x01).t(970)}},
      {"read_FPGA1_SoftWareVer", [](Builders& b) { b.tool.read_FPGA1_SoftWareVer(971); }, {A(0x6A, 0x01).t(971)}},
      {"read_ComBoard_SoftWareVer", [](Builders& b) { b.tool.read_ComBoard_SoftWareVer(972); }, {A(0x6A, 0x03).t(972)}},
      {"read_FPGA2_SoftWareVer", [](Builders& b) { b.tool.read_FPGA2_SoftWareVer(973); }, {A(0x6A, 0x05).t(973)}},
      {"read_CoreBoard_SoftWareVer",
       [](Builders& b) { b.tool.read_CoreBoard_SoftWareVer(974); },
       {A(0x6A, 0x07).t(974)}},
      {"read_SN", [](Builders& b) { b.tool.read_SN(975); }, {A(0x6A, 0x11).t(975)}},
      {"read_QV8_HardwareVersion", [](Builders& b) { b.tool.read_QV8_HardwareVersion(976); }, {A(0x6A, 0x19).t(976)}},
      {"read_kovaSN", [](Builders& b) { b.tool.read_kovaSN(977); }, {A(0xF1, 0x44).t(977)}},
      {"read_TZ7RDeviceType and read_MarvikNXDeviceType queue nothing",
       [](Builders& b) {
         // Both calls must leave the queue empty, so the row expects an empty list rather than a
         // record.
         b.tool.read_TZ7RDeviceType(978);
         b.tool.read_MarvikNXDeviceType(979);
       },
       {}},
      {"setJumpToBootloader", [](Builders& b) { b.tool.setJumpToBootloader(2, 980); }, {A(0x9A, 0x20, 2).t(980)}},
      {"saveOSDToDevice", [](Builders& b) { b.tool.saveOSDToDevice(3, 981); }, {A(0xA0, 0x02, 0, 3).t(981)}},
      {"clearOSDToDevice", [](Builders& b) { b.tool.clearOSDToDevice(3, 982); }, {A(0xA0, 0x04, 0, 3).t(982)}},
      {"wrie_Supplier_EndData", [](Builders& b) { b.tool.wrie_Supplier_EndData(983); }, {A(0xF0, 0x57).t(983)}},
  });
}

TEST(GoldenUpdateTool, ImageBlocksByKind) {
  const QByteArray block = counting(1024);
  // Member pointers let one loop check the same three operations for each kind. A new kind needs a
  // row in the table below, with its sub-commands written out by hand.
  struct Kind {
    const char* name;
    void (Dal_UpdateTool::*write)(int, int, const QByteArray&, int);
    void (Dal_UpdateTool::*validLength)(int, int);
    void (Dal_UpdateTool::*version)(int, int);
    // Within each kind the valid-length read is the write sub-command plus 1, and the version read
    // is 0x10 above that, as in 0xA0, 0xA1 and 0xB1.
    int writeSub, validLengthSub, versionSub;
  };
  // EDID stands before PICTURE although its sub-commands are higher; this is also the order of the
  // kind numbers the dispatchers take, with EDID as 4 and PICTURE as 5.
  const Kind kinds[] = {
      {"MCU", &Dal_UpdateTool::write_MCU_Data, &Dal_UpdateTool::read_MCU_ValidDataLen,
       &Dal_UpdateTool::read_MCU_VerSion, 0xA0, 0xA1, 0xB1},
      {"FPGA", &Dal_UpdateTool::write_FPGA_Data, &Dal_UpdateTool::read_FPGA_ValidDataLen,
       &Dal_UpdateTool::read_FPGA_VerSion, 0xA2, 0xA3, 0xB3},
      {"VIDEO", &Dal_UpdateTool::write_VIDEO_Data, &Dal_UpdateTool::read_VIDEO_ValidDataLen,
       &Dal_UpdateTool::read_VIDEO_VerSion, 0xA4, 0xA5, 0xB5},
      {"FONT", &Dal_UpdateTool::write_FONT_Data, &Dal_UpdateTool::read_FONT_ValidDataLen,
       &Dal_UpdateTool::read_FONT_VerSion, 0xA6, 0xA7, 0xB7},
      {"EDID", &Dal_UpdateTool::write_EDID_Data, &Dal_UpdateTool::read_EDID_ValidDataLen,
       &Dal_UpdateTool::read_EDID_VerSion, 0xAC, 0xAD, 0xBD},
      {"PICTURE", &Dal_UpdateTool::write_PICTURE_Data, &Dal_UpdateTool::read_PICTURE_ValidDataLen,
       &Dal_UpdateTool::read_PICTURE_VerSion, 0xA8, 0xA9, 0xB9},
      {"OSD", &Dal_UpdateTool::write_OSD_Data, &Dal_UpdateTool::read_OSD_ValidDataLen,
       &Dal_UpdateTool::read_OSD_VerSion, 0xAA, 0xAB, 0xBB},
  };
  std::vector<Row> rows;
  // The rows capture k and block by reference, so kinds and block must outlive the runTable call
  // at the end. Iterating over copies would leave the lambdas with dangling references.
  for (const Kind& k : kinds) {
    // Block number 258 is 0x0102 and appears as 0x02, 0x01 after the slot. These parameters hold
    // no length, unlike the 0xF0 blocks, where the length sits in the same place.
    rows.push_back({std::string("write_") + k.name + "_Data slot 1 block 258",
                    [&](Builders& b) { (b.tool.*k.write)(1, 258, block, 990); },
                    {A(0x9A, k.writeSub, 0x01, 0x02, 0x01).t(990).pay(S(block))}});
    rows.push_back({std::string("read_") + k.name + "_ValidDataLen",
                    [&](Builders& b) { (b.tool.*k.validLength)(4, 991); },
                    {A(0x9A, k.validLengthSub, 4).t(991)}});
    rows.push_back({std::string("read_") + k.name + "_VerSion",
                    [&](Builders& b) { (b.tool.*k.version)(5, 992); },
                    {A(0x9A, k.versionSub, 5).t(992)}});
  }
  rows.push_back({"write block of nothing carries only the sum",
                  [](Builders& b) { b.tool.write_FPGA_Data(0, 0, QByteArray(), 993); },
                  {A(0x9A, 0xA2, 0, 0, 0).t(993).pay("00")}});
  // The sum byte counts towards the limit: 65535 + 1 = 65536 no longer fits in 16 bits, so nothing
  // is queued. One byte less gives exactly 65535 and is sent.
  rows.push_back({"write block of 65535 bytes does not fit a 16-bit length",
                  [](Builders& b) { b.tool.write_MCU_Data(0, 0, QByteArray(65535, 'x'), 993); },
                  {}});
  rows.push_back({"write block of 65534 bytes is the largest",
                  [](Builders& b) { b.tool.write_MCU_Data(0, 1, QByteArray(65534, 'x'), 993); },
                  {A(0x9A, 0xA0, 0, 1, 0).t(993).pay(S(QByteArray(65534, 'x')))}});
  runTable(rows);
}

TEST(GoldenUpdateTool, Dispatchers) {
  // The write rows check the return value inside the lambda as well as the queue, since false must
  // go together with an empty queue. The payload sums are 01 + 02 = 03 and, for a single byte,
  // that byte again.
  runTable({
      {"write_Data kind 4 writes EDID blocks",
       [](Builders& b) { EXPECT_TRUE(b.tool.write_Data(4, 1, 7, hex("01 02"), 1000)); },
       {A(0x9A, 0xAC, 1, 7, 0).t(1000).pay("01 02 03")}},
      {"write_Data kind 6 writes OSD blocks",
       [](Builders& b) { EXPECT_TRUE(b.tool.write_Data(6, 0, 1, hex("05"), 1000)); },
       {A(0x9A, 0xAA, 0, 1, 0).t(1000).pay("05 05")}},
      {"write_Data kind 7 and -1 queue nothing",
       [](Builders& b) {
         // 7 is the first number above the valid kinds and -1 the first below them.
         EXPECT_FALSE(b.tool.write_Data(7, 0, 1, hex("05"), 1000));
         EXPECT_FALSE(b.tool.write_Data(-1, 0, 1, hex("05"), 1000));
       },
       {}},
      {"write_Data refuses a block too long for 16 bits",
       [](Builders& b) { EXPECT_FALSE(b.tool.write_Data(1, 0, 1, QByteArray(70000, 'x'), 1000)); },
       {}},
      {"read_ValidDataLen kinds 0-5",
       [](Builders& b) {
         // The expected records must keep the order of the loop; kind 4 gives 0xAD and kind 5
         // gives 0xA9, so the sub-commands do not simply rise with the kind.
         for (int kind = 0; kind <= 5; ++kind) b.tool.read_ValidDataLen(kind, 2, 1001);
       },
       {A(0x9A, 0xA1, 2).t(1001), A(0x9A, 0xA3, 2).t(1001), A(0x9A, 0xA5, 2).t(1001), A(0x9A, 0xA7, 2).t(1001),
        A(0x9A, 0xAD, 2).t(1001), A(0x9A, 0xA9, 2).t(1001)}},
      {"read_ChipVersion kinds 0-5",
       [](Builders& b) {
         for (int kind = 0; kind <= 5; ++kind) b.tool.read_ChipVersion(kind, 3, 1002);
       },
       {A(0x9A, 0xB1, 3).t(1002), A(0x9A, 0xB3, 3).t(1002), A(0x9A, 0xB5, 3).t(1002), A(0x9A, 0xB7, 3).t(1002),
        A(0x9A, 0xBD, 3).t(1002), A(0x9A, 0xB9, 3).t(1002)}},
      {"kind 6 reads use the picture sub-commands",
       [](Builders& b) {
         // These are the same sub-commands that kind 5 gets, while write_Data maps kind 6 to 0xAA.
         b.tool.read_ValidDataLen(6, 1, 1003);
         b.tool.read_ChipVersion(6, 1, 1003);
       },
       {A(0x9A, 0xA9, 1).t(1003), A(0x9A, 0xB9, 1).t(1003)}},
      {"kinds 7 and -1 read nothing",
       [](Builders& b) {
         b.tool.read_ValidDataLen(7, 1, 1003);
         b.tool.read_ChipVersion(7, 1, 1003);
         b.tool.read_ValidDataLen(-1, 1, 1003);
         b.tool.read_ChipVersion(-3, 1, 1003);
       },
       {}},
  });
}

// These 0xF0 blocks put the length, including the sum byte, low byte first in the last two
// parameters. For 600 bytes it is 601, or 0x0259, giving 0x59 and 0x02.
TEST(GoldenUpdateTool, OsdSupplierAndSerialBlocks) {
  // wrie_Supplier_Data uses its first argument as the sub-command, and 0xAA + 0xBB = 0x165 leaves
  // 0x65 as the sum. The serial number field is always 20 bytes, so its length is 21 in both rows:
  // 12 characters are filled up with eight zero bytes, and 26 letters are cut after T (0x54).
  runTable({
      {"setOSDParams",
       [](Builders& b) { b.tool.setOSDParams(hex("01 02 03 04"), 1010); },
       {A(0xF0, 0x0F, 0, 5, 0).t(1010).pay("01 02 03 04 0a")}},
      {"setOSDData 600 bytes",
       [](Builders& b) { b.tool.setOSDData(counting(600), 1011); },
       {A(0xF0, 0x10, 0, 601 & 0xFF, 601 >> 8).t(1011).pay(S(counting(600)))}},
      {"wrie_Supplier_Data",
       [](Builders& b) { b.tool.wrie_Supplier_Data(0x55, hex("aa bb"), 1012); },
       {A(0xF0, 0x55, 0, 3, 0).t(1012).pay("aa bb 65")}},
      {"setDeviceSN",
       [](Builders& b) { b.tool.setDeviceSN(1013, QStringLiteral("KQ2024000001")); },
       {A(0xF0, 0x44, 0, 21, 0).t(1013).pay(S("4b51 3230 3234 3030 3030 3031 0000 0000 0000 0000"))}},
      {"setDeviceSN cuts at 20",
       [](Builders& b) { b.tool.setDeviceSN(1013, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")); },
       {A(0xF0, 0x44, 0, 21, 0).t(1013).pay(S("4142434445464748494a4b4c4d4e4f5051525354"))}},
  });
}
