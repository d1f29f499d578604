// The firmware stream against a receiver in this process that plays the
// switcher's update receiver on a UDP port of its own: what it gets (frames,
// block numbers, sums, padding), its negative replies and its silences.
#include "firmware_stream.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "objects_fixture.h"
#include "package_builder.h"
#include "uiproc_objects.h"

namespace {

using panelcore::FirmwareStreamLink;
using panelcore::sendFirmwareStream;

struct Received {
  int sub = 0, chip = 0, number = 0;
  QByteArray data;  // the 1024 block bytes
  bool sumOk = false;
};

// What the receiver does with a request: answer positively, negatively, or not at all.
enum class Reply { Positive, Negative, Silent };

class FakeReceiver {
 public:
  // decide(number, times this number was received before) -> reply
  explicit FakeReceiver(std::function<Reply(int, int)> decide) : decide_(std::move(decide)) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { loop(); });
  }
  ~FakeReceiver() {
    running_ = false;
    thread_.join();
    close(fd_);
  }
  FirmwareStreamLink link(int replyMs = 2000) const {
    FirmwareStreamLink l;
    l.port = port_;
    l.replyMs = replyMs;
    return l;
  }
  std::vector<Received> received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  void loop() {
    char buffer[2048];
    while (running_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 19 || buffer[0] != '<' || buffer[1] != 'T') continue;
      unsigned b[8];
      for (int i = 0; i < 8; ++i) sscanf(buffer + 2 + 2 * i, "%2x", &b[i]);
      Received r;
      r.sub = int(b[3]);
      r.chip = int(b[4]);
      r.number = int(b[5] | b[6] << 8);
      r.data = QByteArray(buffer + 19, int(n) - 19);
      if (r.data.size() == 1025) {
        uint8_t sum = 0;
        for (int i = 0; i < 1024; ++i) sum = uint8_t(sum + uint8_t(r.data[i]));
        r.sumOk = sum == uint8_t(r.data[1024]);
        r.data.chop(1);
      }
      int before = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Received& e : received_) before += e.number == r.number;
        received_.push_back(r);
      }
      const Reply reply = decide_(r.number, before);
      if (reply == Reply::Silent) continue;
      uint8_t f[8] = {0, uint8_t(b[1]), 0x9A, uint8_t(b[3]), uint8_t(b[4]), uint8_t(b[5]), uint8_t(b[6]), 0};
      if (reply == Reply::Negative) f[3] = f[4] = f[5] = f[6] = 0xFF;
      for (int i = 0; i < 7; ++i) f[7] = uint8_t(f[7] + f[i]);
      char text[20] = "<F";
      for (int i = 0; i < 8; ++i) snprintf(text + 2 + 2 * i, 3, "%02X", f[i]);
      text[18] = '>';
      sendto(fd_, text, 19, 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  }

  std::function<Reply(int, int)> decide_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> running_{true};
  mutable std::mutex mutex_;
  std::vector<Received> received_;
  std::thread thread_;
};

QByteArray pattern(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 1024) & 0xFF);
  return bytes;
}

TEST(FirmwareStream, BlocksInOrderWithTheirSumsAndTheLastPadded) {
  FakeReceiver receiver([](int, int) { return Reply::Positive; });
  const QByteArray stream = pattern(2 * 1024 + 300);
  const auto result = sendFirmwareStream(stream, receiver.link());
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(result.blocks, 3);
  EXPECT_EQ(result.resent, 0);
  const auto got = receiver.received();
  ASSERT_EQ(got.size(), 3u);
  QByteArray whole;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].number, int(i));
    EXPECT_EQ(got[i].sub, 0xA2) << "an FPGA-kind data block";
    EXPECT_EQ(got[i].chip, 0);
    EXPECT_TRUE(got[i].sumOk) << "block " << i;
    whole += got[i].data;
  }
  EXPECT_EQ(whole, stream + QByteArray(1024 - 300, '\0'));
}

// Each row: how the receiver answers, what the sender must do.
TEST(FirmwareStream, NegativeRepliesAndSilencesSendTheBlockAgain) {
  const struct {
    const char* name;
    std::function<Reply(int, int)> decide;
    bool ok;
    int blocks, resent;
    std::vector<int> numbers;  // the block numbers the receiver got, in order
  } rows[] = {
      {"one negative reply",
       [](int n, int times) { return n == 1 && times == 0 ? Reply::Negative : Reply::Positive; },
       true,
       3,
       1,
       {0, 1, 1, 2}},
      {"one silence",
       [](int n, int times) { return n == 2 && times == 0 ? Reply::Silent : Reply::Positive; },
       true,
       3,
       1,
       {0, 1, 2, 2}},
      {"refused every time",
       [](int n, int) { return n == 1 ? Reply::Negative : Reply::Positive; },
       false,
       1,
       3,
       {0, 1, 1, 1, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeReceiver receiver(row.decide);
    const auto result = sendFirmwareStream(pattern(3 * 1024), receiver.link(300));
    EXPECT_EQ(result.ok, row.ok) << result.error.toStdString();
    EXPECT_EQ(result.blocks, row.blocks);
    EXPECT_EQ(result.resent, row.resent);
    std::vector<int> numbers;
    for (const Received& r : receiver.received()) numbers.push_back(r.number);
    EXPECT_EQ(numbers, row.numbers);
  }
}

TEST(FirmwareStream, StreamsTheBlockNumbersCannotCarryAreNotSent) {
  FakeReceiver receiver([](int, int) { return Reply::Positive; });
  EXPECT_FALSE(sendFirmwareStream(QByteArray(), receiver.link()).ok);
  EXPECT_FALSE(sendFirmwareStream(QByteArray(int(panelcore::kFirmwareStreamMax + 1), 'x'), receiver.link()).ok);
  EXPECT_TRUE(receiver.received().empty());
}

TEST(FirmwareStream, CancelEndsTheWait) {
  FakeReceiver receiver([](int, int) { return Reply::Silent; });
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    usleep(200 * 1000);
    cancel = true;
  });
  const auto started = std::chrono::steady_clock::now();
  const auto result = sendFirmwareStream(pattern(1024), receiver.link(10000), &cancel);
  canceller.join();
  EXPECT_FALSE(result.ok);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

// Names the update path cannot take are refused before anything is read or
// sent: the board object reports sendUpdateFailed.
TEST_F(PanelObjectsTest, UnsafeOrUnknownUpdateNamesAreRefused) {
  root_.writeFile("/usr/sddata/update/fw.img", "not a launcher package");
  CUiSystemSet_VESK_Desktop sys;
  CUiMCUSet_VESK_Desktop mcu;
  mcu.connectBIZ();
  for (const char* name : {"fw(1).img", "fw{1}.img", "fw[1].img", "../update/fw.img", "fw\n.img", "missing.img", ""}) {
    SCOPED_TRACE(name);
    QSignalSpy failed(&mcu, &CUiMCUSet_VESK_Desktop::sendUpdateFailed);
    sys.start_upgrade_software(QString::fromLatin1(name));
    ASSERT_TRUE(failed.wait(1000));
    EXPECT_TRUE(panelcore::waitUpdateJob(0)) << "no stream started";
  }
  mcu.disconnectBIZ();
}

// An "RKFW" package goes to the launcher on the update thread: the call
// returns while the launcher still waits for the recovery partition (here
// a pipe the test holds), and the screens' thread goes on. The launcher then
// writes the recovery item, reads it back and writes the recovery's command.
TEST_F(PanelObjectsTest, LauncherPackageRunsOffTheCallersThread) {
  PackageLayout layout;
  layout.items = {{"recovery", 5000}};
  const BuiltPackage package = build_package(layout);
  const std::string recoveryData = item_data(0, 5000);
  root_.writeFile("/usr/sddata/update/pkg.img", package.bytes);
  root_.writeFile("/dev/block/by-name/misc", std::string(16384, '\0'));
  root_.writeFile("/userdata/.keep", "");
  const std::string partition = root_.prepare("/dev/block/by-name/recovery");
  ASSERT_EQ(mkfifo(partition.c_str(), 0600), 0);

  CUiSystemSet_VESK_Desktop sys;
  sys.start_upgrade_software(QStringLiteral("pkg.img"));  // returns: the launcher waits for the pipe
  EXPECT_FALSE(panelcore::waitUpdateJob(0)) << "the launcher runs on its own thread";
  QElapsedTimer turning;
  turning.start();
  QTest::qWait(50);  // the caller's event loop runs meanwhile
  EXPECT_GE(turning.elapsed(), 50);

  // The partition as the launcher writes it, then as it reads it back.
  std::string written;
  {
    std::ifstream in(partition, std::ios::binary);
    written.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(written, recoveryData);
  {
    std::ofstream out(partition, std::ios::binary);
    out << written;
  }
  ASSERT_TRUE(panelcore::waitUpdateJob(20000));
  std::ifstream command(root_.root() + "/userdata/recovery/command");
  std::string line;
  std::getline(command, line);
  EXPECT_EQ(line, "--update_package=" + root_.root() + "/usr/sddata/update/pkg.img");
}

}  // namespace
