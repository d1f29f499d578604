// The camera search against the Python camera peer, in a private network
// namespace whose default route is the loopback, so that the broadcast
// reaches the cameras: each answering camera is reported once however often
// it answers, until the search is ended; a new search reports them again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QSignalSpy>
#include <functional>

#include "device_root.h"
#include "netns.h"
#include "peer_process.h"
#include "test_app.h"
#include "uiproc_objects.h"

namespace {

// Processes events for `ms`.
void settle(int ms) {
  until([] { return false; }, ms);
}

QStringList found(const QSignalSpy& spy) {
  QStringList out;
  for (const QList<QVariant>& args : spy) out << args[0].toString();
  out.sort();
  return out;
}

TEST(PtzSearchSystem, EachAnsweringCameraIsReportedOncePerSearch) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    ASSERT_EQ(system("ip route add default dev lo"), 0);
    const std::string log = root.root() + "/cameras.log";
    PeerProcess cameras({"python3", CAMERA_PEER, "--search", "127.0.0.2", "127.0.0.3", "--log", log},
                        root.root() + "/cameras.out");
    ASSERT_TRUE(cameras.waitForLog("ready", 30000)) << cameras.log();  // a loaded machine starts Python slowly

    ensureTestApp();
    CUiprocCommunication commu;
    QSignalSpy reports(&commu, &CUiprocCommunication::updateIPList);
    // The cameras' sockets open behind "ready": ask until both have answered,
    // each enquiry answered by every camera.
    commu.searchCameraList();
    ASSERT_TRUE(until(
        [&] {
          if (reports.size() < 2) commu.searchCameraList();
          return reports.size() >= 2;
        },
        5000))
        << readText(log);
    commu.searchCameraList();  // answered again by both
    settle(500);
    EXPECT_EQ(found(reports), (QStringList{"127.0.0.2", "127.0.0.3"})) << readText(log);

    commu.setBroadSearchFlag(false);
    reports.clear();
    commu.searchCameraList();
    ASSERT_TRUE(until([&] { return reports.size() >= 2; }, 3000)) << readText(log);
    settle(300);
    EXPECT_EQ(found(reports), (QStringList{"127.0.0.2", "127.0.0.3"}));
    commu.setBroadSearchFlag(false);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
