// The LED page's members: each setting is the sending card's serial-link
// command (0x90) with the value of the row that changed.
#include <gtest/gtest.h>

#include "device_root.h"
#include "objects_fixture.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_objects.h"

namespace {

struct ItemCase {
  int item;
  std::vector<int> record;
};

class LedItems : public ::testing::TestWithParam<ItemCase> {
 protected:
  void SetUp() override {
    resetPanelObjects();
  }
  void TearDown() override { PanelcoreProbe::instance().clear(); }
  TempDeviceRoot root_;
};

TEST_P(LedItems, OnlyTheChangedItemIsSent) {
  UiprocLedSet led;
  const QVariantMap record{{"ethIndex", 2},     {"connectType", 5},   {"cabinetWidth", 500}, {"cabinetHeight", 300},
                           {"cabinetCol", 4},   {"cabinetRow", 260},  {"xOffset", 1919},     {"yOffset", 7}};
  led.setLEDRecvCardInfo(record, GetParam().item);
  EXPECT_EQ(queuedRecords(), std::vector<std::vector<int>>{GetParam().record});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LedItems,
    ::testing::Values(ItemCase{UiprocLedSet::E_ETHERNET_INDEX, {0x90, 0x26, 0, 2, 0}},
                      ItemCase{UiprocLedSet::E_CONNECT_TYPE, {0x90, 0x02, 2, 5, 0}},
                      ItemCase{UiprocLedSet::E_CABINET_WIDTH, {0x90, 0x18, 0, 0xF4, 0x01}},
                      ItemCase{UiprocLedSet::E_CABINET_HEIGHT, {0x90, 0x16, 0, 0x2C, 0x01}},
                      ItemCase{UiprocLedSet::E_CABINET_COLUMN, {0x90, 0x12, 2, 4, 0}},
                      ItemCase{UiprocLedSet::E_CABINET_ROW, {0x90, 0x14, 2, 4, 1}},
                      ItemCase{UiprocLedSet::E_CABINET_XOFFSET, {0x90, 0x22, 2, 0x7F, 0x07}},
                      ItemCase{UiprocLedSet::E_CABINET_YOFFSET, {0x90, 0x24, 2, 7, 0}}));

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
  PanelcoreProbe::instance().clearCalls();
  led.getLEDRecvCardInfo(3);
  EXPECT_EQ(queuedRecords().size(), 7u) << "wiring, width, height, columns, rows, x, y";
}

}  // namespace
