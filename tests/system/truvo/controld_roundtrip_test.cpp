// The builders' records carried to the landed controld: controld runs in a
// device root on the simulated board, in a private network namespace; the
// test owner carries each record the send loop hands it as a "<T" frame (and
// block) to UDP port 1000 and feeds the answers back through the device
// path's hooks.
//
// To add a row: one builder call and what the daemon answers. Groups whose
// handlers are still weak stand-ins answer negatively; their rows say only
// that the answer must carry the record's seq and command (Answer::Any).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>

#include "dal_updatetool.h"
#include "dal_vesk.h"
#include "dal_yarro1.h"
#include "dal_zorv.h"
#include "device_root.h"
#include "netns.h"
#include "peer_process.h"
#include "scaled_clock.h"
#include "test_owner.h"

namespace {

enum class Answer {
  Any,       // positive or negative, with the record's seq and command
  Negative,  // FF FF FF FF
  Echo,      // the request's bytes
  Bytes,     // the given sub-command and data bytes
  None,      // no answer: the channel frees by time-out
};

struct Builders {
  Builders() {
    kova.timeoutMs = 800;
    scene.timeoutMs = 800;
    zorvModel.init();
    zorvModel.timeoutMs = 800;
  }
  dal_vesk vesk;
  dal_zorv zorv;
  dal_yarro1 yarro;
  Dal_UpdateTool tool;
  ModelKovaQuarn kova;
  ModelScene scene;
  model_zorvparam zorvModel;
};

struct Row {
  const char* name;
  std::function<void(Builders&)> call;
  Answer answer;
  uint8_t bytes[4];  // for Answer::Bytes: sub-command, data 0-2
};

template <class W>
void resetWorker() {
  std::lock_guard<std::mutex> lock(W::HexCmdlock);
  W::queueHexCmd.clear();
  W::bRetFlag = true;
  W::iSN = 1;
  W::iTimeoutCount = 0;
  W::iWatchdogSleepCnt = 0;
  W::deviceType = 0x410100;
  std::lock_guard<std::mutex> receiveLock(W::receiveHexCmdlock);
  W::receivequeueHexCmd.clear();
}

// controld in the namespace's loopback, with serial port 0 on a pty.
class Controld {
 public:
  explicit Controld(const TempDeviceRoot& root) {
    pty_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    grantpt(pty_);
    unlockpt(pty_);
    const std::string tty = root.prepare("/dev/ttyS8");
    if (symlink(ptsname(pty_), tty.c_str()) != 0) ADD_FAILURE() << "no pty for serial port 0";
    process_ = std::make_unique<PeerProcess>(std::vector<std::string>{CONTROLD_PATH}, root.root() + "/controld.log",
                                             std::vector<std::string>{"DEVICE_SIM=1", "DEVICE_ROOT=" + root.root()});
  }
  ~Controld() {
    process_.reset();
    close(pty_);
  }
  std::string log() const { return process_->log(); }

 private:
  int pty_ = -1;
  std::unique_ptr<PeerProcess> process_;
};

// Runs the rows through a fresh owner against controld and checks each
// carried record's answer.
void runRoundTrip(const std::vector<Row>& rows) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    Controld controld(root);
    ScaledClock clock;
    resetWorker<biz_CMDSWork>();
    resetWorker<biz_CMDWork_web>();
    auto device = std::make_unique<biz_CMDSWork>();
    auto web = std::make_unique<biz_CMDWork_web>();
    TestOwner owner{OwnerRoutes{}};
    owner.start(*device, *web);
    Builders b;

    // Ready when the panel board group answers its version; then wait for the
    // channel to be free with nothing waiting.
    for (int i = 0; i < 30 && owner.replies().empty(); ++i) {
      b.tool.read_ComBoard_SoftWareVer(800);
      owner.waitFor([&] { return !owner.replies().empty(); }, 300);
    }
    ASSERT_FALSE(owner.replies().empty()) << controld.log();
    owner.waitFor(
        [] {
          std::lock_guard<std::mutex> lock(biz_CMDSWork::HexCmdlock);
          return biz_CMDSWork::queueHexCmd.isEmpty() && biz_CMDSWork::bRetFlag;
        },
        5000);
    const size_t first = owner.carriedCount();

    for (const Row& row : rows) row.call(b);
    const bool allOut = owner.waitFor([&] { return owner.carriedCount() >= first + rows.size(); }, 60000);
    // The last answers (or time-out) after the last send.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    owner.stop();
    ASSERT_TRUE(allOut) << owner.carriedCount() - first << " of " << rows.size() << " carried\n" << controld.log();

    const auto carried = owner.carried();
    const auto replies = owner.replies();
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      const model_Protocoldata& sent = carried[first + i];
      SCOPED_TRACE(std::string(row.name) + " seq " + std::to_string(sent.seq));
      std::vector<model_Protocoldata> answers;
      for (const auto& r : replies) {
        if (r.seq == sent.seq && r.command == sent.command) answers.push_back(r);
      }
      if (row.answer == Answer::None) {
        EXPECT_TRUE(answers.empty());
        continue;
      }
      ASSERT_EQ(answers.size(), 1u);
      const model_Protocoldata& a = answers[0];
      const uint8_t got[4] = {a.subCommand, a.param1, a.param2, a.param3};
      const uint8_t request[4] = {sent.subCommand, sent.param1, sent.param2, sent.param3};
      const uint8_t negative[4] = {0xFF, 0xFF, 0xFF, 0xFF};
      switch (row.answer) {
        case Answer::Negative:
          EXPECT_EQ(0, memcmp(got, negative, 4));
          break;
        case Answer::Echo:
          EXPECT_EQ(0, memcmp(got, request, 4));
          break;
        case Answer::Bytes:
          EXPECT_EQ(0, memcmp(got, row.bytes, 4))
              << int(got[0]) << " " << int(got[1]) << " " << int(got[2]) << " " << int(got[3]);
          break;
        default:
          break;
      }
    }
    device.reset();
    web.reset();
  });
  EXPECT_EQ(status, 0);
}

const QString kLocal = QStringLiteral("127.0.0.1");

}  // namespace

TEST(ControldRoundTrip, AnswersCarryTheRecordsSeqAndCommand) {
  runRoundTrip({
      // Landed groups: the panel group has no lock sub-commands, so both
      // twins get the negative reply; the daemon's own answers otherwise.
      {"setKeyBoardLock", [](Builders& b) { b.vesk.setKeyBoardLock(800, 1, 0); }, Answer::Negative, {}},
      {"getKeyBoardLock", [](Builders& b) { b.vesk.getKeyBoardLock(800); }, Answer::Negative, {}},
      {"read_ComBoard_SoftWareVer",
       [](Builders& b) { b.tool.read_ComBoard_SoftWareVer(800); },
       Answer::Bytes,
       {0x03, 2, 2, 0}},
      {"getTBarValue", [](Builders& b) { b.vesk.getTBarValue(800); }, Answer::Bytes, {0x18, 0, 0, 0}},
      {"versionGet (0x6A 0x00)", [](Builders& b) { b.yarro.versionGet(800); }, Answer::Negative, {}},
      {"read_FPGA1_SoftWareVer (0x6A 0x01)",
       [](Builders& b) { b.tool.read_FPGA1_SoftWareVer(800); },
       Answer::Negative,
       {}},
      {"saveOSDToDevice", [](Builders& b) { b.tool.saveOSDToDevice(1, 800); }, Answer::Echo, {}},
      {"clearOSDToDevice", [](Builders& b) { b.tool.clearOSDToDevice(2, 800); }, Answer::Echo, {}},
      {"getByPassMode: reserved, unanswered", [](Builders& b) { b.vesk.getByPassMode(1, b.kova); }, Answer::None, {}},
      {"setTPInputPort: reserved, unanswered",
       [](Builders& b) { b.vesk.setTPInputPort(1, 2, b.kova); },
       Answer::None,
       {}},
      {"after the time-outs: answered again",
       [](Builders& b) { b.tool.read_ComBoard_SoftWareVer(800); },
       Answer::Bytes,
       {0x03, 2, 2, 0}},
      // Groups of every family and kind.
      {"setFactory", [](Builders& b) { b.vesk.setFactory(b.kova, 0); }, Answer::Any, {}},
      {"setInputSource", [](Builders& b) { b.vesk.setInputSource(1, 2, 800); }, Answer::Any, {}},
      {"setOutFormat", [](Builders& b) { b.vesk.setOutFormat(b.kova); }, Answer::Any, {}},
      {"setPIPLayer", [](Builders& b) { b.vesk.setPIPLayer(b.kova, 1); }, Answer::Any, {}},
      {"setOutputLayer", [](Builders& b) { b.vesk.setOutputLayer(b.kova, 0, 1); }, Answer::Any, {}},
      {"setTBarValue", [](Builders& b) { b.vesk.setTBarValue(512); }, Answer::Any, {}},
      {"setOuptTPMode", [](Builders& b) { b.vesk.setOuptTPMode(800, 0, 1); }, Answer::Any, {}},
      {"setAudioVolumn", [](Builders& b) { b.vesk.setAudioVolumn(1, 20, 800); }, Answer::Any, {}},
      {"setDeOnoff", [](Builders& b) { b.vesk.setDeOnoff(b.kova, 0, 1); }, Answer::Any, {}},
      {"setSceneControlTime", [](Builders& b) { b.vesk.setSceneControlTime(800, 0x010203); }, Answer::Any, {}},
      {"setLogoOnoff", [](Builders& b) { b.vesk.setLogoOnoff(800, 0, 1); }, Answer::Any, {}},
      {"zorv setNetIp", [](Builders& b) { b.zorv.setNetIp(b.zorvModel, 192, 168, 0, 100); }, Answer::Any, {}},
      {"zorv getNetDhcp", [](Builders& b) { b.zorv.getNetDhcp(b.zorvModel); }, Answer::Any, {}},
      {"zorv setPreviewBorderColor",
       [](Builders& b) { b.zorv.setPreviewBorderColor(b.zorvModel, 1, 2); },
       Answer::Any,
       {}},
      {"setButtonColorByIndex",
       [](Builders& b) { b.vesk.setButtonColorByIndex(b.kova, 4, "#102030"); },
       Answer::Any,
       {}},
      {"getButtonBrightness", [](Builders& b) { b.vesk.getButtonBrightness(b.kova); }, Answer::Any, {}},
      // Blocks: the payload follows the frame on the same channel.
      {"setLayerParam block", [](Builders& b) { b.vesk.setLayerParam(b.scene, 0); }, Answer::Any, {}},
      {"setEdidInputPort block", [](Builders& b) { b.vesk.setEdidInputPort(0, 1, b.kova); }, Answer::Any, {}},
      {"zorv setStreamOnoff block",
       [](Builders& b) { b.zorv.setStreamOnoff(b.zorvModel, 1, "rtmp://127.0.0.1/live", "key"); },
       Answer::Any,
       {}},
      {"getInputPortInfo read", [](Builders& b) { b.vesk.getInputPortInfo(b.kova); }, Answer::Any, {}},
      {"read_kovaSN read", [](Builders& b) { b.tool.read_kovaSN(800); }, Answer::Any, {}},
      // A linked device at an address of its own: here the same daemon.
      {"setDevCurrSceneIndex linked",
       [](Builders& b) { b.vesk.setDevCurrSceneIndex(1, kLocal, 1000); },
       Answer::Any,
       {}},
      {"getContainerAndBankArr linked",
       [](Builders& b) { b.vesk.getContainerAndBankArr(kLocal, 1000); },
       Answer::Any,
       {}},
      {"the stream is still in step",
       [](Builders& b) { b.tool.read_ComBoard_SoftWareVer(800); },
       Answer::Bytes,
       {0x03, 2, 2, 0}},
  });
}

TEST(ControldRoundTrip, ImageBlocksGoOneByOneEachAnswered) {
  // A 3000-byte image in blocks of 1024 data bytes, numbered from 0, each
  // block followed by its sum: 1025, 1025 and 953 bytes after the frames.
  QByteArray image(3000, Qt::Uninitialized);
  for (int i = 0; i < image.size(); ++i) image[i] = char(i * 31 + 7);
  std::vector<Row> rows;
  for (int n = 0; n * 1024 < image.size(); ++n) {
    rows.push_back({"FPGA image block",
                    [image, n](Builders& b) { b.tool.write_FPGA_Data(0, n, image.mid(n * 1024, 1024), 800); },
                    Answer::Any,
                    {}});
  }
  rows.push_back({"still in step after the blocks",
                  [](Builders& b) { b.tool.read_ComBoard_SoftWareVer(800); },
                  Answer::Bytes,
                  {0x03, 2, 2, 0}});
  runRoundTrip(rows);
}

TEST(ControldRoundTrip, RepliesThatPassTheFilterComeOutOfTheReceiveLoop) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    Controld controld(root);
    ScaledClock clock;
    resetWorker<biz_CMDSWork>();
    resetWorker<biz_CMDWork_web>();
    auto device = std::make_unique<biz_CMDSWork>();
    auto web = std::make_unique<biz_CMDWork_web>();
    TestOwner owner{OwnerRoutes{}};
    owner.start(*device, *web);
    Dal_UpdateTool tool;
    for (int i = 0; i < 40 && owner.passedOnCount() == 0; ++i) {
      tool.read_ComBoard_SoftWareVer(800);
      owner.waitFor([&] { return owner.passedOnCount() > 0; }, 500);
    }
    ASSERT_GT(owner.passedOnCount(), 0u) << controld.log();
    // Nothing left of the probes: the next two records carried are these.
    ASSERT_TRUE(owner.waitFor(
        [] {
          std::lock_guard<std::mutex> lock(biz_CMDSWork::HexCmdlock);
          return biz_CMDSWork::queueHexCmd.isEmpty() && biz_CMDSWork::bRetFlag;
        },
        20000));
    const size_t first = owner.carriedCount();
    tool.read_ComBoard_SoftWareVer(3000);
    tool.read_CoreBoard_SoftWareVer(3000);
    // The answer the receive loop passed on for carried record i.
    auto passedFor = [&](size_t i) {
      const auto carried = owner.carried();
      if (carried.size() <= i) return std::make_pair(false, model_Protocoldata());
      for (const auto& r : owner.passedOn()) {
        if (r.seq == carried[i].seq && r.command == carried[i].command) return std::make_pair(true, r);
      }
      return std::make_pair(false, model_Protocoldata());
    };
    ASSERT_TRUE(owner.waitFor([&] { return passedFor(first).first && passedFor(first + 1).first; }, 20000));
    owner.stop();
    const model_Protocoldata version = passedFor(first).second;
    EXPECT_EQ(version.subCommand, 0x03);
    EXPECT_EQ(version.param1, 2);
    EXPECT_EQ(version.param2, 2);
    // The panel board group has no sub-command 7: its negative answer passes too.
    EXPECT_EQ(passedFor(first + 1).second.subCommand, 0xFF);
    device.reset();
    web.reset();
  });
  EXPECT_EQ(status, 0);
}
