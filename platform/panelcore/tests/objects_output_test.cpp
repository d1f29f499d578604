// Members of the output screens: the records they queue, the device's
// answers they turn into signals (output numbering and mode values
// converted), the format texts, the URL file and the cloud reachability.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include "device_model.h"
#include "device_root.h"
#include "objects_fixture.h"
#include "output_formats.h"
#include "panelcore_link.h"
#include "panelcore_probe.h"
#include "reply_routes.h"
#include "test_app.h"
#include "uiproc_objects.h"

namespace {

// Checks the output screens' objects against the probe: requests are read from its queue, and
// answers delivered through it must come out as signals with the screen's numbering. Screen and
// switcher count the two outputs in opposite order for layers, and the two mode values are swapped
// as well, so the same conversion is tested in each direction. The stream tests follow URLs into
// the file under the temporary device root and out of a configuration read from memory. The cloud
// tests use sockets on the loopback address and the stored settings.
void reply(int command, int sub, int p1, int p2, int p3) {
  PanelcoreProbe::instance().deliverReply(command, sub, p1, p2, p3);
}

// Adds a suite name to the shared reset. The format and configuration tests use plain TEST, as
// they call functions that need no panel object.
class OutputObjectsTest : public PanelObjectsTest {};

// Text and index must agree in both directions: 91 gives the 30 Hz text, and that text gives 91. A
// text that is not offered yields -1.
TEST(OutputFormats, TheWideFormatIsTheSwitchersRow91BothWays) {
  EXPECT_EQ(panelcore::outputFormatIndex("3840x1080@30"), 91);
  EXPECT_EQ(panelcore::outputFormatText(91), "3840x1080@30");
  EXPECT_EQ(panelcore::outputFormatIndex("3840x1080@60"), -1) << "the row's own rate is not offered";
  EXPECT_EQ(panelcore::outputFormatIndex("1920x1080@50"), 12);
  EXPECT_EQ(panelcore::outputFormatText(12), "1920x1080@50");
}

// For a layer the output number is swapped, 1 to 0 and 0 to 1, and the layer itself is kept. For
// the mode it is the other way round: the output number stays and the value is swapped, so (0, 1)
// is sent as 0, 0. The fader's three values go out unchanged.
TEST_F(OutputObjectsTest, RequestsQueueTheSwitchersNumbering) {
  CUiOutputSet_VESK_Desktop output;
  CUiSystemSet_VESK_Desktop sys;
  output.setOutputLayer(1, 4);  // multiview shows HDMI2: the switcher's output 0
  output.setOutputLayer(0, 2);
  output.setDeOuptType(0, 1);  // DVI: the switcher's 0
  output.setDeOuptType(1, 0);
  output.getDeOuptType(1);
  sys.setTbarFaderOnoff(0, 1, 1);
  const std::vector<std::vector<int>> want = {{0x76, 0x22, 0, 4, 0}, {0x76, 0x22, 1, 2, 0}, {0x86, 0x0A, 0, 0, 0},
                                              {0x86, 0x0A, 1, 1, 0}, {0x86, 0x0B, 1, 0, 0}, {0x68, 0x56, 0, 1, 1}};
  EXPECT_EQ(queuedRecords(), want);
}

TEST_F(OutputObjectsTest, AnswersBecomeTheScreensSignals) {
  CUiOutputSet_VESK_Desktop output;
  CUiSystemSet_VESK_Desktop sys;
  output.bizConnect();
  sys.bizConnect();
  QSignalSpy layer(&output, &CUiOutputSet_VESK_Desktop::updateOutputLayer);
  QSignalSpy mode(&output, &CUiOutputSet_VESK_Desktop::updateDeOuptType);
  QSignalSpy tbar(&sys, &CUiSystemSet_VESK_Desktop::updateTbarFaderOnoff);
  // Output 0 with layer 5 is reported as screen output 1, layer 5. Answers to a read (0x23) and to
  // a set (0x22) are both reported.
  reply(0x76, 0x23, 0, 5, 0);
  reply(0x76, 0x22, 1, 2, 0);
  reply(0x76, 0x23, 3, 1, 0);           // the outputs no screen shows
  reply(0x86, 0x0B, 0, 1, 0);           // HDMI
  reply(0x86, 0x0A, 1, 0, 0);           // DVI
  // A refusal is 0xFF throughout and does not name the request it belongs to. It counts only while
  // a fader request is waiting, so this one gives no signal and the one after the second
  // setTbarFaderOnoff does.
  reply(0x68, 0xFF, 0xFF, 0xFF, 0xFF);  // a refusal nobody waits for
  sys.setTbarFaderOnoff(0, 0, 1);
  reply(0x68, 0x56, 0, 0, 1);
  sys.setTbarFaderOnoff(0, 1, 1);
  reply(0x68, 0xFF, 0xFF, 0xFF, 0xFF);
  ASSERT_EQ(layer.size(), 2);
  EXPECT_EQ(layer[0], (QVariantList{1, 5}));
  EXPECT_EQ(layer[1], (QVariantList{0, 2}));
  ASSERT_EQ(mode.size(), 2);
  EXPECT_EQ(mode[0], (QVariantList{0, 0}));
  EXPECT_EQ(mode[1], (QVariantList{1, 1}));
  ASSERT_EQ(tbar.size(), 2);
  EXPECT_EQ(tbar[0], (QVariantList{0, 0, 1}));
  EXPECT_EQ(tbar[1], (QVariantList{0xFF, 0xFF, 0xFF}));
}

// The file holds one URL per line, so a line end kept inside an entry would add a second URL, here
// the one at evil.
TEST_F(OutputObjectsTest, UrlsWithControlCharactersNeverReachTheUrlFile) {
  UiprocDealStream stream;
  stream.setStreamUrlList(
      QVariantList{"rtmp://a/live/1\nrtmp://evil/x", "rtmp://b/live/2\r", "rtmp://c/\tlive", "rtmp://d/live/4"});
  QFile file(QString::fromStdString(root_.root() + "/usr/bin/rtmp.ini"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), "rtmp://b/live/2\nrtmp://d/live/4\n")
      << "a trailing line end is trimmed; inner control characters drop the entry";
}

TEST_F(OutputObjectsTest, AUrlChosenTwiceTakesOneLineOfTheUrlFile) {
  UiprocDealStream stream;
  // Entries are compared after trimming, and the first place of each is kept: six entries leave
  // four lines in the order a, b, c, d.
  stream.setStreamUrlList(QVariantList{"rtmp://a/live/1", " rtmp://a/live/1", "rtmp://b/live/2", "rtmp://a/live/1",
                                       "rtmp://c/live/3", "rtmp://d/live/4"});
  QFile file(QString::fromStdString(root_.root() + "/usr/bin/rtmp.ini"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), "rtmp://a/live/1\nrtmp://b/live/2\nrtmp://c/live/3\nrtmp://d/live/4\n")
      << "the repeats (one with a leading space) leave their places to the fourth distinct URL";
}

TEST_F(OutputObjectsTest, StreamParametersAreKeptForTheNextStart) {
  CUiOutputSet_VESK_Desktop output;
  output.setSteamParam(QVariantMap{{"birate", 6144}, {"rotation", 1}});
  // A second object reads the values back, so they cannot come from a member of the first.
  CUiOutputSet_VESK_Desktop later;
  const QVariantMap params = later.getSteamParam();
  EXPECT_EQ(params["birate"].toInt(), 6144);
  EXPECT_EQ(params["rotation"].toInt(), 1);
}

QStringList readConfig(const QByteArray& bytes) {
  // QBuffer needs a pointer to a non-const array that outlives it, hence the copy, declared before
  // the buffer.
  QByteArray data = bytes;
  QBuffer file(&data);
  file.open(QIODevice::ReadOnly);
  return panelcore::readStreamConfig(file);
}

TEST(StreamConfig, LinesAreTrimmedAndCleanAndRepeatsLeftOut) {
  // The first line loses its carriage return, the empty line and the repeat of a/1 are dropped,
  // and c goes because of its control character. The \x01 escape ends before the x, which is no
  // hex digit.
  EXPECT_EQ(readConfig("rtmp://a/1\r\n\n  rtmp://b/2  \nrtmp://a/1\nrtmp://c/\x01x\nrtmp://d/4"),
            (QStringList{"rtmp://a/1", "rtmp://b/2", "rtmp://d/4"}));
  EXPECT_TRUE(readConfig("").isEmpty());
}

// A file anyone can write on a USB disk: only its head is taken, a bounded
// number of URLs of a bounded number of bytes, so that it costs what a short
// file does.
TEST(StreamConfig, AHostileFileGivesABoundedHead) {
  QByteArray many;
  // Numbers run from 0 to 6999 before they repeat, so the first URLs all differ and the 64th is
  // host63, the last one taken.
  for (int i = 0; i < 30000; ++i) many += "rtmp://host" + QByteArray::number(i % 7000) + "/live\n";
  const QStringList urls = readConfig(many);
  ASSERT_EQ(urls.size(), panelcore::kStreamConfigMaxUrls);
  EXPECT_EQ(urls.first(), "rtmp://host0/live");
  EXPECT_EQ(urls.last(), "rtmp://host63/live");

  // Repeats do not count against the bound.
  QByteArray repeats;
  // These lines are 17 bytes each, 17,000 in all. They must stay inside the byte bound, or the
  // other URL behind them would not be reached.
  for (int i = 0; i < 1000; ++i) repeats += "rtmp://same/live\n";
  EXPECT_EQ(readConfig(repeats + "rtmp://other/live\n"), (QStringList{"rtmp://same/live", "rtmp://other/live"}));

  // A line cut at the byte bound is no URL; a line past it is not read.
  const QByteArray longLine(panelcore::kStreamConfigMaxBytes - 10, 'x');
  EXPECT_EQ(readConfig("rtmp://a/1\n" + longLine + "\nrtmp://b/2\n"), (QStringList{"rtmp://a/1"}));
  EXPECT_TRUE(readConfig(QByteArray(4 * panelcore::kStreamConfigMaxBytes, 'y')).isEmpty());
  // A file that ends within the bound keeps its last line, break or not.
  EXPECT_EQ(readConfig("rtmp://a/1\nrtmp://b/2"), (QStringList{"rtmp://a/1", "rtmp://b/2"}));
}

TEST_F(OutputObjectsTest, WithoutADiskThereIsNoConfigurationNoSpaceAndNoFormat) {
  CUiSystemSet_VESK_Desktop sys;
  QSignalSpy info(&sys, &CUiSystemSet_VESK_Desktop::updateUdiskInfo);
  QSignalSpy formatted(&sys, &CUiSystemSet_VESK_Desktop::updateUdiskFormatFinish);
  EXPECT_TRUE(sys.getStreamConfig().isEmpty());
  sys.getUdiskInfo();
  sys.setUdiskReset();
  ASSERT_TRUE(info.wait(1000));
  EXPECT_EQ(info[0][0].toString(), "") << "an empty total: nothing to show";
  // Gives a wrongly queued format signal one more chance to arrive before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(formatted.size(), 0) << "no disk is never reported formatted";
}

// Three targets are tried in turn: a listening port, a port that refuses, and a name that does not
// resolve. The spy keeps all the results, so the nth answer is at index n - 1.
TEST_F(OutputObjectsTest, TheCloudServerIsReachableOnlyWhenItAcceptsWithinTheTimeout) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The kernel completes the connection from the backlog, so the test need not call accept().
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof a;
  // The port was left at 0 for the system to choose; the real number is known only after this
  // call.
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
  const int open = ntohs(a.sin_port);
  // Keeping the port bound stops another program from listening on it during the test.
  const int closed = socket(AF_INET, SOCK_STREAM, 0);  // bound, not listening: refused
  // getsockname wrote the listener's port into the address; without the reset this bind would ask
  // for a port already in use.
  a.sin_port = 0;
  ASSERT_EQ(bind(closed, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  getsockname(closed, reinterpret_cast<sockaddr*>(&a), &length);
  const int refused = ntohs(a.sin_port);

  CUiSystemSet_VESK_Desktop sys;
  QSignalSpy status(&sys, &CUiSystemSet_VESK_Desktop::sigNetStatus);
  sys.getNetStatus(QStringLiteral("127.0.0.1:%1").arg(open));
  ASSERT_TRUE(status.wait(5000));
  EXPECT_TRUE(status[0][0].toBool());
  sys.getNetStatus(QStringLiteral("127.0.0.1:%1").arg(refused));
  ASSERT_TRUE(status.wait(5000));
  EXPECT_FALSE(status[1][0].toBool());
  // The .invalid domain is reserved and never resolves, so the failure does not depend on the
  // network.
  sys.getNetStatus(QStringLiteral("no-such-host.invalid:443"));
  ASSERT_TRUE(status.wait(5000));
  EXPECT_FALSE(status[2][0].toBool());
  close(listener);
  close(closed);
}

// The cloud server is a setting: a host name by default, another one once
// stored (as a deployment writes it into the settings file).
TEST_F(OutputObjectsTest, TheCloudServerIsASetting) {
  // A server stored earlier would hide the default checked below.
  panelcore::forget();
  UiprocAnswerWeb web;
  const QString server = web.getCloudServer();
  EXPECT_TRUE(server.endsWith(QLatin1String(":443"))) << server.toStdString();
  EXPECT_FALSE(server.contains(QLatin1String(".invalid"))) << "a name that can be reached";
  panelcore::store(QStringLiteral("cloudServer"), QStringLiteral("relay.example.net:8443"));
  // The same object gives the new server, so the setting is looked up on each call and not held
  // from the first.
  EXPECT_EQ(web.getCloudServer(), QStringLiteral("relay.example.net:8443"));
  // Leaves no stored server behind for later tests.
  panelcore::forget();
}

}  // namespace
