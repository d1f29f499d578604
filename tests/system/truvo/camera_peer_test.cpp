// PTZ camera records carried to a camera written from the protocol texts:
// VISCA over IP datagrams and HTTP requests.
#include <QJsonArray>
#include <algorithm>

#include "dal_vesk.h"
#include "device_root.h"
#include "netns.h"
#include "peer_fixture.h"

namespace {

const QString kLocal = QStringLiteral("127.0.0.1");
constexpr int kCameraA = 52381, kCameraB = 52382, kHttp = 8080;

// One packet as the camera logged it. Without a header, headed is false and seq is -1.
struct Packet {
  int camera;
  bool headed;
  qint64 seq;
  std::string packet;
  std::string problem;
};

// Keeps the log's order and skips lines without a "camera" field. The sequence number is read as a
// double because 0xFFFFFFFF does not fit the int that toInt() gives, while a double holds it
// exactly.
std::vector<Packet> viscaLog(const std::string& path) {
  std::vector<Packet> out;
  for (const QJsonObject& line : jsonLines(path)) {
    if (!line.contains("camera")) continue;
    const QJsonValue header = line.value("header");
    out.push_back({line.value("camera").toInt(), header.isObject(),
                   header.isObject() ? qint64(header.toObject().value("seq").toDouble()) : -1,
                   line.value("packet").toString().toStdString(), line.value("problem").toString().toStdString()});
  }
  return out;
}

}  // namespace

TEST(CameraPeer, ViscaSequenceRisesPerCameraAndRestartsAfterInit) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string log = root.root() + "/camera.log";
    // The ports' order numbers the cameras in the log: kCameraA is camera 0, kCameraB camera 1.
    PeerProcess camera({python(), peerScript("camera_peer.py"), "--log", log, "--visca", std::to_string(kCameraA),
                        std::to_string(kCameraB)},
                       root.root() + "/camera.out");
    // A datagram sent before the camera listens would be lost, so nothing is sent until it reports
    // ready.
    ASSERT_TRUE(camera.waitForLog("ready", kPeerStartMs)) << camera.log();
    OwnedWorkers workers;
    dal_vesk vesk;
    ModelKovaQuarn model;

    // The index goes with the port in each block of calls below. Sequence numbers are counted
    // apart for each camera: after B's two packets, A goes on with 1.
    vesk.setCameraIndex(0);
    vesk.setCameraView(model, 3, kLocal, kCameraA);  // A 0
    vesk.setCameraIndex(1);
    vesk.takeCameraView(model, 3, kLocal, kCameraB);       // B 0
    vesk.setCameraSite(model, 0, 5, 9, kLocal, kCameraB);  // B 1
    vesk.setCameraIndex(0);
    vesk.setCameraZoom(model, 0, 2, 3, kLocal, kCameraA);   // A 1
    vesk.getWBType(3000, 1, kLocal, kCameraA);              // A 2
    vesk.setTrack(3000, 1, 1, kLocal, kCameraA);            // bare
    // One call, two packets, so the nine calls make ten. A's count starts again at 0 after it,
    // while B's goes on to 2.
    vesk.initCameraTimes(kLocal, kCameraA, 1);              // bare, then FF FF FF FF
    vesk.setCameraFocus(model, 0, 2, 4, kLocal, kCameraA);  // A 0 again
    vesk.setCameraIndex(1);
    vesk.setCameraColor(model, 1, 1, kLocal, kCameraB);  // B 2
    ASSERT_TRUE(workers.settle(10, 30000, 10));
    workers.owner.stop();

    const std::vector<Packet> got = viscaLog(log);
    // The loop below indexes want by got's size, so any other count has to end the test here.
    ASSERT_EQ(got.size(), 10u) << readText(log);
    struct Want {
      int camera;
      qint64 seq;  // -1: bare packet
      const char* packet;
    };
    // In the order of the calls, across both cameras. The arguments show in the bytes: setting
    // view 3 ends in 0103ff and taking it in 0203ff, zoom 2, 3 gives the byte 23, and focus 2, 4
    // gives 24. The sequence 0xFFFFFFFF stays positive in a qint64, so it is not mistaken for the
    // -1 of a bare packet.
    const Want want[] = {
        {0, 0, "8101043f0103ff"},   {1, 0, "8101043f0203ff"},      {1, 1, "810106010f0f0203ff"},
        {0, 1, "8101040723ff"},     {0, 2, "81090435ff"},          {0, -1, "810a115401ff"},
        {0, -1, "81090438ff"},      {0, 0xFFFFFFFF, "81090435ff"}, {0, 0, "8101040824ff"},
        {1, 2, "81017e010a0001ff"},
    };
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].problem, "");
      EXPECT_EQ(got[i].camera, want[i].camera);
      EXPECT_EQ(got[i].headed, want[i].seq >= 0);
      if (want[i].seq >= 0) {
        EXPECT_EQ(got[i].seq, want[i].seq);
      }
      std::string expected = want[i].packet;
      expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
      EXPECT_EQ(got[i].packet, expected);
    }
    // Every packet was completed by the camera and the completion came back
    // with the record it answers.
    const auto carried = workers.owner.carried();
    const auto replies = workers.owner.replies();
    // Must stop the test on a mismatch, as the loop reads both lists by one index.
    ASSERT_EQ(replies.size(), carried.size());
    for (size_t i = 0; i < carried.size(); ++i) {
      EXPECT_EQ(replies[i].seq, carried[i].seq);
      EXPECT_EQ(replies[i].command, carried[i].command);
    }
  });
  EXPECT_EQ(status, 0);
}

TEST(CameraPeer, HttpTextsDecode) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string log = root.root() + "/camera.log";
    PeerProcess camera({python(), peerScript("camera_peer.py"), "--log", log, "--http", std::to_string(kHttp)},
                       root.root() + "/camera.out");
    ASSERT_TRUE(camera.waitForLog("ready", kPeerStartMs)) << camera.log();
    // Requests need a listening TCP port, so this is awaited besides the camera's ready line.
    ASSERT_TRUE(waitForTcpPort(kHttp, 5000));
    OwnedWorkers workers;
    dal_vesk vesk;
    // With connect type 3 the same calls go out as HTTP command texts instead of VISCA packets.
    vesk.setConnectType(3);
    ModelKovaQuarn model;
    vesk.setCameraSite(model, 0, 1, 17, kLocal, kHttp);
    vesk.setCameraSite(model, 0, 7, 15, kLocal, kHttp);
    vesk.setCameraSite(model, 0, 4, 15, kLocal, kHttp);
    vesk.setCameraZoom(model, 0, 3, 2, kLocal, kHttp);
    vesk.setCameraFocus(model, 0, 2, 0, kLocal, kHttp);
    vesk.takeCameraView(model, 7, kLocal, kHttp);
    // This call accounts for two texts, TLG:1 and TLR:0, which is why nine calls give ten records.
    vesk.setCameraColor(model, 1, 3, kLocal, kHttp);
    vesk.setGain(3000, 1, 6, kLocal, kHttp);
    vesk.setShutterType(3000, 1, 12, kLocal, kHttp);
    ASSERT_TRUE(workers.settle(10, 30000, 10));
    workers.owner.stop();

    std::vector<std::string> texts;
    for (const QJsonObject& line : jsonLines(log)) {
      if (line.contains("http")) texts.push_back(line.value("http").toString().toStdString());
    }
    // Compared in the order sent. Small numbers are padded to two digits: view 7 becomes #R07 and
    // gain 6 OGU:06.
    EXPECT_EQ(texts, (std::vector<std::string>{"#PTS5099", "#PTS5007", "#APC80008000", "#Z36", "OAF:1", "#R07", "TLG:1",
                                               "TLR:0", "OGU:06", "OSJ:03:12"}));
    // Each answer body is the command text; it came back with its record.
    const auto carried = workers.owner.carried();
    const auto replies = workers.owner.replies();
    ASSERT_EQ(replies.size(), carried.size());
    for (size_t i = 0; i < carried.size(); ++i) {
      EXPECT_EQ(replies[i].seq, carried[i].seq);
      EXPECT_EQ(replies[i].payload.toStdString(), texts[i]);
    }
  });
  EXPECT_EQ(status, 0);
}
