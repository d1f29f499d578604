// Programme audio: the simulated programme card through capture, the encode
// thread and its fan-out. The receivers are replaced here (the test binary's
// definitions win over the library's) so every call is seen in order; the
// AAC frames are then checked by ffprobe and ffmpeg.
#include "pgm_audio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alsa_sim.h"
#include "audio_checks.h"
#include "audio_fixtures.h"
#include "audio_timing.h"
#include "command.h"
#include "device_root.h"
#include "systick_clock.h"
#include "thread_wakeups.h"

namespace {

struct Call {
  std::string to;  // "rtmp", "record", "ndi", "gadget"
  std::string bytes;
};

std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<Call> g_calls;
std::atomic<bool> g_recording{false}, g_delayed{false}, g_ndi{false};
std::atomic<int> g_streams{1};  // open RTMP streams

// The encode thread parks at the start of a pass while the gate is closed.
std::mutex g_gate_mutex;
std::condition_variable g_gate_changed;
bool g_gate_open = true;
int g_passes_allowed = 0;
bool g_parked = false;

void record(const char* to, const void* data, size_t n) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_calls.push_back({to, std::string(static_cast<const char*>(data), n)});
  g_changed.notify_all();
}

std::vector<Call> calls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_calls;
}

size_t countOf(const std::string& to) {
  size_t n = 0;
  for (const Call& c : calls()) n += c.to == to;
  return n;
}

}  // namespace

void rtmp_pusher_ctrl_push_aac_data_v2(const uint8_t* frame, uint32_t size) { record("rtmp", frame, size); }
int rtmp_pusher_stream_count(void) { return g_streams.load(); }
bool kovavesk_is_recording_media_file(void) { return g_recording.load(); }
bool delayed_playback_is_enabled(void) { return g_delayed.load(); }
int kovavesk_record_media_file_packet_audio(const uint8_t* data, uint32_t size) {
  record("record", data, size);
  return 1;
}
bool ndi_hx_tx_ctrl_is_enable(void) { return g_ndi.load(); }
void ndi_hx_tx_ctrl_push_audio_data(const uint8_t* frame, uint32_t size) { record("ndi", frame, size); }
int uac_process_api_push_pcm_data_to_playback_vector(const unsigned char* data, unsigned int n) {
  record("gadget", data, n);
  return 1;
}
// Called first in every encode pass.
void uac_process_api_enable_record_pcm(bool) {
  std::unique_lock<std::mutex> lock(g_gate_mutex);
  while (!g_gate_open && g_passes_allowed == 0) {
    g_parked = true;
    g_gate_changed.notify_all();
    g_gate_changed.wait(lock);
  }
  g_parked = false;
  if (!g_gate_open) --g_passes_allowed;
}

namespace {

constexpr int kCard = 1;

class PgmAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_calls.clear();
    }
    g_recording = g_delayed = g_ndi = false;
    g_streams = 1;
    AudioTiming& t = audio_timing();
    t = AudioTiming();
    t.pgm_first_open_wait_ms = 0;
    t.pgm_search_sleep_ms = 10;
    t.pgm_detect_pass_ms = 100;
    SimCardConfig hdmi;
    hdmi.number = 0;
    hdmi.id = "rockchiphdmi";
    programme.number = kCard;
    programme.id = "rockchiprk356_1";
    programme.playback = false;
    programme.capture = true;
    programme.formats = "S16_LE";
    programme.rates = "48000";
    programme.capture_file = audio_tone_raw(48000, 2);
    sim = std::make_unique<AlsaSim>(root.root(), std::vector<SimCardConfig>{hdmi, programme});
    root.prepare("/tmp/x");  // the device's /tmp
  }
  void TearDown() override {
    openGate();
    kovavesk_pgm_audio_encode_stop();
    kovavesk_pgm_audio_ctrl_uninit();
    audio_timing() = AudioTiming();
  }

  void start() {
    ASSERT_EQ(kovavesk_pgm_audio_ctrl_init(), 1);
    kovavesk_pgm_audio_encode_start();
  }
  // The blocks the gadget got, joined.
  std::string gadgetPcm() const {
    std::string all;
    for (const Call& c : calls())
      if (c.to == "gadget") all += c.bytes;
    return all;
  }
  void closeGateAndWait() {
    std::unique_lock<std::mutex> lock(g_gate_mutex);
    g_gate_open = false;
    g_passes_allowed = 0;
    ASSERT_TRUE(g_gate_changed.wait_for(lock, std::chrono::seconds(3), [] { return g_parked; }));
  }
  // Lets one pass run and waits until the thread parks again.
  void onePass() {
    std::unique_lock<std::mutex> lock(g_gate_mutex);
    g_passes_allowed = 1;
    g_parked = false;
    g_gate_changed.notify_all();
    ASSERT_TRUE(g_gate_changed.wait_for(lock, std::chrono::seconds(3), [] { return g_parked; }));
  }
  void openGate() {
    std::lock_guard<std::mutex> lock(g_gate_mutex);
    g_gate_open = true;
    g_gate_changed.notify_all();
  }

  TempDeviceRoot root;
  SimCardConfig programme;
  std::unique_ptr<AlsaSim> sim;
};

// The ADTS header for one raw AAC-LC frame, 48 kHz, stereo.
std::string adts(const std::string& frame) {
  const size_t length = frame.size() + 7;
  const unsigned char h[7] = {0xFF,
                              0xF1,                     // MPEG-4, layer 0, no CRC
                              (1 << 6) | (3 << 2) | 0,  // AAC-LC (object type 2 - 1), 48 kHz, channels >> 2
                              static_cast<unsigned char>((2 << 6) | ((length >> 11) & 3)),
                              static_cast<unsigned char>((length >> 3) & 0xFF),
                              static_cast<unsigned char>(((length & 7) << 5) | 0x1F),
                              0xFC};  // buffer fullness 0x7FF, one raw block
  return std::string(reinterpret_cast<const char*>(h), 7) + frame;
}

TEST_F(PgmAudioTest, ProgrammeReachesRtmpAsAacThatDecodesToTheTone) {
  start();
  ASSERT_TRUE(waitFor([] { return countOf("rtmp") >= 120; }, 10000));
  kovavesk_pgm_audio_encode_stop();
  const std::vector<Call> all = calls();

  // The first block gives no frame; every block reaches the gadget, right
  // after the frame it gave.
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].to, "gadget");
  size_t blocks = 0, frames = 0;
  for (const Call& c : all) {
    if (c.to == "gadget") {
      EXPECT_EQ(c.bytes.size(), 4096u);
      ++blocks;
    } else {
      ASSERT_EQ(c.to, "rtmp");
      ++frames;
      EXPECT_EQ(frames, blocks) << "one frame before each block's gadget push, from the second block on";
    }
  }
  EXPECT_EQ(frames, blocks - 1);

  const std::string path = root.prepare("/tmp/programme.aac");
  {
    std::ofstream out(path, std::ios::binary);
    for (const Call& c : all)
      if (c.to == "rtmp") out << adts(c.bytes);
  }
  const std::string probe = command_output(
      "ffprobe -v error -show_entries stream=codec_name,profile,sample_rate,channels -of default=nw=1 '" + path + "'");
  EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
  EXPECT_NE(probe.find("profile=LC"), std::string::npos) << probe;
  EXPECT_NE(probe.find("sample_rate=48000"), std::string::npos) << probe;
  EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;

  const std::string decoded = command_output("ffmpeg -v error -i '" + path + "' -f s16le -ac 2 -ar 48000 -");
  ASSERT_GT(decoded.size(), 100u * 4096);
  // What the card captured: the tone the gadget got.
  const std::vector<double> captured = channelOf(gadgetPcm(), 2, 0);
  const double captured_amp =
      medianToneFigures(std::vector<double>(captured.begin() + 4800, captured.end()), 1000, 48000).amplitude;
  EXPECT_NEAR(captured_amp, 0.5, 0.01);
  for (int channel = 0; channel < 2; ++channel) {
    // Leave out the encoder's start and the last frames.
    std::vector<double> x = channelOf(decoded, 2, channel);
    x = std::vector<double>(x.begin() + 4096, x.end() - 4096);
    const ToneFigures f = medianToneFigures(x, 1000, 48000);
    const double level_db = 20 * log10(f.amplitude / captured_amp);
    printf("programme AAC, channel %d: %.2f Hz, level %+.2f dB, SNR %.1f dB\n", channel, f.hz, level_db, f.snr_db);
    EXPECT_NEAR(f.hz, 1000.0, 2.0) << "channel " << channel;
    EXPECT_NEAR(level_db, 0.0, 1.0) << "channel " << channel;
    EXPECT_GT(f.snr_db, 25.0) << "channel " << channel;
  }
}

TEST_F(PgmAudioTest, FanOutFollowsRecordingDelayedPlaybackAndNdi) {
  struct Case {
    bool recording, delayed, ndi;
    std::vector<std::string> receivers;
  } cases[] = {
      {false, false, false, {"rtmp"}},       {true, false, false, {"rtmp", "record"}},
      {true, true, false, {"rtmp"}},         {false, true, false, {"rtmp"}},
      {false, false, true, {"rtmp", "ndi"}}, {true, false, true, {"rtmp", "record", "ndi"}},
      {true, true, true, {"rtmp", "ndi"}},   {false, true, true, {"rtmp", "ndi"}},
  };
  start();
  ASSERT_TRUE(waitFor([] { return countOf("rtmp") >= 2; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "recording " << c.recording << ", delayed " << c.delayed << ", ndi " << c.ndi);
    closeGateAndWait();
    g_recording = c.recording;
    g_delayed = c.delayed;
    g_ndi = c.ndi;
    // The flags change between two passes: everything after this point
    // follows them. Three more blocks are let through.
    const size_t before = calls().size();
    const size_t gadget_before = countOf("gadget");
    openGate();
    ASSERT_TRUE(waitFor([&] { return countOf("gadget") >= gadget_before + 3; }));
    closeGateAndWait();
    std::vector<Call> all = calls();
    // Between two gadget blocks: the frame's receivers, in order, same bytes.
    std::vector<std::string> seen;
    std::string frame;
    int groups = 0;
    for (size_t i = before; i < all.size(); ++i) {
      if (all[i].to == "gadget") {
        if (!seen.empty()) {
          EXPECT_EQ(seen, c.receivers);
          ++groups;
        }
        seen.clear();
        frame.clear();
        continue;
      }
      if (frame.empty()) frame = all[i].bytes;
      EXPECT_EQ(all[i].bytes, frame) << "every receiver gets the same frame";
      seen.push_back(all[i].to);
    }
    EXPECT_GE(groups, 2);
    openGate();
  }
}

// Blocks are encoded only while an output takes AAC; the gadget gets every
// block either way. Once an output takes it again, every block from the
// first gives a frame (the encoder was given the blocks just before), and
// the frames decode to the programme's tone.
TEST_F(PgmAudioTest, BlocksAreEncodedOnlyWhileAnOutputTakesFrames) {
  const std::function<void()> outputs[] = {[] { g_streams = 1; }, [] { g_recording = true; },
                                           [] { g_recording = g_delayed = true; }, [] { g_ndi = true; }};
  // The receiver each output's frames go to; none while delayed replay records.
  const char* receivers[] = {"rtmp", "record", "", "ndi"};
  start();
  ASSERT_TRUE(waitFor([] { return countOf("gadget") >= 2; }));
  for (size_t i = 0; i < std::size(outputs); ++i) {
    SCOPED_TRACE(testing::Message() << "output " << i);
    closeGateAndWait();
    g_streams = 0;
    g_recording = g_delayed = g_ndi = false;
    openGate();
    size_t gadget = countOf("gadget");
    ASSERT_TRUE(waitFor([&] { return countOf("gadget") >= gadget + 5; }));
    closeGateAndWait();
    const size_t idle_frames = calls().size() - countOf("gadget");
    openGate();
    gadget = countOf("gadget");
    ASSERT_TRUE(waitFor([&] { return countOf("gadget") >= gadget + 5; }));
    closeGateAndWait();
    EXPECT_EQ(calls().size() - countOf("gadget"), idle_frames) << "nothing encoded while no output takes it";

    const size_t from = calls().size();
    outputs[i]();
    openGate();
    gadget = countOf("gadget");
    ASSERT_TRUE(waitFor([&] { return countOf("gadget") >= gadget + 30; }));
    closeGateAndWait();
    const std::vector<Call> all = calls();
    const std::string receiver = receivers[i];
    size_t blocks = 0, frames = 0, others = 0;
    std::string aac;
    for (size_t c = from; c < all.size(); ++c) {
      if (all[c].to == "gadget") {
        ++blocks;
      } else if (all[c].to == receiver) {
        if (frames++ == 0) EXPECT_EQ(blocks, 0u) << "the first block after the switch gives a frame";
        aac += adts(all[c].bytes);
      } else {
        ++others;
      }
    }
    const bool takes = !receiver.empty();
    EXPECT_EQ(frames, takes ? blocks : 0u);
    if (!takes) EXPECT_EQ(others, 0u) << "nothing encoded";
    if (takes) {
      const std::string path = root.prepare("/tmp/resumed.aac");
      std::ofstream(path, std::ios::binary) << aac;
      const std::string decoded = command_output("ffmpeg -v error -i '" + path + "' -f s16le -ac 2 -ar 48000 -");
      std::vector<double> x = channelOf(decoded, 2, 0);
      ASSERT_GT(x.size(), 20u * 1024);
      // The decoder's own first frame aside, the tone from the start.
      x = std::vector<double>(x.begin() + 1024, x.end());
      const ToneFigures f = medianToneFigures(x, 1000, 48000);
      EXPECT_NEAR(f.hz, 1000.0, 2.0);
      EXPECT_GT(f.snr_db, 25.0);
    }
    openGate();
  }
}

// The encode thread sleeps until the capture has queued a whole block: about
// one wake-up a block (21.3 ms), where a look every 3 ms would wake it some
// 170 times in the window; and no block waits for it.
TEST_F(PgmAudioTest, TheEncodeThreadWakesOncePerBlock) {
  start();
  ASSERT_TRUE(waitFor([] { return countOf("gadget") >= 5; }));
  const long before = voluntarySwitches("pgm_audio_enc");
  ASSERT_GE(before, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the window observed, not a wait for an event
  EXPECT_LT(voluntarySwitches("pgm_audio_enc") - before, 80);
  EXPECT_LT(kovavesk_pgm_audio_pcm_data_length(), 2 * 4096) << "taken as it comes";
}

TEST_F(PgmAudioTest, EightKilobytesLessOneQueuedGivesOneBlock) {
  start();
  ASSERT_TRUE(waitFor([] { return countOf("rtmp") >= 2; }));
  // The card stalls (its capture thread sits in a slow transfer); the encode
  // thread takes what whole blocks there are and is parked.
  sim->control(kCard, "hold 2000");
  ASSERT_TRUE(waitFor([this] { return countLines(sim->log(kCard), "fault hold") == 1; }));
  ASSERT_TRUE(waitFor([] { return kovavesk_pgm_audio_pcm_data_length() < 4096; }));
  closeGateAndWait();
  const size_t blocks = countOf("gadget"), frames = countOf("rtmp");
  // Topped up to 8191 bytes (short reads of the card can leave a part block).
  const int held = kovavesk_pgm_audio_pcm_data_length();
  std::vector<unsigned char> bytes(size_t(8191 - held), 7);
  EXPECT_EQ(kovavesk_pgm_audio_pcm_callback(bytes.data(), int(bytes.size())), int(bytes.size()));
  EXPECT_EQ(kovavesk_pgm_audio_pcm_data_length(), 8191);
  onePass();
  onePass();  // the pass after the encode; nothing more is taken
  EXPECT_EQ(kovavesk_pgm_audio_pcm_data_length(), 4095);
  EXPECT_EQ(countOf("gadget"), blocks + 1);
  EXPECT_EQ(countOf("rtmp"), frames + 1);
  EXPECT_EQ(calls().back().to, "gadget");
}

TEST_F(PgmAudioTest, ReadErrorReopensWithinAPassWhileTheEncoderPops) {
  start();
  ASSERT_TRUE(waitFor([] { return countOf("rtmp") >= 5; }));
  ASSERT_EQ(countLines(sim->log(kCard), "open capture"), 1);
  sim->control(kCard, "error");
  ASSERT_TRUE(waitFor([this] { return countLines(sim->log(kCard), "open capture") == 2; }));
  // When the error came and when the card was opened again (card log, us).
  long long error_at = -1, reopened_at = -1;
  for (const auto& line : sim->log(kCard)) {
    if (line.find("fault error") != std::string::npos) error_at = atoll(line.c_str());
    if (error_at >= 0 && reopened_at < 0 && line.find("open capture") != std::string::npos)
      reopened_at = atoll(line.c_str());
  }
  ASSERT_GE(error_at, 0);
  // The pass that sees the error (100 ms here), the 100 ms wait before the
  // close, the next pass that opens, and room for a busy machine.
  printf("read error to reopen: %lld us\n", reopened_at - error_at);
  EXPECT_LT(reopened_at - error_at, 800000) << "us";
  const size_t frames = countOf("rtmp");
  EXPECT_TRUE(waitFor([&] { return countOf("rtmp") >= frames + 10; })) << "frames flow again";
}

// The whole audio engine's start empties the dump file; while the gate file
// exists every encoded block is appended whole, and without it nothing is.
TEST_F(PgmAudioTest, EngineStartEmptiesTheDumpAndTheGateAddsEveryBlock) {
  const std::string dump = root.prepare("/tmp/pgm_audio_pcm_file");
  root.writeFile("/tmp/pgm_audio_pcm_file", std::string(1000, 'x'));
  auto size = [&] {
    struct stat st;
    return stat(dump.c_str(), &st) == 0 ? long(st.st_size) : -1L;
  };
  kovavesk_audio_ctrl_init_all();
  EXPECT_EQ(size(), 0) << "emptied at start";
  ASSERT_TRUE(waitFor([] { return countOf("gadget") >= 5; }));
  EXPECT_EQ(size(), 0) << "no gate file: nothing written";
  EXPECT_FALSE(kovavesk_audio_is_wirte_pcm_to_file());

  root.writeFile("/tmp/write_pgm_data", "");
  ASSERT_TRUE(waitFor([] { return kovavesk_audio_is_wirte_pcm_to_file(); }, 1000)) << "within a pass";
  closeGateAndWait();
  const long before = size();
  const size_t blocks_before = countOf("gadget");
  for (int pass = 0; pass < 40; ++pass) onePass();
  const size_t blocks = countOf("gadget") - blocks_before;
  EXPECT_GT(blocks, 2u);
  EXPECT_EQ(size() - before, long(blocks) * 4096) << "4096 bytes a block";

  ASSERT_EQ(remove(root.prepare("/tmp/write_pgm_data").c_str()), 0);
  openGate();
  ASSERT_TRUE(waitFor([] { return !kovavesk_audio_is_wirte_pcm_to_file(); }, 1000));
  const long stopped = size();
  const size_t blocks_stopped = countOf("gadget");
  ASSERT_TRUE(waitFor([&] { return countOf("gadget") >= blocks_stopped + 5; }));
  EXPECT_EQ(size(), stopped) << "the gate is gone: no growth";

  const auto t0 = std::chrono::steady_clock::now();
  kovavesk_audio_ctrl_uninit_all();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3)) << "every module stopped";
  EXPECT_EQ(kovavesk_pgm_audio_pcm_callback(std::vector<unsigned char>(4096).data(), 4096), 0) << "capture closed";
}

TEST_F(PgmAudioTest, UninitWakesTheDetectThreadFromItsFirstWait) {
  audio_timing().pgm_first_open_wait_ms = 20000;
  ASSERT_EQ(kovavesk_pgm_audio_ctrl_init(), 1);
  const auto t0 = std::chrono::steady_clock::now();
  kovavesk_pgm_audio_ctrl_uninit();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_EQ(countLines(sim->log(kCard), "open capture"), 0);
  EXPECT_TRUE(root.exists("/tmp/pgm_src.pcm"));
}

TEST_F(PgmAudioTest, NoProgrammeCardMeansThreeSearchesAndNothingStarted) {
  sim->unplug(kCard);
  audio_timing() = AudioTiming();  // the real search sleeps, on a virtual clock
  VirtualClock clock;
  EXPECT_EQ(kovavesk_pgm_audio_find_dev(), -1);
  EXPECT_EQ(kovavesk_pgm_audio_ctrl_init(), 0);
  EXPECT_EQ(clock.sleptUs(), 3000000u);
  std::vector<unsigned char> block(4096, 1);
  EXPECT_EQ(kovavesk_pgm_audio_pcm_callback(block.data(), 4096), 0) << "nothing is open";
}

TEST(PgmAudioCards, FindsTheProgrammeCardByName) {
  TempDeviceRoot root;
  root.writeFile("/proc/asound/cards",
                 " 0 [rockchiphdmi   ]: rockchip_hdmi - rockchip,hdmi\n                      rockchip,hdmi\n"
                 " 3 [rockchiprk356_1]: simple-card - rockchip,rk3568-1\n                      rockchip\n");
  EXPECT_EQ(kovavesk_pgm_audio_find_dev(), 3);
  root.writeFile("/proc/asound/cards", "--- no soundcards ---\n");
  EXPECT_EQ(kovavesk_pgm_audio_find_dev(), -1);
}

}  // namespace
