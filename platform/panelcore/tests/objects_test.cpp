// The stand-in's members reach the device as the records of libtruvo's
// builders (waiting in the workers' queue while no network side runs), the
// key LED table goes out whole, panel events become the screens' signals with
// the held stages, and replies become the answering signals.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <algorithm>
#include <functional>
#include <map>

#include "device_model.h"
#include "device_root.h"
#include "objects_fixture.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

struct Bytes {
  int command, sub, p1, p2, p3;
};

std::vector<Bytes> queued() {
  std::vector<Bytes> out;
  for (const QVariant& v : PanelcoreProbe::instance().queuedRecords()) {
    const QVariantMap r = v.toMap();
    out.push_back(
        {r["command"].toInt(), r["subCommand"].toInt(), r["param1"].toInt(), r["param2"].toInt(), r["param3"].toInt()});
  }
  return out;
}

std::string text(const std::vector<Bytes>& records) {
  std::string s;
  char buf[40];
  for (const Bytes& b : records) {
    snprintf(buf, sizeof buf, "[%02x %02x %02x %02x %02x]", b.command, b.sub, b.p1, b.p2, b.p3);
    s += buf;
  }
  return s;
}

void spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class ObjectsTest : public PanelObjectsTest {};

struct MemberCase {
  const char* name;
  std::function<void()> call;
  std::vector<Bytes> records;  // command, sub-command, param1-3 as the device receives them
};

class MemberRecords : public ObjectsTest, public ::testing::WithParamInterface<MemberCase> {};

TEST_P(MemberRecords, QueueTheBuildersRecords) {
  GetParam().call();
  EXPECT_EQ(text(queued()), text(GetParam().records)) << GetParam().name;
}

CUiSwitchSet_VESK_Desktop& sw() {
  static CUiSwitchSet_VESK_Desktop* o = new CUiSwitchSet_VESK_Desktop;
  return *o;
}
UiprocScene& scene() {
  static UiprocScene* o = new UiprocScene;
  return *o;
}

INSTANTIATE_TEST_SUITE_P(
    Members, MemberRecords,
    ::testing::Values(
        MemberCase{"PresetSource", [] { sw().setPstInputInfo(1, 2); }, {{0x75, 0x02, 1, 2, 0}}},
        MemberCase{"ProgrammeSource", [] { sw().setPgmInputInfo(0, 3); }, {{0x75, 0x02, 0, 3, 1}}},
        MemberCase{"PipModel", [] { sw().setPIPmodel(19, true); }, {{0x75, 0x1E, 0, 19, 0}}},
        MemberCase{"PipLayer", [] { sw().setPIPLayer(1); }, {{0x75, 0x1A, 0, 1, 0}}},
        MemberCase{"Take", [] { sw().setSwitchMode(0, 1); }, {{0x78, 0x00, 0, 1, 0}}},
        MemberCase{"PreviewShow", [] { sw().setPVWShowModel(1, 5); }, {{0x74, 0x67, 1, 5, 0}}},
        MemberCase{"TBarAsked", [] { sw().getTBarValue(); }, {{0xA2, 0x18, 0, 0, 0}}},
        MemberCase{"RemoteTBar", [] { sw().updateTBarValueFromYarro(1023, true); }, {{0x78, 0x08, 0xFF, 0x03, 0}}},
        MemberCase{"KeyboardLock",
                   [] {
                     UiprocDealKeyBoard k;
                     k.setKeyBoardLock(true);
                     k.setKeyBoardLock(false);
                   },
                   {{0x22, 0x06, 0, 1, 0}, {0x22, 0x06, 0, 0, 0}}},
        MemberCase{"BothPresetLayers", [] { scene().getAllPstLayerParam(); }, {{0xF1, 1, 0, 0, 0}, {0xF1, 1, 1, 0, 0}}},
        MemberCase{"PictureLayers",
                   [] { scene().getAllMediaLayerParam(); },
                   {{0xF1, 1, 10, 0, 0}, {0xF1, 1, 11, 0, 0}, {0xF1, 1, 12, 0, 0}}},
        MemberCase{"OneLayerByScreenIndex",
                   [] {
                     scene().getLayerParam(UiprocEnum::E_LAYER_LAYERB);
                     scene().getLayerParam(UiprocEnum::E_LAYER_BG);
                     scene().getLayerParam(UiprocEnum::E_LAYER_TEXT);  // no device layer
                   },
                   {{0xF1, 1, 1, 0, 0}, {0xF1, 1, 12, 0, 0}}},
        MemberCase{"ChromaKeyText",
                   [] { scene().setDskPara("1-2-0-0-200-0-100-0-50-0"); },
                   {{0xF0, 0x16, 1, 12, 0}}},
        MemberCase{"ChromaKeyTextNotTenNumbers",
                   [] {
                     scene().setDskPara("1-2-0");
                     scene().setDskPara("1-2-0-0-x-0-100-0-50-0");
                   },
                   {}},
        MemberCase{"SceneLoad", [] { scene().setCurrSceneIndex(9); }, {{0x68, 0x18, 9, 0, 0}}},
        MemberCase{"InputCards", [] { CUiInputSet_VESK_Desktop().getInputCardInfo(); }, {{0xF1, 0x0A, 0, 0, 0}}},
        MemberCase{"WorkMode",
                   [] {
                     CUiTransSet_VESK_Desktop t;
                     t.setWorkModel(2);
                     t.setEffectTime(1500);
                   },
                   {{0x78, 0x12, 2, 0, 0}, {0x78, 0x0A, 0xDC, 0x05, 0}}},
        MemberCase{"OutputFormatByText",
                   [] {
                     CUiOutputSet_VESK_Desktop o;
                     EXPECT_TRUE(o.setOutputFormat("1080x1920@60"));
                     EXPECT_FALSE(o.setOutputFormat("abc"));
                     EXPECT_FALSE(o.setOutputFormat("1920x1080@61"));
                   },
                   {{0x74, 0x00, 0, 70, 0}}},
        MemberCase{"BothOutputsRouting",
                   [] {
                     CUiOutputSet_VESK_Desktop o;
                     o.getOutputLayer();
                   },
                   {{0x76, 0x23, 0, 0, 0}, {0x76, 0x23, 1, 0, 0}}},
        MemberCase{"AudioRequests",
                   [] {
                     CUiAudioSet_VESK_Desktop a;
                     a.getAFVOnoff(3);
                     a.getAudioVolumn(10);
                     a.getHDMIOnoff(1);
                     a.getAudioDelay(5);
                   },
                   {{0x81, 0x09, 3, 0, 0}, {0x81, 0x0F, 10, 0, 0}, {0x81, 0x2B, 1, 0, 0}, {0x81, 0x13, 5, 0, 0}}},
        MemberCase{"FactoryReset",
                   [] {
                     CUiSystemSet_VESK_Desktop s;
                     s.setFactoryUpdate();
                   },
                   {{0x68, 0x06, 1, 0, 0}}}),
    [](const ::testing::TestParamInfo<MemberCase>& info) { return std::string(info.param.name); });

// The LED block the panel receives: brightness, then state, red, green, blue of keys 0-36, then the sum.
QByteArray lastPayload() {
  const QVariantList records = PanelcoreProbe::instance().queuedRecords();
  return records.isEmpty() ? QByteArray() : QByteArray::fromHex(records.last().toMap()["payload"].toByteArray());
}

// The panel standing by: every key dark, the table kept and lit again after.
TEST_F(ObjectsTest, PanelStandbySendsADarkTableAndTheKeptOneAfter) {
  UiprocDealKeyBoard keys;
  keys.setButtonColorAndTypeByIndex(UiprocEnum::E_KEY_MENU, "#FF0000", UiprocEnum::E_LED_LIGHT_ON, false);
  keys.setKeyBoardStanby(true);
  const QByteArray dark = lastPayload();
  ASSERT_GE(dark.size(), 1 + 4 * 37);
  for (int key = 0; key < 37; ++key) EXPECT_EQ(dark[1 + 4 * key], 0) << key;
  EXPECT_EQ(dark.mid(1 + 4 * UiprocEnum::E_KEY_MENU + 1, 3).toHex().toStdString(), "ff0000");
  keys.setKeyBoardStanby(false);
  EXPECT_EQ(lastPayload().mid(1 + 4 * UiprocEnum::E_KEY_MENU, 4).toHex().toStdString(), "01ff0000");
}

// The keys past the table go dark with the panel's standby and come back after.
TEST_F(ObjectsTest, PanelStandbyDarkensTheKeysPastTheTableToo) {
  UiprocDealKeyBoard keys;
  keys.setButtonColorAndTypeByIndex(UiprocEnum::E_KEY_VIEW_2, "#00FF00", UiprocEnum::E_LED_LIGHT_ON, true);
  PanelcoreProbe::instance().clear();
  keys.setKeyBoardStanby(true);
  EXPECT_EQ(lastPayload().mid(1, 4).toHex().toStdString(), "0000ff00");
  keys.setKeyBoardStanby(false);
  EXPECT_EQ(lastPayload().mid(1, 4).toHex().toStdString(), "0100ff00");
}

// The table goes with selector 254: controld puts the audio keys in as its
// audio state makes them.
TEST_F(ObjectsTest, LedChangeWithSendGoesOutAsTheWholeTable) {
  UiprocDealKeyBoard keys;
  keys.setButtonColor(UiprocEnum::E_KEY_F3, 0, 255, 0);  // stored only
  EXPECT_TRUE(queued().empty());
  keys.setButtonColorAndTypeByIndex(UiprocEnum::E_KEY_MENU, "#FF0000", UiprocEnum::E_LED_LIGHT_FLASH1, true);
  const std::vector<Bytes> records = queued();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(text(records), text({{0xF0, 0x24, 254, 150, 0}}));
  const QByteArray block = lastPayload();
  ASSERT_EQ(block.size(), 150);
  auto key = [&](int k) { return block.mid(1 + 4 * k, 4).toHex().toStdString(); };
  EXPECT_EQ(key(UiprocEnum::E_KEY_MENU), "02ff0000");
  EXPECT_EQ(key(UiprocEnum::E_KEY_F3).substr(2), "00ff00");
  uint8_t sum = 0;
  for (int i = 0; i < 149; ++i) sum = uint8_t(sum + uint8_t(block[i]));
  EXPECT_EQ(uint8_t(block[149]), sum);
}

// A key past the table goes out alone as a one-key block (brightness, state,
// colour, sum), which controld passes to the panel; a key no block can name,
// or a colour that is none, sends nothing.
TEST_F(ObjectsTest, LampOnOffKeepsTheColourAndKeysPastTheTableGoAlone) {
  UiprocDealKeyBoard keys;
  keys.setButtonColorAndTypeByIndex(UiprocEnum::E_KEY_TBAR_TOP, "#123456", UiprocEnum::E_LED_LIGHT_ON, false);
  keys.setButtonColorOpen(UiprocEnum::E_KEY_TBAR_TOP, false);
  EXPECT_EQ(lastPayload().mid(1 + 4 * UiprocEnum::E_KEY_TBAR_TOP, 4).toHex().toStdString(), "00123456");
  PanelcoreProbe::instance().clear();
  keys.setButtonColorAndTypeByIndex(UiprocEnum::E_KEY_CUSTOM_3, "#FF0000", UiprocEnum::E_LED_LIGHT_FLASH2, true);
  EXPECT_EQ(text(queued()), text({{0xF0, 0x24, UiprocEnum::E_KEY_CUSTOM_3, 6, 0}}));
  EXPECT_EQ(lastPayload().toHex().toStdString(), "6403ff000066");  // brightness 100, flash 2, red, their sum
  PanelcoreProbe::instance().clear();
  keys.setButtonColorOpen(UiprocEnum::E_KEY_CUSTOM_3, false);
  EXPECT_EQ(lastPayload().left(5).toHex().toStdString(), "6400ff0000") << "off, the colour kept";
  keys.setButtonColorByIndex(UiprocEnum::E_KEY_PGM_1, "#00FF00");
  EXPECT_EQ(text(queued()), text({{0xF0, 0x24, UiprocEnum::E_KEY_CUSTOM_3, 6, 0}, {0xF0, 0x24, UiprocEnum::E_KEY_PGM_1, 6, 0}}));
  EXPECT_EQ(lastPayload().left(5).toHex().toStdString(), "640100ff00") << "a key not set before is lit";
  PanelcoreProbe::instance().clear();
  keys.setButtonColorAndTypeByIndex(300, "#FF0000", 1, true);
  keys.setButtonColorByIndex(254, "#FF0000");
  keys.setButtonColorAndTypeByIndex(UiprocEnum::E_KEY_MENU, "red", 1, true);  // not a colour
  EXPECT_TRUE(queued().empty()) << text(queued());
}

// The key test's lamps as queued for the panel: the last LED table sent
// (key -> "SSRRGGBB"), the keys past it one block each ({key, state, red,
// green, blue} in the order they go), the selector of each table (255 with
// the audio keys as sent, 254 with controld's) in the order they went.
struct QueuedLamps {
  std::map<int, std::string> table;
  std::vector<std::vector<int>> pastTheTable;
  std::vector<int> tables;
};

QueuedLamps queuedLamps() {
  QueuedLamps lamps;
  for (const QVariant& v : PanelcoreProbe::instance().queuedRecords()) {
    const QVariantMap r = v.toMap();
    if (r["command"].toInt() != 0xF0 || r["subCommand"].toInt() != 0x24) continue;
    const QByteArray block = QByteArray::fromHex(r["payload"].toByteArray());
    if (r["param1"].toInt() >= 254 && block.size() == 150) {
      lamps.tables.push_back(r["param1"].toInt());
      for (int key = 0; key < 37; ++key) lamps.table[key] = block.mid(1 + 4 * key, 4).toHex().toStdString();
    } else if (block.size() == 6) {
      lamps.pastTheTable.push_back(
          {r["param1"].toInt(), uint8_t(block[1]), uint8_t(block[2]), uint8_t(block[3]), uint8_t(block[4])});
    }
  }
  return lamps;
}

constexpr int kTiskLastLampKey = UiprocEnum::E_KEY_CUSTOM_10;

// The Tisk panel's key test lights every key with a lamp white: the table
// whole, the audio keys too, then each scene and CUSTOM key as its own block.
// A key's event then puts that key's lamp out on the panel at once, though
// the screens' last argument is false: a scene key as its block, a table key
// (an audio key too) with the table.
TEST_F(ObjectsTest, TheTiskKeyTestLightsEveryLampAndAKeyEventPutsItsOwnOut) {
  PanelcoreProbe::instance().resetStore();
  UiprocDealKeyBoard keys;
  keys.setButtonColorAndTypeByIndex(UiprocEnum::E_KEY_F3, "#00FF00", UiprocEnum::E_LED_LIGHT_OFF, false);
  keys.setButtonColorAndTypeByIndex(UiprocEnum::E_KEY_VIEW_3, "#000000", UiprocEnum::E_LED_LIGHT_OFF, true);
  PanelcoreProbe::instance().clear();
  keys.testKeyBoardForTisk(true);
  QueuedLamps lamps = queuedLamps();
  EXPECT_EQ(lamps.tables, std::vector<int>{255});
  for (int key = 1; key < 37; ++key) EXPECT_EQ(lamps.table[key], "01ffffff") << key;
  std::vector<std::vector<int>> white;
  for (int key = 37; key <= kTiskLastLampKey; ++key) white.push_back({key, 1, 255, 255, 255});
  EXPECT_EQ(lamps.pastTheTable, white);

  PanelcoreProbe::instance().clear();
  keys.setButtonColorAndTypeByIndexForTest(UiprocEnum::E_KEY_VIEW_3, "#FFFFFF", UiprocEnum::E_LED_LIGHT_OFF, false);
  keys.setButtonColorAndTypeByIndexForTest(UiprocEnum::E_KEY_F3, "#FFFFFF", UiprocEnum::E_LED_LIGHT_OFF, false);
  keys.setButtonColorAndTypeByIndexForTest(UiprocEnum::E_KEY_AUDIO_MONITOR_1, "#FFFFFF", UiprocEnum::E_LED_LIGHT_OFF,
                                           false);
  lamps = queuedLamps();
  EXPECT_EQ(lamps.pastTheTable, (std::vector<std::vector<int>>{{UiprocEnum::E_KEY_VIEW_3, 0, 255, 255, 255}}));
  EXPECT_EQ(lamps.tables, (std::vector<int>{255, 255}));
  EXPECT_EQ(lamps.table[UiprocEnum::E_KEY_F3], "00ffffff");
  EXPECT_EQ(lamps.table[UiprocEnum::E_KEY_AUDIO_MONITOR_1], "00ffffff");
  EXPECT_EQ(lamps.table[UiprocEnum::E_KEY_F2], "01ffffff");
}

// On the Tisk panel (stored device version 1) the colours the test window
// saves at its opening go on past the table to CUSTOM 10, and written back
// at its closing (the list, then keys 1-56 in blocks of 20) they reach the
// panel again: the list's table whole, then with controld's audio keys, the
// table once a block that names its keys, each key past it once, a stored
// scene's key green again after the test put it out. The other panel's list
// is the table alone.
TEST_F(ObjectsTest, TheTiskPanelsSavedColoursGoOnPastTheTableAndBackToThePanel) {
  PanelcoreProbe::instance().resetStore();
  reportFreshLedTable();
  UiprocDealKeyBoard keys;
  EXPECT_EQ(keys.getButtonColorByStringList().size(), 5 + 4 * 36);
  panelcore::store(QStringLiteral("devVersion"), 1);
  keys.setButtonColorAndTypeByIndex(UiprocEnum::E_KEY_F3, "#FF0000", UiprocEnum::E_LED_LIGHT_ON, false);
  keys.setButtonColorAndTypeByIndex(UiprocEnum::E_KEY_VIEW_3, "#00FF00", UiprocEnum::E_LED_LIGHT_ON, false);
  keys.setButtonColorAndTypeByIndex(UiprocEnum::E_KEY_CUSTOM_10, "#000000", UiprocEnum::E_LED_LIGHT_OFF, false);
  const QStringList saved = keys.getButtonColorByStringList();
  ASSERT_EQ(saved.size(), 5 + 4 * kTiskLastLampKey);
  keys.testKeyBoardForTisk(true);
  keys.setButtonColorAndTypeByIndexForTest(UiprocEnum::E_KEY_VIEW_3, "#FFFFFF", UiprocEnum::E_LED_LIGHT_OFF, false);
  keys.setButtonColorAndTypeByIndexForTest(UiprocEnum::E_KEY_F3, "#FFFFFF", UiprocEnum::E_LED_LIGHT_OFF, false);

  PanelcoreProbe::instance().clear();
  keys.setButtonColorByStringList(saved, true);
  for (int first = 1; first <= kTiskLastLampKey; first += 20)
    keys.setButtonColorByList(first, std::min(first + 19, kTiskLastLampKey), true);
  const QueuedLamps lamps = queuedLamps();
  EXPECT_EQ(lamps.tables, (std::vector<int>{255, 254, 254, 254}))
      << "the list's, again with controld's audio keys, then the blocks 1-20 and 21-40";
  EXPECT_EQ(lamps.table.at(UiprocEnum::E_KEY_F3), "01ff0000");
  std::vector<std::vector<int>> back;
  for (int key = 37; key <= kTiskLastLampKey; ++key) {
    std::vector<int> lamp{key};
    for (int f = 1; f <= 4; ++f) lamp.push_back(saved[4 * key + f].toInt(nullptr, 16));
    back.push_back(lamp);
  }
  EXPECT_EQ(lamps.pastTheTable, back);
  EXPECT_EQ(back[UiprocEnum::E_KEY_VIEW_3 - 37], (std::vector<int>{UiprocEnum::E_KEY_VIEW_3, 1, 0, 255, 0}));
  EXPECT_EQ(back[kTiskLastLampKey - 37], (std::vector<int>{kTiskLastLampKey, 0, 0, 0, 0}));
  EXPECT_EQ(keys.getButtonColorByStringList(), saved);
}

// The colour test lights every key with a lamp in its colour: the table's
// keys on the other panel, the scene and CUSTOM keys too on the Tisk panel.
TEST_F(ObjectsTest, TheColourTestLightsEveryLampOfThePanel) {
  for (const int version : {0, 1}) {
    PanelcoreProbe::instance().resetStore();
    panelcore::store(QStringLiteral("devVersion"), version);
    UiprocDealKeyBoard keys;
    keys.testButtonOnOff();  // its first colour at once
    keys.stopTestButtonOnOff();
    const QueuedLamps lamps = queuedLamps();
    for (int key = 1; key < 37; ++key) EXPECT_EQ(lamps.table.at(key), "01ff0000") << key;
    std::vector<std::vector<int>> red;
    for (int key = 37; version == 1 && key <= kTiskLastLampKey; ++key) red.push_back({key, 1, 255, 0, 0});
    EXPECT_EQ(lamps.pastTheTable, red) << "device version " << version;
  }
}

class PanelEvents : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    keys_.setHoldMs(40);
    keys_.setHoldRepeatMs(30);
    keys_.setHoldLongMs(120);
    keys_.setHoldVeryLongMs(200);
    keys_.bizConnect();
    since_.start();
    QObject::connect(&keys_, &UiprocDealKeyBoard::updateButtonClick, [this] { at_.push_back(int(since_.elapsed())); });
  }
  std::vector<std::pair<int, int>> clicks() const {
    std::vector<std::pair<int, int>> out;
    for (const QList<QVariant>& args : spy_) out.push_back({args[0].toInt(), args[1].toInt()});
    return out;
  }
  UiprocDealKeyBoard keys_;
  QSignalSpy spy_{&keys_, &UiprocDealKeyBoard::updateButtonClick};
  QElapsedTimer since_;
  std::vector<int> at_;  // ms after since_ of each click
};

using Clicks = std::vector<std::pair<int, int>>;

// Held reports keep coming while the key is down, typed by how long it has
// been held: 4 from holdMs, 8 from holdLongMs (one at its start), 16 from
// holdVeryLongMs; none after the release.
TEST_F(PanelEvents, AHeldKeyIsReportedWhileItStaysDownThenItsRelease) {
  const int m = UiprocEnum::E_KEY_MENU;
  since_.restart();
  emit PanelcoreLink::instance().panelKey(m, 1, 0);
  spin(330);
  emit PanelcoreLink::instance().panelKey(m, 2, 0);
  spin(100);
  const Clicks got = clicks();
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(got.front(), (std::pair<int, int>{m, 1}));
  EXPECT_EQ(got.back(), (std::pair<int, int>{m, 2}));
  std::map<int, int> count;
  int last = 0;
  for (size_t i = 1; i + 1 < got.size(); ++i) {
    const int type = got[i].second, ms = at_[i];
    EXPECT_GE(type, last) << "report " << i << " at " << ms << " ms";
    last = type;
    ++count[type];
    // The stage a report is of is never ahead of the time held (a timer may fire a little early).
    EXPECT_GE(ms, type == 4 ? 40 - 3 : type == 8 ? 120 - 3 : 200 - 3) << "report " << i << " of type " << type;
  }
  EXPECT_GE(count[4], 2) << "type 4 again while held under holdLongMs";
  EXPECT_GE(count[8], 2) << "type 8 again from holdLongMs to holdVeryLongMs";
  EXPECT_GE(count[16], 2) << "type 16 again beyond holdVeryLongMs";
  EXPECT_EQ(count.size(), 3u);
}

// An event loop that comes back late (a busy machine) reports the stage the
// key has reached: a MENU held past the long stage while the loop was away
// reports its long press at once, not the held reports it missed one by one.
TEST_F(PanelEvents, ALateEventLoopReportsTheStageTheHoldReached) {
  keys_.setHoldRepeatMs(20);
  keys_.setHoldVeryLongMs(100000);
  const int m = UiprocEnum::E_KEY_MENU;
  emit PanelcoreLink::instance().panelKey(m, 1, 0);
  QThread::msleep(150);  // the loop away past holdLongMs (120 ms)
  spin(10);
  const Clicks got = clicks();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[1], (std::pair<int, int>{m, 8})) << "the long stage's start first";
  // The long stage's start, then the last report due: not the seven missed.
  EXPECT_LE(got.size(), 4u);
  spin(60);
  for (size_t i = 1; i < clicks().size(); ++i) EXPECT_EQ(clicks()[i], (std::pair<int, int>{m, 8})) << i;
  emit PanelcoreLink::instance().panelKey(m, 2, 0);
}

// The release comes once the first report was made: the next one is far
// enough off that a busy machine's late event loop cannot reach it first.
TEST_F(PanelEvents, AShortPressReportsNoHoldAndAReleaseStopsTheReports) {
  keys_.setHoldRepeatMs(1000);
  keys_.setHoldLongMs(1000);
  keys_.setHoldVeryLongMs(1500);
  const int f = UiprocEnum::E_KEY_F1, v = UiprocEnum::E_KEY_VIEW_2;
  emit PanelcoreLink::instance().panelKey(f, 1, 0);
  emit PanelcoreLink::instance().panelKey(f, 2, 0);
  emit PanelcoreLink::instance().panelKey(v, 1, 0);
  QElapsedTimer waited;
  waited.start();
  while (clicks().size() < 4 && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  emit PanelcoreLink::instance().panelKey(v, 2, 0);
  spin(1700);  // past where the later stages would have come
  EXPECT_EQ(clicks(), (Clicks{{f, 1}, {f, 2}, {v, 1}, {v, 4}, {v, 2}}));
}

// Detached while a key is down, the object stops reporting it.
TEST_F(PanelEvents, ADetachedObjectStopsReportingAHeldKey) {
  emit PanelcoreLink::instance().panelKey(UiprocEnum::E_KEY_ZOOM_OUT, 1, 0);
  spin(100);
  keys_.bizDisconnect();
  const size_t reported = clicks().size();
  EXPECT_GE(reported, 2u);
  spin(150);
  EXPECT_EQ(clicks().size(), reported);
}

TEST_F(PanelEvents, OtherStatesAndDetachedObjectsHearNothing) {
  emit PanelcoreLink::instance().panelKey(UiprocEnum::E_KEY_F1, 4, 0);  // the board's own repeat
  keys_.bizDisconnect();
  emit PanelcoreLink::instance().panelKey(UiprocEnum::E_KEY_F1, 1, 0);
  spin(60);
  EXPECT_TRUE(clicks().empty());
}

TEST_F(PanelEvents, AnalogChannelsAreTheAudioBarsAndTheTBarReportsItsPosition) {
  QSignalSpy bars(&keys_, &UiprocDealKeyBoard::updateButtonBar);
  QSignalSpy tbar(&keys_, &UiprocDealKeyBoard::updateTBarValue);
  for (int channel = 0; channel <= 11; ++channel) emit PanelcoreLink::instance().panelAnalog(channel, 100 + channel);
  emit PanelcoreLink::instance().tbarReport(1, 512);
  const int expected[] = {UiprocEnum::E_KEY_HDMIBAR_1,  UiprocEnum::E_KEY_HDMIBAR_2,  UiprocEnum::E_KEY_HDMIBAR_3,
                          UiprocEnum::E_KEY_HDMIBAR_4,  UiprocEnum::E_KEY_AUDIOBAR_1, UiprocEnum::E_KEY_AUDIOBAR_2,
                          UiprocEnum::E_KEY_AUDIOBAR_3, UiprocEnum::E_KEY_AUDIOBAR_4, UiprocEnum::E_KEY_AUDIOBAR_5,
                          UiprocEnum::E_KEY_AUDIOBAR_6};
  ASSERT_EQ(bars.size(), 10);  // channels 0 and 11 are no bar
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(bars[i][0].toInt(), expected[i]);
    EXPECT_EQ(bars[i][1].toInt(), 101 + i);
  }
  ASSERT_EQ(tbar.size(), 1);
  EXPECT_EQ(tbar[0][0].toInt(), 512);
}

TEST_F(ObjectsTest, RepliesBecomeTheSignalsOfAttachedObjects) {
  CUiOutputSet_VESK_Desktop attached, detached;
  attached.bizConnect();
  QSignalSpy format(&attached, &CUiOutputSet_VESK_Desktop::updateOutFormat);
  QSignalSpy finished(&attached, &CUiOutputSet_VESK_Desktop::updateOutputFormatFinish);
  QSignalSpy other(&detached, &CUiOutputSet_VESK_Desktop::updateOutFormat);
  model_Protocoldata reply;
  reply.command = 0x74;
  reply.subCommand = 0x01;
  reply.param2 = 70;
  emit PanelcoreLink::instance().deviceReply(reply);
  reply.subCommand = 0x00;
  reply.param2 = 10;
  emit PanelcoreLink::instance().deviceReply(reply);
  reply.subCommand = 0xFF;  // a refusal
  emit PanelcoreLink::instance().deviceReply(reply);
  ASSERT_EQ(format.size(), 2);
  EXPECT_EQ(format[0][0].toString(), "1080x1920@60");
  EXPECT_EQ(format[1][0].toString(), "1920x1080@60");
  EXPECT_TRUE(format[1][1].toBool());
  EXPECT_EQ(finished.size(), 1);
  EXPECT_EQ(other.size(), 0);
  EXPECT_FALSE(attached.isOutputFormatChange("1920x1080@60"));
  EXPECT_TRUE(attached.isOutputFormatChange("1280x720@60"));
}

TEST_F(ObjectsTest, TheLedTableTheDeviceReportsIsTheAnswerOfGetButtonColor) {
  UiprocDealKeyBoard keys;
  keys.bizConnect();
  QSignalSpy list(&keys, &UiprocDealKeyBoard::updateButtonInfoList);
  model_Protocoldata reply;
  reply.command = 0xF1;
  reply.subCommand = 0x24;
  reply.param1 = 255;
  QByteArray block(149, '\0');
  block[0] = 80;
  block[1 + 4 * 33] = 1;
  block[2 + 4 * 33] = char(0xAB);
  reply.payload = block + char(0);  // the sum byte is not part of the list
  emit PanelcoreLink::instance().deviceReply(reply);
  ASSERT_EQ(list.size(), 1);
  const QStringList texts = list[0][0].toStringList();
  ASSERT_EQ(texts.size(), 149);
  EXPECT_EQ(texts[0], "50");
  EXPECT_EQ(texts[4 * 33 + 2], "ab");  // red of key 33
  EXPECT_EQ(PanelcoreLink::instance().led(33).red, 0xAB);
}

// A program started again asks for the table while the switcher still holds
// what the one before set, and its window sets keys before the answer comes
// (ONAIR white at start-up tick 2). The answer fills in only the keys this
// program has not set; the brightness it set stays too. The screens are
// told the table as the panel will show it, and the next table sent carries it.
TEST_F(ObjectsTest, AReportedTableLeavesWhatThisProgramSet) {
  using K = UiprocEnum;
  UiprocDealKeyBoard keys;
  keys.bizConnect();
  QSignalSpy told(&keys, &UiprocDealKeyBoard::updateButtonInfoList);
  const std::map<int, std::function<void()>> setHere = {
      {K::E_KEY_ONAIR, [&] { keys.setButtonColorByIndex(K::E_KEY_ONAIR, "#FFFFFF"); }},
      {K::E_KEY_MENU, [&] { keys.setButtonColorAndTypeByIndex(K::E_KEY_MENU, "#FFFFFF", K::E_LED_LIGHT_ON, false); }},
      {K::E_KEY_F3, [&] { keys.setButtonColor(K::E_KEY_F3, 0, 255, 0); }},
      {K::E_KEY_F5, [&] { keys.setButtonColorByState(K::E_KEY_F5, K::E_LED_LIGHT_OFF); }},
      {K::E_KEY_LAYER_2, [&] { keys.setButtonColorOpen(K::E_KEY_LAYER_2, true); }},
  };
  std::map<int, std::string> before;
  for (const auto& entry : setHere) {
    entry.second();
    before[entry.first] = keys.getButtonColorByStringList().mid(1 + 4 * entry.first, 4).join(',').toStdString();
  }
  keys.setButtonBrightness(40);

  model_Protocoldata reply;
  reply.command = 0xF1;
  reply.subCommand = 0x24;
  reply.param1 = 255;
  QByteArray block(1, char(80));
  for (int key = 0; key < 37; ++key) block += QByteArray::fromHex("02ab0000");  // every key red, flashing
  reply.payload = block + char(0);
  emit PanelcoreLink::instance().deviceReply(reply);

  const QStringList list = keys.getButtonColorByStringList();
  for (const auto& entry : before)
    EXPECT_EQ(list.mid(1 + 4 * entry.first, 4).join(',').toStdString(), entry.second) << "key " << entry.first;
  EXPECT_EQ(list.mid(1 + 4 * K::E_KEY_HDMI_1, 4).join(','), "2,ab,0,0") << "a key not set here";
  EXPECT_EQ(list[0], "28") << "the brightness set here";
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0][0].toStringList(), list);

  PanelcoreProbe::instance().clear();
  keys.setButtonColor(255, 255, 255, 255, true);
  EXPECT_EQ(lastPayload().mid(1 + 4 * K::E_KEY_ONAIR, 4).toHex().toStdString(), "01ffffff");
  EXPECT_EQ(lastPayload().mid(1 + 4 * K::E_KEY_HDMI_1, 4).toHex().toStdString(), "02ab0000");
}

TEST_F(ObjectsTest, StreamUrlsGoToTheEnginesUrlFileAtMostFour) {
  UiprocDealStream stream;
  stream.setStreamUrlList(
      QVariantList{"rtmp://a.example/live/1", "short", "rtmp://b/x/2", "rtmp://c/x/3", "rtmp://d/x/4", "rtmp://e/x/5"});
  EXPECT_EQ(root_.readFile("/usr/bin/rtmp.ini"), "rtmp://a.example/live/1\nrtmp://b/x/2\nrtmp://c/x/3\nrtmp://d/x/4\n");
  stream.setStreamUrlList(QVariantList{});
  EXPECT_EQ(root_.readFile("/usr/bin/rtmp.ini"), "");
}

TEST_F(ObjectsTest, FactoryResetFlagHoldsForOneStart) {
  CUiSystemSet_VESK_Desktop sys;
  EXPECT_FALSE(sys.checkFactoryReset());
  sys.setFactoryUpdate();
  EXPECT_TRUE(sys.checkFactoryReset());
  EXPECT_FALSE(sys.checkFactoryReset());
}

}  // namespace
