// The start-up questions to the PTZ cameras go only to cameras with an
// address: one without would hold the switcher's queue for their time-outs.
#include "objects_fixture.h"
#include "uiproc_objects.h"

namespace {

using CameraStart = PanelObjectsTest;

TEST_F(CameraStart, OnlyCamerasWithAnAddressAreAsked) {
  CUiprocCommunication commu;
  commu.initCameraTimes("", 1);
  EXPECT_TRUE(queuedRecords().empty());
  commu.initCameraTimes("127.0.0.3", 3);
  const auto records = queuedRecords();
  ASSERT_EQ(records.size(), 2u);  // the focus question, then the headed white-balance one
  EXPECT_EQ(records[0][0], 0xC8);
  EXPECT_EQ(records[1][0], 0xC7);
}

}  // namespace
