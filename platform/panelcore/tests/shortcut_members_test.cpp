// Members behind the CUSTOM keys and the scene keys: the records they queue,
// the background slots they walk and the LEDs they set.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <vector>

#include "device_model.h"
#include "device_root.h"
#include "input_property.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

// Each test drives one object and then reads what it queued through the probe. The probe and the
// link are single instances shared by the whole process, so SetUp clears the probe and resets its
// store; otherwise records and filled slots of an earlier test would be counted here.
class ShortcutMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApp();
    PanelcoreProbe::instance().clear();
    PanelcoreProbe::instance().resetStore();
  }
  void TearDown() override { PanelcoreProbe::instance().clear(); }

  // Queued records of a command and sub-command (sub -1: any).
  static QVariantList records(int command, int sub) {
    // Matches keep the order of the queue, so the tests can take index 0 as the earliest one.
    QVariantList out;
    for (const QVariant& v : PanelcoreProbe::instance().queuedRecords()) {
      const QVariantMap r = v.toMap();
      if (r["command"].toInt() == command && (sub < 0 || r["subCommand"].toInt() == sub)) out << r;
    }
    return out;
  }

  // The lamps of keys past the LED table as queued for the panel, one block
  // a key (brightness, state, red, green, blue, sum): {key, state, red, green, blue}.
  static std::vector<std::vector<int>> keyLamps() {
    std::vector<std::vector<int>> out;
    for (const QVariant& v : records(0xF0, 0x24)) {
      const QVariantMap r = v.toMap();
      const QByteArray block = QByteArray::fromHex(r["payload"].toString().toLatin1());
      // Skips blocks whose param1 is 254 or more and blocks that are not six bytes long; the
      // length check also keeps the indexes 1 to 4 below within the block.
      if (r["param1"].toInt() >= 254 || block.size() != 6) continue;
      // The cast matters where char is signed: a colour byte of 0xFF would otherwise read as -1
      // instead of 255.
      out.push_back({r["param1"].toInt(), uint8_t(block[1]), uint8_t(block[2]), uint8_t(block[3]), uint8_t(block[4])});
    }
    return out;
  }

  // Slots count from 1. They are filled through a temporary object, so the tests rely on the
  // pictures outliving both that object and the clear(), which drops the records queued while
  // filling.
  static void fillBackgrounds(const std::vector<int>& filled) {
    CUiInputSet_VESK_Desktop input;
    for (int slot : filled) input.setSignalBackground(slot, QStringLiteral("/pictures/bg%1.png").arg(slot));
    PanelcoreProbe::instance().clear();
  }

  // As a member it is built before SetUp runs and removed only after TearDown.
  TempDeviceRoot root_;
};

// The slots are filled as 5, then 3, to show that the lowest slot wins and not the first one
// written. The result counts from 0, so slot 3 gives 2, and -1 means that no slot is filled.
TEST_F(ShortcutMembers, BackupBackgroundIsTheFirstFilledSlot) {
  CUiInputSet_VESK_Desktop input;
  EXPECT_EQ(input.getSafeSigleBgIndex(), -1);
  fillBackgrounds({5, 3});
  EXPECT_EQ(input.getSafeSigleBgIndex(), 2);
}

// One key function with the expected param1 and param2 of its 0x76 0x30 record; `first` is handed
// on as the second argument of setBackupSignal.
struct BackupCase {
  int function;
  bool first;
  int p1, p2;  // expected record; p1 -1: nothing sent
};

class BackupSignal : public ShortcutMembers, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(BackupSignal, QueuesTheOutputRoutingRecord) {
  // The background function needs a picture: with no slot filled it queues nothing, as the test of
  // the empty message below shows.
  fillBackgrounds({1});
  CUiInputSet_VESK_Desktop input;
  input.setBackupSignal(GetParam().function, GetParam().first);
  const QVariantList sent = records(0x76, 0x30);
  if (GetParam().p1 < 0) {
    EXPECT_TRUE(sent.isEmpty());
    return;
  }
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].toMap()["param1"].toInt(), GetParam().p1);
  EXPECT_EQ(sent[0].toMap()["param2"].toInt(), GetParam().p2);
}

// The three backup functions give param1 0, 1 and 2. The last row is a key function of another
// kind, which must queue no routing record.
INSTANTIATE_TEST_SUITE_P(Functions, BackupSignal,
                         ::testing::Values(BackupCase{UiprocEnum::E_KEY_FUNC_BS_BG, true, 0, 1},
                                           BackupCase{UiprocEnum::E_KEY_FUNC_BS_COLORBAR, false, 1, 0},
                                           BackupCase{UiprocEnum::E_KEY_FUNC_BS_CLOSE, false, 2, 0},
                                           BackupCase{UiprocEnum::E_KEY_FUNC_DSK_BG, true, -1, 0}));

TEST_F(ShortcutMembers, BackupBackgroundWithoutPictureIsRefusedWithTheEmptyMessage) {
  CUiInputSet_VESK_Desktop input;
  // The spy has to exist before the call, since it records only signals emitted after its
  // construction. No slot is filled here because SetUp has reset the store.
  QSignalSpy empty(&input, &CUiInputSet_VESK_Desktop::sigMsgBgUrlEmpty);
  input.setBackupSignal(UiprocEnum::E_KEY_FUNC_BS_BG, true);
  EXPECT_EQ(empty.count(), 1);
  EXPECT_TRUE(records(0x76, 0x30).isEmpty());
}

// The two numberings differ by one: `filled` counts slots from 1, `from` and `to` count pictures
// from 0, so slot 4 is index 3.
struct NextCase {
  std::vector<int> filled;  // slots 1-8
  int from, to;             // the window's picture index (from 0)
};

class NextBackground : public ShortcutMembers, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextBackground, TakesTheNextFilledSlotAndShowsIt) {
  fillBackgrounds(GetParam().filled);
  UiprocLogoSet_VESK_Desktop logo;
  QSignalSpy empty(&logo, &UiprocLogoSet_VESK_Desktop::sigMsgBgUrlEmpty);
  EXPECT_EQ(logo.setNextBackGround(GetParam().from), GetParam().to);
  const QVariantList shown = records(0x92, 0x50);
  // With nothing to go to, the index passed in comes back unchanged (1 gives 1), the message is
  // emitted once and no record is queued.
  if (GetParam().filled.size() == 0) {
    EXPECT_EQ(empty.count(), 1);
    EXPECT_TRUE(shown.isEmpty());
    return;
  }
  // A record is expected even when the index stays the same: with only slot 3 filled, 2 gives 2
  // and slot 3 is still sent.
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].toMap()["param2"].toInt(), GetParam().to + 1) << "the slot sent";
}

// Slot 2 shown (index 1) goes on to slot 4; slot 7 wraps to slot 2; slot 1,
// empty, to slot 2; a single filled slot stays.
INSTANTIATE_TEST_SUITE_P(Slots, NextBackground,
                         ::testing::Values(NextCase{{2, 4, 7}, 1, 3}, NextCase{{2, 4, 7}, 6, 1},
                                           NextCase{{2, 4, 7}, 0, 1}, NextCase{{3}, 2, 2}, NextCase{{}, 1, 1}));

// `input` counts from 0 and is -1 for a function that belongs to no input; `sent` is false when
// the step leaves the value as it was.
struct PictureCase {
  int function;
  int brightness, contrast;  // before
  int input, wantBrightness, wantContrast;
  bool sent;
};

class PictureStep : public ShortcutMembers, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureStep, StepsBrightnessOrContrastWithinRange) {
  const PictureCase& c = GetParam();
  ModelKovaQuarn& model = PanelcoreLink::instance().model();
  // All inputs start with the same values, so a step applied to the wrong input shows up in the
  // loop below.
  for (auto& values : model.inputProperty) {
    values[panelcore::kPropertyBrightness] = c.brightness;
    values[panelcore::kPropertyContrast] = c.contrast;
  }
  CUiInputSet_VESK_Desktop input;
  input.setInPropetyInfoByKey(c.function);
  for (int i = 0; i < 4; ++i) {
    const bool changed = i == c.input;
    EXPECT_EQ(model.inputProperty[i][panelcore::kPropertyBrightness], changed ? c.wantBrightness : c.brightness) << i;
    EXPECT_EQ(model.inputProperty[i][panelcore::kPropertyContrast], changed ? c.wantContrast : c.contrast) << i;
  }
  const QVariantList sent = records(0xF0, 0x09);
  ASSERT_EQ(sent.size(), c.sent ? 1 : 0);
  if (c.sent) {
    EXPECT_EQ(sent[0].toMap()["param1"].toInt(), c.input);
  }
}

// A step is 5, held within 0 to 100: 50 becomes 55 or 45, and 98 becomes 100 rather than 103. A
// value already at its limit, such as contrast 0 stepped down or brightness 100 stepped up, queues
// no record.
INSTANTIATE_TEST_SUITE_P(
    Keys, PictureStep,
    ::testing::Values(PictureCase{UiprocEnum::E_KEY_FUNC_IN1_BRIGHT_UP, 50, 50, 0, 55, 50, true},
                      PictureCase{UiprocEnum::E_KEY_FUNC_IN2_BRIGHT_DOWN, 50, 50, 1, 45, 50, true},
                      PictureCase{UiprocEnum::E_KEY_FUNC_IN3_CONTRAST_UP, 50, 98, 2, 50, 100, true},
                      PictureCase{UiprocEnum::E_KEY_FUNC_IN4_CONTRAST_DOWN, 50, 0, 3, 50, 0, false},
                      PictureCase{UiprocEnum::E_KEY_FUNC_IN4_BRIGHT_UP, 100, 50, 3, 100, 50, false},
                      PictureCase{UiprocEnum::E_KEY_FUNC_FAN_UP, 50, 50, -1, 50, 50, false}));

TEST_F(ShortcutMembers, ChromaKeyStateComesFromTheLastSentKey) {
  UiprocScene scene;
  // The fifth, seventh and ninth fields carry max, min and margin, each followed by a field that
  // is 0 here.
  scene.setDskPara(QStringLiteral("1-2-0-0-1984-0-1600-0-200-0"));
  QVariantMap p = scene.getDskParamFromModel();
  EXPECT_EQ(p["onOff"].toInt(), 1);
  EXPECT_EQ(p["mode"].toInt(), 2);
  EXPECT_EQ(p["max"].toInt(), 1984);
  EXPECT_EQ(p["min"].toInt(), 1600);
  EXPECT_EQ(p["margin"].toInt(), 200);
  // Switching the key off must change only its on/off state. The parameters are fetched again
  // because p is a map filled before the switch.
  scene.setDSKOnOff(false);
  p = scene.getDskParamFromModel();
  EXPECT_EQ(p["onOff"].toInt(), 0);
  EXPECT_EQ(p["max"].toInt(), 1984);
}

// `scene` counts from 0 and is not checked when `ip` is empty.
struct DeviceCase {
  int function;
  const char* ip;  // empty: nothing sent
  int scene;
};

class LinkedScene : public ShortcutMembers, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(LinkedScene, GoesToTheLinkedDeviceItNames) {
  // The position in this list is the device's number from 0; the empty second entry stands for a
  // device without an address.
  panelcore::store(QStringLiteral("linkedDevices"),
                   QStringList{QStringLiteral("10.0.0.21"), QString(), QStringLiteral("10.0.0.23")});
  UiprocDealDevContol dev;
  dev.changeScene(GetParam().function);
  const QVariantList sent = records(0x68, 0x18);
  if (*GetParam().ip == '\0') {
    EXPECT_TRUE(sent.isEmpty());
    return;
  }
  ASSERT_EQ(sent.size(), 1);
  const QVariantMap r = sent[0].toMap();
  EXPECT_EQ(r["ip"].toString().toStdString(), GetParam().ip);
  EXPECT_EQ(r["param1"].toInt(), GetParam().scene);
}

// Each device has 16 functions in a row. An offset of 2 * 16 + 15 = 47 means device 47 / 16 = 2,
// the third address, and scene 47 % 16 = 15; an offset of 19 means device 1, whose address is
// empty.
INSTANTIATE_TEST_SUITE_P(Functions, LinkedScene,
                         ::testing::Values(DeviceCase{UiprocEnum::E_KEY_FUNC_DEV_C1_S1, "10.0.0.21", 0},
                                           DeviceCase{UiprocEnum::E_KEY_FUNC_DEV_C1_S1 + 2 * 16 + 15, "10.0.0.23", 15},
                                           DeviceCase{UiprocEnum::E_KEY_FUNC_DEV_C1_S1 + 16 + 3, "", 0},  // no address
                                           DeviceCase{UiprocEnum::E_KEY_FUNC_DEV_C4_S16, "", 0},          // not listed
                                           DeviceCase{UiprocEnum::E_KEY_FUNC_DEV, "", 0}));

// Each scene key goes out as its own block, which controld passes to the
// panel (it keeps only the keys of its table): lit in its colour, or dark.
TEST_F(ShortcutMembers, SceneKeysLightStoredScenesAndDarkenTheOthers) {
  UiprocDealKeyBoard kb;
  kb.setButtonBrightness(80);
  // One colour and one state a key, in key order. The last colour is in lower case and must give
  // the same green as the others.
  const QVariantList colours{"#00FF00", "#FF0000", "black", "black", "#00FF00",
                             "black",   "black",   "black", "black", "#00ff00"};
  const QVariantList states{"1", "1", "0", "0", "1", "0", "0", "0", "0", "1"};
  kb.setPresetColorTiskByList(colours, states);
  const std::vector<std::vector<int>> sent = keyLamps();
  ASSERT_EQ(sent.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    const bool on = states[i] == "1";
    // Only key 1 is red and the other lit keys are green, so key 0 expects 0, 255, 0 and a dark
    // key expects three zeros.
    const int red = i == 1 ? 255 : 0, green = on && i != 1 ? 255 : 0;
    EXPECT_EQ(sent[size_t(i)], (std::vector<int>{UiprocEnum::E_KEY_VIEW_1 + i, on ? 1 : 0, red, green, 0})) << i;
  }
  // keyLamps() leaves out the brightness byte, so it is checked on the raw record.
  const QVariantMap first = records(0xF0, 0x24)[0].toMap();
  EXPECT_EQ(first["param2"].toInt(), 6) << "the block's length, its sum included";
  EXPECT_EQ(QByteArray::fromHex(first["payload"].toString().toLatin1()).at(0), 80) << "the key brightness";
  kb.setButtonBrightness(100);
}

// The Tisk panel's CUSTOM keys as digit keys: the group mode follows at once,
// the ten lamps once the focus has settled (lit white, then dark again); a
// focus passed on within one pass (off, then on) sends no lamp.
TEST_F(ShortcutMembers, DigitModeSwitchesTheGroupModeAndTheCustomKeysLamps) {
  UiprocDealKeyBoard kb;
  auto allCustomKeys = [](int level) {
    std::vector<std::vector<int>> out;
    // Relies on the ten CUSTOM keys having consecutive enum values.
    for (int key = UiprocEnum::E_KEY_CUSTOM_1; key <= UiprocEnum::E_KEY_CUSTOM_10; ++key)
      out.push_back({key, level ? 1 : 0, level, level, level});
    return out;
  };
  EXPECT_NE(kb.getShortCutGroupMode(), int(UiprocEnum::E_KEY_SC_NUMBER));
  kb.setShortcutColorMode(true);
  EXPECT_EQ(kb.getShortCutGroupMode(), int(UiprocEnum::E_KEY_SC_NUMBER));
  // The lamps are queued from the event loop and not by the call itself, so a pass is needed
  // before they can be read.
  QCoreApplication::processEvents();
  EXPECT_EQ(keyLamps(), allCustomKeys(255));

  // Drops the ten white lamps already seen, so that the check below counts only what the off and
  // on pair queues.
  PanelcoreProbe::instance().clearCalls();
  // No events are processed between the two calls; a pass in between would let the dark lamps go
  // out.
  kb.setShortcutColorMode(false);
  kb.setShortcutColorMode(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(keyLamps().empty());

  kb.setShortcutColorMode(false);
  EXPECT_EQ(kb.getShortCutGroupMode(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(keyLamps(), allCustomKeys(0));
}

// The automatic source test of test builds: the five inputs in turn, again
// and again, from the first call on.
TEST_F(ShortcutMembers, TheSourceTestNamesTheInputsInTurn) {
  CUiInputSet_VESK_Desktop input;
  // Set before the test is started, so that seven signals arrive quickly.
  input.autoChangeSourceMs = 20;
  QSignalSpy sources(&input, &CUiInputSet_VESK_Desktop::sigTestChangeSourceIndex);
  input.td_testAutoChangeSource();
  while (sources.size() < 7) ASSERT_TRUE(sources.wait(2000));
  std::vector<int> seen;
  for (const QList<QVariant>& args : sources) seen.push_back(args.at(0).toInt());
  // Seven signals are compared, not five, to show the wrap from 4 back to 0. Only the first seven
  // count, as more may have arrived by the time the wait ends.
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 7), (std::vector<int>{0, 1, 2, 3, 4, 0, 1}));
}

}  // namespace
