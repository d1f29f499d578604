// PTZ members: presets and focus reach the camera's VISCA packets, an empty
// address sends nothing, the AI switches reach their camera and are kept, a
// preset of all cameras goes to each listed address, the programme
// protection and the cameras' settings outlive the object, the camera state
// is answered from those settings, the preset pictures come and go (all of
// them at a factory reset), and search answers name their camera.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSignalSpy>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "camera_search.h"
#include "device_root.h"
#include "netns.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_objects.h"

namespace {

class PtzMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApp();
    PanelcoreProbe::instance().clear();
  }
  void TearDown() override { PanelcoreProbe::instance().clear(); }

  static QStringList payloads() {
    QStringList out;
    for (const QVariant& v : PanelcoreProbe::instance().queuedRecords()) out << v.toMap()["payload"].toString();
    return out;
  }

  TempDeviceRoot root_;
};

TEST_F(PtzMembers, PresetsAndFocusBecomeTheCamerasPackets) {
  CUiprocCommunication commu;
  commu.takeCameraView(12, "127.0.0.2");
  commu.clearCameraView(3, "127.0.0.2");
  commu.setCameraFocus(0, 2, 5, "127.0.0.2");
  commu.takeCameraView(12, "");
  const QStringList sent = payloads();
  ASSERT_EQ(sent.size(), 3);
  EXPECT_TRUE(sent[0].endsWith("8101043f020cff")) << sent[0].toStdString();
  EXPECT_TRUE(sent[1].endsWith("8101043f0003ff")) << sent[1].toStdString();
  EXPECT_TRUE(sent[2].endsWith("8101040825ff")) << sent[2].toStdString();
}

// A VISCA camera is reached on its stored port, an HTTP camera on port 80
// whatever port was stored for it, an unlisted address on the VISCA default.
TEST_F(PtzMembers, HttpCamerasAreReachedOnPort80) {
  {
    CUiSystemSet_VESK_Desktop sys;
    sys.setPTZConfig(1, QStringList{"127.0.0.2", "127.0.0.3"});
    sys.setPTZPortByIndex(0, 52381);
    sys.setPTZPortByIndex(1, 52382);
    sys.setPTZTypeByIndex(1, 3);
  }
  PanelcoreProbe::instance().clearCalls();
  CUiprocCommunication commu;
  commu.setCameraSite(0, 1, 17, "127.0.0.2");
  commu.setCameraSite(0, 1, 17, "127.0.0.3");
  commu.setCameraSite(0, 1, 17, "127.0.0.9");
  const QVariantList records = PanelcoreProbe::instance().queuedRecords();
  ASSERT_EQ(records.size(), 3);
  const int want[] = {52381, 80, 1259};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(records[i].toMap()["port"].toInt(), want[i]) << i;
}

TEST_F(PtzMembers, ProtectionIsKept) {
  {
    CUiSystemSet_VESK_Desktop sys;
    EXPECT_FALSE(sys.getPGMPTZProtect());
    sys.setPGMPTZProtect(1);
  }
  CUiSystemSet_VESK_Desktop later;
  EXPECT_TRUE(later.getPGMPTZProtect());
  later.setPGMPTZProtect(0);
  EXPECT_FALSE(later.getPGMPTZProtect());
}

// Tracking and the person frame of each camera go to that camera's address
// as VISCA on/off bytes, and are read back by a later object.
TEST_F(PtzMembers, AiSwitchesReachTheirCameraAndAreKept) {
  {
    CUiSystemSet_VESK_Desktop sys;
    sys.setPTZConfig(1, QStringList{"127.0.0.2", "127.0.0.3"});
  }
  PanelcoreProbe::instance().clearCalls();
  {
    CUiprocCommunication commu;
    EXPECT_FALSE(commu.getPTZTrack(0));
    EXPECT_FALSE(commu.getPTZHumanoidFrame(1));
    commu.dealPTZAI(0, 0, true);
    commu.dealPTZAI(1, 1, true);
    commu.dealPTZAI(1, 0, false);
    commu.dealPTZAI(2, 0, true);  // no third address: kept, nothing sent
  }
  const QVariantList records = PanelcoreProbe::instance().queuedRecords();
  ASSERT_EQ(records.size(), 3);
  struct Want {
    const char* ip;
    const char* packet;
  };
  const Want want[] = {{"127.0.0.2", "810a115402ff"}, {"127.0.0.3", "810a115602ff"}, {"127.0.0.3", "810a115403ff"}};
  for (int i = 0; i < 3; ++i) {
    const QVariantMap r = records[i].toMap();
    EXPECT_EQ(r["ip"].toString(), want[i].ip) << i;
    EXPECT_TRUE(r["payload"].toString().endsWith(want[i].packet)) << r["payload"].toString().toStdString();
  }
  CUiprocCommunication later;
  EXPECT_TRUE(later.getPTZTrack(0));
  EXPECT_FALSE(later.getPTZHumanoidFrame(0));
  EXPECT_FALSE(later.getPTZTrack(1));
  EXPECT_TRUE(later.getPTZHumanoidFrame(1));
  EXPECT_TRUE(later.getPTZTrack(2));
}

// A preset of every camera: each listed address gets it, an empty entry none;
// an unknown action sends nothing.
TEST_F(PtzMembers, ScenePresetGoesToEveryListedCamera) {
  {
    CUiSystemSet_VESK_Desktop sys;
    sys.setPTZConfig(1, QStringList{"127.0.0.2", "", "127.0.0.4"});
  }
  CUiprocCommunication commu;
  commu.dealPTZScene(2, 3);
  commu.dealPTZScene(1, 5);
  commu.dealPTZScene(3, 1);
  const QVariantList records = PanelcoreProbe::instance().queuedRecords();
  ASSERT_EQ(records.size(), 4);
  const char* want[][2] = {{"127.0.0.2", "8101043f0203ff"},
                           {"127.0.0.4", "8101043f0203ff"},
                           {"127.0.0.2", "8101043f0105ff"},
                           {"127.0.0.4", "8101043f0105ff"}};
  for (int i = 0; i < 4; ++i) {
    const QVariantMap r = records[i].toMap();
    EXPECT_EQ(r["ip"].toString(), want[i][0]) << i;
    EXPECT_TRUE(r["payload"].toString().endsWith(want[i][1])) << r["payload"].toString().toStdString();
  }
}

TEST_F(PtzMembers, CameraSettingsAreKeptAndOutOfRangeValuesRefused) {
  {
    CUiSystemSet_VESK_Desktop sys;
    EXPECT_EQ(sys.getPTZPortByIndex(2), 1259);
    EXPECT_EQ(sys.getPTZSpeedByIndex(2), 17);
    sys.setPTZPortByIndex(2, 5678);
    sys.setPTZSpeedByIndex(2, 8);
    sys.setPTZFocusByIndex(2, 0);
    sys.setPTZTypeByIndex(2, 3);
    sys.setPTZPortByIndex(2, 0);
    sys.setPTZPortByIndex(2, 65536);
    sys.setPTZSpeedByIndex(2, 0);
    sys.setPTZSpeedByIndex(2, 18);
    sys.setPTZTypeByIndex(2, 1);
  }
  CUiSystemSet_VESK_Desktop later;
  EXPECT_EQ(later.getPTZPortByIndex(2), 5678);
  EXPECT_EQ(later.getPTZSpeedByIndex(2), 8);
  EXPECT_EQ(later.getPTZFocusByIndex(2), 0);
  EXPECT_EQ(later.getPTZTypeByIndex(2), 3);
  EXPECT_EQ(later.getPTZPortByIndex(1), 1259);
}

// The stored state comes first; only a listed VISCA camera is asked its
// focus mode (the HTTP camera and an address beyond the list are not).
TEST_F(PtzMembers, CameraStateIsAnsweredFromTheSettings) {
  CUiSystemSet_VESK_Desktop sys;
  sys.setPTZConfig(2, QStringList{"10.0.0.1", "10.0.0.2"});
  sys.setPTZPortByIndex(0, 52381);
  sys.setPTZPortByIndex(1, 5678);
  sys.setPTZFocusByIndex(1, 0);
  sys.setPTZTypeByIndex(1, 3);
  CUiprocCommunication commu;
  QSignalSpy answers(&commu, &CUiprocCommunication::updateCameraState);
  commu.getCameraState(1, "10.9.9.9");
  commu.getCameraState(0, "10.0.0.1");
  commu.getCameraState(3, "10.0.0.4");  // beyond the list: the address asked about
  EXPECT_TRUE(answers.isEmpty());       // answered later, as a device answers
  for (int i = 0; i < 50 && answers.size() < 3; ++i) answers.wait(20);
  ASSERT_EQ(answers.size(), 3);
  EXPECT_EQ(answers[0][0].toString(), "1-3-10.0.0.2-5678-0");
  EXPECT_EQ(answers[1][0].toString(), "0-0-10.0.0.1-52381-1");
  EXPECT_EQ(answers[2][0].toString(), "3-0-10.0.0.4-1259-1");
  const QVariantList asked = PanelcoreProbe::instance().queuedRecords();
  ASSERT_EQ(asked.size(), 1);
  const QVariantMap question = asked[0].toMap();
  EXPECT_EQ(question["ip"].toString(), "10.0.0.1");
  EXPECT_EQ(question["port"].toInt(), 52381);
  EXPECT_EQ(question["payload"].toString(), "81090438ff");
}

TEST_F(PtzMembers, PresetPicturesAreStoredPerCameraAndCleared) {
  CUiprocCommunication commu;
  EXPECT_EQ(commu.getSceneImage("10.0.0.1", 1, 2), "");
  commu.setSceneImage("10.0.0.1", 1, 2, nullptr);
  const QString first = commu.getSceneImage("10.0.0.1", 1, 2);
  EXPECT_TRUE(first.startsWith("image://diskpicture/")) << first.toStdString();
  EXPECT_EQ(commu.getSceneImage("10.0.0.2", 2, 2), "") << "another camera's preset";
  commu.setSceneImage("10.0.0.1", 1, 2, nullptr);
  const QString second = commu.getSceneImage("10.0.0.1", 1, 2);
  EXPECT_FALSE(second.isEmpty());
  EXPECT_NE(second, first) << "a new store is a new address, so the page reloads it";
  commu.clearSceneImage(1, 2);
  EXPECT_EQ(commu.getSceneImage("10.0.0.1", 1, 2), "");
  commu.setSceneImage("10.0.0.1", 9, 2, nullptr);  // no such camera
  EXPECT_EQ(commu.getSceneImage("10.0.0.1", 9, 2), "");
}

// The factory reset removes every camera's preset pictures, and nothing else
// of the folder.
TEST_F(PtzMembers, FactoryResetRemovesEveryPresetPicture) {
  CUiprocCommunication commu;
  const std::pair<int, int> presets[] = {{1, 0}, {1, 4}, {3, 2}, {5, 4}};
  for (const auto& [camera, index] : presets)
    root_.writeFile("/usr/sddata/ptz/camera" + std::to_string(camera) + "_" + std::to_string(index) + ".png", "png");
  root_.writeFile("/usr/sddata/ptz/notes.txt", "kept");
  for (const auto& [camera, index] : presets) ASSERT_FALSE(commu.getSceneImage("10.0.0.1", camera, index).isEmpty());
  commu.clearSceneImage();
  for (const auto& [camera, index] : presets) {
    EXPECT_TRUE(commu.getSceneImage("10.0.0.1", camera, index).isEmpty()) << camera << "_" << index;
    EXPECT_FALSE(
        root_.exists("/usr/sddata/ptz/camera" + std::to_string(camera) + "_" + std::to_string(index) + ".png"));
  }
  EXPECT_TRUE(root_.exists("/usr/sddata/ptz/notes.txt"));
}

// A VISCA camera on one address and port: commands are answered with an ACK
// and the completion, inquiries with `inquiry` (nothing when empty), behind
// the reply header with the packet's sequence when the packet had a header.
// It keeps every packet it gets, as hexadecimal text.
class Camera {
 public:
  Camera(const char* host, int port, const char* inquiry = "905002ff") : inquiry_(QByteArray::fromHex(inquiry)) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, host, &a.sin_addr);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    thread_ = std::thread([this] { serve(); });
  }
  ~Camera() {
    running_ = false;
    thread_.join();
    close(fd_);
  }
  bool bound() const { return bound_; }
  QStringList packets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_;
  }

 private:
  void serve() {
    while (running_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buffer[2048];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n <= 0) continue;
      const QByteArray data(buffer, int(n));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        packets_ << QString::fromLatin1(data.toHex());
      }
      const bool headed = data.size() > 8 && data[0] == 0x01;
      const QByteArray packet = headed ? data.mid(8) : data;
      QList<QByteArray> answers;
      if (packet.size() > 2 && packet[1] == 0x09)
        answers << inquiry_;
      else
        answers << QByteArray::fromHex("9041ff") << QByteArray::fromHex("9051ff");
      for (QByteArray answer : answers) {
        if (answer.isEmpty()) continue;
        if (headed) answer = QByteArray::fromHex("011100") + char(answer.size()) + data.mid(4, 4) + answer;
        sendto(fd_, answer.constData(), size_t(answer.size()), 0, reinterpret_cast<sockaddr*>(&from), length);
      }
    }
  }

  const QByteArray inquiry_;
  int fd_ = -1;
  bool bound_ = false;
  std::atomic<bool> running_{true};
  std::thread thread_;
  mutable std::mutex mutex_;
  QStringList packets_;
};

// Waits for the camera's next packet after the `seen` it had; empty after 5 s.
QString nextPacket(const Camera& camera, int seen) {
  if (!until([&] { return camera.packets().size() > seen; }, 5000)) return QString();
  return camera.packets()[seen];
}

// Runs `body` in a private network namespace with the network side started:
// records go out from port 1001 to the cameras, their replies come back.
void withNetwork(const std::function<void()>& body) {
  const int status = run_in_private_netns([&] {
    ensureTestApp();
    PanelcoreProbe::instance().clear();
    ASSERT_TRUE(PanelcoreLink::instance().startNetwork());
    body();
    PanelcoreLink::instance().stopNetwork();
  });
  EXPECT_EQ(status, 0);
}

// Two VISCA cameras, 127.0.0.2 on port 52381 and 127.0.0.3 on 52382.
void listTwoCameras() {
  CUiSystemSet_VESK_Desktop sys;
  sys.setPTZConfig(1, QStringList{"127.0.0.2", "127.0.0.3"});
  sys.setPTZPortByIndex(0, 52381);
  sys.setPTZPortByIndex(1, 52382);
}

const char* const kMoveUp = "810106011e1d0301ff";  // up at speed 17

// setPtzPort gives the current camera's records its port while that camera
// stays current; the stored ports stay, so a camera chosen in between (the
// tally's, a scene load's) never takes another camera's port.
TEST(PtzCameras, PtzPortReachesTheCurrentCamera) {
  TempDeviceRoot root;
  withNetwork([] {
    listTwoCameras();
    Camera first("127.0.0.2", 52381), firstNew("127.0.0.2", 52391), second("127.0.0.3", 52382),
        secondNew("127.0.0.3", 52390);
    for (const Camera* c : {&first, &firstNew, &second, &secondNew}) ASSERT_TRUE(c->bound());
    struct Step {
      int current;  // setCameraIndex
      int port;     // setPtzPort, 0 none
      const char* moved;
      const Camera* reached;
    } steps[] = {
        {1, 52390, "127.0.0.3", &secondNew},  // the current camera's records go to the port given
        {1, 0, "127.0.0.3", &secondNew},      // ... while it stays current
        {1, 70000, "127.0.0.3", &secondNew},  // no such port: refused
        {0, 0, "127.0.0.3", &second},         // another camera current: the second on its own port
        {0, 52391, "127.0.0.3", &second},     // the port is the first camera's now
        {0, 0, "127.0.0.2", &firstNew},
    };
    CUiprocCommunication commu;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.port);
      commu.setCameraIndex(step.current);
      if (step.port) commu.setPtzPort(step.port);
      const int seen = step.reached->packets().size();
      commu.setCameraSite(0, 1, 17, step.moved);
      const QString packet = nextPacket(*step.reached, seen);
      EXPECT_TRUE(packet.startsWith("01000009") && packet.endsWith(kMoveUp)) << packet.toStdString();
    }
    // The start-up questions to the current camera take its port too.
    commu.setCameraIndex(1);
    commu.setPtzPort(52390);
    const int seen = secondNew.packets().size();
    commu.initCameraTimes("127.0.0.3", 2);
    EXPECT_EQ(nextPacket(secondNew, seen), "81090438ff");
    CUiSystemSet_VESK_Desktop sys;
    EXPECT_EQ(sys.getPTZPortByIndex(0), 52381);
    EXPECT_EQ(sys.getPTZPortByIndex(1), 52382);
  });
}

// After a view save (preset 12 in both cameras) each camera gets its tally
// state behind the next number of its own sequence; a tally for a preset a
// camera did not store leaves that camera alone.
TEST(PtzCameras, ViewTallyGoesToTheCamerasThatStoredThePreset) {
  TempDeviceRoot root;
  withNetwork([] {
    listTwoCameras();
    Camera first("127.0.0.2", 52381), second("127.0.0.3", 52382);
    ASSERT_TRUE(first.bound() && second.bound());
    CUiprocCommunication commu;
    commu.setCameraIndex(0);
    commu.setCameraSite(0, 1, 17, "127.0.0.2");  // the two sequences apart
    commu.setCameraView(12, "127.0.0.2");
    commu.setCameraIndex(1);
    commu.setCameraView(12, "127.0.0.3");
    commu.setCameraViewTally(QVariantList{1, 3}, 12);
    commu.setCameraViewTally(QVariantList{0, 0}, 13);  // neither stored 13
    commu.setCameraView(13, "127.0.0.3");
    commu.setCameraViewTally(QVariantList{1, 4}, 13);  // only the second did
    commu.setCameraIndex(0);
    commu.takeCameraView(12, "127.0.0.2");  // marks the end
    ASSERT_TRUE(until([&] { return first.packets().size() >= 4 && second.packets().size() >= 4; }, 10000))
        << first.packets().join(' ').toStdString() << " / " << second.packets().join(' ').toStdString();
    // Sequence number of a headed packet.
    auto sequence = [](const QString& packet) { return packet.mid(8, 8).toUInt(nullptr, 16); };
    struct Want {
      const Camera* camera;
      QStringList packets;  // without their headers
    } wants[] = {
        {&first, {kMoveUp, "8101043f010cff", "81017e010a0001ff", "8101043f020cff"}},
        {&second, {"8101043f010cff", "81017e010a0003ff", "8101043f010dff", "81017e010a0004ff"}},
    };
    for (const Want& want : wants) {
      const QStringList got = want.camera->packets();
      ASSERT_EQ(got.size(), want.packets.size()) << got.join(' ').toStdString();
      for (int i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].mid(16), want.packets[i]) << i;
        EXPECT_EQ(sequence(got[i]), sequence(got[0]) + uint(i)) << got.join(' ').toStdString();
      }
    }
  });
}

// The stored state answers at once; a VISCA camera's focus mode answers again
// (manual against the stored auto, auto against the stored manual). A silent
// camera, an HTTP camera (not asked) and a question overtaken by one about
// another camera leave the stored answer alone.
TEST(PtzCameras, CameraStateAsksTheCamera) {
  TempDeviceRoot root;
  withNetwork([] {
    listTwoCameras();
    {
      CUiSystemSet_VESK_Desktop sys;
      sys.setPTZConfig(1, QStringList{"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"});
      sys.setPTZFocusByIndex(1, 0);
      sys.setPTZPortByIndex(2, 52383);
      sys.setPTZTypeByIndex(2, 3);
      sys.setPTZPortByIndex(3, 52384);
      sys.setPTZFocusByIndex(3, 0);
    }
    Camera manual("127.0.0.2", 52381, "905003ff"), silent("127.0.0.3", 52382, ""), http("127.0.0.4", 52383),
        automatic("127.0.0.5", 52384, "905002ff");
    ASSERT_TRUE(manual.bound() && silent.bound() && http.bound() && automatic.bound());
    auto viscaPackets = [&] { return manual.packets().size() + silent.packets().size() + automatic.packets().size(); };
    CUiprocCommunication commu;
    commu.bizConnect();
    QSignalSpy answers(&commu, &CUiprocCommunication::updateCameraState);
    struct Case {
      QList<int> asked;
      QStringList answered;
    } cases[] = {
        {{0}, {"0-0-127.0.0.2-52381-1", "0-0-127.0.0.2-52381-0"}},
        {{1}, {"1-0-127.0.0.3-52382-0"}},
        {{2}, {"2-3-127.0.0.4-52383-1"}},
        {{3}, {"3-0-127.0.0.5-52384-0", "3-0-127.0.0.5-52384-1"}},
        {{0, 1}, {"0-0-127.0.0.2-52381-1", "1-0-127.0.0.3-52382-0"}},
        {{0, 2}, {"0-0-127.0.0.2-52381-1", "2-3-127.0.0.4-52383-1"}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.answered.join(' ').toStdString());
      answers.clear();
      const int before = manual.packets().size(), asked = viscaPackets();
      for (int camera : c.asked) commu.getCameraState(camera, "");
      // A move to the first camera goes out once every question has been
      // answered or has timed out.
      const int seen = before + c.asked.count(0);
      commu.setCameraSite(0, 10, 0, "127.0.0.2");
      ASSERT_FALSE(nextPacket(manual, seen).isEmpty());
      until([&] { return answers.size() >= c.answered.size(); }, 2000);
      until([] { return false; }, 200);  // nothing more
      QStringList got;
      for (const QList<QVariant>& args : answers) got << args[0].toString();
      EXPECT_EQ(got, c.answered);
      const int questions = c.asked.size() - c.asked.count(2);
      EXPECT_EQ(viscaPackets(), asked + questions + 1);
    }
    EXPECT_TRUE(http.packets().isEmpty());
    EXPECT_EQ(silent.packets().value(0), "81090438ff");
  });
}

TEST(CameraSearchAnswer, NamesItsCamera) {
  const QHostAddress sender("127.0.0.1");
  const QByteArray fields = QByteArrayLiteral("MAC:00-01\xFFIPADR:");
  struct Case {
    QByteArray datagram;
    QString address;
  } cases[] = {
      {"\x02" + fields + "192.168.5.163\xFFNAME:CAM1\xFF\x03", "192.168.5.163"},
      {"\x02" + fields + "192.168.5.300\xFF\x03", ""},
      {"\x02" + fields + "192.168.5\xFF\x03", ""},
      {"\x02" + fields + "a.b.c.d\xFF\x03", ""},
      {QByteArrayLiteral("\x02MAC:00-01\xFF\x03"), "127.0.0.1"},  // no address field: the sender
      {QByteArrayLiteral("\x90\x41\xFF"), ""},                    // a VISCA reply
      {CameraSearch::enquiry(), ""},                              // our own question
  };
  for (const Case& c : cases)
    EXPECT_EQ(CameraSearch::answerAddress(c.datagram, sender), c.address) << c.datagram.toHex().toStdString();
}

}  // namespace
