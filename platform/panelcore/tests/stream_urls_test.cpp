// The stream URLs from the USB disk's configuration to the server: the
// library lists each stream once whatever its spelling, the four rows chosen
// go to the engine's URL file, and the engine streams to all four at a real
// RTMP server (nginx); the states come back to the stream page's signal.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <memory>

#include "castkit_api.h"
#include "media_fixture.h"
#include "netns.h"
#include "nginx_rtmp.h"
#include "objects_fixture.h"
#include "output_formats.h"
#include "rtmp_pusher.h"
#include "uiproc_objects.h"
#include "usb_disk.h"

namespace {

class StreamUrlsTest : public PanelObjectsTest {};

// The Qt side keeps the engine's rule (stream_url.h), both ways.
TEST(StreamUrlRule, TheLibraryCountsStreamsAsTheEngineDoes) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {{"RTMP://H/live/c1", "rtmp://h/live/c1", true},    {"rtmp://h:1935/live/c1/", "rtmp://h/live/c1", true},
               {"rtmp://h/live/Key", "rtmp://h/live/key", false}, {"rtmp://h:1936/live/c1", "rtmp://h/live/c1", false},
               {"rtmp://hé/live/c1", "rtmp://HÉ/live/c1", false}, {"rtmp://h/live/é", "rtmp://H/live/é/", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(panelcore::sameStreamUrl(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same) << c.a << " " << c.b;
    EXPECT_EQ(panelcore::sameStreamUrl(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), c.same) << c.b << " " << c.a;
  }
}

struct ListCase {
  const char* name;
  QStringList given;
  QStringList kept;
};

class StreamUrlLists : public ::testing::TestWithParam<ListCase> {};

// Every list the library keeps holds a stream once, as it was written first:
// the USB disk's configuration, the URL file and the last selection.
TEST_P(StreamUrlLists, EachStreamOnceInItsFirstSpelling) {
  const ListCase& c = GetParam();
  resetPanelObjects();
  TempDeviceRoot root;
  mountDisk(root, true);
  root.writeFile("/media/udisk/sda1/stream_url.txt", c.given.join('\n').toStdString() + "\n");
  CUiSystemSet_VESK_Desktop sys;
  EXPECT_EQ(sys.getStreamConfig(), c.kept);

  UiprocDealStream stream;
  stream.setStreamUrlList(c.given);
  const QStringList four = c.kept.mid(0, 4);
  EXPECT_EQ(QString::fromStdString(root.readFile("/usr/bin/rtmp.ini")), four.join('\n') + '\n');

  sys.setStreamUseConfig(c.given);
  EXPECT_EQ(sys.getUseStreamConfig(false), c.kept);
  EXPECT_EQ(sys.getUseStreamConfig(true), four);
  mountDisk(root, false);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StreamUrlLists,
    ::testing::Values(ListCase{"SchemeAndHostCase",
                               {"rtmp://h/live/c1", "RTMP://H/live/c1", "rtmp://h/live/c2", "rtmp://h/live/c3",
                                "rtmp://h/live/c4"},
                               {"rtmp://h/live/c1", "rtmp://h/live/c2", "rtmp://h/live/c3", "rtmp://h/live/c4"}},
                      ListCase{"SlashAndDefaultPort",
                               {"rtmp://h/live/c1/", "rtmp://h:1935/live/c1", "rtmp://h/live/c2", "rtmp://h/live/c2//"},
                               {"rtmp://h/live/c1/", "rtmp://h/live/c2"}},
                      ListCase{"KeysInAnotherCase",
                               {"rtmp://h/live/Key", "rtmp://h/live/key", "rtmp://h:1936/live/key"},
                               {"rtmp://h/live/Key", "rtmp://h/live/key", "rtmp://h:1936/live/key"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Four streams of the disk's configuration, one of them written twice in
// another case and one with the default port and a slash: the library lists
// four, the four chosen reach the server once each, and every row reports
// connected.
TEST_F(StreamUrlsTest, FourChosenOfSixLinesStreamToFourStreams) {
  ASSERT_TRUE(enter_private_netns());
  signal(SIGPIPE, SIG_IGN);
  NginxRtmp server;
  ASSERT_TRUE(server.running());
  ASSERT_EQ(server.url(""), "rtmp://127.0.0.1:1935/live/");
  mountDisk(root_, true);
  root_.writeFile("/media/udisk/sda1/stream_url.txt",
                  "rtmp://127.0.0.1:1935/live/u1\nRTMP://127.0.0.1:1935/live/u1\nrtmp://127.0.0.1/live/u2\n"
                  "rtmp://127.0.0.1:1935/live/u2/\nrtmp://127.0.0.1:1935/live/u3\nrtmp://127.0.0.1:1935/live/u4\n");
  CUiSystemSet_VESK_Desktop sys;
  const QStringList rows = sys.getStreamConfig();
  ASSERT_EQ(rows, (QStringList{"rtmp://127.0.0.1:1935/live/u1", "rtmp://127.0.0.1/live/u2",
                               "rtmp://127.0.0.1:1935/live/u3", "rtmp://127.0.0.1:1935/live/u4"}));

  rtmp_pusher_ctrl_init();
  UiprocDealStream stream;
  stream.setStreamUrlList(rows);
  UiprocDealSdk sdk;
  sdk.setStreamEnable(true);
  {
    PusherFeed feed;
    const auto reached = [&](const char* s) {
      std::error_code ec;
      return std::filesystem::file_size(server.recording(s), ec) > 4096 && !ec;
    };
    // A loaded machine may take long to connect four streams: a stream
    // kept out never gets there at all.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return reached("u1") && reached("u2") && reached("u3") && reached("u4"); }, 30000))
        << "four streams at the server";
    // Reported each second while streaming: all four connected.
    QSignalSpy states(&stream, &UiprocDealStream::sigUpdateStreamStates);
    stream.getAllStreamStates();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return !states.isEmpty() && states.last() == (QVariantList{4, 2, 2, 2, 2});
        },
        10000))
        << (states.isEmpty() ? QString() : QVariant(states.last()).toStringList().join(',')).toStdString();
  }
  sdk.setStreamEnable(false);
  rtmp_pusher_ctrl_uninit();
  mountDisk(root_, false);
}

}  // namespace
