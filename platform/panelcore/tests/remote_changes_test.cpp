// Changes another client of the switcher makes reach the screens from
// controld's copies of its answers: a set's answer goes to the signal this
// program's own answer gives, a block written makes this program ask for
// the state again, and reads or refusals change nothing.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>
#include <vector>

#include "device_model.h"
#include "objects_fixture.h"
#include "output_formats.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

class RemoteChanges : public PanelObjectsTest {
 protected:
  void SetUp() override {
    PanelObjectsTest::SetUp();
    for (UiprocObject* o :
         std::initializer_list<UiprocObject*>{&trans_, &audio_, &output_, &scene_, &input_, &switch_, &sys_})
      QMetaObject::invokeMethod(o, "bizConnect");
  }
  void TearDown() override {
    panelcore::forget();
    PanelObjectsTest::TearDown();
  }
  static void copyOfOtherClient(const std::vector<int>& f) {
    PanelcoreProbe::instance().deliverNotification(f[0], f[1], f[2], f[3], f[4]);
  }
  // A spy on every signal of the attached objects, by "Type.signal".
  std::vector<std::pair<std::string, std::unique_ptr<QSignalSpy>>> spyAll() {
    std::vector<std::pair<std::string, std::unique_ptr<QSignalSpy>>> spies;
    for (QObject* o : std::initializer_list<QObject*>{&trans_, &audio_, &output_, &scene_, &input_, &switch_, &sys_}) {
      const QMetaObject* meta = o->metaObject();
      for (int m = meta->methodOffset(); m < meta->methodCount(); ++m)
        if (meta->method(m).methodType() == QMetaMethod::Signal)
          spies.emplace_back(std::string(meta->className()) + "." + meta->method(m).name().toStdString(),
                             std::make_unique<QSignalSpy>(o, meta->method(m)));
    }
    return spies;
  }
  CUiTransSet_VESK_Desktop trans_;
  CUiAudioSet_VESK_Desktop audio_;
  CUiOutputSet_VESK_Desktop output_;
  UiprocScene scene_;
  CUiInputSet_VESK_Desktop input_;
  CUiSwitchSet_VESK_Desktop switch_;
  CUiSystemSet_VESK_Desktop sys_;
};

struct Emitted {
  const char* signal;  // "Type.signal"
  std::vector<QVariant> args;
};

struct ChangeCase {
  const char* name;
  std::vector<int> frame;        // command, sub-command, d0, d1, d2 of the copy
  std::vector<Emitted> emitted;  // every signal it gives, in any order
};

class ChangesBecomeSignals : public RemoteChanges, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangesBecomeSignals, AsThisProgramsOwnAnswers) {
  const ChangeCase& c = GetParam();
  auto spies = spyAll();
  copyOfOtherClient(c.frame);
  size_t given = 0;
  for (const auto& [name, spy] : spies) given += size_t(spy->size());
  for (const Emitted& e : c.emitted) {
    SCOPED_TRACE(e.signal);
    const QSignalSpy* spy = nullptr;
    for (const auto& [name, s] : spies)
      if (name == e.signal) spy = s.get();
    ASSERT_NE(spy, nullptr);
    ASSERT_EQ(spy->size(), 1);
    ASSERT_EQ(spy->at(0).size(), int(e.args.size()));
    for (size_t a = 0; a < e.args.size(); ++a) EXPECT_EQ(spy->at(0)[int(a)], e.args[a]) << a;
  }
  EXPECT_EQ(given, c.emitted.size()) << "signals beside those expected";
  EXPECT_TRUE(queuedRecords().empty()) << "nothing is asked for: the answer carries the value";
}

INSTANTIATE_TEST_SUITE_P(
    Copies, ChangesBecomeSignals,
    ::testing::Values(
        ChangeCase{"TransitionEffect", {0x78, 0x06, 5, 0, 0}, {{"CUiTransSet_VESK_Desktop.updateEffectMode", {5}}}},
        // 2450 ms, low byte first: 24.5 tenths, rounded.
        ChangeCase{"TransitionTime", {0x78, 0x0A, 0x92, 0x09, 0}, {{"CUiTransSet_VESK_Desktop.updateEffectTime", {25}}}},
        ChangeCase{"TransitionTimeOfTheOutput",
                   {0x76, 0x02, 0, 0xDC, 0x05},
                   {{"CUiTransSet_VESK_Desktop.updateEffectTime", {15}}}},
        ChangeCase{"WorkMode",
                   {0x78, 0x12, 0, 0, 0},
                   {{"CUiTransSet_VESK_Desktop.updateWorkModel", {0}},
                    {"CUiTransSet_VESK_Desktop.updateSetWorkModelFinish", {0}}}},
        ChangeCase{"Volume", {0x81, 0x0E, 2, 70, 0}, {{"CUiAudioSet_VESK_Desktop.updateAudioVolumn", {2, 70}}}},
        ChangeCase{"Mute", {0x81, 0x04, 9, 0, 0}, {{"CUiAudioSet_VESK_Desktop.updateAudioOnOff", {9, false}}}},
        ChangeCase{"Afv", {0x81, 0x08, 1, 1, 0}, {{"CUiAudioSet_VESK_Desktop.updateAudioAFVOnOff", {1, true}}}},
        ChangeCase{"ProgrammeMix", {0x81, 0x0C, 1, 0x05, 1}, {{"CUiAudioSet_VESK_Desktop.updateAudioMixOnOff", {1, 5, 1}}}},
        ChangeCase{"AudioDelay", {0x81, 0x12, 0, 0x2C, 0x01}, {{"CUiAudioSet_VESK_Desktop.updateAudioDelay", {0, 300}}}},
        ChangeCase{"Bar4", {0x81, 0x34, 0, 1, 0}, {{"CUiAudioSet_VESK_Desktop.updateAudioBarType", {1}}}},
        // The switcher's 0 is DVI, the screens' 1.
        ChangeCase{"OutputToDvi", {0x86, 0x0A, 1, 0, 0}, {{"CUiOutputSet_VESK_Desktop.updateDeOuptType", {1, 1}}}},
        ChangeCase{"ViewLoopOn", {0x8B, 0x30, 1, 0, 0}, {{"UiprocScene.updateSceneControlOnOff", {1}}}},
        ChangeCase{"InputOnItsSdiConnector",
                   {0x73, 0x18, 2, 1, 0},
                   {{"CUiInputSet_VESK_Desktop.sigUpdateInputSource", {2, 1}}}},
        ChangeCase{"NewFormatOnAnInput",
                   {0x73, 0x01, 1, 16, 0},
                   {{"CUiInputSet_VESK_Desktop.updateInputFormat", {panelcore::outputFormatText(16), 1}}}},
        // Answered by their echo: the value asked for is the switcher's.
        ChangeCase{"BluetoothSwitchedOn", {0x81, 0x40, 0, 1, 0}, {{"CUiSystemSet_VESK_Desktop.updateBlutToothSwitch", {1}}}},
        ChangeCase{"DhcpOn", {0x8E, 0x02, 1, 0, 0}, {{"CUiSystemSet_VESK_Desktop.showDhcp", {true}}}},
        ChangeCase{"ReadOfAVolume", {0x81, 0x0F, 2, 70, 0}, {}},
        ChangeCase{"ReadOfTheTransitionTime", {0x78, 0x0B, 0x92, 0x09, 0}, {}},
        ChangeCase{"RefusedSet", {0x81, 0xFF, 0xFF, 0xFF, 0xFF}, {}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// The window brings back its configured transition when the switcher reports
// another: another client's mode and time become the configured ones, so
// the window keeps them.
TEST_F(RemoteChanges, AnotherClientsTransitionIsTheConfiguredOne) {
  trans_.setEffectModeConfig(1);
  trans_.setEffectTimeConfig(10);
  copyOfOtherClient({0x78, 0x12, 0, 0, 0});
  copyOfOtherClient({0x78, 0x0A, 0xB8, 0x0B, 0});  // 3000 ms
  EXPECT_EQ(trans_.getEffectModeConfig(), 0);
  EXPECT_EQ(trans_.getEffectTimeConfig(), 30);
  copyOfOtherClient({0x76, 0x02, 0, 0xF4, 0x01});  // 500 ms
  EXPECT_EQ(trans_.getEffectTimeConfig(), 5);

  // This program's own answers leave the configuration to the window.
  PanelcoreProbe::instance().deliverReply(0x78, 0x12, 1, 0, 0);
  PanelcoreProbe::instance().deliverReply(0x78, 0x0A, 0xE8, 0x03, 0);
  EXPECT_EQ(trans_.getEffectModeConfig(), 0);
  EXPECT_EQ(trans_.getEffectTimeConfig(), 5);
}

// The address, mask and gateway another client set reach the network page
// (the gateway's answer closes a round, as this program's own do).
TEST_F(RemoteChanges, AddressesAnotherClientSetAreShown) {
  QSignalSpy shown(&sys_, &CUiSystemSet_VESK_Desktop::showIpAddress);
  copyOfOtherClient({0x88, 10, 0, 0, 5});
  copyOfOtherClient({0x84, 255, 255, 255, 0});
  copyOfOtherClient({0x8C, 10, 0, 0, 1});
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0][0].toString(), "10.0.0.5");
  EXPECT_EQ(shown[0][1].toString(), "255.255.255.0");
  EXPECT_EQ(shown[0][2].toString(), "10.0.0.1");
  copyOfOtherClient({0x8C, 0xFF, 0xFF, 0xFF, 0xFF});  // refused
  EXPECT_EQ(shown.size(), 1);
}

struct AskCase {
  const char* name;
  std::vector<int> frame;
  std::vector<std::vector<int>> asked;  // the requests queued, {command, sub, d0, d1, d2}
  bool layersAgain;                     // the layers are read again (the PIP layer may have changed)
};

class BlocksWrittenAreAskedAgain : public RemoteChanges, public ::testing::WithParamInterface<AskCase> {};

TEST_P(BlocksWrittenAreAskedAgain, ByThisProgram) {
  const AskCase& c = GetParam();
  QSignalSpy layers(&input_, &CUiInputSet_VESK_Desktop::sigUpdateSelectLayerIndex);
  copyOfOtherClient(c.frame);
  EXPECT_EQ(queuedRecords(), c.asked);
  ASSERT_EQ(layers.size(), c.layersAgain ? 1 : 0);
  if (c.layersAgain) EXPECT_EQ(layers[0][0].toInt(), int(UiprocEnum::E_LAYER_LAYERB));

  // The same answer to this program asks nothing: it wrote the block.
  PanelcoreProbe::instance().clearCalls();
  PanelcoreProbe::instance().deliverReply(c.frame[0], c.frame[1], c.frame[2], c.frame[3], c.frame[4]);
  EXPECT_TRUE(queuedRecords().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Copies, BlocksWrittenAreAskedAgain,
    ::testing::Values(AskCase{"DownstreamKey", {0xF0, 0x16, 0, 12, 0}, {{0xF1, 0x16, 0, 0, 0}}, true},
                      AskCase{"ChromaKey", {0xF0, 0x15, 0, 8, 0}, {{0xF1, 0x16, 0, 0, 0}}, true},
                      AskCase{"KeySwitchedByTheFactoryTest", {0x69, 0x34, 1, 0, 0}, {{0xF1, 0x16, 0, 0, 0}}, true},
                      AskCase{"InputProperty",
                              {0xF0, 0x09, 2, 30, 0},
                              {{0x73, 0x19, 2, 0, 0}, {0xF1, 0x09, 2, 0, 0}},
                              false},
                      AskCase{"InputPropertyOfNoHdmiInput", {0xF0, 0x09, 4, 30, 0}, {}, false},
                      AskCase{"VideoFollowsAudioRules", {0xF0, 0x51, 0, 64, 0}, {{0xF1, 0x51, 0, 0, 0}}, false},
                      AskCase{"LayerBWindow", {0xF0, 0x01, 1, 19, 0}, {{0xF1, 0x01, 1, 0, 0}}, false},
                      AskCase{"LayerAWindowWidth", {0x75, 0x10, 0, 0x80, 0x07}, {{0xF1, 0x01, 0, 0, 0}}, false},
                      AskCase{"LayerBCropSetOnly", {0x75, 0x24, 1, 10, 0}, {{0xF1, 0x01, 1, 0, 0}}, false},
                      AskCase{"ReadOfAWindowField", {0x75, 0x11, 0, 0x80, 0x07}, {}, false},
                      AskCase{"WindowOfALayerPastB", {0x75, 0x10, 2, 0x80, 0x07}, {}, false},
                      AskCase{"LogoPositionX", {0x92, 0x34, 0, 100, 0}, {{0xF1, 0x01, 10, 0, 0}}, false},
                      AskCase{"OverlayPositionY", {0x92, 0x44, 1, 50, 0}, {{0xF1, 0x01, 11, 0, 0}}, false},
                      AskCase{"ProgrammeLogoPosition", {0x92, 0x34, 2, 100, 0}, {}, false},
                      AskCase{"BackgroundWindow", {0xF0, 0x1C, 0, 18, 0}, {{0xF1, 0x01, 12, 0, 0}}, false},
                      AskCase{"EffectBoardItem", {0xF0, 0x80, 0x21, 30, 0}, {{0xF1, 0x80, 0x21, 0, 0}}, false},
                      AskCase{"RefusedBlock", {0xF0, 0xFF, 0xFF, 0xFF, 0xFF}, {}, false}),
    [](const ::testing::TestParamInfo<AskCase>& info) { return std::string(info.param.name); });

}  // namespace
