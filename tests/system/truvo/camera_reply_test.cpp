// What a VISCA camera sends back is the reply of the record that went to it:
// the Python camera's ACK and completion, inquiry answer or error free the
// channel at once and reach the workers' reply path with their record; a
// camera that keeps silent holds the channel for the record's time-out only,
// and its late answer, a stale sequence or another sender's datagram never
// answer the record in flight.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dal_vesk.h"
#include "device_root.h"
#include "netns.h"
#include "peer_fixture.h"

namespace {

const QString kLocal = QStringLiteral("127.0.0.1");
constexpr int kCamera = 52391;
constexpr int kLong = 60000;  // a time-out no round of these tests may reach (15 s on the scaled clock)

// Camera replies the workers passed on, as seq and hex payload.
std::vector<std::pair<int, std::string>> cameraReplies(const RecordCarrier& owner) {
  std::vector<std::pair<int, std::string>> out;
  for (const model_Protocoldata& r : owner.passedOn()) {
    if (r.command == 0xC7 || r.command == 0xC8) out.emplace_back(r.seq, r.payload.toHex().toStdString());
  }
  return out;
}

bool channelFree() {
  std::lock_guard<std::mutex> lock(biz_CMDSWork::HexCmdlock);
  return biz_CMDSWork::queueHexCmd.isEmpty() && biz_CMDSWork::bRetFlag;
}

// A camera the test speaks for: it keeps what arrives and answers only when told.
class QuietCamera {
 public:
  explicit QuietCamera(int port) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~QuietCamera() { close(fd_); }
  bool bound() const { return bound_; }
  // The next packet (waiting up to ms); empty if none came.
  QByteArray receive(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return {};
    char buffer[2048];
    socklen_t length = sizeof sender_;
    const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender_), &length);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
  }
  // Sends `hex` to whoever sent the last packet received.
  void answer(const char* hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    sendto(fd_, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&sender_),
           sizeof sender_);
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
  sockaddr_in sender_{};
};

}  // namespace

TEST(CameraReply, AckCompletionAnswerAndErrorAreTheRecordsReplies) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string log = root.root() + "/camera.log";
    PeerProcess camera({python(), peerScript("camera_peer.py"), "--log", log, "--visca", std::to_string(kCamera)},
                       root.root() + "/camera.out");
    ASSERT_TRUE(camera.waitForLog("ready", kPeerStartMs)) << camera.log();
    OwnedWorkers workers;
    dal_vesk vesk;
    ModelKovaQuarn model;
    model.timeoutMs = kLong;
    vesk.setCameraIndex(0);
    vesk.setCameraSite(model, 0, 1, 17, kLocal, kCamera);  // headed command: ACK, completion
    vesk.getWBType(kLong, 1, kLocal, kCamera);             // headed inquiry: answer
    vesk.setTrack(kLong, 1, 1, kLocal, kCamera);           // bare command
    const QByteArray bad = QByteArray::fromHex("820101ff");
    vesk.sendCmdDirect(kLong, 0xC7, 0x01, 0, 0, 0, kLocal, kCamera, bad, bad.size());  // error 90 60 02 FF
    // Had a reply not freed the channel, the next record would wait out 60 s.
    ASSERT_TRUE(workers.owner.waitFor([&] { return cameraReplies(workers.owner).size() == 4 && channelFree(); }, 10000))
        << cameraReplies(workers.owner).size() << " replies\n"
        << readText(log);
    const auto carried = workers.owner.carried();
    ASSERT_EQ(carried.size(), 4u);
    const auto replies = cameraReplies(workers.owner);
    const char* want[] = {"9041ff9051ff", "905002ff", "9041ff9051ff", "906002ff"};
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(replies[i].first, carried[i].seq);
      EXPECT_EQ(replies[i].second, want[i]);
    }
  });
  EXPECT_EQ(status, 0);
}

TEST(CameraReply, SilentCameraTimesOutAndStrayAnswersAnswerNothing) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    QuietCamera silent(kCamera), slow(kCamera + 1);
    ASSERT_TRUE(silent.bound() && slow.bound());
    OwnedWorkers workers;
    dal_vesk vesk;
    ModelKovaQuarn model;
    model.timeoutMs = 400;  // 100 ms on the scaled clock
    vesk.setCameraIndex(0);
    vesk.takeCameraView(model, 12, kLocal, kCamera);
    model.timeoutMs = kLong;
    vesk.setCameraIndex(1);
    vesk.takeCameraView(model, 13, kLocal, kCamera + 1);  // header sequence 0 of camera 1

    ASSERT_FALSE(silent.receive(5000).isEmpty());
    // The silent camera's record gives way after its time-out.
    const QByteArray packet = slow.receive(5000);
    ASSERT_EQ(packet.toHex().toStdString(),
              "0100000700000000"
              "8101043f020dff");
    // The first camera completes late, the second completes an earlier
    // packet, then sends its ACK alone: none of it answers the record in flight.
    silent.answer("9041ff");
    silent.answer("9051ff");
    slow.answer(
        "0111000300000007"
        "9051ff");
    slow.answer(
        "0111000300000000"
        "9041ff");
    usleep(300000);
    EXPECT_FALSE(channelFree());
    EXPECT_TRUE(cameraReplies(workers.owner).empty());
    // Its completion, with the packet's sequence, is the reply.
    slow.answer(
        "0111000300000000"
        "9051ff");
    ASSERT_TRUE(workers.owner.waitFor([&] { return channelFree() && cameraReplies(workers.owner).size() == 1; }, 5000));
    // ACK and completion may come in one datagram.
    vesk.takeCameraView(model, 14, kLocal, kCamera + 1);
    ASSERT_EQ(slow.receive(5000).toHex().toStdString(),
              "0100000700000001"
              "8101043f020eff");
    slow.answer(
        "0111000600000001"
        "9041ff9051ff");
    ASSERT_TRUE(workers.owner.waitFor([&] { return channelFree() && cameraReplies(workers.owner).size() == 2; }, 5000));
    const auto carried = workers.owner.carried();
    ASSERT_EQ(carried.size(), 3u);
    const auto replies = cameraReplies(workers.owner);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].first, carried[1].seq);
    EXPECT_EQ(replies[0].second, "9041ff9051ff");
    EXPECT_EQ(replies[1].first, carried[2].seq);
    EXPECT_EQ(replies[1].second, "9041ff9051ff");
  });
  EXPECT_EQ(status, 0);
}
