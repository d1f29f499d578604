// The upload speed the status bar shows, read through the library from the
// engine's byte-rate figure while packets go out to a real RTMP server
// (nginx): once none has gone out for a whole window, the text is "0Kbps".
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <csignal>
#include <memory>

#include "castkit_api.h"
#include "netns.h"
#include "nginx_rtmp.h"
#include "panelcore_probe.h"
#include "rtmp_packetiser.h"
#include "systick_clock.h"
#include "test_app.h"
#include "uiproc_objects.h"

namespace {

TEST(StreamRate, TheStatusBarsSpeedFallsToZeroOnceNothingGoesOut) {
  ensureTestApp();
  PanelcoreProbe::instance().clear();
  ASSERT_TRUE(enter_private_netns());
  signal(SIGPIPE, SIG_IGN);
  NginxRtmp server;
  ASSERT_TRUE(server.running());
  _rtmp_pusher_obj_t* link = rtmp_pusher_connect_create(server.url("bar").c_str());
  ASSERT_NE(link, nullptr);
  VirtualClock clock(100000);
  castkit_enable_rtmp_pusher(true);
  UiprocDealSdk sdk;
  QSignalSpy shown(&sdk, &UiprocDealSdk::sigRtmpAverageBps);
  const uint8_t frame[1000] = {0x21};
  // One window of the byte rate: 19 frames (1002-byte bodies) at once, 3 s,
  // then the frame that closes it. A window opens on the first frame 3 s
  // or more after the last one opened.
  auto sendWindow = [&] {
    for (int i = 0; i < 19; ++i) ASSERT_GT(rtmp_pusher_send_AAC_packet(link, frame, sizeof frame, 0), 0);
    clock.advanceMs(3000);
    ASSERT_GT(rtmp_pusher_send_AAC_packet(link, frame, sizeof frame, 0), 0);
  };
  sendWindow();
  sdk.getRtmpAverageBpsBySecond();
  clock.advanceMs(3000);  // nothing went out since
  sdk.getRtmpAverageBpsBySecond();
  sendWindow();  // going out again
  sdk.getRtmpAverageBpsBySecond();
  ASSERT_EQ(shown.size(), 3);
  const int units = 19 * 1002 / 3072;  // the window's bytes over 3 s, in units of 1024 bytes
  EXPECT_EQ(shown.at(0), (QVariantList{units, QString("%1Kbps").arg(units * 8)}));
  EXPECT_EQ(shown.at(1), (QVariantList{0, QString("0Kbps")}));
  EXPECT_EQ(shown.at(2), shown.at(0));
  castkit_enable_rtmp_pusher(false);
  rtmp_pusher_concect_release(link);
}

}  // namespace
