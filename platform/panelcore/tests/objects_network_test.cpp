// The network page's members: what reaches the switcher for a static
// address, and the texts refused before anything is sent.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "device_root.h"
#include "objects_fixture.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_objects.h"

namespace {

// Follows the network settings from the page's object to the switcher's records and back. An IPv4
// text is spread over the sub-command and the three params, one byte each, and an answer is put
// together the same way. Stored values come out through showIpAddress and showDhcp once the event
// loop runs, while the switcher's answers are checked straight after delivery. getDeviceIp and
// getNetWorkDhcp queue questions of their own, so the records of a set are compared before these
// are called.
class NetworkObjectsTest : public PanelObjectsTest {
 protected:
  CUiSystemSet_VESK_Desktop sys_;
};

TEST_F(NetworkObjectsTest, StaticAddressSendsTheFourRecordsAndIsReportedBack) {
  ASSERT_TRUE(sys_.setNetWork("10.0.0.9", "255.255.252.0", "10.0.0.1", false));
  const std::vector<std::vector<int>> expected = {
      {0x88, 10, 0, 0, 9}, {0x84, 255, 255, 252, 0}, {0x8C, 10, 0, 0, 1}, {0x8E, 2, 0, 0, 0}};
  EXPECT_EQ(queuedRecords(), expected);
  QSignalSpy shown(&sys_, &CUiSystemSet_VESK_Desktop::showIpAddress);
  sys_.getDeviceIp();
  ASSERT_TRUE(shown.wait(1000));
  EXPECT_EQ(shown[0], (QVariantList{"10.0.0.9", "255.255.252.0", "10.0.0.1", 1}));
}

TEST_F(NetworkObjectsTest, BadTextsAreRefusedAndNothingIsSent) {
  const struct {
    // Each row has one wrong text beside two good ones, so a refusal can be put down to that
    // field.
    const char *ip, *mask, *gateway;
  } bad[] = {{"10.0.0", "255.255.255.0", "10.0.0.1"},        {"10.0.0.256", "255.255.255.0", "10.0.0.1"},
             {"10.0.0.9.1", "255.255.255.0", "10.0.0.1"},    {"10.0..9", "255.255.255.0", "10.0.0.1"},
             {"10.0.0.-1", "255.255.255.0", "10.0.0.1"},     {"a.b.c.d", "255.255.255.0", "10.0.0.1"},
             {" 10.0.0.9", "255.255.255.0", "10.0.0.1"},     {"10.0.0.9", "255.0.255.0", "10.0.0.1"},
             {"10.0.0.9", "255.255.255.1", "10.0.0.1"},      {"10.0.0.9", "0.255.255.255", "10.0.0.1"},
             {"10.0.0.9", "255.255.255.0", "10.0.0.1000"},   {"10.0.0.9", "255.255.255.0", ""}};
  for (const auto& b : bad) {
    EXPECT_FALSE(sys_.setNetWork(b.ip, b.mask, b.gateway, false)) << b.ip << " " << b.mask << " " << b.gateway;
  }
  // This comes before the good masks, which do queue records. The rows with only a wrong gateway
  // show that address and mask are not sent ahead of its check.
  EXPECT_TRUE(queuedRecords().empty());
  for (const char* mask : {"255.255.255.255", "0.0.0.0", "255.128.0.0"})
    EXPECT_TRUE(sys_.setNetWork("10.0.0.9", mask, "10.0.0.1", false)) << mask;
}

TEST_F(NetworkObjectsTest, DhcpAndModeAreSentAndKept) {
  sys_.setDhcpChanged(true);
  EXPECT_EQ(queuedRecords(), (std::vector<std::vector<int>>{{0x8E, 2, 1, 0, 0}}));
  QSignalSpy dhcp(&sys_, &CUiSystemSet_VESK_Desktop::showDhcp);
  sys_.getNetWorkDhcp();
  ASSERT_TRUE(dhcp.wait(1000));
  EXPECT_TRUE(dhcp[0][0].toBool());
  EXPECT_TRUE(sys_.getNetSwitch());
  sys_.setNetSwitch(false);
  // A new object is asked, so the choice must be kept outside the one that set it.
  EXPECT_FALSE(CUiSystemSet_VESK_Desktop().getNetSwitch());
  QSignalSpy shown(&sys_, &CUiSystemSet_VESK_Desktop::showIpAddress);
  sys_.getDeviceIp();
  ASSERT_TRUE(shown.wait(1000));
  EXPECT_EQ(shown[0][3].toInt(), 2) << "mobile";
}

// The switcher's answers (address in the sub-command and the data bytes)
// reach the page after the stored values.
TEST_F(NetworkObjectsTest, SwitcherAnswersAreReported) {
  sys_.bizConnect();
  QSignalSpy shown(&sys_, &CUiSystemSet_VESK_Desktop::showIpAddress);
  QSignalSpy dhcp(&sys_, &CUiSystemSet_VESK_Desktop::showDhcp);
  sys_.getDeviceIp();
  sys_.getNetWorkDhcp();
  const std::vector<std::vector<int>> asked = {{0x89, 0, 0, 0, 0}, {0x85, 0, 0, 0, 0}, {0x8D, 0, 0, 0, 0}, {0x8E, 3, 0, 0, 0}};
  EXPECT_EQ(queuedRecords(), asked);
  ASSERT_TRUE(shown.wait(1000));  // the stored values first
  // The DHCP value may already have come during the wait for the address; wait() takes only a new
  // signal and would then time out.
  if (dhcp.isEmpty()) {
    ASSERT_TRUE(dhcp.wait(1000));
  }
  const int dhcpBefore = dhcp.size();
  const auto reply = [](int command, int sub, int p1, int p2, int p3) {
    PanelcoreProbe::instance().deliverReply(command, sub, p1, p2, p3);
  };
  const int before = shown.size();
  reply(0x89, 10, 1, 2, 3);
  reply(0x85, 255, 255, 0, 0);
  EXPECT_EQ(shown.size(), before) << "not before the gateway";
  reply(0x8D, 10, 1, 0, 1);
  ASSERT_EQ(shown.size(), before + 1);
  EXPECT_EQ(shown.last(), (QVariantList{"10.1.2.3", "255.255.0.0", "10.1.0.1", 1}));
  reply(0x8E, 3, 1, 0, 0);
  // It has the command of the DHCP answer, so only the sub-command, 5 instead of 3, keeps it from
  // being reported.
  reply(0x8E, 5, 0x00, 0x11, 0x22);  // the MAC's first half: not DHCP
  ASSERT_EQ(dhcp.size(), dhcpBefore + 1);
  EXPECT_TRUE(dhcp.last()[0].toBool());
}

}  // namespace
