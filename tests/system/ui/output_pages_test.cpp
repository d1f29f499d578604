// The output pages on the whole simulated device, started as scripts/run
// starts it (nginx with its RTMP module, a simulated USB disk, the engine in
// panelui on a virtual display), in the variant with the NDI output and a
// network link named eth0: touches through xdotool (output_scenarios.py)
// start the stream, a recording and the NDI sender; ffprobe reads what nginx
// received and the file on the disk, and this process finds the sender. The
// panel's ONAIR and RECORD keys then run and stop the running times; a sound
// pad plays its delivered file on the simulated HDMI sound card. A
// terminal's Ctrl-C to scripts/run then ends panelui, the NDI sender still
// on, in order and by itself.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "command.h"
#include "device_root.h"
#include "device_run.h"
#include "device_show.h"
#include "netns.h"
#include "stream_frames.h"

namespace {

constexpr char kProgrammeStreams[] = "h264,1920,1080\naac,48000,2\n";
// panelui's orderly end, its engine's stop included, on a loaded machine:
// well within scripts/run's 30 s limit.
constexpr double kEndsWithinS = 15;

TEST(OutputPagesOnTheDevice, StreamRecordAndNdiStartFromThePages) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    ASSERT_EQ(addNetworkLink(), "");
    const std::string r = root.root();
    setenv("KV_RUN_PANEL_SETTINGS", "deviceForNDI=true", 1);
    setenv("KV_SIM_HDMI_SOUND_RECORD", "1", 1);  // the pad's sound is heard on the HDMI card
    Device device(r);
    DeviceRun run(RUN_SCRIPT, BUILD_TREE, r);
    unsetenv("KV_RUN_PANEL_SETTINGS");
    unsetenv("KV_SIM_HDMI_SOUND_RECORD");
    ASSERT_TRUE(run.waitForOutput("\nready\n", 240000)) << run.output();
    const std::string display = run.display();
    ASSERT_FALSE(display.empty()) << run.output();
    const auto step = [&](const std::string& name) { return device.outputPageStep(display, name); };
    const auto uiLog = [&] { return readText(r + "/panelui.log").substr(0, 8000); };

    // ON AIR on the stream page: nginx receives the programme, H.264 and
    // AAC, and the URL row reports the connection.
    ASSERT_EQ(step("stream_on_air"), 0) << uiLog();
    EXPECT_TRUE(waitFor([&] { return streamSummary(device.streamRecording()) == kProgrammeStreams; }, 30000))
        << streamSummary(device.streamRecording()) << readText(r + "/rtmp/logs/error.log");

    // START and STOP on the record page: a file on the simulated disk that
    // ffmpeg decodes to its end.
    ASSERT_EQ(step("record_start"), 0) << uiLog();
    ASSERT_TRUE(waitFor([&] { return !device.recordings("sda1").empty(); }, 15000)) << uiLog();
    const std::string file = device.recordings("sda1").front();
    EXPECT_TRUE(waitFor([&] { return streamSummary(file) == kProgrammeStreams; }, 15000)) << streamSummary(file);
    // Two seconds of pictures in the file before STOP, all of which it must keep.
    const auto recorded = [&] {
      return atof(command_output("ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 '" +
                                 file + "' | tail -n 1")
                      .c_str());
    };
    EXPECT_TRUE(waitFor([&] { return recorded() >= 2.0; }, 15000)) << recorded();
    ASSERT_EQ(step("record_stop"), 0) << uiLog();
    std::string errors;
    EXPECT_TRUE(waitFor([&] { return decodesCleanly(file, &errors); }, 10000)) << file << ":\n" << errors;
    EXPECT_EQ(streamSummary(file), kProgrammeStreams);
    const std::string duration =
        command_output("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'");
    EXPECT_GT(atof(duration.c_str()), 1.0) << duration;

    // The NDI switch: the sender runs (the switch stays on) and another
    // process on the network finds it.
    ASSERT_EQ(step("ndi_on"), 0) << uiLog();
    std::string seen;
    EXPECT_TRUE(waitFor([&] { return ndiSenderFound(&seen); }, 20000)) << "found:\n" << seen;

    // ONAIR and RECORD of the panel board: the status bar's stream and record
    // times and the switcher's count-up clocks run, and stop at the second press.
    EXPECT_EQ(step("running_times_by_the_keys"), 0) << uiLog();

    // The mixer's third pad plays its delivered file (laid out by
    // scripts/run) on the HDMI output's sound card.
    EXPECT_EQ(step("pad_plays"), 0) << uiLog();

    // A terminal's Ctrl-C: scripts/run stops panelui first, with the NDI
    // sender still on. panelui ends by itself, its engine stopped, well
    // within the 30 s after which the script kills it.
    const pid_t ui = run.programPid("panelui");
    const std::string uiLogPath = r + "/panelui.log";
    const size_t before = readText(uiLogPath).size();
    ASSERT_TRUE(run.sendInterrupt());
    const auto stop = std::chrono::steady_clock::now();
    const bool ended = waitFor([&] { return !processAlive(ui); }, 30000);
    const double endedS = std::chrono::duration<double>(std::chrono::steady_clock::now() - stop).count();
    const int runStatus = run.wait(60000);
    const std::string ending = readText(uiLogPath).substr(before);
    EXPECT_TRUE(ended && endedS < kEndsWithinS) << "panelui ran " << endedS << " s after the Ctrl-C\n"
                                                << ending << run.output();
    EXPECT_NE(ending.find("panelui: SIGTERM: ending in order"), std::string::npos) << ending;
    EXPECT_NE(ending.find("castkit: engine stopped at exit"), std::string::npos) << ending;
    EXPECT_EQ(run.output().find("still ran"), std::string::npos) << run.output();
    EXPECT_TRUE(WIFEXITED(runStatus) && WEXITSTATUS(runStatus) == 0) << runStatus << "\n" << run.output();
    printf("panelui ended %.2f s after the Ctrl-C to scripts/run, with the NDI sender on\n", endedS);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
