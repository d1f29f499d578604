// The probe: call log, set returns, signal emission and queued answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "device_root.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_main.h"
#include "uiproc_objects.h"

namespace {

// Checks the probe that the other tests lean on: it logs creations and calls, lets a test replace
// a method's answer, and emits signals by type and signal name on the objects alive at that
// moment. The probe is shared by the whole process, so SetUp clears the log and the replaced
// answers left by an earlier test.
class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApp();
    PanelcoreProbe::instance().clear();
  }
  TempDeviceRoot root_;
};

TEST_F(ProbeTest, LogsCreationAndCallsWithArgumentsInOrder) {
  CUiSystemSet_VESK_Desktop sys;
  sys.initNetwork(false);
  sys.setNetSwitch(true, true);
  UiprocMain main;
  // Logged in decimal: 0x12 and 0x34 appear as 18 and 52.
  EXPECT_EQ(main.combineTwoByte(0x12, 0x34), 0x1234);
  EXPECT_EQ(PanelcoreProbe::instance().calls(),
            QStringList({"create CUiSystemSet_VESK_Desktop", "CUiSystemSet_VESK_Desktop.initNetwork(false)",
                         "CUiSystemSet_VESK_Desktop.setNetSwitch(true, true)", "create UiprocMain",
                         "UiprocMain.combineTwoByte(18, 52)"}));
}

TEST_F(ProbeTest, SetReturnReplacesTheModelAnswer) {
  CUiSystemSet_VESK_Desktop sys;
  EXPECT_EQ(sys.getSDKInitTime(), 8);  // nothing stored yet
  // The key is the type and method name joined by a dot; the replacement holds until clear() drops
  // it.
  PanelcoreProbe::instance().setReturn("CUiSystemSet_VESK_Desktop.getSDKInitTime", -11);
  EXPECT_EQ(sys.getSDKInitTime(), -11);
  PanelcoreProbe::instance().clear();
  EXPECT_EQ(sys.getSDKInitTime(), 8);
}

TEST_F(ProbeTest, EmitsSignalsOnLiveObjectsOfAType) {
  CUiSystemSet_VESK_Desktop a, b;
  std::vector<int> got;
  QObject::connect(&a, &CUiSystemSet_VESK_Desktop::sigVersionType, [&](int t) { got.push_back(t); });
  // The added 100 tells the two receivers apart, so 3 and 103 prove that both objects got the
  // signal.
  QObject::connect(&b, &CUiSystemSet_VESK_Desktop::sigVersionType, [&](int t) { got.push_back(t + 100); });
  // A text argument converts to the signal's parameter type.
  EXPECT_TRUE(PanelcoreProbe::instance().emitSignal("CUiSystemSet_VESK_Desktop", "sigVersionType", {QString("3")}));
  EXPECT_EQ(got, (std::vector<int>{3, 103}));
}

TEST_F(ProbeTest, RefusesUnknownTypesSignalsAndArgumentCounts) {
  CUiSystemSet_VESK_Desktop sys;
  auto& probe = PanelcoreProbe::instance();
  EXPECT_FALSE(probe.emitSignal("NoSuchType", "sigVersionType", {1}));
  EXPECT_FALSE(probe.emitSignal("CUiSystemSet_VESK_Desktop", "sigNoSuchSignal", {}));
  EXPECT_FALSE(probe.emitSignal("CUiSystemSet_VESK_Desktop", "sigVersionType", {}));
  // Text is accepted only if it converts to the parameter type, as "3" does in the test above.
  EXPECT_FALSE(probe.emitSignal("CUiSystemSet_VESK_Desktop", "sigVersionType", {QString("not a number")}));
}

TEST_F(ProbeTest, DestroyedObjectsNoLongerReceive) {
  { CUiSystemSet_VESK_Desktop gone; }
  // The type is known, but no object of it is left to emit the signal, so the call reports
  // failure.
  EXPECT_FALSE(PanelcoreProbe::instance().emitSignal("CUiSystemSet_VESK_Desktop", "sigVersionType", {1}));
}

TEST_F(ProbeTest, RequestIsAnsweredLaterBySignal) {
  CUiSystemSet_VESK_Desktop sys;
  PanelcoreProbe::instance().setReturn("CUiSystemSet_VESK_Desktop.getVersionType", 5);
  int answer = -1;
  QObject::connect(&sys, &CUiSystemSet_VESK_Desktop::sigVersionType, [&](int t) { answer = t; });
  sys.getVersionType();
  EXPECT_EQ(answer, -1) << "a request must not answer inside the call";
  // The answer needs the event loop to run; the two-second limit turns a missing answer into a
  // failure instead of a hang.
  QElapsedTimer timer;
  timer.start();
  while (answer == -1 && timer.elapsed() < 2000) QCoreApplication::processEvents();
  EXPECT_EQ(answer, 5);
}

}  // namespace
