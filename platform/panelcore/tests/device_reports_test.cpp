// What the window follows the device by: the answers to its periodic
// questions, the switcher's layer and view reports (its own answers and
// other clients' copies), the panel's knobs and joystick, the running
// times and the records and slots the window reads back.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "device_model.h"
#include "layer_records.h"
#include "objects_fixture.h"
#include "output_formats.h"
#include "running_times.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

class DeviceReports : public PanelObjectsTest {
 protected:
  void SetUp() override {
    PanelObjectsTest::SetUp();
    panelcore::forgetLayerRecords();
    for (UiprocObject* o : std::initializer_list<UiprocObject*>{&sys_, &mcu_, &sw_, &scene_, &input_})
      QMetaObject::invokeMethod(o, "bizConnect");
    mcu_.connectBIZ();
  }
  static void reply(int command, int sub, int d0, int d1, int d2, const QByteArray& payload = {}) {
    PanelcoreProbe::instance().deliverReply(command, sub, d0, d1, d2, QString::fromLatin1(payload.toHex()));
  }
  static void copyOfOtherClient(int command, int sub, int d0, int d1, int d2) {
    PanelcoreProbe::instance().deliverNotification(command, sub, d0, d1, d2);
  }
  CUiSystemSet_VESK_Desktop sys_;
  CUiMCUSet_VESK_Desktop mcu_;
  CUiSwitchSet_VESK_Desktop sw_;
  UiprocScene scene_;
  CUiInputSet_VESK_Desktop input_;
};

TEST_F(DeviceReports, PeriodicAnswersBecomeTheWindowsTexts) {
  QSignalSpy temp(&sys_, &CUiSystemSet_VESK_Desktop::updateDevTemp);
  QSignalSpy mcu(&mcu_, &CUiMCUSet_VESK_Desktop::sendMCUVersion);
  QSignalSpy fpga(&mcu_, &CUiMCUSet_VESK_Desktop::sendFPGAVersion);
  QSignalSpy serial(&sys_, &CUiSystemSet_VESK_Desktop::updateDeviceInfo);

  reply(0x68, 0x2B, 41, 5, 1);  // temperature: degrees, tenths, d2 set
  reply(0x68, 0x2B, 1, 3, 0);   // the fan level answer of the same command
  ASSERT_EQ(temp.size(), 1);
  EXPECT_EQ(temp[0][0].toString(), "41.5");

  reply(0x9A, 0xB1, 1, 0x04, 0x01);   // front-panel board: 0x0104, low byte first
  reply(0x9A, 0xB1, 1, 0xFF, 0xFF);   // the board did not answer controld
  reply(0x9A, 0xB1, 10, 0x09, 0x02);  // an audio board's version is not the panel's
  reply(0x9A, 0xB3, 0, 3, 7);         // main FPGA: major, minor
  ASSERT_EQ(mcu.size(), 1);
  EXPECT_EQ(mcu[0][0].toString(), "1.4");
  ASSERT_EQ(fpga.size(), 1);
  EXPECT_EQ(fpga[0][0].toString(), "3.7");

  QByteArray block("KV2024A0017");
  block.append(QByteArray(20 - block.size(), '\0')).append(char(0x5A));  // 20 bytes and the sum
  reply(0xF1, 0x44, 0, 21, 0, block);
  ASSERT_EQ(serial.size(), 1);
  EXPECT_EQ(serial[0][0].toString(), "KV2024A0017");
}

TEST_F(DeviceReports, PeriodicQuestionsGoToTheirCommands) {
  sys_.getDevTemp();
  mcu_.f_getSNToolVerSion();
  mcu_.getKovaSn();
  EXPECT_EQ(queuedRecords(),
            (std::vector<std::vector<int>>{
                {0x68, 0x2B, 0, 0, 1}, {0x9A, 0xB1, 1, 0, 0}, {0x9A, 0xB3, 0, 0, 0}, {0xF1, 0x44, 0, 0, 0}}));
}

struct SwitchCase {
  const char* name;
  bool otherClient;
  std::vector<int> frame;  // command, sub-command, d0, d1, d2
  const char* signal;      // null: none
  std::vector<QVariant> args;
  const char* also = nullptr;  // another signal the frame gives
};

class SwitchReports : public DeviceReports, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchReports, BecomeTheirSignals) {
  const SwitchCase& c = GetParam();
  const char* watched[][2] = {{"CUiSwitchSet_VESK_Desktop", "updateSetPIPModelFinish"},
                              {"CUiSwitchSet_VESK_Desktop", "updateSetPstInputInfoFinish"},
                              {"CUiSwitchSet_VESK_Desktop", "updatePIPOnOff"},
                              {"CUiSwitchSet_VESK_Desktop", "updateSwitchMode"},
                              {"CUiSwitchSet_VESK_Desktop", "updatePIPModel"},
                              {"CUiInputSet_VESK_Desktop", "sigUpdateSelectLayerIndex"},
                              {"UiprocScene", "updateSetParaFinish"},
                              {"UiprocScene", "updateLoadSenceFinish"}};
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  QObject* objects[] = {&sw_, &input_, &scene_};
  for (const auto& s : watched)
    for (QObject* o : objects) {
      const QMetaObject* meta = o->metaObject();
      if (QByteArray(meta->className()) != s[0]) continue;
      for (int m = 0; m < meta->methodCount(); ++m)
        if (meta->method(m).name() == s[1]) spies.push_back(std::make_unique<QSignalSpy>(o, meta->method(m)));
    }
  ASSERT_EQ(spies.size(), std::size(watched));
  const auto& f = c.frame;
  if (c.otherClient)
    copyOfOtherClient(f[0], f[1], f[2], f[3], f[4]);
  else
    reply(f[0], f[1], f[2], f[3], f[4]);
  for (size_t i = 0; i < spies.size(); ++i) {
    const bool expected = c.signal && QByteArray(c.signal) == watched[i][1];
    const bool also = c.also && QByteArray(c.also) == watched[i][1];
    SCOPED_TRACE(watched[i][1]);
    ASSERT_EQ(spies[i]->size(), expected || also ? 1 : 0);
    if (!expected) continue;
    ASSERT_EQ(spies[i]->at(0).size(), int(c.args.size()));
    for (size_t a = 0; a < c.args.size(); ++a) EXPECT_EQ(spies[i]->at(0)[int(a)], c.args[a]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SwitchReports,
    ::testing::Values(
        SwitchCase{
            "PipModelSetIsFinished", false, {0x75, 0x1E, 0, 18, 0}, "updateSetPIPModelFinish", {18}, "updatePIPModel"},
        SwitchCase{"PresetSourceSet", false, {0x75, 0x02, 1, 3, 0}, "updateSetPstInputInfoFinish", {1, 3}},
        SwitchCase{"LayerSwitchedOn", true, {0x75, 0x1C, 0, 1, 0}, "updatePIPOnOff", {0, 1}},
        SwitchCase{"TakeByThisProgram", false, {0x78, 0x00, 0, 0, 0}, "updateSwitchMode", {}},
        SwitchCase{"TakeByAnotherClient", true, {0x78, 0x00, 0, 0, 0}, "updateSwitchMode", {}},
        SwitchCase{"FastTakeThePanelDrove", true, {0x78, 0x00, 0, 1, 0}, "updateSwitchMode", {}},
        SwitchCase{"LayerTakeByAnotherClient", true, {0x75, 0x42, 0, 0, 0}, "updateSwitchMode", {}},
        SwitchCase{
            "LayerWindowSet", false, {0xF0, 0x01, 1, 0, 0}, "updateSetParaFinish", {int(UiprocEnum::E_LAYER_LAYERB)}},
        SwitchCase{"PipLayerSetElsewhere",
                   true,
                   {0x75, 0x1A, 0, 1, 0},
                   "sigUpdateSelectLayerIndex",
                   {int(UiprocEnum::E_LAYER_LAYERB)}},
        SwitchCase{"PipLayerSetHereSelectsNothing", false, {0x75, 0x1A, 0, 1, 0}, nullptr, {}},
        SwitchCase{"BackgroundPictureSetElsewhere",
                   true,
                   {0x92, 0x50, 0, 3, 0},
                   "sigUpdateSelectLayerIndex",
                   {int(UiprocEnum::E_LAYER_BG)}},
        SwitchCase{"LogoSwitchedElsewhere",
                   true,
                   {0x92, 0x32, 0, 1, 0},
                   "sigUpdateSelectLayerIndex",
                   {int(UiprocEnum::E_LAYER_LOGO)}},
        SwitchCase{"OverlayPictureSetElsewhere",
                   true,
                   {0x92, 0x40, 0, 2, 0},
                   "sigUpdateSelectLayerIndex",
                   {int(UiprocEnum::E_LAYER_STILL)}},
        SwitchCase{"ProgrammePictureSetElsewhereSelectsNothing", true, {0x92, 0x50, 1, 3, 0}, nullptr, {}},
        SwitchCase{"PictureReadElsewhereSelectsNothing", true, {0x92, 0x51, 0, 3, 0}, nullptr, {}},
        SwitchCase{"PicturePositionSetElsewhereSelectsNothing", true, {0x92, 0x34, 0, 10, 0}, nullptr, {}},
        SwitchCase{"PictureSetHereSelectsNothing", false, {0x92, 0x50, 0, 3, 0}, nullptr, {}},
        SwitchCase{"ViewLoadedElsewhere", true, {0x68, 0x18, 4, 0, 0}, "updateLoadSenceFinish", {4}},
        SwitchCase{"NegativeReplyIsNoReport", true, {0x75, 0xFF, 0xFF, 0xFF, 0xFF}, nullptr, {}},
        SwitchCase{"LayerAboveBIsNotReported", false, {0x75, 0x02, 2, 3, 0}, nullptr, {}}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// The panel's TAKE and CUT keys read the layers again once released, as a
// take's notice does; their presses and other keys do not.
TEST_F(DeviceReports, TakeAndCutKeysReleasedReadTheLayersAgain) {
  QSignalSpy takes(&sw_, &CUiSwitchSet_VESK_Desktop::updateSwitchMode);
  PanelcoreLink& link = PanelcoreLink::instance();
  const int pressed = 1, released = 2;
  emit link.panelKey(UiprocEnum::E_KEY_TAKE, pressed, 0);
  emit link.panelKey(UiprocEnum::E_KEY_F2, released, 0);
  EXPECT_EQ(takes.size(), 0);
  emit link.panelKey(UiprocEnum::E_KEY_TAKE, released, 0);
  EXPECT_EQ(takes.size(), 1);
  emit link.panelKey(UiprocEnum::E_KEY_CUT, pressed, 0);
  emit link.panelKey(UiprocEnum::E_KEY_CUT, released, 0);
  EXPECT_EQ(takes.size(), 2);
}

// A PIP model another client set is the model in force; this program's own
// answer reports it once (with the page routes).
TEST_F(DeviceReports, PipModelOfAnotherClientIsReported) {
  QSignalSpy model(&sw_, &CUiSwitchSet_VESK_Desktop::updatePIPModel);
  copyOfOtherClient(0x75, 0x1E, 0, 17, 0);
  reply(0x75, 0x1E, 0, 16, 0);
  ASSERT_EQ(model.size(), 2);
  EXPECT_EQ(model[0][0].toInt(), 17);
  EXPECT_EQ(model[1][0].toInt(), 16);
}

QByteArray layerBlock(std::vector<int> words) {
  QByteArray block;
  for (int w : words) block.append(char(w & 0xFF)).append(char(w >> 8));
  return block.append(QByteArray(6, '\0'));
}

TEST_F(DeviceReports, LayerRecordsAreKeptAndTheirFullnessReported) {
  PanelcoreLink::instance().model().outputFormat = uint8_t(panelcore::outputFormatIndex("1920x1080@60"));
  QSignalSpy full(&sw_, &CUiSwitchSet_VESK_Desktop::updateCurrentLayerFull);
  EXPECT_EQ(scene_.getLayerParamFromModel(UiprocEnum::E_LAYER_LAYERA).value("scaleW").toInt(), 0);
  reply(0xF1, 0x01, 0, 24, 0, layerBlock({0, 0, 1920, 1080, 0, 0, 1920, 1080}));
  reply(0xF1, 0x01, 1, 24, 0, layerBlock({0, 0, 1920, 1080, 960, 0, 960, 540}));
  ASSERT_EQ(full.size(), 2);
  EXPECT_EQ(full[1][0].toBool(), true);
  EXPECT_EQ(full[1][1].toBool(), false);
  const QVariantMap b = scene_.getLayerParamFromModel(UiprocEnum::E_LAYER_LAYERB);
  EXPECT_EQ(b.value("scaleX").toInt(), 960);
  EXPECT_EQ(b.value("scaleH").toInt(), 540);

  // A picture layer's record: its on flag and picture index (the switcher's
  // slot 3 is the window's 2, whose key is F3).
  QByteArray logo(20, '\0');
  logo[8] = char(100);
  logo[18] = 3;
  logo[19] = 1;
  reply(0xF1, 0x01, 10, 21, 0, logo + char(0));
  const QVariantMap l = scene_.getLayerParamFromModel(UiprocEnum::E_LAYER_LOGO);
  EXPECT_EQ(l.value("selIndex").toInt(), 2);
  EXPECT_EQ(l.value("onOff").toInt(), 1);
  EXPECT_EQ(l.value("scaleX").toInt(), 100);
  // The switcher's index 0 is none of the user's slots: no F key's.
  logo[18] = 0;
  reply(0xF1, 0x01, 10, 21, 0, logo + char(0));
  EXPECT_EQ(scene_.getLayerParamFromModel(UiprocEnum::E_LAYER_LOGO).value("selIndex").toInt(), -1);
}

TEST_F(DeviceReports, PictureSlotsGiveTheFKeyStatesAndWhichMayBeShown) {
  input_.setSignalBackground(2, "/usr/sddata/Background/sea.png");
  input_.setSignalLOGO(8, "/usr/sddata/LOGO/mark.png");
  const QVariantMap bg = input_.getSignalLightStateByLayerType(UiprocEnum::E_LAYER_BG);
  for (int slot = 1; slot <= 8; ++slot)
    EXPECT_EQ(bg.value(QString("state%1").arg(slot)).toInt(),
              slot == 2 ? UiprocEnum::E_LED_LIGHT_ON : UiprocEnum::E_LED_LIGHT_OFF)
        << slot;
  EXPECT_TRUE(input_.isSignalChangeEnable(UiprocEnum::E_LAYER_BG, 2));
  EXPECT_FALSE(input_.isSignalChangeEnable(UiprocEnum::E_LAYER_BG, 8));
  EXPECT_TRUE(input_.isSignalChangeEnable(UiprocEnum::E_LAYER_LOGO, 8));
  EXPECT_FALSE(input_.isSignalChangeEnable(UiprocEnum::E_LAYER_LOGO, 9));
  EXPECT_FALSE(input_.isSignalChangeEnable(UiprocEnum::E_LAYER_LAYERA, 2));
}

class KnobsAndJoystick : public PanelObjectsTest {
 protected:
  void SetUp() override {
    PanelObjectsTest::SetUp();
    keys_.bizConnect();
  }
  UiprocDealKeyBoard keys_;
  QSignalSpy menu_{&keys_, &UiprocDealKeyBoard::updateButtonKnobMenu};
  QSignalSpy focus_{&keys_, &UiprocDealKeyBoard::updateButtonKnobFocus};
  QSignalSpy joystick_{&keys_, &UiprocDealKeyBoard::updateButtonBarXY};
  QSignalSpy clicks_{&keys_, &UiprocDealKeyBoard::updateButtonClick};
};

TEST_F(KnobsAndJoystick, KnobKeysTurnAndTheJoystickMoves) {
  PanelcoreLink& link = PanelcoreLink::instance();
  emit link.panelKey(UiprocEnum::E_KEY_MenuKnob, 1, 3);   // three detents left
  emit link.panelKey(UiprocEnum::E_KEY_FocusKnob, 0, 2);  // two detents right
  emit link.panelKey(UiprocEnum::E_KEY_FocusKnob, 0, 0);  // no detent: nothing turned
  emit link.panelJoystick(0x11, 40, 12);
  ASSERT_EQ(menu_.size(), 1);
  EXPECT_EQ(menu_[0], (QList<QVariant>{1, 3}));
  ASSERT_EQ(focus_.size(), 1);
  EXPECT_EQ(focus_[0], (QList<QVariant>{0, 2}));
  ASSERT_EQ(joystick_.size(), 1);
  EXPECT_EQ(joystick_[0], (QList<QVariant>{0x11, 40, 12}));
  EXPECT_TRUE(clicks_.isEmpty());  // a knob is no key press

  keys_.testKeyBoard(UiprocEnum::E_KEY_FocusKnob, 1, 4);  // the virtual panel's knob
  ASSERT_EQ(focus_.size(), 2);
  EXPECT_EQ(focus_[1], (QList<QVariant>{1, 4}));
  keys_.bizDisconnect();
  emit link.panelJoystick(0x00, 1, 1);
  EXPECT_EQ(joystick_.size(), 1);
}

// What the local web service is told: the record and stream switch and the versions.
TEST_F(DeviceReports, TheWebServiceIsToldTheSwitchesAndTheVersions) {
  UiprocAnswerWeb web;
  sys_.setSyetemMJson(0, "", -1, true);
  web.saveSystemVersion("3.1.0", "1.4", "3.7");
  std::vector<std::pair<int, QString>> told;
  for (const QVariant& v : PanelcoreProbe::instance().queuedRecords()) {
    const QVariantMap r = v.toMap();
    if (r["web"].toBool()) told.push_back({r["command"].toInt() << 8 | r["subCommand"].toInt(), r["text"].toString()});
  }
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].first, 0xE101);
  EXPECT_EQ(told[0].second, R"({"index":-1,"kind":0,"on":true,"url":""})");
  EXPECT_EQ(told[1].first, 0xE102);
  EXPECT_EQ(told[1].second, R"({"fpga":"3.7","mcu":"1.4","system":"3.1.0"})");
}

TEST(RunningTimeText, HoursInThreeDigits) {
  EXPECT_EQ(panelcore::runningTimeText(0), "000:00:00");
  EXPECT_EQ(panelcore::runningTimeText(3661), "001:01:01");
  EXPECT_EQ(panelcore::runningTimeText(1000 * 3600 + 59), "1000:00:59");
  EXPECT_EQ(panelcore::runningTimeText(-5), "000:00:00");
}

// The running times run the switcher's count-up clocks (0x68 sub 150: state,
// clock), and its clock block sets a running count.
TEST_F(DeviceReports, RunningTimesRunTheSwitchersClocksAndFollowTheirReading) {
  UiprocDealRecord record;
  UiprocDealStream stream;
  record.startRecordTime();
  stream.startStreamTime();
  stream.stopStreamTime();
  EXPECT_EQ(queuedRecords(), (std::vector<std::vector<int>>{{0x68, 0x96, 0, 0, 0},
                                                            {0x68, 0x96, 1, 0, 0},
                                                            {0x68, 0x96, 0, 1, 0},
                                                            {0x68, 0x96, 1, 1, 0},
                                                            {0x68, 0x96, 0, 1, 0}}));
  // Clock 0 at 1:02:03, clock 1 stopped at 0:00:09.
  reply(0xF1, 0xB2, 0, 11, 0, QByteArray::fromHex("010001020300000000090f"));
  EXPECT_EQ(panelcore::runningSeconds(panelcore::RunningTime::Record), 3723);
  EXPECT_EQ(stream.getStreamTime(), 0);
  record.stopRecordTime(true);
  EXPECT_EQ(panelcore::runningSeconds(panelcore::RunningTime::Record), 0);
}

// The window names the clock state and the clock by UiprocEnum values (its
// start-up sends the stream clock's state as E_PVW_SWITCH_STOP or, while
// streaming, E_PVW_SWITCH_STREAM, with the clock E_PVW_SWITCH_STREAM);
// controld runs a clock at any state but 0 and reads clock 0 as the
// recording's: the names go as those numbers, the switcher's own numbers as
// they are.
TEST_F(DeviceReports, ClockRequestsOfTheWindowGoAsTheSwitchersNumbers) {
  struct Case {
    int state, clock;
    std::vector<int> sent;  // {state, clock} as controld reads them
  };
  const Case cases[] = {
      {UiprocEnum::E_PVW_SWITCH_STOP, UiprocEnum::E_PVW_SWITCH_STREAM, {0, 1}},
      {UiprocEnum::E_PVW_SWITCH_STOP, UiprocEnum::E_PVW_REC, {0, 0}},
      {UiprocEnum::E_PVW_SWITCH_STREAM, UiprocEnum::E_PVW_SWITCH_STREAM, {1, 1}},
      {1, UiprocEnum::E_PVW_ONAIR, {1, 1}},
      {1, 0, {1, 0}},
      {0, 1, {0, 1}},
  };
  for (const Case& c : cases) {
    PanelcoreProbe::instance().clearCalls();
    sw_.setRecordTimeStart(c.state, c.clock);
    EXPECT_EQ(queuedRecords(), (std::vector<std::vector<int>>{{0x68, 0x96, c.sent[0], c.sent[1], 0}}))
        << c.state << ", " << c.clock;
  }
}

// A recording the engine ended by itself (here: never started, as when its
// only disk went) ends on every screen within a tick: the switcher's REC
// clock stops and the window is told the recording is off, as a remote stop
// tells it. A count the operator stopped tells nothing more.
TEST_F(DeviceReports, ARecordingTheEngineEndedIsSwitchedOffOnTheScreensAndTheClock) {
  UiprocAnswerWeb web;
  web.bizConnect();
  UiprocDealRecord record;
  QSignalSpy switched(&web, &UiprocAnswerWeb::sigSetStreamAndRecord);
  QSignalSpy times(&record, &UiprocDealRecord::sigUpdateRecordTime);
  record.startRecordTime();
  PanelcoreProbe::instance().clearCalls();
  ASSERT_TRUE(until([&] { return switched.size() > 0; }, 3000));
  EXPECT_EQ(switched.takeFirst(), (QVariantList{0, 0})) << "record (type 0) off";
  EXPECT_EQ(queuedRecords(), (std::vector<std::vector<int>>{{0x68, 0x96, 0, 0, 0}}));
  EXPECT_FALSE(panelcore::runningTimeRuns(panelcore::RunningTime::Record));
  EXPECT_TRUE(times.isEmpty());

  record.startRecordTime();
  record.stopRecordTime(true);
  EXPECT_FALSE(until([&] { return !switched.isEmpty(); }, 1500));
}

// controld's power-on notice (the output format it sets at power-on): the
// clocks' run states go again, the running one not zeroed first, and the key
// LED table this program sent goes again too (controld starts with its
// stored one).
TEST_F(DeviceReports, ControldPoweredOnAgainGetsTheClocksAndTheLedTableAgain) {
  UiprocDealRecord record;
  record.startRecordTime();
  PanelcoreLink::instance().sendLeds();
  PanelcoreProbe::instance().clearCalls();
  copyOfOtherClient(0x74, 0x01, 0, 10, 1);
  const std::vector<std::vector<int>> sent = queuedRecords();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(std::vector<int>(sent[0].begin(), sent[0].begin() + 3), (std::vector<int>{0xF0, 0x24, 254}));
  EXPECT_EQ(sent[1], (std::vector<int>{0x68, 0x96, 1, 0, 0}));
  EXPECT_EQ(sent[2], (std::vector<int>{0x68, 0x96, 0, 1, 0}));
  EXPECT_TRUE(panelcore::runningTimeRuns(panelcore::RunningTime::Record));
  record.stopRecordTime(true);
}

// The key lamps queued for the panel, oldest first: a key LED table as
// "T" (with controld's audio keys, selector 254) or "T255" (every key as
// sent) and its keys' "SSRRGGBB" (key -> text), a key past the table as its
// one-key block "K<key>" and "SSRRGGBB", a table request as "ask".
struct QueuedLamp {
  std::string kind;
  std::map<int, std::string> keys;
};

std::vector<QueuedLamp> queuedLamps() {
  std::vector<QueuedLamp> out;
  for (const QVariant& v : PanelcoreProbe::instance().queuedRecords()) {
    const QVariantMap r = v.toMap();
    const int command = r["command"].toInt(), sub = r["subCommand"].toInt(), key = r["param1"].toInt();
    const QByteArray block = QByteArray::fromHex(r["payload"].toByteArray());
    if (command == 0xF1 && sub == 0x24 && key == 255) {
      out.push_back({"ask", {}});
    } else if (command == 0xF0 && sub == 0x24 && key >= 254 && block.size() == 150) {
      QueuedLamp table{key == 254 ? "T" : "T255", {}};
      for (int k = 0; k < 37; ++k) table.keys[k] = block.mid(1 + 4 * k, 4).toHex().toStdString();
      out.push_back(table);
    } else if (command == 0xF0 && sub == 0x24 && block.size() == 6) {
      out.push_back({"K" + std::to_string(key), {{key, block.mid(1, 4).toHex().toStdString()}}});
    }
  }
  return out;
}

// The table as controld answers getButtonColor(255): brightness 100, every
// key lit white but those named, then the sum.
void reportTable(const std::map<int, std::string>& keys) {
  QByteArray block(1, char(100));
  for (int k = 0; k < 37; ++k)
    block += QByteArray::fromHex(QByteArray::fromStdString(keys.count(k) ? keys.at(k) : "01ffffff"));
  char sum = 0;
  for (char c : block) sum = char(sum + c);
  PanelcoreProbe::instance().deliverReply(0xF1, 0x24, 255, 150, 0, QString::fromLatin1((block + sum).toHex()));
}

// controld killed and started again lights the panel from its stored table.
// The panel had seen only single-key changes since the window's start-up
// read the table (ONAIR red), colours kept for the next table (MENU, F3) and
// a key past the table: all of them go again as this program holds them.
TEST_F(DeviceReports, ControldBackLightsEveryLampAsThisProgramHoldsIt) {
  using K = UiprocEnum;
  UiprocDealKeyBoard keys;
  keys.bizConnect();
  reportTable({{K::E_KEY_HDMI_1, "01ff00ff"}});
  keys.setButtonColorByIndex(K::E_KEY_ONAIR, "#FF0000");
  keys.setButtonColorAndTypeByIndex(K::E_KEY_MENU, "#FF0000", K::E_LED_LIGHT_FLASH1, false);
  keys.setButtonColor(K::E_KEY_F3, 0, 255, 0);
  keys.setButtonColorAndTypeByIndex(K::E_KEY_CUSTOM_3, "#00FF00", K::E_LED_LIGHT_ON, true);
  PanelcoreProbe::instance().clearCalls();

  copyOfOtherClient(0x74, 0x01, 0, 10, 1);
  const std::vector<QueuedLamp> lamps = queuedLamps();
  ASSERT_EQ(lamps.size(), 2u);
  EXPECT_EQ(lamps[0].kind, "T");
  EXPECT_EQ(lamps[0].keys.at(K::E_KEY_ONAIR), "01ff0000");
  EXPECT_EQ(lamps[0].keys.at(K::E_KEY_MENU), "02ff0000");
  EXPECT_EQ(lamps[0].keys.at(K::E_KEY_F3), "0100ff00");
  EXPECT_EQ(lamps[0].keys.at(K::E_KEY_HDMI_1), "01ff00ff") << "as the start-up read it";
  EXPECT_EQ(lamps[1].kind, "K" + std::to_string(K::E_KEY_CUSTOM_3));
  EXPECT_EQ(lamps[1].keys.at(K::E_KEY_CUSTOM_3), "0100ff00");
}

// Before this program has learned the table (controld did not answer the
// start-up's question) the keys it never set are not guessed: the table is
// asked for, and once reported it goes with this program's keys in it.
TEST_F(DeviceReports, ControldBackBeforeTheTableIsKnownAsksForItFirst) {
  using K = UiprocEnum;
  PanelcoreLink::instance().forgetPanel();  // no answer to the start-up's question
  UiprocDealKeyBoard keys;
  keys.bizConnect();
  keys.setButtonColorByIndex(K::E_KEY_ONAIR, "#FF0000");
  PanelcoreProbe::instance().clearCalls();

  copyOfOtherClient(0x74, 0x01, 0, 10, 1);
  std::vector<QueuedLamp> lamps = queuedLamps();
  ASSERT_EQ(lamps.size(), 1u);
  EXPECT_EQ(lamps[0].kind, "ask");

  PanelcoreProbe::instance().clearCalls();
  reportTable({{K::E_KEY_ONAIR, "01ffffff"}, {K::E_KEY_HDMI_1, "01ff00ff"}});
  lamps = queuedLamps();
  ASSERT_EQ(lamps.size(), 1u);
  EXPECT_EQ(lamps[0].kind, "T");
  EXPECT_EQ(lamps[0].keys.at(K::E_KEY_ONAIR), "01ff0000");
  EXPECT_EQ(lamps[0].keys.at(K::E_KEY_HDMI_1), "01ff00ff");

  PanelcoreProbe::instance().clearCalls();
  reportTable({});
  EXPECT_TRUE(queuedLamps().empty()) << "a later report (the key colour page's) sends nothing";
}

// A program started after one that locked the panel, lit F keys and the
// T-bar's ends and streamed (controld still holds that table): the lamps it
// drives are its own from its start, idle until its screens set them, so its
// first table has MENU, ONAIR, the F and layer keys white and the T-bar ends
// off; the keys it does not drive and the audio keys are the reported ones.
TEST_F(DeviceReports, ANewProgramsTableHoldsItsOwnLampsNotTheEndedOnes) {
  using K = UiprocEnum;
  PanelcoreProbe::instance().resetStore();  // a fresh program
  UiprocDealKeyBoard keys;
  keys.bizConnect();
  std::map<int, std::string> ended;
  for (int k = K::E_KEY_LAYER_1; k <= K::E_KEY_LAYER_6; ++k) ended[k] = "030000ff";
  for (int k = K::E_KEY_F1; k <= K::E_KEY_F8; ++k) ended[k] = "0100ff00";
  ended[K::E_KEY_MENU] = "01ff0000";
  ended[K::E_KEY_ONAIR] = "01ff0000";
  ended[K::E_KEY_TBAR_TOP] = "01ffffff";
  ended[K::E_KEY_AUDIO_MONITOR_2] = "00ffffff";
  ended[K::E_KEY_HDMI_1] = "01ff00ff";
  reportTable(ended);
  keys.setButtonColor(255, 255, 255, 255, true);
  const std::vector<QueuedLamp> lamps = queuedLamps();
  ASSERT_EQ(lamps.size(), 1u);
  ASSERT_EQ(lamps[0].kind, "T");
  for (int k = 0; k < PanelcoreLink::kLedKeys; ++k) {
    const bool driven = PanelcoreLink::drivesLamp(k);
    const std::string want = k == K::E_KEY_TBAR_TOP || k == K::E_KEY_TBAR_BOTTOM ? "00ffffff"
                             : driven || !ended.count(k)                        ? "01ffffff"
                                                                                : ended.at(k);
    EXPECT_EQ(lamps[0].keys.at(k), want) << "key " << k;
  }
  EXPECT_EQ(lamps[0].keys.at(K::E_KEY_HDMI_1), "01ff00ff");
  EXPECT_EQ(lamps[0].keys.at(K::E_KEY_MENU), "01ffffff");
}

// The audio keys are controld's: this program holds them as last reported,
// even after the factory test lit them itself.
TEST_F(DeviceReports, AReportedTableGivesTheAudioKeysAlways) {
  using K = UiprocEnum;
  UiprocDealKeyBoard keys;
  keys.bizConnect();
  keys.setButtonColorAndTypeByIndexForTest(K::E_KEY_AUDIO_MONITOR_1, "#FF0000", K::E_LED_LIGHT_ON, true);
  keys.setButtonColorAndTypeByIndex(K::E_KEY_F2, "#FF0000", K::E_LED_LIGHT_ON, false);
  reportTable({{K::E_KEY_AUDIO_MONITOR_1, "00ffffff"}, {K::E_KEY_F2, "0100ff00"}});
  EXPECT_EQ(PanelcoreLink::instance().led(K::E_KEY_AUDIO_MONITOR_1).state, 0);
  EXPECT_EQ(PanelcoreLink::instance().led(K::E_KEY_AUDIO_MONITOR_1).green, 255);
  EXPECT_EQ(PanelcoreLink::instance().led(K::E_KEY_F2).green, 0) << "set here";
}

// The window's first table (its F keys at start-up tick 2) comes before
// controld answered the start-up's question for the table, a busy controld:
// it waits for the answer, so that the keys this program does not drive are
// not guessed, and goes once with them. The keys past the table on the Tisk
// panel go with that first answer, each as this program holds it (dark but a
// scene key it lit): an ended program's CUSTOM key flash goes.
TEST_F(DeviceReports, ATableBeforeTheSwitchersAnswerWaitsForIt) {
  using K = UiprocEnum;
  PanelcoreProbe::instance().resetStore();  // a fresh program
  panelcore::store(QStringLiteral("devVersion"), 1);
  UiprocDealKeyBoard keys;
  keys.bizConnect();
  keys.setButtonColor(K::E_KEY_F2, 0, 255, 0);
  keys.setButtonColor(255, 255, 255, 255, true);
  keys.setButtonColorAndTypeByIndex(K::E_KEY_VIEW_2, "#00FF00", K::E_LED_LIGHT_ON, false);
  std::vector<QueuedLamp> lamps = queuedLamps();
  ASSERT_EQ(lamps.size(), 1u);
  EXPECT_EQ(lamps[0].kind, "ask");
  keys.setButtonColor(255, 255, 255, 255, true);
  EXPECT_EQ(queuedLamps().size(), 1u) << "asked once";

  PanelcoreProbe::instance().clearCalls();
  reportTable({{K::E_KEY_HDMI_1, "01ff00ff"}});
  lamps = queuedLamps();
  ASSERT_EQ(lamps.size(), 1u + (K::E_KEY_CUSTOM_10 - PanelcoreLink::kLedKeys + 1));
  EXPECT_EQ(lamps[0].kind, "T");
  EXPECT_EQ(lamps[0].keys.at(K::E_KEY_F2), "0100ff00");
  EXPECT_EQ(lamps[0].keys.at(K::E_KEY_HDMI_1), "01ff00ff");
  for (size_t i = 1; i < lamps.size(); ++i) {
    const int key = PanelcoreLink::kLedKeys + int(i) - 1;
    EXPECT_EQ(lamps[i].kind, "K" + std::to_string(key));
    EXPECT_EQ(lamps[i].keys.at(key), key == K::E_KEY_VIEW_2 ? "0100ff00" : "00000000");
  }
  PanelcoreProbe::instance().clearCalls();
  reportTable({});
  EXPECT_TRUE(queuedLamps().empty()) << "a later report sends nothing";
}

// The program ends in order: every lamp it drives goes to its idle lamp, the
// table (with controld's audio keys) and each key past it that it lit; what
// the screens set after that (a window's last handlers) changes nothing and
// sends nothing.
TEST_F(DeviceReports, TheProgramsEndLeavesEveryLampItDrivesIdle) {
  using K = UiprocEnum;
  UiprocDealKeyBoard keys;
  keys.bizConnect();
  reportTable({{K::E_KEY_HDMI_1, "01ff00ff"}, {K::E_KEY_AUDIO_MUTE_1, "00ffffff"}});
  keys.setButtonColorAndTypeByIndex(K::E_KEY_MENU, "#FF0000", K::E_LED_LIGHT_ON, false);
  keys.setButtonColorByIndex(K::E_KEY_ONAIR, "#FF0000");
  keys.setButtonColor(K::E_KEY_F2, 0, 255, 0);
  keys.setButtonColor(K::E_KEY_F1, 255, 0, 0);
  keys.setButtonColorAndTypeByIndex(K::E_KEY_LAYER_2, "#0000FF", K::E_LED_LIGHT_FLASH2, false);
  keys.setButtonColorOpen(K::E_KEY_TBAR_TOP, true);
  keys.setButtonColorAndTypeByIndex(K::E_KEY_CUSTOM_4, "#FF0000", K::E_LED_LIGHT_FLASH2, true);
  PanelcoreProbe::instance().clearCalls();

  EXPECT_TRUE(PanelcoreLink::instance().leavePanel());
  std::vector<QueuedLamp> lamps = queuedLamps();
  ASSERT_EQ(lamps.size(), 2u);
  EXPECT_EQ(lamps[0].kind, "T");
  for (int k : {int(K::E_KEY_MENU), int(K::E_KEY_ONAIR), int(K::E_KEY_F1), int(K::E_KEY_F2), int(K::E_KEY_LAYER_2)})
    EXPECT_EQ(lamps[0].keys.at(k), "01ffffff") << "key " << k;
  EXPECT_EQ(lamps[0].keys.at(K::E_KEY_TBAR_TOP), "00ffffff");
  EXPECT_EQ(lamps[0].keys.at(K::E_KEY_HDMI_1), "01ff00ff");
  EXPECT_EQ(lamps[1].kind, "K" + std::to_string(K::E_KEY_CUSTOM_4));
  EXPECT_EQ(lamps[1].keys.at(K::E_KEY_CUSTOM_4), "00000000");

  PanelcoreProbe::instance().clearCalls();
  keys.setButtonColorAndTypeByIndex(K::E_KEY_MENU, "#FF0000", K::E_LED_LIGHT_ON, true);
  keys.setButtonColorByIndex(K::E_KEY_ONAIR, "#FF0000");
  keys.setButtonColorAndTypeByIndex(K::E_KEY_CUSTOM_4, "#FF0000", K::E_LED_LIGHT_FLASH2, true);
  keys.setButtonColor(255, 255, 255, 255, true);
  EXPECT_TRUE(queuedRecords().empty());
  EXPECT_EQ(PanelcoreLink::instance().led(K::E_KEY_MENU).green, 255);
  EXPECT_FALSE(PanelcoreLink::instance().leavePanel()) << "once";
}

// An end before controld ever reported its table (it never answered): no
// table can go, but ONAIR's colour, which went alone, goes back alone.
TEST_F(DeviceReports, AnEndBeforeTheSwitchersTableGivesBackTheColoursSetAlone) {
  using K = UiprocEnum;
  PanelcoreLink::instance().forgetPanel();
  UiprocDealKeyBoard keys;
  keys.setButtonColorByIndex(K::E_KEY_ONAIR, "#FF0000");
  keys.setButtonColor(255, 255, 255, 255, true);  // waits for the table
  PanelcoreProbe::instance().clearCalls();
  EXPECT_TRUE(PanelcoreLink::instance().leavePanel());
  EXPECT_EQ(queuedRecords(), (std::vector<std::vector<int>>{{0x24, K::E_KEY_ONAIR, 255, 255, 255}}));
}

}  // namespace
