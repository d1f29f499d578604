// The USB Audio Class gadget on a simulated gadget card: the host's stream
// events arrive as raw uevents on the simulated uevent socket, and the card
// shows what is opened, closed and played.
#include "uac_gadget.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alsa_sim.h"
#include "audio_checks.h"
#include "audio_timing.h"
#include "device_root.h"
#include "uevent_sim.h"

namespace {

// The gadget sits at card 3, apart from the HDMI card at 0, so its log and played bytes are read
// under this number.
constexpr int kCard = 3;
constexpr unsigned kBlock = 4096;

// The pattern repeats every 13 bytes and shifts by 7 with each seed: block(0) runs 1 to 13,
// block(1) runs 8 to 20. For the seeds used here, 0 to 12, the blocks all differ and hold no zero
// byte, so silence can't match one.
std::string block(int seed) {
  std::string b(kBlock, '\0');
  for (unsigned i = 0; i < kBlock; ++i) b[i] = char(seed * 7 + int(i % 13) + 1);
  return b;
}

// Gives 1 when the block was queued for the card and 0 when it was dropped, which the tests use to
// tell whether playback is open.
int push(const std::string& b) {
  return uac_process_api_push_pcm_data_to_playback_vector(reinterpret_cast<const unsigned char*>(b.data()),
                                                          unsigned(b.size()));
}

// The threads of this process with the given name.
std::vector<std::string> threadsNamed(const std::string& name) {
  std::vector<std::string> tids;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return tids;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    // A thread can end between the listing and this open. The read then leaves the line empty, and
    // it matches no name.
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string line;
    std::getline(comm, line);
    if (line == name) tids.push_back(e->d_name);
  }
  closedir(dir);
  return tids;
}

// User and system clock ticks the thread has run.
long cpuTicks(const std::string& tid) {
  std::ifstream in("/proc/self/task/" + tid + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The thread name stands in parentheses and may itself hold spaces or a parenthesis, so counting
  // fields starts after the last one. Two characters on is field 3, the state letter.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // i follows the field numbers of the proc stat format: 14 is user time and 15 is system time,
  // both in clock ticks.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = atol(field.c_str());
    if (i == 15) stime = atol(field.c_str());
  }
  return utime + stime;
}

class GadgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("DEVICE_SIM", "1", 1);
    // The timings are process-wide, so they go back to their defaults before the short ones are
    // set. With a 50 ms monitor pass, the 1000 ms waits below span about 20 passes.
    audio_timing() = AudioTiming();
    audio_timing().uac_search_sleep_ms = 20;
    audio_timing().uac_monitor_pass_ms = 50;
    audio_timing().uevent_idle_ms = 20;
    SimCardConfig hdmi;
    hdmi.number = 0;
    hdmi.id = "rockchiphdmi";
    SimCardConfig gadget;
    gadget.number = kCard;
    gadget.id = "UAC1Gadget";
    gadget.driver = "UAC1_Gadget";
    gadget.playback = gadget.capture = true;
    gadget.formats = "S16_LE";
    gadget.rates = "48000";
    sim = std::make_unique<AlsaSim>(root.root(), std::vector<SimCardConfig>{hdmi, gadget});
    usb2_set(true);
    uac_process_api_enable_record_pcm(true);
  }
  void TearDown() override {
    // The threads are stopped before the flags are cleared, since a listener still running could
    // set a start flag again from a late event.
    uac_process_api_uninit();
    uac_set_start_play(false);
    uac_set_start_record(false);
    usb2_set(true);
    audio_timing() = AudioTiming();
    unsetenv("DEVICE_SIM");
  }
  // Starts the gadget and waits until its uevent listener is bound.
  void start() {
    uac_process_api_init(nullptr);
    ASSERT_TRUE(waitFor([&] { return listeners() == 1; }));
  }
  // Each bound listener shows as one entry in this directory under the temporary root. A directory
  // that doesn't exist yet counts as none.
  int listeners() const {
    int n = 0;
    if (DIR* dir = opendir((root.root() + "/run/uevent").c_str())) {
      while (dirent* e = readdir(dir)) n += e->d_name[0] != '.';
      closedir(dir);
    }
    return n;
  }
  void send(const std::string& direction, const std::string& state) {
    ASSERT_EQ(uevent_sim_send(root.root(), uevent_sim_uac_stream(direction, state)), 1);
  }
  // The log grows over the whole test, so this is the total of opens so far, not the number open
  // now.
  int opens(const char* what) const { return countLines(sim->log(kCard), std::string("open ") + what); }
  // Cuts from offset 0 in steps of 4096 and leaves out a part block at the end: 10000 bytes give
  // two blocks, with 1808 left over.
  std::vector<std::string> playedBlocks() const {
    const std::string all = sim->played(kCard);
    std::vector<std::string> blocks;
    for (size_t at = 0; at + kBlock <= all.size(); at += kBlock) blocks.push_back(all.substr(at, kBlock));
    return blocks;
  }

  // Declared before sim so that it is destroyed after it: the simulator works in this directory.
  TempDeviceRoot root;
  std::unique_ptr<AlsaSim> sim;
};

TEST(GadgetEvents, ParserAndStreamEvents) {
  const std::string m = uevent_sim_message({"change@/devices/virtual/u_audio/UAC1_Gadget 0", "ACTION=change",
                                            "DEVPATH=/devices/virtual/u_audio/UAC1_Gadget 0", "SUBSYSTEM=u_audio",
                                            "USB_STATE=SET_INTERFACE", "STREAM_DIRECTION=IN", "STREAM_STATE=ON"}) +
                        '\0';
  _uevent e;
  uac_parse_uevent(m.data(), int(m.size()), &e);
  EXPECT_STREQ(e.action, "change");
  EXPECT_STREQ(e.devpath, "/devices/virtual/u_audio/UAC1_Gadget 0");
  EXPECT_STREQ(e.subsystem, "u_audio");
  EXPECT_STREQ(e.usb_state, "SET_INTERFACE");
  EXPECT_STREQ(e.stream_direction, "IN");
  EXPECT_STREQ(e.stream_state, "ON");
  const std::string bare = uevent_sim_message({"ACTION=add", "SUBSYSTEM=usb"}) + '\0';
  // The same record is parsed into again, so the empty strings show that SET_INTERFACE and ON from
  // the first message don't linger.
  uac_parse_uevent(bare.data(), int(bare.size()), &e);
  EXPECT_STREQ(e.usb_state, "");
  EXPECT_STREQ(e.stream_state, "");

  // Without the control record (the monitor has not found the card) a start is refused.
  EXPECT_EQ(uac_start(1), -1);
  ASSERT_EQ(uac_control_create(), 0);
  EXPECT_EQ(uac_start(2), -1);
  struct Case {
    const char *usb_state, *direction, *state;
    bool play, record;  // the start flags after the event, both starting clear
  } cases[] = {
      {"SET_INTERFACE", "IN", "ON", true, false},        {"SET_INTERFACE", "OUT", "ON", false, true},
      {"SET_INTERFACE", "IN", "OFF", false, false},      {"SET_INTERFACE", "IN", "", false, false},
      {"SET_INTERFACE", "SIDEWAYS", "ON", false, false}, {"CONNECTED", "IN", "ON", false, false},
  };
  for (const Case& c : cases) {
    // Both flags are cleared for each case, so a start from the case before can't pass for this
    // one's result.
    uac_set_start_play(false);
    uac_set_start_record(false);
    _uevent ev;
    ev.subsystem = "u_audio";
    ev.usb_state = c.usb_state;
    ev.stream_direction = c.direction;
    ev.stream_state = c.state;
    audio_event(&ev);
    EXPECT_EQ(uac_is_start_play(), c.play) << c.usb_state << " " << c.direction << " " << c.state;
    EXPECT_EQ(uac_is_start_record(), c.record) << c.usb_state << " " << c.direction << " " << c.state;
  }
  uac_set_start_play(true);
  ASSERT_EQ(uac_start(1), 0);  // stops, then starts again
  EXPECT_TRUE(uac_is_start_play());
  uac_stop(1);
  EXPECT_FALSE(uac_is_start_play());
  EXPECT_EQ(uac_set_parameter(nullptr, 0, nullptr, UAC_SET_VOLUME), -1);
  // An unknown command is accepted without an error as long as the control record exists; the null
  // record above is what gives -1.
  EXPECT_EQ(uac_set_parameter(gUAControl, 0, nullptr, UACConfigCmd(7)), 0);
  // The volume is given in percent and kept as a fraction: 50 becomes 0.5.
  uac_set_volume(1, 50);
  EXPECT_FLOAT_EQ(gUAControl->config[1].volume, 0.5f);
  uac_control_destory();
  EXPECT_EQ(gUAControl, nullptr);
}

TEST_F(GadgetTest, HostRecordsThenStops) {
  start();
  EXPECT_EQ(push(block(1)), 0) << "nobody records: dropped";
  // Directions are the host's: IN means the host records, so the gadget card is opened for
  // playback.
  send("IN", "ON");
  ASSERT_TRUE(waitFor([&] { return opens("playback") == 1; }, 1000)) << "the next pass opens it";
  // The card logs its open before pushes are sure to be taken, so the push is repeated. Block 0 is
  // not in sent, so it can't upset the comparison below.
  ASSERT_TRUE(waitFor([&] { return push(block(0)) == 1; }));
  // Each block once the feeder has taken the one before, as a producer at
  // the card's pace hands them over: a feeder late on a loaded machine must
  // not make the test outrun it.
  std::vector<std::string> sent;
  for (int k = 1; k <= 8; ++k) {
    ASSERT_TRUE(waitFor([] { return uac_process_api_get_playback_vector_pcm_data_length() < kBlock; }));
    sent.push_back(block(k));
    ASSERT_EQ(push(sent.back()), 1);
    // A block is 1024 stereo 16-bit frames, 21.3 ms at 48 kHz, so this is close to the card's own
    // pace.
    std::this_thread::sleep_for(std::chrono::milliseconds(21));
  }
  ASSERT_TRUE(waitFor([&] {
    const auto p = playedBlocks();
    return !p.empty() && p.back() == sent.back();
  }));
  std::vector<std::string> played = playedBlocks();
  // What was played before the first sent block, such as block 0, is skipped. From there on the
  // match must be exact, with nothing missing, repeated or added.
  auto first = std::find(played.begin(), played.end(), sent[0]);
  ASSERT_NE(first, played.end());
  EXPECT_EQ(std::vector<std::string>(first, played.end()), sent) << "in order, none lost at the card's pace";

  send("IN", "OFF");
  ASSERT_TRUE(waitFor([&] { return countLines(sim->log(kCard), " close") == 1; }, 1000));
  EXPECT_EQ(push(block(9)), 0);
  EXPECT_EQ(uac_process_api_get_playback_vector_pcm_data_length(), 0u) << "emptied at close";
}

TEST_F(GadgetTest, EventWithoutStreamStateDoesNothing) {
  start();
  send("IN", "");
  // Something that must not happen can't be waited for, so the test lets four monitor passes of 50
  // ms go by.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(uac_is_start_play());
  EXPECT_EQ(opens("playback"), 0);
}

TEST_F(GadgetTest, HostPlaysCaptureFollowsRecordEnable) {
  uac_process_api_enable_record_pcm(false);
  start();
  send("OUT", "ON");
  // The host's event sets the start flag even with recording disabled. Capture opens once both
  // hold, and turning the enable off closes it though the host has sent no OFF.
  ASSERT_TRUE(waitFor([&] { return uac_is_start_record(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(opens("capture"), 0) << "no speaker to take the host's sound";
  uac_process_api_enable_record_pcm(true);
  ASSERT_TRUE(waitFor([&] { return opens("capture") == 1; }, 1000));
  uac_process_api_enable_record_pcm(false);
  EXPECT_TRUE(waitFor([&] { return countLines(sim->log(kCard), " close") == 1; }, 1000));
}

// A card that stalls: the backlog is cut back to about two blocks, the
// newest kept and played in order.
TEST_F(GadgetTest, SlowCardKeepsAboutTwoBlocks) {
  start();
  // Armed first: the feeder writes only what it is given, so a hold set after
  // the first block could wait behind a write that has already happened. It
  // lasts until released, after every block is given.
  sim->control(kCard, "hold");
  send("IN", "ON");
  ASSERT_TRUE(waitFor([&] { return push(block(0)) == 1; }));
  // Block 0 is the one the feeder is stuck writing, so the twelve that follow pile up behind it.
  ASSERT_TRUE(waitFor([&] { return countLines(sim->log(kCard), "fault hold") == 1; }));
  std::vector<std::string> sent;
  for (int k = 1; k <= 12; ++k) {
    sent.push_back(block(k));
    ASSERT_EQ(push(sent.back()), 1);
  }
  EXPECT_GT(uac_process_api_get_playback_vector_pcm_data_length(), 8 * kBlock) << "the feeder sits in the write";
  sim->control(kCard, "release");
  ASSERT_TRUE(waitFor([&] {
    const auto p = playedBlocks();
    return !p.empty() && p.back() == sent.back();
  }));
  std::vector<std::string> played = playedBlocks();
  // Holds the index in sent of each played block; block 0 matches none and leaves no entry.
  std::vector<int> order;
  for (const auto& b : played)
    for (size_t k = 0; k < sent.size(); ++k)
      if (b == sent[k]) order.push_back(int(k));
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  // With 12 sent the limit is 9, so at most 8 may have been played.
  EXPECT_LT(order.size(), sent.size() / 2 + 3) << "about every other block was dropped";
  // Needed before the next line, where size() - 2 is unsigned and would wrap for fewer than two
  // entries.
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[order.size() - 2], int(sent.size()) - 2) << "the last two blocks were kept";
}

TEST_F(GadgetTest, RestartLeavesOneListenerAndUsb2OffIsQuiet) {
  start();
  uac_process_api_init(nullptr);  // running: nothing more
  EXPECT_EQ(threadsNamed("event_monitor").size(), 1u);
  uac_process_api_uninit();
  // Checked without waiting: uninit must return only after the socket is closed and the thread has
  // gone.
  EXPECT_EQ(listeners(), 0) << "the socket is closed";
  EXPECT_TRUE(threadsNamed("event_monitor").empty());
  start();
  EXPECT_EQ(threadsNamed("event_monitor").size(), 1u);

  usb2_set(false);
  const std::vector<std::string> tids = threadsNamed("event_monitor");
  ASSERT_EQ(tids.size(), 1u);
  // A thread spinning on the unread socket would use nearly the whole 500 ms, far beyond two ticks
  // at the usual 100 a second.
  const long before = cpuTicks(tids[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LE(cpuTicks(tids[0]) - before, 2) << "clock ticks in 500 ms while USB2 is off";
  send("IN", "ON");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(uac_is_start_play()) << "not read while USB2 is off";
  // No second event is sent: the one from before is still queued in the socket and takes effect
  // now.
  usb2_set(true);
  EXPECT_TRUE(waitFor([&] { return uac_is_start_play(); }, 1000)) << "read once it is on";
  uac_process_api_uninit();
  EXPECT_TRUE(threadsNamed("event_monitor").empty());
}

}  // namespace
