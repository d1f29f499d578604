// The device's own clock and zone: kept as an offset in the device model,
// bad dates and zones refused, the host's clock never changed; the status
// bar's clock reads the same clock.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>

#include "device_root.h"
#include "objects_fixture.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_objects.h"

namespace {

class SettingsObjectsTest : public PanelObjectsTest {
 protected:
  CUiSystemSet_VESK_Desktop sys_;
};

QDateTime shown(CUiSystemSet_VESK_Desktop& sys) {
  return QDateTime::fromString(sys.getSystemDateTime(), "yyyy-MM-dd HH:mm:ss");
}

TEST_F(SettingsObjectsTest, DateAndTimeMoveTheDeviceClockNotTheHosts) {
  const QDateTime hostBefore = QDateTime::currentDateTime();
  ASSERT_TRUE(sys_.setSystemDate("2030", "02", "28"));
  ASSERT_TRUE(sys_.setSystemTime("23", "59", "50"));
  const QDateTime device = shown(sys_);
  EXPECT_EQ(device.date(), QDate(2030, 2, 28));
  EXPECT_GE(device.time(), QTime(23, 59, 50));
  EXPECT_LE(device.time(), QTime(23, 59, 55));
  EXPECT_LT(qAbs(QDateTime::currentDateTime().secsTo(hostBefore)), 5) << "the host's clock is left alone";
}

// The network time service: with the automatic time on, the device's clock
// follows the network time (the host's) again; off, a set time stays.
TEST_F(SettingsObjectsTest, TheTimeServiceDropsASetTimeOnlyWithTheAutomaticTime) {
  ASSERT_TRUE(sys_.setSystemDate("2031", "06", "01"));
  sys_.initNtpdService();
  EXPECT_EQ(shown(sys_).date(), QDate(2031, 6, 1));
  sys_.setSystemTimeAutoSync(true);
  sys_.initNtpdService();
  EXPECT_LT(qAbs(shown(sys_).secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(SettingsObjectsTest, ImpossibleDatesAndTimesAreRefusedAndKeepTheClock) {
  ASSERT_TRUE(sys_.setSystemDate("2031", "01", "15"));
  const struct {
    const char *a, *b, *c;
    bool date;
  } bad[] = {{"2031", "02", "29", true}, {"2100", "02", "29", true}, {"2031", "13", "01", true},
             {"x", "01", "01", true},    {"24", "00", "00", false},  {"12", "60", "00", false},
             {"12", "00", "", false}};
  for (const auto& b : bad) {
    const bool ok = b.date ? sys_.setSystemDate(b.a, b.b, b.c) : sys_.setSystemTime(b.a, b.b, b.c);
    EXPECT_FALSE(ok) << b.a << " " << b.b << " " << b.c;
  }
  EXPECT_EQ(shown(sys_).date(), QDate(2031, 1, 15));
  EXPECT_TRUE(sys_.setSystemDate("2028", "02", "29")) << "a leap day";
}

TEST_F(SettingsObjectsTest, ZoneMovesTheLocalTimeAndIsKept) {
  EXPECT_EQ(sys_.getTimezoneOffset(), 0) << "UTC+0 until set";
  ASSERT_TRUE(sys_.setSystemTime("10", "00", "00"));
  ASSERT_TRUE(sys_.setTimezone(20));  // UTC+8
  EXPECT_EQ(sys_.getTimezoneOffset(), -480);
  EXPECT_EQ(shown(sys_).time().hour(), 18) << "the same instant seen eight hours east";
  EXPECT_FALSE(sys_.setTimezone(25));
  EXPECT_FALSE(sys_.setTimezone(-1));
  EXPECT_EQ(sys_.getTimezoneOffset(), -480);
  CUiSystemSet_VESK_Desktop again;
  EXPECT_EQ(again.getTimezoneOffset(), -480) << "kept in the device model";
  EXPECT_EQ(again.getSystemDateTime().left(13), sys_.getSystemDateTime().left(13));
}

TEST_F(SettingsObjectsTest, AutomaticSettingIsKept) {
  EXPECT_FALSE(sys_.getSystemTimeAutoSync());
  sys_.setSystemTimeAutoSync(true);
  EXPECT_TRUE(CUiSystemSet_VESK_Desktop().getSystemTimeAutoSync());
}

// The clock that comes with each second of work time is the device's: the
// set date and time seen in the set zone, not the host's clock.
TEST_F(SettingsObjectsTest, TheWorkTimeClockIsTheDevicesClock) {
  ASSERT_TRUE(sys_.setSystemDate("2030", "02", "28"));
  ASSERT_TRUE(sys_.setSystemTime("22", "30", "00"));
  ASSERT_TRUE(sys_.setTimezone(15));  // UTC+3: past midnight, into March
  QSignalSpy seconds(&sys_, &CUiSystemSet_VESK_Desktop::updateSystemWorkTime);
  sys_.startSystemWorkTime();
  ASSERT_TRUE(seconds.wait(3000));
  const QDateTime clock = QDateTime::fromString(seconds[0][1].toString(), "yyyy-MM-dd HH:mm:ss");
  ASSERT_TRUE(clock.isValid()) << seconds[0][1].toString().toStdString();
  EXPECT_EQ(clock.date(), QDate(2030, 3, 1));
  EXPECT_EQ(clock.time().hour(), 1);
  EXPECT_EQ(clock.time().minute(), 30);
  EXPECT_LE(qAbs(clock.secsTo(shown(sys_))), 2) << "the date page's clock";
}

}  // namespace
