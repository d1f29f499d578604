/*
 * Checks the serial port code against pseudo-terminals: the slave end is linked at a device path
 * under a temporary device root, and the test keeps the master as the far side of the line. Some
 * tests open the port, then read its settings back or expect a refusal with its message. Another
 * starts port 1 and follows bytes from the master through the receive thread to the board link.
 * Printed text is matched too, so capture begins before the calls that print.
 */
#include "uart.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "board_link.h"
#include "device_root.h"
#include "thread_wakeups.h"

namespace {

// A pseudo-terminal placed at a device path under a fresh device root.
class SerialPort : public testing::Test {
 protected:
  // grantpt and unlockpt come before the slave end is opened. The link gives that end the name
  // serial_open is asked for.
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    ASSERT_EQ(symlink(ptsname(master_), root_.prepare("/dev/ttyS5").c_str()), 0);
  }
  void TearDown() override { close(master_); }
  TempDeviceRoot root_;
  // Stays open for the whole test: closing the master hangs up the slave end.
  int master_ = -1;
};

TEST_F(SerialPort, OpensAtTheDevicePathAndSetsRaw115200_8N1) {
  testing::internal::CaptureStdout();
  int fd = serial_open("/dev/ttyS5");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(serial_set(fd, 115200, 8, 'N', 1), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Open /dev/ttyS5 ......\n"), std::string::npos) << out;
  EXPECT_NE(out.find("serial_set success !\n"), std::string::npos) << out;
  termios tio{};
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  EXPECT_EQ(cfgetispeed(&tio), speed_t(B115200));
  EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_iflag & (ICRNL | IXON | IXOFF), 0u);
  // With VMIN and VTIME both 0 a read returns at once with whatever has arrived, even nothing.
  EXPECT_EQ(tio.c_cc[VMIN], 0);
  EXPECT_EQ(tio.c_cc[VTIME], 0);
  close(fd);
}

struct BadSetting {
  int baud, bits;
  char parity;
  int stop;
  const char* message;
};

class SerialRefuses : public SerialPort, public testing::WithParamInterface<BadSetting> {};

TEST_P(SerialRefuses, AnUnknownSetting) {
  testing::internal::CaptureStdout();
  int fd = serial_open("/dev/ttyS5");
  ASSERT_GE(fd, 0);
  const BadSetting& s = GetParam();
  EXPECT_EQ(serial_set(fd, s.baud, s.bits, s.parity, s.stop), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(s.message), std::string::npos);
  close(fd);
}

// Each row spoils one argument of the accepted 115200, 8, 'N', 1, so the message can only be about
// that one.
INSTANTIATE_TEST_SUITE_P(Settings, SerialRefuses,
                         testing::Values(BadSetting{12345, 8, 'N', 1, "Don't exist baudRate 12345 !\n"},
                                         BadSetting{115200, 6, 'N', 1, "Don't exist dataSize 6 !\n"},
                                         BadSetting{115200, 8, 'S', 1, "Don't exist parity S !\n"},
                                         BadSetting{115200, 8, 'N', 3, "Don't exist stopBit 3 !\n"}));

TEST(Serial, MissingDeviceAndBadPortsAreReported) {
  TempDeviceRoot root;
  testing::internal::CaptureStdout();
  EXPECT_EQ(serial_open("/dev/ttyS3"), -1);
  UARTInit(3);
  UARTSendBuffer(7, reinterpret_cast<const uint8_t*>("x"), 1);
  // The whole output is compared, so an extra line from any of the three calls fails too.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Can't Open Serial Port /dev/ttyS3 !\nUARTInit error port = 3\nUARTSendBuffer error port = 7\n");
}

// Port 1's receive thread sleeps until bytes come (a read every millisecond
// would wake hundreds of times in the window) and hands them to the audio
// board's link as they come.
TEST(SerialReceive, WaitsForBytesAndPassesThemOn) {
  TempDeviceRoot root;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  ASSERT_EQ(symlink(ptsname(master), root.prepare("/dev/ttyS3").c_str()), 0);
  BoardLink_Init();
  testing::internal::CaptureStdout();
  UARTInit(1);
  testing::internal::GetCapturedStdout();
  // A negative count is taken as "no such thread yet"; 500 rounds of 10 ms give it about 5 s.
  for (int i = 0; i < 500 && voluntarySwitches("uart_rx") < 0; ++i)  // the thread names itself as it starts
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const long before = voluntarySwitches("uart_rx");
  ASSERT_GE(before, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the window observed, not a wait for an event
  EXPECT_LT(voluntarySwitches("uart_rx") - before, 30);
  const uint8_t sent[3] = {0x5A, 0x01, 0xA5};
  ASSERT_EQ(write(master, sent, sizeof sent), ssize_t(sizeof sent));
  uint8_t got[3] = {};
  EXPECT_EQ(Board_ReceiveBuffer(1, got, 3, 5000), 3);
  EXPECT_EQ(std::memcmp(got, sent, 3), 0);
  close(master);
}

TEST(Serial, CopyTextStopsAtTheFirstControlCharacter) {
  // The filler proves the terminator: the string only ends after 7 letters if the copy wrote a
  // zero over a 'z'.
  char out[16] = "zzzzzzzzzzzzzzz";
  Uart_CopyText(out, "OK+NAME\r\nrest", 15);
  EXPECT_STREQ(out, "OK+NAME");
  // Text longer than the limit of 4 fills the array and leaves no terminator, so the result is
  // compared by length.
  char shortOut[4] = {'z', 'z', 'z', 'z'};
  Uart_CopyText(shortOut, "ABCDEFG", 4);
  EXPECT_EQ(std::string(shortOut, 4), "ABCD");
}

}  // namespace
