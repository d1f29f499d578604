// Video-follows-audio members: the rule block is read, changed and written
// whole, fields the screens do not name keep the switcher's values, bad
// values are refused, and the switcher's notice of a view it took reaches the
// window while copies of other clients' answers do not.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "device_root.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "reply_routes.h"
#include "test_app.h"
#include "uiproc_objects.h"

namespace {

// A block as the switcher lays it out: nine rules (channel, threshold, view,
// visible, enabled), confirm, hold and a third time in ms (big-endian), then
// silence view, common view, their switches, a spare byte and VFA on.
QByteArray deviceBlock() {
  QByteArray b;
  // Rule i fills bytes 5i to 5i+4, so the nine take bytes 0 to 44. Rule 2, for instance, is 2, 22,
  // 3, 1, 0. Channel, threshold and view differ within each rule, so swapping two of them would
  // show.
  for (int i = 0; i < 9; ++i)
    b.append(char(i)).append(char(20 + i)).append(char(i + 1)).append(char(1)).append(char(i % 2));
  for (uint32_t t : {300u, 2000u, 6000u})
    b.append(char(t >> 24)).append(char(t >> 16)).append(char(t >> 8)).append(char(t));
  // These are bytes 57 to 62, after the times in 45 to 56, and make the block 63 bytes long. The
  // spare byte 61 holds 9 rather than 0, so a write that cleared it would not match.
  for (int v : {4, 7, 1, 0, 9, 1}) b.append(char(v));
  return b;
}

// The checksum is the byte sum modulo 256. The block comes in by value, so the caller's copy stays
// without it.
QByteArray withSum(QByteArray block) {
  uint8_t sum = 0;
  for (char c : block) sum = uint8_t(sum + uint8_t(c));
  return block.append(char(sum));
}

// The tests change settings through the scene object, feed the switcher's answers in through
// PanelcoreLink and read what was sent from the probe. The probe is one shared instance, so SetUp
// clears it and resets the VFA state before connecting; the test of a change made before the first
// read depends on no block being known yet.
class VfaMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApp();
    PanelcoreProbe::instance().clear();
    panelcore::resetVfaForTests();
    scene_.bizConnect();
  }
  void TearDown() override {
    scene_.bizDisconnect();
    PanelcoreProbe::instance().clear();
  }

  // Payloads come back as hex text, which is why the tests compare against toHex(). Here 0xF0 is
  // the write and 0xF1 the read.
  static QStringList records(int command, int sub) {
    QStringList out;
    for (const QVariant& v : PanelcoreProbe::instance().queuedRecords()) {
      const QVariantMap r = v.toMap();
      if (r["command"].toInt() == command && r["subCommand"].toInt() == sub) out << r["payload"].toString();
    }
    return out;
  }

  static void blockReply(const QByteArray& block) {
    model_Protocoldata r;
    r.command = 0xF1;
    r.subCommand = 0x51;
    // The length counts the checksum too: 63 block bytes give 64.
    r.param2 = uint8_t(block.size() + 1);
    r.payload = withSum(block);
    emit PanelcoreLink::instance().deviceReply(r);
  }

  // Reads the block once so that later changes are written at once.
  void known() {
    scene_.getVFASceneInfo();
    blockReply(deviceBlock());
    // Drops the read request that was just queued, so the tests see only what their own change
    // sends.
    PanelcoreProbe::instance().clearCalls();
  }

  // Channels run from 8 down to 0 and thresholds from 60 down to 52. The top values lie just under
  // the 9 and 61 of the refusal cases, so both sides of each limit are tested.
  static QVariantList nineRules(int view) {
    QVariantList rules;
    for (int i = 0; i < 9; ++i)
      rules << QVariantMap{{"audioInputIndex", 8 - i},
                           {"audioAvalidLevel", 60 - i},
                           {"viewIndex", view},
                           {"itemVisible", 1},
                           {"itemEnable", 1}};
    return rules;
  }

  TempDeviceRoot root_;
  UiprocScene scene_;
};

TEST_F(VfaMembers, ChangeBeforeTheFirstReadWaitsForItAndKeepsTheRest) {
  ASSERT_TRUE(scene_.setVFASceneBaseInfo(QVariantMap{{"stableTime", 500}}));
  // The block is written whole, so with none known yet the change must cause one read and no
  // write.
  EXPECT_TRUE(records(0xF0, 0x51).isEmpty());
  EXPECT_EQ(records(0xF1, 0x51).size(), 1);
  blockReply(deviceBlock());
  const QStringList written = records(0xF0, 0x51);
  ASSERT_EQ(written.size(), 1);
  QByteArray expected = deviceBlock();
  // 500 ms is 0x01F4, in bytes 45 to 48; everything else must equal the block just read.
  expected[45] = 0, expected[46] = 0, expected[47] = char(0x01), expected[48] = char(0xF4);
  EXPECT_EQ(written[0].toStdString(), withSum(expected).toHex().toStdString());
}

TEST_F(VfaMembers, BaseFieldsLandInTheirBytes) {
  known();
  ASSERT_TRUE(scene_.setVFASceneBaseInfo(QVariantMap{
      {"vfaOnoff", 0}, {"maintainTime", 3500}, {"commonView", 15}, {"commonViewEnable", 1}, {"silenceViewEnable", 0}}));
  const QStringList written = records(0xF0, 0x51);
  ASSERT_EQ(written.size(), 1);
  QByteArray expected = deviceBlock();
  // The hold time is bytes 49 to 52, 3500 being 0x0DAC. Below, 58 is the common view, 59 the
  // silence switch, 60 the common switch and 62 VFA on. Silence view 57 and spare byte 61 are not
  // named in the change and keep 4 and 9.
  expected[49] = 0, expected[50] = 0, expected[51] = char(0x0D), expected[52] = char(0xAC);
  expected[58] = 15, expected[59] = 0, expected[60] = 1, expected[62] = 0;
  EXPECT_EQ(written[0].toStdString(), withSum(expected).toHex().toStdString());
}

TEST_F(VfaMembers, NineRulesReplaceTheEntriesOnly) {
  known();
  ASSERT_TRUE(scene_.setVFASceneItemInfo(QVariantMap{{"itemInfo", nineRules(15)}}));
  const QStringList written = records(0xF0, 0x51);
  ASSERT_EQ(written.size(), 1);
  QByteArray expected = deviceBlock();
  for (int i = 0; i < 9; ++i) {
    expected[5 * i] = char(8 - i);
    expected[5 * i + 1] = char(60 - i);
    expected[5 * i + 2] = 15;
    expected[5 * i + 3] = 1;
    expected[5 * i + 4] = 1;
  }
  EXPECT_EQ(written[0].toStdString(), withSum(expected).toHex().toStdString());
}

struct Refusal {
  const char* what;
  QVariantMap base;
  int rule;  // -1: a base change; else the rule spoiled
  const char* field;
  int value;
};

class VfaRefusals : public VfaMembers, public ::testing::WithParamInterface<Refusal> {};

TEST_P(VfaRefusals, NothingIsSent) {
  known();
  const Refusal& c = GetParam();
  if (c.rule < 0) {
    EXPECT_FALSE(scene_.setVFASceneBaseInfo(c.base));
  } else {
    QVariantList rules = nineRules(2);
    // Rule 9 is past the last index, 8, and stands for the case that drops a rule, leaving eight.
    if (c.rule >= 9) {
      rules.removeLast();
    } else {
      // toMap() returns a copy, so the spoiled rule has to be put back into the list.
      QVariantMap r = rules[c.rule].toMap();
      r[c.field] = c.value;
      rules[c.rule] = r;
    }
    EXPECT_FALSE(scene_.setVFASceneItemInfo(QVariantMap{{"itemInfo", rules}}));
  }
  EXPECT_TRUE(records(0xF0, 0x51).isEmpty());
  EXPECT_TRUE(records(0xF1, 0x51).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, VfaRefusals,
                         ::testing::Values(Refusal{"view 16", {{"silenceView", 16}}, -1, "", 0},
                                           Refusal{"negative time", {{"stableTime", -1}}, -1, "", 0},
                                           Refusal{"switch 2", {{"vfaOnoff", 2}}, -1, "", 0},
                                           Refusal{"no known field", {{"other", 1}}, -1, "", 0},
                                           Refusal{"threshold 61", {}, 3, "audioAvalidLevel", 61},
                                           Refusal{"source 9", {}, 0, "audioInputIndex", 9},
                                           Refusal{"no-source code as a rule", {}, 8, "audioInputIndex", -1},
                                           Refusal{"view 16 in a rule", {}, 4, "viewIndex", 16},
                                           Refusal{"eight rules", {}, 9, "", 0}),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           // The index names the case because the `what` texts hold spaces, which
                           // gtest does not accept in test names.
                           return "case" + std::to_string(info.index);
                         });

TEST_F(VfaMembers, AnswerGivesBaseAlwaysAndRulesWhenAsked) {
  QSignalSpy base(&scene_, &UiprocScene::updateVFABaseInfo);
  QSignalSpy rules(&scene_, &UiprocScene::updateVFAItemInfo);
  scene_.getVFASceneInfo();
  blockReply(deviceBlock());
  ASSERT_EQ(base.size(), 1);
  EXPECT_EQ(rules.size(), 0);
  const QVariantMap info = base[0][0].toMap();
  EXPECT_EQ(info["stableTime"].toInt(), 300);
  EXPECT_EQ(info["maintainTime"].toInt(), 2000);
  EXPECT_EQ(info["silenceView"].toInt(), 4);
  EXPECT_EQ(info["commonView"].toInt(), 7);
  EXPECT_EQ(info["silenceViewEnable"].toInt(), 1);
  EXPECT_EQ(info["commonViewEnable"].toInt(), 0);
  EXPECT_EQ(info["vfaOnoff"].toInt(), 1);
  scene_.getVFASceneBaseInfoFromMd();
  scene_.getVFASceneItemInfoFromMd();
  // Each answer raises the base signal once, bringing it to 3, while the two together raise the
  // rule signal nine times, once per rule.
  blockReply(deviceBlock());
  blockReply(deviceBlock());
  ASSERT_EQ(rules.size(), 9);
  const QVariantMap third = rules[2][0].toMap();
  EXPECT_EQ(third["audioInputIndex"].toInt(), 2);
  EXPECT_EQ(third["audioAvalidLevel"].toInt(), 22);
  EXPECT_EQ(third["viewIndex"].toInt(), 3);
  EXPECT_EQ(third["itemVisible"].toInt(), 1);
  EXPECT_EQ(third["itemEnable"].toInt(), 0);
  // A short block is not a rule block.
  blockReply(deviceBlock().left(40));
  // The 40-byte block came with a matching checksum and length, so its size alone must get it
  // turned away.
  EXPECT_EQ(base.size(), 3);
}

TEST_F(VfaMembers, OnlyTheSwitchersNoticeMovesTheCameras) {
  QSignalSpy taken(&scene_, &UiprocScene::updatePTZViewForVFA);
  emit PanelcoreLink::instance().notification(0x68, 25, 2, 4, 1);
  emit PanelcoreLink::instance().notification(0x68, 25, 6, 0, 0);  // another client's current-view answer
  // Both notices start with 0x68 and 25 and differ in the rest; just the first may raise the
  // signal, with its fourth argument, 4, as the view.
  ASSERT_EQ(taken.size(), 1);
  EXPECT_EQ(taken[0][0].toInt(), 4);
}

}  // namespace
