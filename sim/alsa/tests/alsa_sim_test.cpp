// The simulated sound card through unchanged alsa-lib, aplay and arecord.
#include "alsa_sim.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command.h"
#include "device_root.h"

namespace {

using Clock = std::chrono::steady_clock;

SimCardConfig card(int number, const std::string& id) {
  SimCardConfig c;
  c.number = number;
  c.id = id;
  return c;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A WAV file of stereo S16_LE made by ffmpeg; returns its sample bytes.
std::string makeWav(const std::string& path, double seconds) {
  const std::string cmd = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=f=440:d=" + std::to_string(seconds) +
                          ":r=48000 -ac 2 -c:a pcm_s16le -fflags +bitexact -map_metadata -1 '" + path + "' 2>&1";
  EXPECT_EQ(run_command(cmd).status, 0);
  std::string wav = readFile(path);
  EXPECT_GT(wav.size(), 44u);
  return wav.substr(44);
}

int countLines(const std::vector<std::string>& log, const std::string& word) {
  int n = 0;
  for (const auto& line : log) n += line.find(" " + word) != std::string::npos;
  return n;
}

class AlsaSimTest : public ::testing::Test {
 protected:
  TempDeviceRoot root;
};

TEST(AlsaSimCards, KernelLayout) {
  SimCardConfig a = card(0, "rockchiphdmi");
  a.longname = "rockchip-hdmi";
  SimCardConfig b = card(3, "rockchiprk356_1");
  b.driver = "rk3568";
  EXPECT_EQ(alsa_sim_cards_text({a, b}),
            " 0 [rockchiphdmi   ]: kvsim - rockchiphdmi\n"
            "                      rockchip-hdmi\n"
            " 3 [rockchiprk356_1]: rk3568 - rockchiprk356_1\n"
            "                      rockchiprk356_1 simulated\n");
  EXPECT_EQ(alsa_sim_cards_text({}), "--- no soundcards ---\n");
}

TEST_F(AlsaSimTest, ProcTreeForUsbCard) {
  SimCardConfig usb = card(2, "Device");
  usb.capture = true;
  usb.playback = false;
  usb.usb_stream0 = "USB Audio\n\nCapture:\n  Status: Stop\n";
  usb.usbid = "0d8c:0014";
  AlsaSim sim(root.root(), {usb});
  EXPECT_EQ(root.readFile("/proc/asound/card2/usbid"), "0d8c:0014\n");
  EXPECT_EQ(root.readFile("/proc/asound/card2/stream0"), usb.usb_stream0);
  EXPECT_TRUE(root.exists("/proc/asound/card2/pcm0c/info"));
  EXPECT_FALSE(root.exists("/proc/asound/card2/pcm0p/info"));
  EXPECT_EQ(root.readFile("/proc/asound/card2/id"), "Device\n");
}

// aplay plays through the paced card in real time; the card keeps every byte.
TEST_F(AlsaSimTest, AplayIsPacedAndByteExact) {
  AlsaSim sim(root.root(), {card(3, "rockchiphdmi")});
  const std::string wav = root.prepare("/tmp/in.wav");
  const std::string samples = makeWav(wav, 0.6);
  const auto t0 = Clock::now();
  auto r = run_command("aplay -q -D hw:3,0 '" + wav + "' 2>&1");
  const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  ASSERT_EQ(r.status, 0) << r.output;
  // aplay pads its last chunk with silence.
  const std::string played = sim.played(3);
  ASSERT_GE(played.size(), samples.size());
  EXPECT_TRUE(played.compare(0, samples.size(), samples) == 0);
  EXPECT_EQ(played.find_first_not_of('\0', samples.size()), std::string::npos);
  EXPECT_GE(elapsed, 0.55);
  EXPECT_LT(elapsed, 3.0);
  EXPECT_EQ(countLines(sim.log(3), "open playback"), 1);
}

// The unpaced card (file plug-in on a null card) is for byte checks only.
TEST_F(AlsaSimTest, UnpacedCardKeepsBytes) {
  SimCardConfig c = card(4, "rockchiphdmi");
  c.paced = false;
  AlsaSim sim(root.root(), {c});
  const std::string wav = root.prepare("/tmp/in.wav");
  const std::string samples = makeWav(wav, 2.0);
  const auto t0 = Clock::now();
  auto r = run_command("aplay -q -D hw:4,0 '" + wav + "' 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 1.5);
  const std::string played = sim.played(4);
  ASSERT_GE(played.size(), samples.size());
  EXPECT_TRUE(played.compare(0, samples.size(), samples) == 0);
}

// arecord captures the card's tone: the exact samples of 0.5 sin(2 pi 1000 n / 48000).
TEST_F(AlsaSimTest, ArecordCapturesTone) {
  SimCardConfig c = card(1, "rockchiprk356_1");
  c.capture = true;
  c.playback = false;
  AlsaSim sim(root.root(), {c});
  const std::string out = root.prepare("/tmp/out.raw");
  auto r = run_command("arecord -q -D hw:1,0 -f S16_LE -r 48000 -c 2 -t raw -s 24000 '" + out + "' 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string raw = readFile(out);
  ASSERT_EQ(raw.size(), 24000u * 4);
  for (int n = 0; n < 24000; n += 37) {
    int16_t l, rgt;
    memcpy(&l, raw.data() + n * 4, 2);
    memcpy(&rgt, raw.data() + n * 4 + 2, 2);
    const int16_t want = int16_t(lrint(0.5 * sin(2 * M_PI * 1000.0 * (n % 48000) / 48000) * 32767));
    ASSERT_EQ(l, want) << "frame " << n;
    ASSERT_EQ(rgt, want) << "frame " << n;
  }
}

// A capture file is played back by the card, converted to the asked format.
TEST_F(AlsaSimTest, CaptureFromFile) {
  const std::string src = root.prepare("/tmp/src.raw");
  std::vector<int16_t> samples = {1000, -1000, 16384, -16384};
  std::ofstream(src, std::ios::binary).write(reinterpret_cast<const char*>(samples.data()), 8);
  SimCardConfig c = card(1, "mic");
  c.capture = true;
  c.capture_file = src;
  AlsaSim sim(root.root(), {c});
  snd_pcm_t* pcm = nullptr;
  ASSERT_EQ(snd_pcm_open(&pcm, "hw:1,0", SND_PCM_STREAM_CAPTURE, 0), 0);
  ASSERT_EQ(snd_pcm_set_params(pcm, SND_PCM_FORMAT_S32_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, 48000, 0, 100000), 0);
  int32_t frames[8];
  ASSERT_EQ(snd_pcm_readi(pcm, frames, 4), 4);
  snd_pcm_close(pcm);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(frames[i], samples[i % 4] * 65536, 2) << i;
}

struct OpenCase {
  const char* name;
  SimCardConfig config;
  snd_pcm_format_t format;
  unsigned rate;
  bool opens;
};

// Each card grants only what its limits allow.
TEST_F(AlsaSimTest, LimitsPerCard) {
  SimCardConfig s16 = card(0, "a");
  s16.formats = "S16_LE";
  SimCardConfig r48 = card(0, "a");
  r48.rates = "48000";
  std::vector<OpenCase> cases = {
      {"format listed", s16, SND_PCM_FORMAT_S16_LE, 48000, true},
      {"format not listed", s16, SND_PCM_FORMAT_S24_3LE, 48000, false},
      {"rate listed", r48, SND_PCM_FORMAT_S16_LE, 48000, true},
      {"rate not listed", r48, SND_PCM_FORMAT_S16_LE, 44100, false},
  };
  for (const auto& c : cases) {
    AlsaSim sim(root.root(), {c.config});
    snd_pcm_t* pcm = nullptr;
    ASSERT_EQ(snd_pcm_open(&pcm, "hw:0,0", SND_PCM_STREAM_PLAYBACK, 0), 0) << c.name;
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_hw_params_any(pcm, hw);
    const bool ok =
        snd_pcm_hw_params_set_format(pcm, hw, c.format) == 0 && snd_pcm_hw_params_set_rate(pcm, hw, c.rate, 0) == 0;
    EXPECT_EQ(ok, c.opens) << c.name;
    snd_pcm_close(pcm);
  }
}

TEST_F(AlsaSimTest, OnePeriodCardGivesPeriodEqualBuffer) {
  SimCardConfig c = card(2, "a");
  c.periods_min = 1;
  c.periods_max = 1;
  AlsaSim sim(root.root(), {c});
  snd_pcm_t* pcm = nullptr;
  ASSERT_EQ(snd_pcm_open(&pcm, "hw:2,0", SND_PCM_STREAM_PLAYBACK, 0), 0);
  ASSERT_EQ(snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, 48000, 0, 50000), 0);
  snd_pcm_uframes_t buffer = 0, period = 0;
  ASSERT_EQ(snd_pcm_get_params(pcm, &buffer, &period), 0);
  EXPECT_EQ(buffer, period);
  snd_pcm_close(pcm);
}

TEST_F(AlsaSimTest, RefusedAndUnlistedOpens) {
  AlsaSim sim(root.root(), {card(3, "a")});
  snd_pcm_t* pcm = nullptr;
  EXPECT_LT(snd_pcm_open(&pcm, "hw:7,0", SND_PCM_STREAM_PLAYBACK, 0), 0);
  sim.control(3, "refuse");
  EXPECT_EQ(snd_pcm_open(&pcm, "hw:3,0", SND_PCM_STREAM_PLAYBACK, 0), -EBUSY);
  EXPECT_EQ(snd_pcm_open(&pcm, "hw:3,0", SND_PCM_STREAM_PLAYBACK, 0), -EBUSY);  // stays refused
  sim.accept(3);
  ASSERT_EQ(snd_pcm_open(&pcm, "hw:3,0", SND_PCM_STREAM_PLAYBACK, 0), 0);
  snd_pcm_close(pcm);
}

// The configuration is read again at the next open after it changed.
TEST_F(AlsaSimTest, ConfigurationFollowsChanges) {
  snd_pcm_t* pcm = nullptr;
  {
    AlsaSim sim(root.root(), {card(3, "a")});
    ASSERT_EQ(snd_pcm_open(&pcm, "hw:3,0", SND_PCM_STREAM_PLAYBACK, 0), 0);
    snd_pcm_close(pcm);
    EXPECT_LT(snd_pcm_open(&pcm, "hw:5,0", SND_PCM_STREAM_PLAYBACK, 0), 0);
  }
  TempDeviceRoot other;
  AlsaSim sim(other.root(), {card(5, "b")});
  ASSERT_EQ(snd_pcm_open(&pcm, "hw:5,0", SND_PCM_STREAM_PLAYBACK, 0), 0);
  snd_pcm_close(pcm);
}

class Playback {
 public:
  // started_by_writes false: the card starts only when asked (its start
  // threshold is beyond any buffer), so no time between writes can run it dry.
  explicit Playback(unsigned period = 1024, bool started_by_writes = true) {
    EXPECT_EQ(snd_pcm_open(&pcm_, "hw:3,0", SND_PCM_STREAM_PLAYBACK, 0), 0);
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_hw_params_any(pcm_, hw);
    snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16_LE);
    snd_pcm_hw_params_set_channels(pcm_, hw, 2);
    snd_pcm_hw_params_set_rate(pcm_, hw, 48000, 0);
    snd_pcm_uframes_t buffer = period * 4, p = period;
    snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer);
    snd_pcm_hw_params_set_period_size_near(pcm_, hw, &p, nullptr);
    EXPECT_EQ(snd_pcm_hw_params(pcm_, hw), 0);
    if (!started_by_writes) {
      snd_pcm_sw_params_t* sw;
      snd_pcm_sw_params_alloca(&sw);
      snd_pcm_sw_params_current(pcm_, sw);
      snd_pcm_uframes_t boundary = 0;
      snd_pcm_sw_params_get_boundary(sw, &boundary);
      snd_pcm_sw_params_set_start_threshold(pcm_, sw, boundary);
      EXPECT_EQ(snd_pcm_sw_params(pcm_, sw), 0);
    }
    block_.assign(period * 2, 100);
  }
  ~Playback() { snd_pcm_close(pcm_); }
  snd_pcm_sframes_t write() { return snd_pcm_writei(pcm_, block_.data(), block_.size() / 2); }
  snd_pcm_t* pcm() { return pcm_; }

 private:
  snd_pcm_t* pcm_ = nullptr;
  std::vector<int16_t> block_;
};

struct FaultCase {
  const char* command;
  snd_pcm_sframes_t first;  // what the faulty write returns
};

// Each injected fault shows in the next write; the card plays on after the
// usual repair (prepare after an xrun or an I/O error, resume after a
// suspend). An I/O error holds until that repair, so a later write that
// moved frames before meeting it cannot hide it. The card is not started by
// the writes, so a slow test cannot run it dry before the fault.
TEST_F(AlsaSimTest, InjectedFaults) {
  AlsaSim sim(root.root(), {card(3, "a")});
  const std::vector<FaultCase> cases = {
      {"epipe", -EPIPE}, {"estrpipe", -ESTRPIPE}, {"eagain", -EAGAIN}, {"short", 512}, {"error", -EIO}, {"dry", -EPIPE},
  };
  for (const auto& c : cases) {
    Playback p(1024, false);
    ASSERT_EQ(p.write(), 1024) << c.command;
    sim.control(3, c.command);
    EXPECT_EQ(p.write(), c.first) << c.command;
    if (c.first == -EIO) {
      EXPECT_EQ(p.write(), -EIO) << "still failing";
      EXPECT_EQ(snd_pcm_prepare(p.pcm()), 0);
    }
    if (c.first == -EPIPE) {
      EXPECT_EQ(snd_pcm_prepare(p.pcm()), 0);
    }
    snd_pcm_sframes_t then;
    if (c.first == -ESTRPIPE) {
      // Resumed, the card runs again: a writer later than the one period it
      // holds finds it dry and prepares it, as after any xrun.
      EXPECT_EQ(snd_pcm_resume(p.pcm()), 0);
      then = p.write();
      if (then == -EPIPE && snd_pcm_prepare(p.pcm()) == 0) then = p.write();
    } else {
      then = p.write();
    }
    EXPECT_EQ(then, 1024) << c.command << " then";
  }
}

// A card left without data runs dry: the next write reports the xrun.
TEST_F(AlsaSimTest, RunningDryIsAnXrun) {
  AlsaSim sim(root.root(), {card(3, "a")});
  Playback p(256);
  ASSERT_EQ(p.write(), 256);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // 256 frames last 5.3 ms
  EXPECT_EQ(p.write(), -EPIPE);
  EXPECT_EQ(countLines(sim.log(3), "xrun"), 1);
}

// Writes block until a period is free, so a writer is paced by the card:
// by the card's own log, no transfer ends further ahead of what its clock
// has played since it started than one buffer. A writer stalled for longer
// than the buffer lasts (a loaded machine) finds the card dry and prepares
// it again, as any writer does; the card's clock then starts anew.
TEST_F(AlsaSimTest, BlockingWritesArePaced) {
  AlsaSim sim(root.root(), {card(3, "a")});
  Playback p(1024);
  snd_pcm_uframes_t buffer = 0, period = 0;
  ASSERT_EQ(snd_pcm_get_params(p.pcm(), &buffer, &period), 0);
  ASSERT_EQ(buffer, 4096u);
  for (int written = 0; written < 24;) {  // 24 periods: 512 ms, 4 of them buffered
    const snd_pcm_sframes_t n = p.write();
    if (n == -EPIPE) {
      ASSERT_EQ(snd_pcm_prepare(p.pcm()), 0);
      continue;
    }
    ASSERT_EQ(n, 1024);
    ++written;
  }
  long long started_us = -1;  // the card's clock is still
  uint64_t frames = 0;
  for (const std::string& line : sim.log(3)) {
    std::istringstream in(line);
    long long us;
    std::string what;
    in >> us >> what;
    if (what == "prepare") started_us = -1;
    if (what == "start") started_us = us;
    if (what != "play") continue;
    uint64_t position, count;
    in >> position >> count;
    const uint64_t played = started_us < 0 ? 0 : uint64_t(us - started_us) * 48000 / 1000000;
    EXPECT_LE(position + count, played + buffer) << line;
    frames += count;
  }
  EXPECT_EQ(frames, 24u * 1024);
}

}  // namespace

// stream0 as the kernel's USB audio driver lays it out.
TEST(AlsaSimUsb, Stream0Layout) {
  SimUsbAltset out;
  SimUsbAltset in1{2, 1, "S16_LE", 1, {48000, 44100}};
  SimUsbAltset in2{2, 2, "S24_3LE", 2, {96000}};
  EXPECT_EQ(alsa_sim_usb_stream0("Acme Mic at usb-xhci-hcd.0.auto-1, full speed", {out}, {in1, in2}),
            "Acme Mic at usb-xhci-hcd.0.auto-1, full speed : USB Audio\n"
            "\nPlayback:\n  Status: Stop\n"
            "  Interface 1\n    Altset 1\n    Format: S16_LE\n    Channels: 2\n"
            "    Endpoint: 0x01 (1 OUT) (ADAPTIVE)\n    Rates: 48000\n    Bits: 16\n    Channel map: FL FR\n"
            "\nCapture:\n  Status: Stop\n"
            "  Interface 2\n    Altset 1\n    Format: S16_LE\n    Channels: 1\n"
            "    Endpoint: 0x82 (2 IN) (ASYNC)\n    Rates: 48000, 44100\n    Bits: 16\n    Channel map: MONO\n"
            "  Interface 2\n    Altset 2\n    Format: S24_3LE\n    Channels: 2\n"
            "    Endpoint: 0x82 (2 IN) (ASYNC)\n    Rates: 96000\n    Bits: 24\n    Channel map: FL FR\n");
  const SimCardConfig c = alsa_sim_usb_card(5, "Device", "Acme Mic", {}, {in1, in2});
  EXPECT_FALSE(c.playback);
  EXPECT_TRUE(c.capture);
  EXPECT_EQ(c.formats, "S16_LE S24_3LE");
  EXPECT_EQ(c.rates, "48000 44100 96000");
  EXPECT_EQ(c.channels_min, 1);
  EXPECT_EQ(c.channels_max, 2);
}

// Plugging adds the card's folder, line and configuration; unplugging takes
// them away and fails what is still open on it.
TEST_F(AlsaSimTest, PlugAndUnplug) {
  AlsaSim sim(root.root(), {card(0, "rockchiphdmi")});
  SimCardConfig usb = alsa_sim_usb_card(2, "Device", "Acme Speaker", {SimUsbAltset{}}, {});
  sim.plug(usb);
  EXPECT_NE(root.readFile("/proc/asound/cards").find(" 2 [Device         ]: USB-Audio - Device"), std::string::npos);
  EXPECT_TRUE(root.exists("/proc/asound/card2/pcm0p/info"));
  EXPECT_EQ(root.readFile("/proc/asound/card2/usbid"), "0d8c:0014\n");
  snd_pcm_t* pcm = nullptr;
  ASSERT_EQ(snd_pcm_open(&pcm, "hw:2,0", SND_PCM_STREAM_PLAYBACK, 0), 0);
  ASSERT_EQ(snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, 48000, 1, 100000), 0);
  std::vector<int16_t> block(2048);
  EXPECT_EQ(snd_pcm_writei(pcm, block.data(), 1024), 1024);

  sim.unplug(2);
  EXPECT_FALSE(root.exists("/proc/asound/card2"));
  EXPECT_EQ(root.readFile("/proc/asound/cards").find("Device"), std::string::npos);
  EXPECT_EQ(snd_pcm_writei(pcm, block.data(), 1024), -ENODEV);
  snd_pcm_close(pcm);
  EXPECT_LT(snd_pcm_open(&pcm, "hw:2,0", SND_PCM_STREAM_PLAYBACK, 0), 0);

  sim.plug(usb);  // plugged in again: opens and plays
  ASSERT_EQ(snd_pcm_open(&pcm, "hw:2,0", SND_PCM_STREAM_PLAYBACK, 0), 0);
  ASSERT_EQ(snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, 48000, 1, 100000), 0);
  EXPECT_EQ(snd_pcm_writei(pcm, block.data(), 1024), 1024);
  snd_pcm_close(pcm);
}
