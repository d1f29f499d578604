// Members of the transition, chroma key and input pages: the bytes their
// records carry and the answers they turn into signals.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <vector>

#include "device_root.h"
#include "input_property.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_objects.h"

namespace {

// Tests the page objects in both directions. Incoming traffic is a record handed to
// PanelcoreLink's deviceReply signal, with a QSignalSpy on the page catching what comes out;
// outgoing traffic is a setter call whose record is then read from the probe's queue. A page has
// to call bizConnect before a reply is sent, and the spy has to exist by then too. The probe is
// one shared instance, so it is emptied around each test, and also inside a test where earlier
// records would upset a count.
class PageMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApp();
    PanelcoreProbe::instance().clear();
  }
  void TearDown() override { PanelcoreProbe::instance().clear(); }

  // Payloads (hex) of the queued records of one command and sub-command.
  static QStringList payloads(int command, int sub) {
    QStringList out;
    for (const QVariant& v : PanelcoreProbe::instance().queuedRecords()) {
      const QVariantMap r = v.toMap();
      // Matches keep their queue order, and records of other commands are skipped, so a test can
      // count one kind of record whatever else the page queued.
      if (r["command"].toInt() == command && r["subCommand"].toInt() == sub) out << r["payload"].toString();
    }
    return out;
  }

  // Each int is cut to one byte, so a 16-bit value has to be split over p1 and p2 by the caller.
  static void reply(int command, int sub, int p1, int p2, const QByteArray& payload = {}) {
    model_Protocoldata r;
    r.command = uint8_t(command);
    r.subCommand = uint8_t(sub);
    r.param1 = uint8_t(p1);
    r.param2 = uint8_t(p2);
    r.payload = payload;
    emit PanelcoreLink::instance().deviceReply(r);
  }

  // Built before SetUp and destroyed after TearDown, so each test runs with its own device root.
  TempDeviceRoot root_;
};

struct KeyCase {
  const char* text;
  const char* bytes;  // the first ten bytes of the key block; empty: nothing sent
};

class KeyBlock : public PageMembers, public ::testing::WithParamInterface<KeyCase> {};

// The first four fields take one byte each, and fields 5, 7 and 9 become 16-bit words: 1984 is
// 0x07C0 and travels as 07 c0, 1600 as 06 40, 200 as 00 c8.
TEST_P(KeyBlock, WindowValuesTravelHighByteFirst) {
  UiprocScene scene;
  scene.setDskPara(GetParam().text);
  const QStringList sent = payloads(0xF0, 0x16);
  if (*GetParam().bytes == '\0') {
    EXPECT_TRUE(sent.isEmpty()) << sent.join(',').toStdString();
    return;
  }
  ASSERT_EQ(sent.size(), 1);
  // Twenty hex digits are ten bytes; whatever follows them in the payload is not compared.
  EXPECT_EQ(sent[0].left(20).toStdString(), GetParam().bytes);
}

// The third case sits exactly on both limits, 2880 (0x0B40) and 1024 (0x0400), and is still sent;
// one more on either is refused. A refused text sends no record at all, not a clamped one.
INSTANTIATE_TEST_SUITE_P(Texts, KeyBlock,
                         ::testing::Values(KeyCase{"1-2-0-0-1984-0-1600-0-200-0", "0102000007c0064000c8"},
                                           KeyCase{"1-1-0-0-400-0-176-0-200-0", "01010000019000b000c8"},
                                           KeyCase{"0-0-0-0-2880-0-0-0-1024-0", "000000000b4000000400"},
                                           KeyCase{"1-1-0-0-2881-0-0-0-200-0", ""},    // past the hue circle
                                           KeyCase{"1-1-0-0-400-0-176-0-1025-0", ""},  // margin too wide
                                           KeyCase{"1-1-0-0-400-0-176-0-200", ""},     // nine fields
                                           KeyCase{"1-1-0-0-4x0-0-176-0-200-0", ""}));

TEST_F(PageMembers, KeyReportComesBackLowByteFirstForTheText) {
  UiprocScene scene;
  scene.bizConnect();
  QSignalSpy info(&scene, &UiprocScene::updateDskInfo);
  // The words arrive high byte first, but the text lists each as low then high: 0x04D0 becomes
  // 208-4 and 0x0230 becomes 48-2. The eleventh byte does not appear in the text.
  const char block[] = {1, 3, 0, 0, 0x04, char(0xD0), 0x02, 0x30, 0x00, char(0xC8), 1};
  // The explicit length is needed because the block holds zero bytes; without it the array would
  // end after the second byte.
  reply(0xF1, 0x16, 0, 0, QByteArray(block, sizeof block));
  ASSERT_EQ(info.size(), 1);
  EXPECT_EQ(info[0][0].toString(), "1-3-0-0-208-4-48-2-200-0");
  // Switching the key off keeps the window the switcher reported.
  PanelcoreProbe::instance().clearCalls();
  scene.setDSKOnOff(false);
  const QStringList sent = payloads(0xF0, 0x16);
  ASSERT_EQ(sent.size(), 1);
  // Only the first byte differs from the reported block; the words go back out high byte first as
  // they came in.
  EXPECT_EQ(sent[0].left(20).toStdString(), "0003000004d0023000c8");
}

TEST_F(PageMembers, TransitionAnswers) {
  CUiTransSet_VESK_Desktop trans;
  trans.bizConnect();
  QSignalSpy mode(&trans, &CUiTransSet_VESK_Desktop::updateEffectMode);
  QSignalSpy time(&trans, &CUiTransSet_VESK_Desktop::updateEffectTime);
  QSignalSpy work(&trans, &CUiTransSet_VESK_Desktop::updateWorkModel);
  QSignalSpy finished(&trans, &CUiTransSet_VESK_Desktop::updateSetWorkModelFinish);
  reply(0x78, 0x07, 6, 0);
  // 3000 is 0x0BB8, so param1 is 184 and param2 is 11; put together again and divided by 100 they
  // give 30. The next reply has another sub-command but ends in the same signal, 3500 giving 35.
  reply(0x78, 0x0B, 3000 & 0xFF, 3000 >> 8);  // milliseconds in, tenths out
  reply(0x78, 0x0A, 3500 & 0xFF, 3500 >> 8);
  reply(0x78, 0x13, 1, 0);
  reply(0x78, 0x12, 0, 0);
  ASSERT_EQ(mode.size(), 1);
  EXPECT_EQ(mode[0][0].toInt(), 6);
  ASSERT_EQ(time.size(), 2);
  EXPECT_EQ(time[0][0].toInt(), 30);
  EXPECT_EQ(time[1][0].toInt(), 35);
  ASSERT_EQ(work.size(), 2);
  EXPECT_EQ(work[1][0].toInt(), 0);
  ASSERT_EQ(finished.size(), 1);
  PanelcoreProbe::instance().clearCalls();
  trans.setEffectMode(6);
  // The setter takes milliseconds and sends them undivided, unlike the tenths that the signal
  // reports.
  trans.setEffectTime(3000);
  const QVariantList records = PanelcoreProbe::instance().queuedRecords();
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(records[0].toMap()["subCommand"].toInt(), 0x06);
  EXPECT_EQ(records[0].toMap()["param1"].toInt(), 6);
  EXPECT_EQ(records[1].toMap()["param1"].toInt() | records[1].toMap()["param2"].toInt() << 8, 3000);
}

TEST_F(PageMembers, PipModelAnswer) {
  CUiSwitchSet_VESK_Desktop sw;
  sw.bizConnect();
  QSignalSpy model(&sw, &CUiSwitchSet_VESK_Desktop::updatePIPModel);
  // The model travels in param2; param1 is 0 here, so a page reading the wrong parameter would
  // report 0.
  reply(0x75, 0x1F, 0, 18);
  ASSERT_EQ(model.size(), 1);
  EXPECT_EQ(model[0][0].toInt(), 18);
}

// The layer-source block as controld sends it: sources, per layer (preset on,
// PIP layer, programme on, 0, 0, 0), monitor, two buses, PIP model, PIP layer.
struct LayerSourceCase {
  const char* name;
  std::vector<int> block;
  std::vector<QVariant> expected;  // empty: no report
};

TEST_F(PageMembers, LayerSourceReport) {
  // A full block has 21 bytes: 4 sources, 6 for each of two layers, then 5 single bytes. In these
  // cases arguments five and six equal the last byte, seven and eight follow the programme bytes
  // of layers A and B, and nine is true where the PIP model is not zero (16 and 18).
  const std::vector<LayerSourceCase> cases = {
      {"A selected, A on programme",
       {2, 3, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 16, 0},
       {2, 3, 0, 1, 0, 0, true, false, true, false}},
      {"B selected, both on programme, no PIP",
       {4, 1, 3, 2, 1, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 2, 0, 0, 0, 1},
       {4, 1, 3, 2, 1, 1, true, true, false, true}},
      {"sources above 127 stay positive",
       {200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18, 1},
       {200, 0, 0, 0, 1, 1, false, false, true, false}},
      {"short block ignored", {2, 3, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 16}, {}},
  };
  CUiSwitchSet_VESK_Desktop sw;
  sw.bizConnect();
  for (const LayerSourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new spy for each case keeps the counts apart, although all cases share one page object.
    QSignalSpy spy(&sw, &CUiSwitchSet_VESK_Desktop::updatePstOrPgmPort);
    QByteArray block;
    // 200 does not fit a signed char, so the page has to read the byte as unsigned to report 200
    // again.
    for (int v : c.block) block.append(char(v));
    reply(0xF1, 0x40, 1, block.size(), block);
    if (c.expected.empty()) {
      EXPECT_EQ(spy.size(), 0);
      continue;
    }
    ASSERT_EQ(spy.size(), 1);
    ASSERT_EQ(spy[0].size(), int(c.expected.size()));
    for (int i = 0; i < spy[0].size(); ++i) EXPECT_EQ(spy[0][i], c.expected[size_t(i)]) << "argument " << i;
  }
}

// Preset layer windows as controld reports them (crop, then scale words,
// little-endian, then two record bytes, the source and two zero bytes).
QByteArray presetLayerBlock(std::vector<int> words, int source) {
  // Eight words make 16 bytes, which puts the source at index 18 of 22. 1920 is 0x0780 and is
  // stored as 80 07.
  QByteArray block;
  for (int w : words) block.append(char(w & 0xFF)).append(char(w >> 8));
  return block.append(char(0)).append(char(0)).append(char(source)).append(3, char(0));
}

TEST_F(PageMembers, PresetLayerWindowReport) {
  struct Case {
    const char* name;
    int layer;
    QByteArray block;
    std::vector<int> expected;  // crop and scale fields, selIndex; empty: no report
  };
  // The layer 10 block has full length, so only its layer number can cause the refusal. The short
  // block still holds all eight words but ends before the source, which shows that complete
  // windows alone are not enough.
  const std::vector<Case> cases = {
      {"layer A",
       0,
       presetLayerBlock({0, 0, 1920, 1080, 100, 60, 640, 360}, 2),
       {0, 0, 1920, 1080, 100, 60, 640, 360, 2}},
      {"layer B, values past one byte",
       1,
       presetLayerBlock({8, 4, 1280, 720, 1280, 720, 1919, 1079}, 4),
       {8, 4, 1280, 720, 1280, 720, 1919, 1079, 4}},
      {"a picture layer is not a preset layer", 10, presetLayerBlock({0, 0, 8, 8, 0, 0, 8, 8}, 0), {}},
      {"short block ignored", 0, presetLayerBlock({0, 0, 1920, 1080, 100, 60, 640, 360}, 2).left(16), {}},
  };
  // Paired by index with Case::expected, so both must keep the same order.
  const char* const fields[] = {"cropX", "cropY", "cropW", "cropH", "scaleX", "scaleY", "scaleW", "scaleH", "selIndex"};
  UiprocScene scene;
  scene.bizConnect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QSignalSpy spy(&scene, &UiprocScene::updateLayerInfo);
    reply(0xF1, 0x01, c.layer, c.block.size(), c.block);
    if (c.expected.empty()) {
      EXPECT_EQ(spy.size(), 0);
      continue;
    }
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][1].toInt(), c.layer);
    const QVariantMap record = spy[0][0].toMap();
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(record.value(fields[i]).toInt(), c.expected[i]) << fields[i];
  }
}

// The settings block of an input as the switcher reports it (its connector byte 0).
QByteArray inputBlock(int brightness, int contrast, int saturation, int r, int g, int b, int colourOn) {
  // Index 18, the connector byte, stays zero whatever the arguments are.
  QByteArray block(29, '\0');
  block[0] = 0x34;  // crop and scale words: passed back unchanged
  block[16] = 7;
  block[21] = char(brightness);
  block[22] = char(contrast);
  // No argument covers this byte; its odd value shows later whether a property change carries it
  // back untouched.
  block[23] = 9;
  block[24] = char(saturation);
  block[25] = char(r);
  block[26] = char(g);
  block[27] = char(b);
  block[28] = char(colourOn);
  return block + char(0);
}

// A brightness change on an input showing its SDI connector keeps it there:
// the connector comes from the connector answer, not the property report.
TEST_F(PageMembers, PropertyBlockKeepsTheReportedConnector) {
  CUiInputSet_VESK_Desktop input;
  input.bizConnect();
  QSignalSpy property(&input, &CUiInputSet_VESK_Desktop::sigInputProperty);
  QSignalSpy source(&input, &CUiInputSet_VESK_Desktop::sigUpdateInputSource);
  reply(0x73, 0x19, 1, 1);  // input 2 shows SDI
  // Comes after the connector answer on purpose: its own connector byte is 0 and must not replace
  // the 1 just reported.
  reply(0xF1, 0x09, 1, 0, inputBlock(40, 60, 70, 100, 110, 120, 1));
  ASSERT_EQ(source.size(), 1);
  EXPECT_EQ(source[0][1].toInt(), 1);
  ASSERT_EQ(property.size(), 1);
  EXPECT_EQ(property[0][0].toInt(), 1);
  const QVariantMap rec = property[0][1].toMap();
  EXPECT_EQ(rec["brightness"].toInt(), 40);
  EXPECT_EQ(rec["contrast"].toInt(), 60);
  EXPECT_EQ(rec["saturation"].toInt(), 70);
  EXPECT_EQ(rec["b"].toInt(), 120);
  EXPECT_EQ(rec["colorOnOff"].toInt(), 1);

  PanelcoreProbe::instance().clearCalls();
  // The arguments run brightness, saturation, contrast, then the three gains, while the block
  // stores contrast (22) ahead of saturation (24).
  input.setInPropetyInfo(1, 55, 71, 61, 101, 111, 121);
  QStringList sent = payloads(0xF0, 0x09);
  ASSERT_EQ(sent.size(), 1);
  const QByteArray block = QByteArray::fromHex(sent[0].toLatin1());
  // Guards the indexing below, which reaches byte 28.
  ASSERT_GE(block.size(), 29);
  EXPECT_EQ(uint8_t(block[0]), 0x34);
  EXPECT_EQ(int(block[16]), 7);
  // The property report had 0 here; the 1 can only come from the connector answer.
  EXPECT_EQ(int(block[18]), 1) << "the connector byte";
  EXPECT_EQ(uint8_t(block[21]), 55);   // brightness
  EXPECT_EQ(uint8_t(block[22]), 61);   // contrast
  EXPECT_EQ(uint8_t(block[23]), 9);    // untouched
  EXPECT_EQ(uint8_t(block[24]), 71);   // saturation
  EXPECT_EQ(uint8_t(block[27]), 121);  // blue gain
  EXPECT_EQ(int(block[28]), 1);

  PanelcoreProbe::instance().clearCalls();
  // The map form changes just the settings it names, here the colour switch in byte 28.
  input.setInPropetyInfo(1, QVariantMap{{"colorOnOff", 0}});
  sent = payloads(0xF0, 0x09);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(int(QByteArray::fromHex(sent[0].toLatin1())[28]), 0);

  PanelcoreProbe::instance().clearCalls();
  input.setInPropetyInfo(1, 101, 0, 0, 0, 0, 0);         // brightness past 100
  // The values are all within range, so the input index alone is what gets this call refused.
  input.setInPropetyInfo(4, 50, 50, 50, 128, 128, 128);  // no such HDMI input
  EXPECT_TRUE(payloads(0xF0, 0x09).isEmpty());
}

// The order matters because a later property change takes its connector byte from the 0x19 answer.
TEST_F(PageMembers, OpeningThePropertyPageAsksForTheConnectorFirst) {
  CUiInputSet_VESK_Desktop input;
  input.getInPropertyForDev(2);
  const QVariantList records = PanelcoreProbe::instance().queuedRecords();
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(records[0].toMap()["command"].toInt(), 0x73);
  EXPECT_EQ(records[0].toMap()["subCommand"].toInt(), 0x19);
  EXPECT_EQ(records[0].toMap()["param1"].toInt(), 2);
  EXPECT_EQ(records[1].toMap()["command"].toInt(), 0xF1);
  EXPECT_EQ(records[1].toMap()["subCommand"].toInt(), 0x09);
}

}  // namespace
