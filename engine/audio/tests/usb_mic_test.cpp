// USB microphones on simulated USB sound cards: the stream description
// parser, the conversions to 48 kHz stereo, the two slots, the media-file
// switch, the volume and the usbid. The HDMI output's channel-2 entry points
// are replaced here (the test binary's definitions win over the library's),
// so every block a microphone delivers is seen.
#include "usb_mic.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "alsa_sim.h"
#include "audio_checks.h"
#include "audio_resample.h"
#include "audio_timing.h"
#include "device_root.h"
#include "usb_audio_cards.h"

namespace {

std::mutex g_mutex;
std::vector<std::string> g_channel2;  // blocks put on the mixer's channel 2
std::atomic<int> g_channel2_len{0};   // what the mixer reports as held
std::atomic<bool> g_media_playing{false};

std::vector<std::string> delivered() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_channel2;
}

}  // namespace

void kovavesk_hdmitx_audio_out_put_pcm_data(int channel, unsigned char* data, int length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (channel == 2) g_channel2.emplace_back(reinterpret_cast<const char*>(data), size_t(length));
}
int kovavesk_hdmitx_audio_dev_pcm_data_len(int channel) { return channel == 2 ? g_channel2_len.load() : 0; }
bool kovavesk_media_file_is_playing(void) { return g_media_playing.load(); }

namespace {

SimCardConfig mic(int number, SimUsbAltset altset, int tone_hz = 1000, const std::string& usbid = "0d8c:0014") {
  SimCardConfig c =
      alsa_sim_usb_card(number, "Mic" + std::to_string(number), "Acme USB Microphone", {}, {std::move(altset)}, usbid);
  c.tone_hz = tone_hz;
  return c;
}

SimUsbAltset altset(const std::string& format, int channels, int rate) {
  SimUsbAltset a;
  a.format = format;
  a.channels = channels;
  a.rates = {rate};
  return a;
}

std::string joined(const std::vector<std::string>& blocks, size_t skip) {
  std::string all;
  for (size_t i = skip; i < blocks.size(); ++i) all += blocks[i];
  return all;
}

class MicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_channel2.clear();
    }
    g_channel2_len = 0;
    g_media_playing = false;
    audio_timing() = AudioTiming();
    audio_timing().mic_detect_pass_ms = 50;
    SimCardConfig hdmi;
    hdmi.number = 0;
    hdmi.id = "rockchiphdmi";
    sim = std::make_unique<AlsaSim>(root.root(), std::vector<SimCardConfig>{hdmi});
    root.prepare("/tmp/x");
  }
  void TearDown() override {
    kovavesk_usb_audio_record_uninit_all();
    audio_timing() = AudioTiming();
  }
  int opens(int card) const { return countLines(sim->log(card), "open capture"); }
  int closes(int card) const { return countLines(sim->log(card), " close"); }
  // The slot is open when its usbid is read, the last step before its
  // delivery starts (the card logs its open earlier).
  bool waitOpen(int slot) {
    return waitFor([&] { return usb_audio_record_get_usbid(slot)[0] != '\0'; });
  }
  // Waits for n more blocks on channel 2.
  bool waitBlocks(size_t n) {
    const size_t before = delivered().size();
    return waitFor([&] { return delivered().size() >= before + n; }, 6000);
  }

  TempDeviceRoot root;
  std::unique_ptr<AlsaSim> sim;
};

TEST(MicStream0, ParserTakesTheLastButOneSetting) {
  // As the kernel writes it for a headset: playback first, then capture.
  const std::string headset =
      "Acme Headset at usb-xhci-hcd.0.auto-1, full speed : USB Audio\n\n"
      "Playback:\n  Status: Stop\n  Interface 1\n    Altset 1\n    Format: S16_LE\n    Channels: 2\n"
      "    Endpoint: 0x01 (1 OUT) (ADAPTIVE)\n    Rates: 44100, 48000\n    Bits: 16\n\n"
      "Capture:\n  Status: Stop\n  Interface 2\n    Altset 1\n    Format: S16_LE\n    Channels: 1\n"
      "    Endpoint: 0x82 (2 IN) (ASYNC)\n    Rates: 16000, 32000\n    Bits: 16\n";
  const SimUsbAltset s16_2_48 = altset("S16_LE", 2, 48000), s24_2_48 = altset("S24_3LE", 2, 48000),
                     s16_1_44 = altset("S16_LE", 1, 44100);
  SimUsbAltset two_rates = altset("S16_LE", 2, 32000);
  two_rates.rates = {32000, 44100};
  struct Case {
    const char* what;
    std::string text;
    bool capture;
    int channels, rate, format;  // -9: left unchanged
  } cases[] = {
      {"headset capture", headset, true, 1, 32000, SND_PCM_FORMAT_S16_LE},
      {"headset playback: 48000 listed", headset, false, 2, 48000, SND_PCM_FORMAT_S16_LE},
      {"one setting", alsa_sim_usb_stream0("A", {}, {s24_2_48}), true, 2, 48000, SND_PCM_FORMAT_S24_3LE},
      {"two settings: the first", alsa_sim_usb_stream0("A", {}, {s24_2_48, s16_1_44}), true, 2, 48000,
       SND_PCM_FORMAT_S24_3LE},
      {"three settings: the second", alsa_sim_usb_stream0("A", {}, {s16_2_48, s24_2_48, s16_1_44}), true, 2, 48000,
       SND_PCM_FORMAT_S24_3LE},
      {"44.1 kHz", alsa_sim_usb_stream0("A", {}, {s16_1_44}), true, 1, 44100, SND_PCM_FORMAT_S16_LE},
      {"96 kHz", alsa_sim_usb_stream0("A", {}, {altset("S16_LE", 2, 96000)}), true, 2, 96000, SND_PCM_FORMAT_S16_LE},
      {"32000 before 44100", alsa_sim_usb_stream0("A", {}, {two_rates}), true, 2, 32000, SND_PCM_FORMAT_S16_LE},
      {"unknown format", alsa_sim_usb_stream0("A", {}, {altset("DSD_U32_BE", 2, 48000)}), true, 2, 48000, -1},
      {"no capture section", alsa_sim_usb_stream0("A", {s16_2_48}, {}), true, -9, -9, -9},
      {"empty", "", true, -9, -9, -9},
  };
  for (const Case& c : cases) {
    int channels = -9, rate = -9, format = -9;
    usb_audio_parse_stream_params(c.text, c.capture, &channels, &rate, &format);
    EXPECT_EQ(channels, c.channels) << c.what;
    EXPECT_EQ(rate, c.rate) << c.what;
    EXPECT_EQ(format, c.format) << c.what;
  }
}

// Block sizes of one 1024-frame capture period through the conversion, as
// the slot sets it up at open.
TEST(MicConvert, BlockSizesByFormat) {
  struct Case {
    const char* what;
    int channels, rate, format;
    int in_bytes, out_bytes;  // out: within 8 bytes (a resampler's edge)
    bool converter;
  } cases[] = {
      {"48 kHz stereo S16_LE", 2, 48000, SND_PCM_FORMAT_S16_LE, 4096, 4096, false},
      {"32 kHz stereo S16_LE", 2, 32000, SND_PCM_FORMAT_S16_LE, 4096, 6144, true},
      {"48 kHz mono S16_LE", 1, 48000, SND_PCM_FORMAT_S16_LE, 2048, 4096, true},
      {"48 kHz stereo S24_3LE", 2, 48000, SND_PCM_FORMAT_S24_3LE, 6144, 4096, false},
      {"48 kHz mono S24_3LE", 1, 48000, SND_PCM_FORMAT_S24_3LE, 3072, 4096, true},
      {"32 kHz stereo S24_3LE", 2, 32000, SND_PCM_FORMAT_S24_3LE, 6144, 6144, true},
      {"96 kHz stereo S16_LE", 2, 96000, SND_PCM_FORMAT_S16_LE, 4096, 2048, true},
      {"48 kHz stereo S32_LE", 2, 48000, SND_PCM_FORMAT_S32_LE, 8192, 4096, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(usb_audio_record_needs_converter(c.channels, c.rate, c.format), c.converter);
    _AudioResample_T* converter = nullptr;
    if (c.converter) {
      ASSERT_TRUE(audioresample_init(&converter, uint8_t(c.channels), uint32_t(c.rate),
                                     usb_audio_record_converter_input_format(c.format), 2, 48000,
                                     SND_PCM_FORMAT_S16_LE));
    }
    std::vector<unsigned char> in(size_t(c.in_bytes), 0x11), out;
    // The resampler's first call holds back its filter's delay: look at the second.
    usb_audio_record_convert_block(converter, c.channels, c.rate, c.format, in.data(), c.in_bytes, &out);
    const int n = usb_audio_record_convert_block(converter, c.channels, c.rate, c.format, in.data(), c.in_bytes, &out);
    EXPECT_NEAR(n, c.out_bytes, 8);
    audioresample_uninit(&converter);
  }
}

// A 1 kHz tone captured by each kind of microphone arrives on channel 2 as
// 48 kHz stereo S16_LE. The level is the card's, except where the general
// converter spreads a mono source over both sides at -3 dB (as ffmpeg does);
// the hand-written 32 kHz path interpolates every other frame and places the
// rest off their true times, which costs it SNR.
TEST_F(MicTest, EveryFormatReachesChannelTwoAsTheTone) {
  struct Case {
    const char* what;
    SimUsbAltset setting;
    double level_db, min_snr_db;
  } cases[] = {
      {"32 kHz stereo S16_LE", altset("S16_LE", 2, 32000), 0, 20},
      {"48 kHz mono S16_LE", altset("S16_LE", 1, 48000), 0, 40},
      {"48 kHz stereo S24_3LE", altset("S24_3LE", 2, 48000), 0, 40},
      {"48 kHz mono S24_3LE", altset("S24_3LE", 1, 48000), 0, 40},
      {"44.1 kHz mono S16_LE", altset("S16_LE", 1, 44100), -3.01, 40},
      {"96 kHz stereo S16_LE", altset("S16_LE", 2, 96000), 0, 40},
      {"48 kHz stereo S16_LE", altset("S16_LE", 2, 48000), 0, 40},
  };
  kovavesk_usb_audio_record_init_all();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim->plug(mic(2, c.setting));
    ASSERT_TRUE(waitBlocks(20));
    sim->unplug(2);
    ASSERT_TRUE(waitFor([&] { return usb_audio_record_get_usbid(0)[0] == '\0'; }));
    const std::vector<std::string> blocks = delivered();
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_channel2.clear();
    }
    for (const auto& b : blocks) ASSERT_EQ(b.size(), 4096u);
    const std::string pcm = joined(blocks, 2);
    for (int channel = 0; channel < 2; ++channel) {
      const ToneFigures f = medianToneFigures(channelOf(pcm, 2, channel), 1000, 48000);
      printf("%s, channel %d: %.1f Hz, amplitude %.3f, SNR %.1f dB\n", c.what, channel, f.hz, f.amplitude, f.snr_db);
      EXPECT_NEAR(f.hz, 1000.0, 3.0) << channel;
      EXPECT_NEAR(20 * log10(f.amplitude / 0.5), c.level_db, 0.3) << channel;
      EXPECT_GT(f.snr_db, c.min_snr_db) << channel;
      EXPECT_GT(f.second_worst_snr_db, c.min_snr_db - 6) << channel << ": gaps in more than one block";
    }
  }
}

TEST_F(MicTest, TwoMicrophonesOnlySlotZeroIsHeard) {
  sim->plug(mic(3, altset("S16_LE", 2, 48000), 1000, "1111:0001"));
  sim->plug(mic(2, altset("S16_LE", 2, 48000), 3000, "2222:0002"));
  kovavesk_usb_audio_record_init_all();
  ASSERT_TRUE(waitOpen(0) && waitOpen(1));
  EXPECT_EQ(opens(2), 1);
  EXPECT_EQ(opens(3), 1);
  EXPECT_EQ(kovavesk_usb_audio_record_dev_total(), 2);
  EXPECT_STREQ(usb_audio_record_get_usbid(0), "2222:0002\n") << "slot 0: the lower card";
  EXPECT_STREQ(usb_audio_record_get_usbid(1), "1111:0001\n");
  ASSERT_TRUE(waitBlocks(15));
  const std::vector<double> x = channelOf(joined(delivered(), 2), 2, 0);
  EXPECT_NEAR(toneAmplitude(x, 3000, 48000), 0.5, 0.03) << "slot 0's microphone";
  EXPECT_LT(toneAmplitude(x, 1000, 48000), 0.001) << "slot 1 is captured but silent";
  // Slot 0's card goes: slot 1 keeps its card, slot 0 stays empty.
  sim->unplug(2);
  ASSERT_TRUE(waitFor([&] { return closes(2) == 1; }));
  EXPECT_EQ(kovavesk_usb_audio_record_dev_total(), 1);
  EXPECT_STREQ(usb_audio_record_get_usbid(0), "");
  EXPECT_STREQ(usb_audio_record_get_usbid(1), "1111:0001\n");
  EXPECT_EQ(closes(3), 0);
}

TEST_F(MicTest, AMediaFileTurnsCaptureOffForGood) {
  sim->plug(mic(2, altset("S16_LE", 1, 48000)));
  kovavesk_usb_audio_record_init_all();
  ASSERT_TRUE(waitBlocks(3));
  g_media_playing = true;
  ASSERT_TRUE(waitFor([&] { return closes(2) == 1; }, 1000)) << "a pass (50 ms here)";
  EXPECT_FALSE(kovavesk_usb_audio_record_is_enable());
  g_media_playing = false;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(opens(2), 1) << "the file stopped; capture stays off";
  kovavesk_usb_audio_record_enable(true);
  EXPECT_TRUE(waitFor([&] { return opens(2) == 2; }, 1000));
}

TEST_F(MicTest, VolumeIsTwentyFourAtEveryOpenAndScalesTheSound) {
  // ctest runs every test in a process of its own: no microphone was opened yet.
  EXPECT_EQ(kovavesk_usb_audio_record_get_play_volume(), 0) << "before any microphone";
  EXPECT_EQ(kovavesk_usb_audio_record_set_volume(10), 10);
  sim->plug(mic(2, altset("S16_LE", 2, 48000)));
  kovavesk_usb_audio_record_init_all();
  ASSERT_TRUE(waitOpen(0));
  EXPECT_EQ(kovavesk_usb_audio_record_get_play_volume(), 24);
  EXPECT_EQ(kovavesk_usb_audio_record_set_volume(38), 24) << "out of range: no change";
  EXPECT_EQ(kovavesk_usb_audio_record_set_volume(-1), 24);

  EXPECT_EQ(kovavesk_usb_audio_record_set_volume(0), 0);
  ASSERT_TRUE(waitBlocks(12));  // the FIFO's blocks of before, then the muted ones
  std::vector<std::string> blocks = delivered();
  EXPECT_EQ(rmsOf(channelOf(blocks.back(), 2, 0)), 0.0) << "volume 0";

  EXPECT_EQ(kovavesk_usb_audio_record_set_volume(24), 24);
  ASSERT_TRUE(waitBlocks(12));
  blocks = delivered();
  EXPECT_NEAR(toneAmplitude(channelOf(blocks.back(), 2, 0), 1000, 48000), 0.5, 0.01) << "volume 24: unchanged";

  EXPECT_EQ(kovavesk_usb_audio_record_set_volume(12), 12);
  sim->unplug(2);
  ASSERT_TRUE(waitFor([&] { return closes(2) == 1; }));
  EXPECT_EQ(kovavesk_usb_audio_record_get_play_volume(), 24) << "reset at close";
  sim->plug(mic(2, altset("S16_LE", 2, 48000)));
  ASSERT_TRUE(waitOpen(0));
  EXPECT_EQ(kovavesk_usb_audio_record_get_play_volume(), 24) << "and at open";
}

TEST_F(MicTest, UsbidAndItsCopyFile) {
  sim->plug(mic(2, altset("S16_LE", 2, 48000), 1000, "0d8c:0014"));
  kovavesk_usb_audio_record_init_all();
  ASSERT_TRUE(waitOpen(0));
  EXPECT_STREQ(usb_audio_record_get_usbid(0), "0d8c:0014\n") << "keeps its line break";
  // The copy is written just after the usbid is read.
  EXPECT_TRUE(waitFor([&] { return root.readFile("/tmp/audio_usbid") == "0d8c:0014\n"; }));
  sim->unplug(2);
  ASSERT_TRUE(waitFor([&] { return closes(2) == 1; }));
  EXPECT_STREQ(usb_audio_record_get_usbid(0), "");
  EXPECT_TRUE(waitFor([&] { return !root.exists("/tmp/audio_usbid"); })) << "removed at close";
  // A line of 16 characters or more is cut to 15 and ends there.
  sim->plug(mic(2, altset("S16_LE", 2, 48000), 1000, "0d8c:0014:abcdef99"));
  ASSERT_TRUE(waitOpen(0));
  EXPECT_STREQ(usb_audio_record_get_usbid(0), "0d8c:0014:abcde");
  EXPECT_STREQ(usb_audio_record_get_usbid(7), "");
}

// A link at the copy's name is neither written through nor replaced: what it
// leads to keeps its bytes.
TEST_F(MicTest, TheUsbidCopyIsNeverWrittenThroughALink) {
  root.writeFile("/usr/sddata/settings.ini", "kept");
  const std::string target = root.prepare("/usr/sddata/settings.ini"), copy = root.prepare("/tmp/audio_usbid");
  ASSERT_EQ(symlink(target.c_str(), copy.c_str()), 0);
  sim->plug(mic(2, altset("S16_LE", 2, 48000), 1000, "0d8c:0014"));
  kovavesk_usb_audio_record_init_all();
  ASSERT_TRUE(waitOpen(0));
  EXPECT_STREQ(usb_audio_record_get_usbid(0), "0d8c:0014\n");
  // The copy follows the usbid read at once; a faulty one changes the file within the wait.
  EXPECT_FALSE(waitFor([&] { return root.readFile("/usr/sddata/settings.ini") != "kept"; }, 1000));
  EXPECT_TRUE(std::filesystem::is_symlink(copy));
}

TEST_F(MicTest, UnknownFormatIsRefusedAndNotRetried) {
  sim->plug(mic(2, altset("S16_BE", 2, 48000)));
  kovavesk_usb_audio_record_init_all();
  ASSERT_TRUE(waitFor([&] { return kovavesk_usb_audio_record_dev_total() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(opens(2), 0) << "a format the path cannot convert is not opened";
  EXPECT_STREQ(usb_audio_record_get_usbid(0), "");
  // Another card in its place is opened.
  sim->plug(mic(3, altset("S16_LE", 2, 48000)));
  sim->unplug(2);
  EXPECT_TRUE(waitFor([&] { return opens(3) == 1; }));
}

TEST_F(MicTest, ChannelTwoHoldsAtMostFourBlocks) {
  sim->plug(mic(2, altset("S16_LE", 2, 48000)));
  kovavesk_usb_audio_record_init_all();
  ASSERT_TRUE(waitBlocks(2));
  g_channel2_len = 12289;  // the mixer holds three blocks and a byte
  // A block read before the mixer filled up may still be on its way: let it land.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const size_t before = delivered().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(delivered().size(), before) << "dropped while the channel is full";
  g_channel2_len = 12288;
  EXPECT_TRUE(waitBlocks(2));
}

TEST_F(MicTest, UninitClosesTheSlots) {
  sim->plug(mic(2, altset("S16_LE", 2, 48000)));
  kovavesk_usb_audio_record_init_all();
  ASSERT_TRUE(waitBlocks(2));
  kovavesk_usb_audio_record_uninit_all();
  EXPECT_EQ(closes(2), 1);
  const size_t after = delivered().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(delivered().size(), after) << "nothing reaches the mixer once stopped";
  // A start after the stop finds the microphone again.
  kovavesk_usb_audio_record_init_all();
  EXPECT_TRUE(waitFor([&] { return opens(2) == 2; }));
}

}  // namespace
