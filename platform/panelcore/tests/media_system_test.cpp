// A background picture brought in through the stand-in against the real
// controld (simulated board, private network namespace): the picture file
// equals ffmpeg's own decode of the source, and the slot applied comes back
// from controld as the background layer's record at the picture's size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QSignalSpy>
#include <functional>

#include "device_root.h"
#include "netns.h"
#include "panelcore_link.h"
#include "peer_process.h"
#include "test_app.h"
#include "uiproc_enum.h"
#include "uiproc_objects.h"

namespace {

bool run(const std::string& command) { return system(command.c_str()) == 0; }

TEST(MediaSystem, BackgroundSlotReachesTheDaemon) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    setenv("DEVICE_SIM", "1", 1);
    const std::string source = root.prepare("/media/udisk/sda1/kova-quarn/background/bars.bmp");
    const std::string decoded = root.root() + "/bars.rgb";
    ASSERT_TRUE(run("ffmpeg -v error -y -f lavfi -i testsrc=size=320x180:rate=1 -frames:v 1 '" + source + "'"));
    ASSERT_TRUE(run("ffmpeg -v error -y -i '" + source + "' -f rawvideo -pix_fmt rgb24 '" + decoded + "'"));

    PeerProcess sim({BOARD_SIM_PATH, root.root()}, root.root() + "/boards.log");
    ASSERT_TRUE(until([&] { return root.exists("/dev/boards.ctl"); }, 5000)) << sim.log();
    const std::string log = root.root() + "/controld.log";
    PeerProcess controld({CONTROLD_PATH}, log);

    ensureTestApp();
    UiprocLogoSet_VESK_Desktop logo;
    UiprocScene scene;
    logo.bizConnect();
    scene.bizConnect();
    ASSERT_TRUE(PanelcoreLink::instance().startNetwork());

    QSignalSpy converted(&logo, &UiprocLogoSet_VESK_Desktop::uiCreateBinForPic);
    logo.backgroundPicToBin(UiprocEnum::E_METERIAL_BG, 2, QString::fromStdString(source));
    ASSERT_TRUE(until([&] { return converted.size() == 1; }, 10000));
    EXPECT_EQ(converted[0][0].toInt(), 1);
    const std::string file = root.readFile("/usr/sddata/Background/BKG_002.bin");
    ASSERT_EQ(file.size(), 20u + 320 * 180 * 3);
    EXPECT_EQ(uint8_t(file[16]) | uint8_t(file[17]) << 8, 320);
    EXPECT_EQ(uint8_t(file[18]) | uint8_t(file[19]) << 8, 180);
    EXPECT_TRUE(file.compare(20, std::string::npos, readText(decoded)) == 0) << "the lines are ffmpeg's decode";

    // The slot applied as the page applies it; controld loads the file.
    QSignalSpy finished(&logo, &UiprocLogoSet_VESK_Desktop::uiSetStyleFinish);
    QSignalSpy layers(&scene, &UiprocScene::sigLayerInfo);
    bool answered = false;
    for (int attempt = 0; attempt < 30 && !answered; ++attempt) {  // controld may still be starting
      logo.setBackGroundStyle(0, 2, false);
      answered = until([&] { return finished.size() > 0; }, 1000);
    }
    ASSERT_TRUE(answered) << readText(log);
    EXPECT_EQ(finished[0][0].toInt(), int(UiprocEnum::E_METERIAL_BG));
    EXPECT_EQ(finished[0][1].toInt(), 2);
    scene.getLayerParam(UiprocEnum::E_LAYER_BG);
    ASSERT_TRUE(until([&] { return layers.size() > 0; }, 5000)) << readText(log);
    EXPECT_EQ(layers[0][0].toInt(), int(UiprocEnum::E_LAYER_BG));
    const QVariantMap record = layers[0][1].toMap();
    EXPECT_EQ(record["scaleW"].toInt(), 320);
    EXPECT_EQ(record["scaleH"].toInt(), 180);
    EXPECT_EQ(record["selIndex"].toInt(), 1) << "slot 2, counted from 0 as the window counts it (F2)";

    PanelcoreLink::instance().stopNetwork();
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
