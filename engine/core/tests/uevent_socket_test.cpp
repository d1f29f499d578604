// The uevent socket seam: under the simulator every listener gets each
// message whole; on the host kernel the socket is netlink's.
#include "uevent_socket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <string>

#include "device_root.h"
#include "uevent_sim.h"

namespace {

// Waits at most two seconds, so a lost message fails the comparison with a readable "(nothing)"
// and does not hang the test. The string is built from the received length, which keeps the NUL
// bytes inside a uevent.
std::string readOne(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 2000) != 1) return "(nothing)";
  char buf[2048];
  const ssize_t n = recv(fd, buf, sizeof buf, 0);
  return n < 0 ? "(error)" : std::string(buf, size_t(n));
}

class UeventSim : public ::testing::Test {
 protected:
  // Has to be set before a socket is created; the environment belongs to the whole process, hence
  // the unset in TearDown.
  void SetUp() override { setenv("DEVICE_SIM", "1", 1); }
  void TearDown() override { unsetenv("DEVICE_SIM"); }
  TempDeviceRoot root;
};

}  // namespace

TEST_F(UeventSim, EveryListenerGetsTheMessageAndAClosedOneIsGone) {
  const int a = uevent_socket_create(), b = uevent_socket_create();
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_EQ(uevent_socket_bind(a), 0);
  ASSERT_EQ(uevent_socket_bind(b), 0);
  const std::string message = uevent_sim_uac_stream("IN", "ON");
  EXPECT_EQ(message.back(), '\0');
  // The explicit length of 18 is 17 characters plus the terminating NUL, which a plain literal
  // would lose.
  EXPECT_NE(message.find(std::string("SUBSYSTEM=u_audio\0", 18)), std::string::npos);
  // The result is the number of listeners reached: 2 here, then 1 and 0 as they close.
  EXPECT_EQ(uevent_sim_send(root.root(), message), 2);
  EXPECT_EQ(readOne(a), message);
  EXPECT_EQ(readOne(b), message);
  uevent_socket_close(a);
  EXPECT_EQ(uevent_sim_send(root.root(), uevent_sim_message({"ACTION=remove"})), 1);
  EXPECT_EQ(readOne(b), std::string("ACTION=remove\0", 14));
  uevent_socket_close(b);
  EXPECT_EQ(uevent_sim_send(root.root(), message), 0);
}

TEST(UeventKernel, NetlinkSocketJoinsTheMulticast) {
  // This test runs outside the fixture, so it clears the variable itself.
  unsetenv("DEVICE_SIM");
  const int fd = uevent_socket_create();
  ASSERT_GE(fd, 0);
  int type = 0;
  socklen_t len = sizeof type;
  ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &type, &len), 0);
  EXPECT_EQ(type, AF_NETLINK);
  EXPECT_EQ(uevent_socket_bind(fd), 0) << "receiving uevents needs no privilege";
  uevent_socket_close(fd);
}
