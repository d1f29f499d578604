// The LED page's members: each setting is the sending card's serial-link
// command (0x90) with the value of the row that changed.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "device_root.h"
#include "objects_fixture.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_objects.h"

namespace {

// Tests the LED page's object in both directions without a card. On the way out, members of
// UiprocLedSet are called and the records left in the probe's queue are compared byte for byte. On
// the way in, an answer is built by hand and routed to the connected object, whose signal a spy
// records. Values above 255 travel low byte first in param2 and param3, and in the pairs tested
// here the read of a setting has the sub-command one above its set. Both fixtures reset the shared
// link and probe first, since a leftover record would break the exact comparisons.
struct ItemCase {
  int item;
  // In the order of queuedRecords(): command, sub-command, param1, param2, param3.
  std::vector<int> record;
};

// The parameter comes with TestWithParam, which is not built on PanelObjectsTest, so the reset and
// the clean-up are repeated here.
class LedItems : public ::testing::TestWithParam<ItemCase> {
 protected:
  void SetUp() override { resetPanelObjects(); }
  void TearDown() override { PanelcoreProbe::instance().clear(); }
  TempDeviceRoot root_;
};

TEST_P(LedItems, OnlyTheChangedItemIsSent) {
  UiprocLedSet led;
  // No two fields share a value, so a record filled from the wrong row shows; 500, 300, 260 and
  // 1919 also need their high byte.
  const QVariantMap record{{"ethIndex", 2},   {"connectType", 5},  {"cabinetWidth", 500}, {"cabinetHeight", 300},
                           {"cabinetCol", 4}, {"cabinetRow", 260}, {"xOffset", 1919},     {"yOffset", 7}};
  led.setLEDRecvCardInfo(record, GetParam().item);
  // The expected list holds one record, so a second one for an unchanged row fails as well.
  EXPECT_EQ(queuedRecords(), std::vector<std::vector<int>>{GetParam().record});
}

// Width 500 is 0x01F4 and goes out as 0xF4, 0x01; row 260 is 0x0104 and goes out as 4, 1. For
// connection type, columns, rows and offsets param1 carries ethIndex, here 2; for width, height
// and the index itself it is 0.
INSTANTIATE_TEST_SUITE_P(Rows, LedItems,
                         ::testing::Values(ItemCase{UiprocLedSet::E_ETHERNET_INDEX, {0x90, 0x26, 0, 2, 0}},
                                           ItemCase{UiprocLedSet::E_CONNECT_TYPE, {0x90, 0x02, 2, 5, 0}},
                                           ItemCase{UiprocLedSet::E_CABINET_WIDTH, {0x90, 0x18, 0, 0xF4, 0x01}},
                                           ItemCase{UiprocLedSet::E_CABINET_HEIGHT, {0x90, 0x16, 0, 0x2C, 0x01}},
                                           ItemCase{UiprocLedSet::E_CABINET_COLUMN, {0x90, 0x12, 2, 4, 0}},
                                           ItemCase{UiprocLedSet::E_CABINET_ROW, {0x90, 0x14, 2, 4, 1}},
                                           ItemCase{UiprocLedSet::E_CABINET_XOFFSET, {0x90, 0x22, 2, 0x7F, 0x07}},
                                           ItemCase{UiprocLedSet::E_CABINET_YOFFSET, {0x90, 0x24, 2, 7, 0}}));

// As a TEST_F this runs once and without a parameter, so GetParam() must not be called in it.
TEST_F(LedItems, CardMakerBrightnessAndReads) {
  UiprocLedSet led;
  led.setLEDManufacturer(2);
  led.setSendCardIndex(1);
  led.setSendCardBrightness(200);
  led.saveLEDRecvCardInfoToDev();
  led.getLEDManufacturer();
  led.getSendCardEthIndex();
  const std::vector<std::vector<int>> expected = {{0x90, 0x00, 0, 2, 0}, {0x90, 0x1A, 0, 1, 0}, {0x90, 0x04, 0, 200, 0},
                                                  {0x90, 0x3A, 0, 0, 0}, {0x90, 0x01, 0, 0, 0}, {0x90, 0x27, 0, 0, 0}};
  EXPECT_EQ(queuedRecords(), expected);
  // Without this the six records above would be counted together with the eight reads.
  PanelcoreProbe::instance().clearCalls();
  led.getLEDRecvCardInfo(3);
  EXPECT_EQ(queuedRecords().size(), 8u) << "wiring, width, height, columns, rows, x, y, brightness";
  EXPECT_EQ(queuedRecords().back(), (std::vector<int>{0x90, 0x05, 0, 0, 0}));
}

struct ReadCase {
  int subCommand, param1, param2, param3;
  std::vector<int> report;  // item, value 1, value 2; empty: none
};

// PanelObjectsTest already brings ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring a second Test base.
class LedReads : public PanelObjectsTest, public ::testing::WithParamInterface<ReadCase> {};

// The card's answer to a read is the page's report of that item; answers to
// sets report nothing (the page already shows what it set).
TEST_P(LedReads, AnswerBecomesTheItemsReport) {
  UiprocLedSet led;
  led.bizConnect();
  // The spy has to exist before the answer is routed, and nothing waits below: the report must
  // come within the routeReply call.
  QSignalSpy reports(&led, &UiprocLedSet::sigUpdateCabinetInfo);
  model_Protocoldata answer;
  answer.command = 0x90;
  answer.subCommand = uint8_t(GetParam().subCommand);
  answer.param1 = uint8_t(GetParam().param1);
  answer.param2 = uint8_t(GetParam().param2);
  answer.param3 = uint8_t(GetParam().param3);
  panelcore::routeReply(answer);
  led.bizDisconnect();
  if (GetParam().report.empty()) {
    EXPECT_EQ(reports.size(), 0);
    return;
  }
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ((std::vector<int>{reports[0][0].toInt(), reports[0][1].toInt(), reports[0][2].toInt()}), GetParam().report);
}

// Where a value has two bytes they are joined again: 0x7F, 0x07 gives 0x077F, 1919, with param1 as
// the first value. Manufacturer and Ethernet index give param2 twice. The last two cases are
// answers to sets.
INSTANTIATE_TEST_SUITE_P(Answers, LedReads,
                         ::testing::Values(ReadCase{0x01, 0, 2, 0, {UiprocLedSet::E_LED_MANUFACTURER, 2, 2}},
                                           ReadCase{0x1B, 0, 0x2C, 0x01, {UiprocLedSet::E_LED_SENDCARDINDEX, 0, 300}},
                                           ReadCase{0x27, 0, 3, 0, {UiprocLedSet::E_ETHERNET_INDEX, 3, 3}},
                                           ReadCase{0x03, 2, 5, 0, {UiprocLedSet::E_CONNECT_TYPE, 2, 5}},
                                           ReadCase{0x19, 0, 0xF4, 0x01, {UiprocLedSet::E_CABINET_WIDTH, 0, 500}},
                                           ReadCase{0x17, 0, 0x2C, 0x01, {UiprocLedSet::E_CABINET_HEIGHT, 0, 300}},
                                           ReadCase{0x13, 2, 4, 0, {UiprocLedSet::E_CABINET_COLUMN, 2, 4}},
                                           ReadCase{0x15, 2, 3, 0, {UiprocLedSet::E_CABINET_ROW, 2, 3}},
                                           ReadCase{0x23, 1, 0x7F, 0x07, {UiprocLedSet::E_CABINET_XOFFSET, 1, 1919}},
                                           ReadCase{0x25, 1, 7, 0, {UiprocLedSet::E_CABINET_YOFFSET, 1, 7}},
                                           ReadCase{0x05, 0, 200, 0, {UiprocLedSet::E_LED_BRIGHTNESS, 0, 200}},
                                           ReadCase{0x18, 0, 0xF4, 0x01, {}}, ReadCase{0x00, 0, 2, 0, {}}));

}  // namespace
