// The output pages on the whole simulated device, started as scripts/run
// starts it (nginx with its RTMP module, a simulated USB disk, the engine in
// panelui on a virtual display), in the variant with the NDI output and a
// network link named eth0: touches through xdotool (output_scenarios.py)
// start the stream, a recording and the NDI sender; ffprobe reads what nginx
// received and the file on the disk, and this process finds the sender. The
// panel's ONAIR and RECORD keys then run and stop the running times; a sound
// pad plays its delivered file on the simulated HDMI sound card.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "castkit_api.h"
#include "command.h"
#include "device_root.h"
#include "device_run.h"
#include "device_show.h"
#include "netns.h"
#include "stream_frames.h"

namespace {

constexpr char kProgrammeStreams[] = "h264,1920,1080\naac,48000,2\n";
constexpr char kSenderName[] = "KOVA 192.168.1.20";  // the engine names the sender by eth0's address

class OutputPages {
 public:
  OutputPages(const std::string& root, const std::string& display) : root_(root), display_(display) {}
  // One step of output_scenarios.py; its exit status (0: done).
  int step(const std::string& name) const {
    std::ostringstream cmd;
    cmd << "cd " << UI_PEER_DIR << " && PYTHONPATH=" << UI_PEER_DIR << "/../controld python3 output_scenarios.py "
        << name << " --display " << display_ << " --control " << root_ << "/dev/boards.ctl --sim-log " << root_
        << "/boards.log --shots " << std::filesystem::current_path().string() << "/screens";
    const int status = system(cmd.str().c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::string root_, display_;
};

bool senderFound(std::string* seen) {
  _ndi_sources_t* list = nullptr;
  unsigned count = 0;
  castkit_ndi_find_source(&list, &count, 5);
  seen->clear();
  for (unsigned i = 0; list && i < count; ++i) {
    *seen += std::string(list[i].name) + "\n";
    if (std::string(list[i].name) == kSenderName) return true;
  }
  return false;
}

TEST(OutputPagesOnTheDevice, StreamRecordAndNdiStartFromThePages) {
  TempDeviceRoot root;
  const int status = run_in_private_netns([&] {
    const CommandResult link = run_command(
        "ip link add eth0 type veth peer name eth0p && ip addr add 192.168.1.20/24 dev eth0 && "
        "ip link set eth0 up 2>&1");
    ASSERT_EQ(link.status, 0) << link.output;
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
    const OutputPages pages(r, display);
    const auto uiLog = [&] { return readText(r + "/panelui.log").substr(0, 8000); };

    // ON AIR on the stream page: nginx receives the programme, H.264 and
    // AAC, and the URL row reports the connection.
    ASSERT_EQ(pages.step("stream_on_air"), 0) << uiLog();
    EXPECT_TRUE(waitFor([&] { return streamSummary(device.streamRecording()) == kProgrammeStreams; }, 30000))
        << streamSummary(device.streamRecording()) << readText(r + "/rtmp/logs/error.log");

    // START and STOP on the record page: a file on the simulated disk that
    // ffmpeg decodes to its end.
    ASSERT_EQ(pages.step("record_start"), 0) << uiLog();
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
    ASSERT_EQ(pages.step("record_stop"), 0) << uiLog();
    std::string errors;
    EXPECT_TRUE(waitFor([&] { return decodesCleanly(file, &errors); }, 10000)) << file << ":\n" << errors;
    EXPECT_EQ(streamSummary(file), kProgrammeStreams);
    const std::string duration =
        command_output("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'");
    EXPECT_GT(atof(duration.c_str()), 1.0) << duration;

    // The NDI switch: the sender runs (the switch stays on) and another
    // process on the network finds it.
    ASSERT_EQ(pages.step("ndi_on"), 0) << uiLog();
    std::string seen;
    EXPECT_TRUE(waitFor([&] { return senderFound(&seen); }, 20000)) << "found:\n" << seen;

    // ONAIR and RECORD of the panel board: the status bar's stream and record
    // times and the switcher's count-up clocks run, and stop at the second press.
    EXPECT_EQ(pages.step("running_times_by_the_keys"), 0) << uiLog();

    // The mixer's third pad plays its delivered file (laid out by
    // scripts/run) on the HDMI output's sound card.
    EXPECT_EQ(pages.step("pad_plays"), 0) << uiLog();

    EXPECT_NE(run.interrupt(60000), -1) << run.output();
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
