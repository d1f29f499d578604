// The whole device on one PC, started exactly as scripts/run starts it (the
// simulated boards, controld with the simulated HDMI chips, nginx with its RTMP module, a
// simulated USB disk and panelui with the engine on a virtual display) in a
// private network namespace, then a show driven through the real peers: the
// Python protocol client over UDP, the simulated front panel's control FIFO,
// nginx's recording and the files on the simulated disk read by
// ffprobe/ffmpeg, the simulated HDMI output's PNG dump. Ctrl-C ends it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command.h"
#include "device_root.h"
#include "device_run.h"
#include "device_show.h"
#include "fpga_state.h"
#include "label_overlay.h"
#include "netns.h"
#include "stream_frames.h"

namespace fs = std::filesystem;

namespace {

constexpr double kTonePitch = 1000.0;       // the simulated programme sound card's tone
constexpr double kStreamFollowsTake = 5.0;  // seconds of stream after the FPGA's take

FpgaLabel recIndicator() { return shownLabel(kRecIcon); }

std::string tail(const std::string& text, size_t n) { return text.size() > n ? text.substr(text.size() - n) : text; }

int secondsSince(std::chrono::steady_clock::time_point t) {
  return int(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t).count());
}

// Checks that the captured multiview shows the indicator: its interior set
// pixels (all eight neighbours set too, which the JPEG keeps) in the running
// colour, its interior clear ones not.
void expectIndicatorShown(const FpgaLabel& icon, const std::vector<uint8_t>& rgb, int width, int height) {
  const Rgb running = sim_label_colour(2);
  long sum_set[3] = {0, 0, 0}, sum_clear[3] = {0, 0, 0};
  int set = 0, clear = 0;
  for (int py = 1; py + 1 < icon.height; ++py) {
    for (int px = 1; px + 1 < icon.width; ++px) {
      int around = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) around += icon.pixel(px + dx, py + dy);
      if (around != 0 && around != 9) continue;
      const size_t at = (size_t((icon.y + py) * height / kFpgaMultiviewHeight) * size_t(width) +
                         size_t((icon.x + px) * width / kFpgaMultiviewWidth)) *
                        3;
      long* sum = around ? sum_set : sum_clear;
      for (int c = 0; c < 3; ++c) sum[c] += rgb[at + size_t(c)];
      ++(around ? set : clear);
    }
  }
  ASSERT_GT(set, 50) << "the icon has letters";
  ASSERT_GT(clear, 50);
  EXPECT_NEAR(sum_set[0] / set, running.r, 40);
  EXPECT_NEAR(sum_set[1] / set, running.g, 40);
  EXPECT_NEAR(sum_set[2] / set, running.b, 40);
  EXPECT_LT(sum_clear[0] / clear, 100) << "the ground around the letters is not";
}

std::string sanitizerReports(const std::string& root) {
  std::string found;
  for (const char* log : {"/controld.log", "/panelui.log", "/boards.log"}) {
    const std::string text = readText(root + log);
    for (const char* mark : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"}) {
      const size_t at = text.find(mark);
      if (at != std::string::npos) found += std::string(log) + ": " + text.substr(at, 400) + "\n";
    }
  }
  return found;
}

TEST(WholeDevice, StartsPlaysAShowEndToEndAndStopsOnCtrlC) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const std::string r = root.root();
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);

    // Start-up: every program up, the guide printed, controld answering.
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    const std::vector<pid_t> programs = run.programs();
    ASSERT_GE(programs.size(), 5u) << "boards, controld, nginx, panelui, Xvfb\n" << run.output();
    for (pid_t pid : programs) EXPECT_TRUE(processAlive(pid)) << "pid " << pid << " died\n" << run.output();
    for (const char* line : {"ffplay rtmp://127.0.0.1:", "UDP 127.0.0.1:1000", "card0.dump", "boards.ctl",
                             "/media/udisk/sda1/kova-brel/record", "Ctrl-C", "black unless a local source plays",
                             "REC and ON AIR indicators", "x11grab"})
      EXPECT_NE(run.output().find(line), std::string::npos) << "the guide names " << line;
    EXPECT_EQ(device.ask(0xA2, 24).substr(0, 7), "162 24 ") << "controld answers the T-bar report request";
    const std::string ui_log = readText(r + "/panelui.log");
    size_t at = 0;
    for (const char* line : {"== hw version is :1 ---", "sdk_init_finish", "----------------engine_init_finish",
                             "---engine_load_finish=", "---obj/objUrl="}) {
      at = ui_log.find(line, at);
      ASSERT_NE(at, std::string::npos) << "panelui start-up line missing or out of order: " << line << "\n" << ui_log;
    }

    // The engine opens the programme sound card 20 s after its start, later
    // than "ready" (which waits for panelui's window only): the show begins
    // once the card captures, so the stream and the recording carry the
    // programme sound from their start.
    ASSERT_TRUE(waitFor([&] { return device.programmeSoundCaptured(); }, 60000)) << readText(r + "/sim/alsa/card1.log");

    // The show: ONAIR and RECORD on the front panel start the stream and the
    // recording through panelui and the engine.
    const int programme = device.programmeInput(), preset = device.presetInput();
    ASSERT_GE(programme, 0) << readText(r + "/tmp/fpga_sim.state");
    ASSERT_GE(preset, 0) << readText(r + "/tmp/fpga_sim.state");
    ASSERT_NE(programme, preset);
    const auto onAirAt = std::chrono::steady_clock::now();
    device.pressKey(kOnAirKey);
    const auto recordAt = std::chrono::steady_clock::now();
    device.pressKey(kRecordKey);
    std::string seen;
    ASSERT_TRUE(waitFor(
        [&] {
          const std::string stream = device.streamRecording();
          const long frames = videoFrameCount(stream);
          const std::vector<CentreSample> last = centreColours(stream, lastVideoTime(stream) - 0.001);
          seen = std::to_string(frames) + " frames";
          if (!last.empty())
            seen += ", the last " + std::to_string(last.back().r) + " " + std::to_string(last.back().g) + " " +
                    std::to_string(last.back().b);
          return frames > 30 && !last.empty() && shows(last.back(), programme);
        },
        30000))
        << "nginx's recording shows the programme input; it has " << seen << "\n"
        << readText(r + "/rtmp/logs/error.log") << readText(r + "/panelui.log").substr(0, 6000);
    EXPECT_EQ(streamSummary(device.streamRecording()), "h264,1920,1080\naac,48000,2\n");

    // A take over UDP, then one from the panel's take key: the stream shows
    // the other input soon after the simulated FPGA's take, which switches
    // at the end of its transition. The optimised build follows it within a
    // quarter of a second (device_bench measures it); this sanitizer build
    // encodes 1080p60 below real time on a loaded machine (0.5-2 s behind
    // here), so the bound only catches a take that does not reach the stream.
    const std::string take_frame = device.takeRequest();
    ASSERT_EQ(take_frame.size(), 19u) << take_frame;
    const TakeTimes udp = takeTimes(device, programme, preset, [&] { EXPECT_TRUE(sendAndAwaitReply(take_frame)); });
    EXPECT_GE(udp.shown, 0) << "after the UDP take the stream shows " << udp.seen;
    ASSERT_GE(udp.fpga, 0) << "the FPGA did not take";
    EXPECT_LT(udp.change - udp.fpga, kStreamFollowsTake) << "the FPGA took " << udp.fpga << " s";
    const TakeTimes panel = takeTimes(device, preset, programme, [&] { device.panel("panel frame 0x78 0 0 0 0"); });
    EXPECT_GE(panel.shown, 0) << "after the panel take the stream shows " << panel.seen;
    ASSERT_GE(panel.fpga, 0) << "the FPGA did not take";
    EXPECT_LT(panel.change - panel.fpga, kStreamFollowsTake) << "the FPGA took " << panel.fpga << " s";
    printf("take over UDP: stream changes after %.3f s, shows the new input after %.3f s, FPGA %.3f s\n", udp.change,
           udp.shown, udp.fpga);
    printf("panel take: stream changes after %.3f s, shows the new input after %.3f s, FPGA %.3f s\n", panel.change,
           panel.shown, panel.fpga);

    // The programme sound is the simulated card's tone.
    EXPECT_NEAR(tonePitch(device.streamRecording(), 2.0), kTonePitch, 20.0) << command_output(
        "ffprobe -v error -show_entries stream=codec_type,duration,nb_frames -count_frames -of csv=p=0 '" +
        device.streamRecording() + "'");

    // The recording on the simulated disk; pulling it and plugging a
    // second one moves the recording on.
    ASSERT_TRUE(waitFor([&] { return !device.recordings("sda1").empty(); }, 10000));

    // Recording runs the REC indicator's clock: the multiview shows its
    // icon in the running style in the third cell of the bottom row (the
    // FPGA's layout mode 0: cells of 480 x 270 from y 810).
    ASSERT_TRUE(waitFor([&] { return recIndicator().style == 2; }, 10000)) << readText(r + "/controld.log");
    const FpgaLabel rec = recIndicator();
    EXPECT_EQ(rec.width, 160);
    EXPECT_EQ(rec.height, 36);
    EXPECT_TRUE(rec.x >= 960 && rec.x + rec.width <= 1440 && rec.y >= 810 && rec.y + rec.height <= 1080)
        << rec.x << "," << rec.y;
    int mv_width = 0, mv_height = 0;
    const std::vector<uint8_t> multiview = device.multiview(&mv_width, &mv_height, 10000);
    ASSERT_FALSE(multiview.empty()) << "no preview picture of the multiview\n"
                                    << tail(readText(r + "/panelui.log"), 6000);
    // Each is a capture that waited its whole deadline for a frame.
    const std::string engineLog = readText(r + "/panelui.log");
    int restarts = 0;
    for (size_t at = engineLog.find("will restart video_dev"); at != std::string::npos;
         at = engineLog.find("will restart video_dev", at + 1))
      ++restarts;
    printf("the multiview preview came with the capture restarted %d times since start-up\n", restarts);
    expectIndicatorShown(rec, multiview, mv_width, mv_height);
    const std::string first = device.recordings("sda1").front();
    EXPECT_TRUE(waitFor([&] { return streamSummary(first) == "h264,1920,1080\naac,48000,2\n"; }, 10000))
        << streamSummary(first);
    // The second disk is in place before the df stand-in lists it, and it
    // is listed in the same moment the first one goes.
    fs::create_directories(r + "/media/udisk/sdb1");
    std::ofstream(r + "/sim/udisk/mounted", std::ios::trunc) << "sdb1\n";
    EXPECT_TRUE(waitFor([&] { return !device.recordings("sdb1").empty(); }, 15000))
        << "no recording on the second disk\n"
        << readText(r + "/panelui.log").substr(0, 6000);
    // It goes on with the programme sound (and holds more than the AAC
    // decoder's first frame, which gives no sound, when Ctrl-C ends it).
    EXPECT_TRUE(waitFor(
        [&] {
          const std::vector<std::string> second = device.recordings("sdb1");
          return !second.empty() && std::abs(tonePitch(second.front(), 0.5) - kTonePitch) < 20.0;
        },
        15000));

    // controld ends as a crash ends it and is started again as scripts/run
    // starts it, while the stream and the recording go on in the engine:
    // within seconds the multiview's REC and ON AIR indicators run again, at
    // the recording's and the stream's times.
    const StartedHere controld{device.restartControld(run.programPid("controld"), BUILD_TREE)};
    ASSERT_TRUE(controld.child) << run.output();
    const auto restartedAt = std::chrono::steady_clock::now();
    std::vector<std::pair<int, int>> clocks;
    auto atTheirTimes = [&] {
      clocks = device.clocks();
      return clocks.size() == 2 && clocks[0].first == 1 && clocks[1].first == 1 &&
             std::abs(clocks[0].second - secondsSince(recordAt)) <= 2 &&
             std::abs(clocks[1].second - secondsSince(onAirAt)) <= 2 && shownLabel(kRecIcon).style == kRunningStyle &&
             shownLabel(kOnAirIcon).style == kRunningStyle;
    };
    // Twice, 3 s apart: the second reading shows them counting again.
    int firstReading = -1;
    EXPECT_TRUE(waitFor(
        [&] {
          if (!atTheirTimes()) return false;
          if (firstReading < 0) firstReading = clocks[0].second;
          return clocks[0].second >= firstReading + 3;
        },
        60000))
        << "REC clock " << (clocks.empty() ? -1 : clocks[0].second) << " s, recording for " << secondsSince(recordAt)
        << " s\n"
        << tail(readText(r + "/controld.log"), 4000);
    printf("controld started again: the indicators run at their times after %d s\n", secondsSince(restartedAt));

    // The simulated HDMI output dumps what it shows.
    std::ofstream(r + "/dev/dri/card0.dump").flush();
    EXPECT_TRUE(waitFor([&] { return fs::exists(r + "/dev/dri/card0.png"); }, 10000));
    EXPECT_EQ(command_output("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" + r +
                             "/dev/dri/card0.png'"),
              "png,1920,1080\n");

    // Ctrl-C: the script ends, every program it started has gone, and the
    // files it wrote read to the end. The script's own limits add up to 45 s
    // (panelui 30, the rest 10, what they left in their groups 5); a starved
    // two-core machine took past 60 s to run the steps around them.
    const int stop = run.interrupt(90000);
    ASSERT_NE(stop, -1) << "the script still runs 90 s after SIGINT\n" << run.output();
    EXPECT_TRUE(WIFEXITED(stop) && WEXITSTATUS(stop) == 0) << stop << "\n" << run.output();
    for (pid_t pid : programs) EXPECT_FALSE(processAlive(pid)) << "pid " << pid << " outlived the script";
    std::vector<std::string> files = device.recordings("sda1");
    for (const std::string& f : device.recordings("sdb1")) files.push_back(f);
    files.push_back(device.streamRecording());
    for (const std::string& f : files) {
      std::string errors;
      EXPECT_TRUE(decodesCleanly(f, &errors)) << f << ":\n" << errors;
      EXPECT_EQ(streamSummary(f), "h264,1920,1080\naac,48000,2\n") << f;
    }
    EXPECT_EQ(sanitizerReports(r), "");
    // Every kernel file the programs write exists in the root scripts/run laid out.
    for (const char* log : {"/controld.log", "/panelui.log"})
      EXPECT_EQ(readText(r + log).find("cannot create"), std::string::npos) << log;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
