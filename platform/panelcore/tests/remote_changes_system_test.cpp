// What another client of the real controld changes reaches this program's
// objects, in a private network namespace with the simulated boards: a
// request to UDP port 1000 from a client of its own, controld's copy of its
// answer on port 1001, the signal the screens follow. One request of each
// kind the screens show: a layer switched, the transition, the mixer, the
// key, a panel key (the panel lock is MENU held).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSignalSpy>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "device_root.h"
#include "netns.h"
#include "panelcore_link.h"
#include "simulated_device.h"
#include "test_app.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

// One request frame "<T...>" with its sum.
std::string requestFrame(int command, int sub, int d0, int d1, int d2) {
  const int bytes[7] = {0, 9, command, sub, d0, d1, d2};
  int sum = 0;
  std::string frame = "<T";
  char hex[3];
  for (int b : bytes) {
    sum += b;
    snprintf(hex, sizeof hex, "%02x", b & 0xFF);
    frame += hex;
  }
  snprintf(hex, sizeof hex, "%02x", sum & 0xFF);
  return frame + hex + ">";
}

// A request of another client (a socket of its own), with the block that
// follows it (data bytes and their sum) for a block command; whether
// controld answered it within waitMs (a panel key event has no answer).
bool fromAnotherClient(int command, int sub, int d0, int d1, int d2, const std::vector<uint8_t>& block = {},
                       int waitMs = 5000) {
  std::string bytes = requestFrame(command, sub, d0, d1, d2);
  if (!block.empty()) {
    int sum = 0;
    for (uint8_t b : block) {
      bytes += char(b);
      sum += b;
    }
    bytes += char(sum & 0xFF);
  }
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(1000);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  pollfd p{fd, POLLIN, 0};
  const bool answered = poll(&p, 1, waitMs) > 0;
  close(fd);
  return answered;
}

bool controldAnswers(int ms) {
  for (int waited = 0; waited < ms; waited += 200)
    if (fromAnotherClient(0xA2, 0x18, 0, 0, 0, {}, 200)) return true;
  return false;
}

struct Remote {
  const char* what;
  std::vector<int> request;      // command, sub-command, d0, d1, d2
  std::vector<uint8_t> block;    // the block a block command carries
  const char* signal;            // "Type.signal" the screens follow
  std::vector<QVariant> args;    // its arguments (those given)
};

TEST(RemoteChangesSystem, EachKindTheScreensShowReachesTheirObjects) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    setenv("DEVICE_SIM", "1", 1);
    SimulatedDevice device(root, {BOARD_SIM_PATH, CONTROLD_PATH}, {"DEVICE_SIM=1"});
    ASSERT_TRUE(device.boardsUp()) << readText(device.boardsLog());
    ASSERT_TRUE(controldAnswers(15000)) << readText(device.controldLog());

    ensureTestApp();
    CUiSwitchSet_VESK_Desktop switcher;
    CUiTransSet_VESK_Desktop trans;
    CUiAudioSet_VESK_Desktop audio;
    UiprocScene scene;
    CUiInputSet_VESK_Desktop input;
    UiprocDealKeyBoard keys;
    QObject* objects[] = {&switcher, &trans, &audio, &scene, &input, &keys};
    for (QObject* o : objects) QMetaObject::invokeMethod(o, "bizConnect");
    ASSERT_TRUE(PanelcoreLink::instance().startNetwork());

    // The downstream key on, its hue window (Max 1984, Min 1600, Margin 200) high byte first.
    const std::vector<uint8_t> key = {1, 2, 0, 0, 0x07, 0xC0, 0x06, 0x40, 0x00, 0xC8, 1};
    const Remote remotes[] = {
        {"layer B on", {0x75, 0x1C, 1, 1, 0}, {}, "CUiSwitchSet_VESK_Desktop.updatePIPOnOff", {1, 1}},
        {"layer B off", {0x75, 0x1C, 1, 0, 0}, {}, "CUiSwitchSet_VESK_Desktop.updatePIPOnOff", {1, 0}},
        {"direct work mode", {0x78, 0x12, 0, 0, 0}, {}, "CUiTransSet_VESK_Desktop.updateWorkModel", {0}},
        {"transition time 2.5 s", {0x78, 0x0A, 0xC4, 0x09, 0}, {}, "CUiTransSet_VESK_Desktop.updateEffectTime", {25}},
        {"transition effect 6", {0x78, 0x06, 6, 0, 0}, {}, "CUiTransSet_VESK_Desktop.updateEffectMode", {6}},
        {"HDMI 3 volume 70", {0x81, 0x0E, 2, 70, 0}, {}, "CUiAudioSet_VESK_Desktop.updateAudioVolumn", {2, 70}},
        {"earphone off", {0x81, 0x04, 9, 0, 0}, {}, "CUiAudioSet_VESK_Desktop.updateAudioOnOff", {9, false}},
        {"downstream key on",
         {0xF0, 0x16, 0, int(key.size()) + 1, 0},
         key,
         "UiprocScene.updateDskInfo",
         {QString("1-2-0-0-192-7-64-6-200-0")}},
        {"downstream key reads the layers", {0xF0, 0x16, 0, int(key.size()) + 1, 0}, key,
         "CUiInputSet_VESK_Desktop.sigUpdateSelectLayerIndex", {int(UiprocEnum::E_LAYER_LAYERB)}},
        {"MENU pressed", {0x22, 0x01, UiprocEnum::E_KEY_MENU, 1, 0}, {}, "UiprocDealKeyBoard.updateButtonClick",
         {int(UiprocEnum::E_KEY_MENU), 1}},
        {"MENU released", {0x22, 0x01, UiprocEnum::E_KEY_MENU, 2, 0}, {}, "UiprocDealKeyBoard.updateButtonClick",
         {int(UiprocEnum::E_KEY_MENU), 2}},
    };
    for (const Remote& r : remotes) {
      SCOPED_TRACE(r.what);
      const std::string name(r.signal);
      const std::string type = name.substr(0, name.find('.')), signal = name.substr(name.find('.') + 1);
      std::unique_ptr<QSignalSpy> spy;
      for (QObject* o : objects) {
        const QMetaObject* meta = o->metaObject();
        if (type != meta->className()) continue;
        for (int m = meta->methodOffset(); m < meta->methodCount(); ++m)
          if (meta->method(m).name() == signal.c_str()) spy = std::make_unique<QSignalSpy>(o, meta->method(m));
      }
      ASSERT_TRUE(spy);
      const auto& q = r.request;
      // A key event has no answer; the others' answers are copied.
      const bool keyEvent = q[0] == 0x22;
      const bool answered = fromAnotherClient(q[0], q[1], q[2], q[3], q[4], r.block, keyEvent ? 0 : 5000);
      EXPECT_TRUE(answered || keyEvent) << readText(device.controldLog());
      ASSERT_TRUE(until(
          [&] {
            for (const QList<QVariant>& got : *spy) {
              bool same = got.size() >= int(r.args.size());
              for (size_t a = 0; same && a < r.args.size(); ++a) same = got[int(a)] == r.args[a];
              if (same) return true;
            }
            return false;
          },
          5000))
          << spy->size() << " other reports";
    }
    PanelcoreLink::instance().stopNetwork();
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
