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
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>

#include "dal_updatetool.h"
#include "dal_vesk.h"
#include "dal_yarro1.h"
#include "dal_zorv.h"
#include "device_root.h"
#include "netns.h"
#include "owned_workers.h"
#include "peer_process.h"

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

// controld in the namespace's loopback, with serial port 0 on a pty. An FPGA
// image hands the configuration flash over with two GPIO lines and insmod: the
// lines are files in the device root and a stand-in insmod comes first on PATH.
class Controld {
 public:
  explicit Controld(const TempDeviceRoot& root) {
    pty_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    grantpt(pty_);
    unlockpt(pty_);
    const std::string tty = root.prepare("/dev/ttyS8");
    if (symlink(ptsname(pty_), tty.c_str()) != 0) ADD_FAILURE() << "no pty for serial port 0";
    root.prepare("/sys/class/gpio/gpio106/value");
    root.prepare("/sys/class/gpio/gpio154/value");
    const std::string insmod = root.prepare("/sim-bin/insmod");
    root.writeFile("/sim-bin/insmod", "#!/bin/sh\nprintf 'insmod %s\\n' \"$*\" >> \"$DEVICE_ROOT/insmod.log\"\n");
    chmod(insmod.c_str(), 0755);
    const char* path = getenv("PATH");
    process_ = std::make_unique<PeerProcess>(
        std::vector<std::string>{CONTROLD_PATH}, root.root() + "/controld.log",
        std::vector<std::string>{"DEVICE_SIM=1", "DEVICE_ROOT=" + root.root(),
                                 "PATH=" + root.root() + "/sim-bin:" + (path ? path : "/usr/bin:/bin")});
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

// The channel is free with nothing waiting.
bool deviceQueueIdle() {
  std::lock_guard<std::mutex> lock(biz_CMDSWork::HexCmdlock);
  return biz_CMDSWork::queueHexCmd.isEmpty() && biz_CMDSWork::bRetFlag;
}

// Where the answer to a carried record stands among the replies (its seq and
// command); -1 when none came, -2 when more than one did.
int answerIndex(const model_Protocoldata& sent, const std::vector<model_Protocoldata>& replies) {
  int found = -1;
  for (size_t i = 0; i < replies.size(); ++i) {
    if (replies[i].seq != sent.seq || replies[i].command != sent.command) continue;
    if (found >= 0) return -2;
    found = int(i);
  }
  return found;
}

// Runs the rows through a fresh owner against controld and checks each
// carried record's answer; the daemon serves one channel in order, so the
// answers come in the order of the rows. `after` checks the device root once
// every answer is in.
void runRoundTrip(const std::vector<Row>& rows, const std::function<void(const TempDeviceRoot&)>& after = {}) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    Controld controld(root);
    OwnedWorkers workers;
    TestOwner& owner = workers.owner;
    Builders b;

    // Ready when the panel board group answers its version (one probe
    // waiting at a time); then the probes still waiting go out and the
    // channel is free, so the rows are the next records carried.
    const auto readyBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (owner.replies().empty() && std::chrono::steady_clock::now() < readyBy) {
      if (deviceQueueIdle()) b.tool.read_ComBoard_SoftWareVer(800);
      owner.waitFor([&] { return !owner.replies().empty(); }, 300);
    }
    ASSERT_FALSE(owner.replies().empty()) << controld.log();
    ASSERT_TRUE(owner.waitFor(deviceQueueIdle, 30000));
    const size_t first = owner.carriedCount();

    for (const Row& row : rows) row.call(b);
    const bool allOut = owner.waitFor([&] { return owner.carriedCount() >= first + rows.size(); }, 60000);
    // Every answer due; a row that must stay unanswered is followed by an
    // answered one, whose answer shows the daemon is past it.
    auto answered = [&] {
      const auto carried = owner.carried();
      const auto replies = owner.replies();
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].answer != Answer::None && answerIndex(carried[first + i], replies) == -1) return false;
      return true;
    };
    const bool allAnswered = allOut && owner.waitFor(answered, 60000);
    owner.stop();
    ASSERT_TRUE(allOut) << owner.carriedCount() - first << " of " << rows.size() << " carried\n" << controld.log();
    EXPECT_TRUE(allAnswered) << controld.log();

    const auto carried = owner.carried();
    const auto replies = owner.replies();
    int lastAnswer = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      const model_Protocoldata& sent = carried[first + i];
      SCOPED_TRACE(std::string(row.name) + " seq " + std::to_string(sent.seq));
      const int at = answerIndex(sent, replies);
      if (row.answer == Answer::None) {
        EXPECT_EQ(at, -1);
        continue;
      }
      ASSERT_GE(at, 0) << (at == -2 ? "answered more than once" : "no answer");
      EXPECT_GT(at, lastAnswer) << "answered out of order";
      lastAnswer = at;
      const model_Protocoldata& a = replies[size_t(at)];
      const uint8_t got[4] = {a.subCommand, a.param1, a.param2, a.param3};
      const uint8_t request[4] = {sent.subCommand, sent.param1, sent.param2, sent.param3};
      const uint8_t negative[4] = {0xFF, 0xFF, 0xFF, 0xFF};
      switch (row.answer) {
        case Answer::Negative:
          EXPECT_EQ(0, memcmp(got, negative, 4));
          break;
        case Answer::Echo:
          EXPECT_EQ(0, memcmp(got, request, 4))
              << int(got[0]) << " " << int(got[1]) << " " << int(got[2]) << " " << int(got[3]);
          break;
        case Answer::Bytes:
          EXPECT_EQ(0, memcmp(got, row.bytes, 4))
              << int(got[0]) << " " << int(got[1]) << " " << int(got[2]) << " " << int(got[3]);
          break;
        default:
          break;
      }
    }
    if (after) after(root);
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
      // 0xF0 0x0C and 0xB4 are no blocks the device takes: consumed, unanswered.
      {"setEdidInputPort block: consumed, unanswered",
       [](Builders& b) { b.vesk.setEdidInputPort(0, 1, b.kova); },
       Answer::None,
       {}},
      {"zorv setStreamOnoff block (0xF0 0xB4): consumed, unanswered",
       [](Builders& b) { b.zorv.setStreamOnoff(b.zorvModel, 1, "rtmp://127.0.0.1/live", "key"); },
       Answer::None,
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
  // A raw FPGA configuration image for the configuration flash (device 0):
  // a 128-byte header (the FPGA kind's GUID, the payload size big-endian at
  // byte 48, the device id at byte 52), then the payload. The stream goes in
  // blocks of 1024 data bytes numbered from 0, the last padded with zeros.
  static const uint8_t kFpgaGuid[16] = {0x62, 0x05, 0x7F, 0x97, 0x28, 0x63, 0x45, 0xEC,
                                        0x8A, 0x7B, 0xD2, 0xB3, 0x8D, 0x90, 0x14, 0xEC};
  QByteArray payload(3000, Qt::Uninitialized);
  for (int i = 0; i < payload.size(); ++i) payload[i] = char(i * 31 + 7);
  QByteArray header(128, '\0');
  memcpy(header.data(), kFpgaGuid, sizeof kFpgaGuid);
  for (int k = 0; k < 4; ++k) header[48 + k] = char(uint32_t(payload.size()) >> (24 - 8 * k));
  header[52] = 0;
  QByteArray stream = header + payload;
  stream.append((1024 - stream.size() % 1024) % 1024, '\0');

  // Each block is answered positively (its own request echoed) once it is
  // written; the generous time-out only paces the blocks one by one.
  std::vector<Row> rows;
  for (int n = 0; n * 1024 < stream.size(); ++n) {
    rows.push_back({"FPGA image block",
                    [stream, n](Builders& b) { b.tool.write_FPGA_Data(0, n, stream.mid(n * 1024, 1024), 40000); },
                    Answer::Echo,
                    {}});
  }
  ASSERT_EQ(rows.size(), 4u);
  rows.push_back({"valid length after the image",
                  [](Builders& b) { b.tool.read_FPGA_ValidDataLen(0, 800); },
                  Answer::Bytes,
                  {0xA3, 0, 1024 >> 8, 1024 & 0xFF}});
  rows.push_back({"still in step after the blocks",
                  [](Builders& b) { b.tool.read_ComBoard_SoftWareVer(800); },
                  Answer::Bytes,
                  {0x03, 2, 2, 0}});
  runRoundTrip(rows, [&payload](const TempDeviceRoot& root) {
    // The payload, and nothing of the header or the padding, at the start of
    // the flash; the rest of the first erased block stays erased.
    const std::string flash = root.readFile("/dev/mtd0");
    ASSERT_GE(flash.size(), 4096u);
    std::string expected = payload.toStdString();
    expected.resize(4096, '\xFF');
    const auto differ = std::mismatch(expected.begin(), expected.end(), flash.begin());
    EXPECT_TRUE(differ.first == expected.end()) << "flash differs at byte " << differ.first - expected.begin();
  });
}

TEST(ControldRoundTrip, RepliesThatPassTheFilterComeOutOfTheReceiveLoop) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    Controld controld(root);
    OwnedWorkers workers;
    TestOwner& owner = workers.owner;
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
  });
  EXPECT_EQ(status, 0);
}

// controld gone and started again: the record that went out while it was
// down is never answered, and the first answer after that tells the owner
// that the switcher is back, once; answers while it runs tell nothing.
TEST(ControldRoundTrip, TheFirstAnswerAfterControldWasGoneTellsItIsBack) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    auto controld = std::make_unique<Controld>(root);
    resetClassState<biz_CMDSWork>();
    resetClassState<biz_CMDWork_web>();
    ScaledClock clock(250);
    biz_CMDSWork device;
    biz_CMDWork_web web;
    TestOwner owner({});
    std::atomic<int> back{0};
    owner.setSwitcherBackHandler([&back] { ++back; });
    owner.start(device, web);
    Dal_UpdateTool tool;
    // One version question at a time until one is answered, then `more` more.
    auto answered = [&](int more) {
      const size_t before = owner.passedOnCount();
      for (int i = 0; i < 40 && owner.passedOnCount() == before; ++i) {
        tool.read_ComBoard_SoftWareVer(800);
        owner.waitFor([&] { return owner.passedOnCount() > before; }, 500);
      }
      for (int i = 0; i < more; ++i) {
        const size_t now = owner.passedOnCount();
        tool.read_ComBoard_SoftWareVer(800);
        owner.waitFor([&] { return owner.passedOnCount() > now; }, 5000);
      }
      return owner.passedOnCount() > before;
    };
    ASSERT_TRUE(answered(0)) << controld->log();
    // The first start's probes may have gone unanswered, and on a busy
    // machine an answer can come after its time-out, to the next question:
    // the count is taken once a question was answered while it stood still.
    int afterStart = -1;
    for (int i = 0; i < 10 && afterStart != back; ++i) {
      afterStart = back;
      ASSERT_TRUE(answered(1)) << controld->log();
      ASSERT_TRUE(owner.waitFor(deviceQueueIdle, 20000));
    }
    ASSERT_EQ(afterStart, back) << "the start's answers never settled";

    controld.reset();
    const size_t carried = owner.carriedCount();
    tool.read_ComBoard_SoftWareVer(800);
    ASSERT_TRUE(owner.waitFor([&] { return owner.carriedCount() > carried && deviceQueueIdle(); }, 20000));
    EXPECT_EQ(back, afterStart);

    unlink((root.root() + "/dev/ttyS8").c_str());  // the new controld's serial port 0
    controld = std::make_unique<Controld>(root);
    ASSERT_TRUE(answered(2)) << controld->log();
    ASSERT_TRUE(owner.waitFor([&] { return back == afterStart + 1; }, 5000));
    owner.stop();
    EXPECT_EQ(back, afterStart + 1) << "told once";
  });
  EXPECT_EQ(status, 0);
}
