// LED sending-card records carried over a serial link (a pty) to a card
// written from the protocol text, which checks each frame and its sum.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "dal_vesk.h"
#include "device_root.h"
#include "peer_fixture.h"

// Each of the six vesk calls yields one record, which is checked by the card's own verdict,
// against a fixed frame and by its reply.
TEST(LedCardPeer, FramesArriveWholeAndAreAnswered) {
  TempDeviceRoot root;
  // The test keeps the master side for the workers, and the card opens the slave by name; O_NOCTTY
  // stops the pty becoming the controlling terminal.
  const int link = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(link, 0);
  grantpt(link);
  unlockpt(link);
  const std::string log = root.root() + "/led.log";
  PeerProcess card({python(), peerScript("led_card_peer.py"), "--tty", ptsname(link), "--log", log},
                   root.root() + "/led.out");
  ASSERT_TRUE(card.waitForLog("ready", kPeerStartMs)) << card.log();
  {
    OwnerRoutes routes;
    routes.ledFd = link;
    OwnedWorkers workers(routes);
    dal_vesk vesk;
    vesk.setLedManufacturer(3000, 3);
    vesk.getLedConnectType(3000, 1);
    vesk.setLedCabinetWidth(3000, 0, 384);
    vesk.setSendCardIndex(3000, 258);
    vesk.setLedCabinetXOffset(3000, 2, 0x3C3E);
    vesk.saveLedCabinetToDev(800);
    // Waits for six records and six replies, so that the lists compared below are complete.
    ASSERT_TRUE(workers.settle(6, 30000, 6));
    workers.owner.stop();

    const auto carried = workers.owner.carried();
    const auto frames = jsonLines(log);
    ASSERT_EQ(frames.size(), carried.size());
    // Values travel low byte first: width 384 is 0x0180 and ends its frame as 8001, card index 258
    // is 0x0102 and ends as 0201.
    const char* want[] = {"009000000300", "009003010000", "009018008001",
                          "00901a000201", "009022023e3c", "00903a000000"};
    for (size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FALSE(frames[i].contains("problem")) << frames[i].value("problem").toString().toStdString();
      const std::string bytes = frames[i].value("bytes").toString().toStdString();
      // Address 0, the record's seq, then the command bytes as the builder made them.
      char seq[3];
      snprintf(seq, sizeof seq, "%02x", carried[i].seq);
      // Two hex digits make a byte, so this drops the seq at offset 2 and keeps the address and
      // five command bytes.
      EXPECT_EQ(bytes.substr(0, 2) + bytes.substr(4, 10), want[i]);
      EXPECT_EQ(bytes.substr(2, 2), seq);
    }
    const auto replies = workers.owner.replies();
    ASSERT_EQ(replies.size(), carried.size());
    for (size_t i = 0; i < replies.size(); ++i) {
      EXPECT_EQ(replies[i].seq, carried[i].seq);
      EXPECT_EQ(replies[i].command, 0x90);
    }
  }
  // Closed only after the inner scope has destroyed the workers that use this descriptor.
  close(link);
}
