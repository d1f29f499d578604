// Threads meeting in the audio modules: run in the ASan build (LeakSanitizer
// and use-after-free checks) and as a ThreadSanitizer target.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "alsa_pcm.h"
#include "alsa_sim.h"
#include "audio_file_player.h"
#include "audio_fixtures.h"
#include "audio_timing.h"
#include "castkit_api.h"
#include "device_root.h"
#include "hdmitx_audio.h"
#include "pgm_audio.h"
#include "systick_clock.h"
#include "uac_gadget.h"
#include "uevent_sim.h"
#include "usb_mic.h"
#include "usb_speaker.h"

namespace {

using namespace std::chrono_literals;

// One producer, one consumer, and a third thread closing the endpoint and
// asking for the size: every block arrives once, in order.
TEST(AudioThreads, VectorKeepsOrderWhileTheEndpointCloses) {
  _audio_dev_obj_t obj;
  obj.dev.capture = 1;
  constexpr uint32_t kBlocks = 3000;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    std::vector<unsigned char> block(4096);
    for (uint32_t n = 0; n < kBlocks;) {
      memcpy(block.data(), &n, 4);
      const unsigned before = audio_dev_get_vector_pcm_data_length(&obj);
      if (before > kPcmVectorLimit) {
        std::this_thread::yield();
        continue;
      }
      audio_dev_push_pcm_data_to_vector(&obj, block.data(), 4096);
      ++n;
    }
  });
  std::thread closer([&] {
    while (!done.load()) {
      audio_dev_uninit(&obj);  // never opened: the lock must stay usable
      std::this_thread::sleep_for(1ms);
    }
  });
  uint32_t expected = 0;
  unsigned char block[4096];
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (expected < kBlocks && std::chrono::steady_clock::now() < end) {
    if (audio_dev_pop_pcm_data_from_vector(&obj, block, 4096) == 0) {
      std::this_thread::yield();
      continue;
    }
    uint32_t n;
    memcpy(&n, block, 4);
    ASSERT_EQ(n, expected);
    ++expected;
  }
  done = true;
  producer.join();
  closer.join();
  EXPECT_EQ(expected, kBlocks);
}

int ignore(unsigned char*, int) { return 1; }

// Control calls from another thread while files end on their own: the
// record is freed by its decode thread under the module's lock, so no call
// meets it half-freed.
TEST(AudioThreads, PlayerControlWhileFilesEnd) {
  VirtualClock clock;
  audio_file_ctrl_init(ignore);
  std::string path = audio_fixture("mono.wav");
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(audio_file_ctrl_play_start(&path[0]), 1);
    std::atomic<bool> ended{false};
    std::thread hammer([&] {
      while (!ended.load()) {
        audio_file_ctrl_play_pause(false);
        (void)audio_file_ctrl_play_is_pause();
        (void)audio_file_ctrl_get_cur_play_pos();
        audio_file_ctrl_set_play_pos(-1);
        (void)audio_file_ctrl_is_playing();
      }
    });
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (audio_file_ctrl_is_playing() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    ended = true;
    hammer.join();
    EXPECT_FALSE(audio_file_ctrl_is_playing());
  }
  audio_file_ctrl_uninit();
}

// The opens of watched files, as the kernel reports them (inotify).
class OpenWatch {
 public:
  OpenWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() { close(fd_); }
  bool watch(const std::string& path) {
    const int wd = inotify_add_watch(fd_, path.c_str(), IN_OPEN);
    names_[wd] = path;
    return wd >= 0;
  }
  // The watched files opened since the last call, in order.
  std::vector<std::string> opened() {
    std::vector<std::string> out;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        out.push_back(names_[event->wd]);
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return out;
  }

 private:
  int fd_;
  std::map<int, std::string> names_;
};

// Two starts of the engine's export from two threads, 0 to 30 ms apart, while
// the last round's file still plays: both are taken (the later one stops the
// earlier), and each opens its own file, never the other's.
TEST(AudioThreads, EachOfTwoStartsAtOnceOpensItsOwnFile) {
  audio_file_ctrl_init(ignore);
  const std::string mp3 = audio_fixture("mid.mp3"), aac = audio_fixture("aac.m4a");
  OpenWatch watch;
  ASSERT_TRUE(watch.watch(mp3) && watch.watch(aac));
  const int apart_ms[] = {0, 2, 20, 30};
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::string first = round % 2 ? aac : mp3, second = round % 2 ? mp3 : aac;
    watch.opened();  // only this round's opens count
    bool taken_first = false, taken_second = false;
    std::thread a([&] { taken_first = castkit_start_play_audio_file(&first[0]); });
    std::this_thread::sleep_for(std::chrono::milliseconds(apart_ms[round % 4]));
    std::thread b([&] { taken_second = castkit_start_play_audio_file(&second[0]); });
    a.join();
    b.join();
    EXPECT_TRUE(taken_first && taken_second);
    // The earlier start's thread was stopped and joined by the later start;
    // the later one's opens its file on its own time.
    std::vector<std::string> opened;
    auto count = [&](const std::string& file) { return std::count(opened.begin(), opened.end(), file); };
    const auto end = std::chrono::steady_clock::now() + 5s;
    while ((count(mp3) == 0 || count(aac) == 0) && std::chrono::steady_clock::now() < end) {
      const std::vector<std::string> more = watch.opened();
      opened.insert(opened.end(), more.begin(), more.end());
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(count(mp3), 1);
    EXPECT_EQ(count(aac), 1);
    EXPECT_TRUE(audio_file_ctrl_is_playing());
  }
  castkit_stop_play_audio_file();
  audio_file_ctrl_uninit();
}

// Producers keep putting, clearing and measuring while the HDMI output's
// audio stops and starts again: its FIFOs live as long as the module.
TEST(AudioThreads, HdmiOutputPutsWhileItStopsAndStarts) {
  TempDeviceRoot root;
  SimCardConfig hdmi;
  hdmi.number = 0;
  hdmi.id = "rockchiphdmi";
  hdmi.record = false;
  AlsaSim sim(root.root(), {hdmi});
  ASSERT_EQ(kovavesk_hdmitx_audio_out_init(), 1);
  std::atomic<bool> run{true};
  std::vector<std::thread> producers;
  for (int channel = 0; channel < 3; ++channel) {
    producers.emplace_back([&run, channel] {
      std::vector<unsigned char> block(4096, uint8_t(channel + 1));
      while (run.load()) {
        kovavesk_hdmitx_audio_out_put_pcm_data(channel, block.data(), 4096);
        (void)kovavesk_hdmitx_audio_dev_pcm_data_len(channel);
        if (channel == 1) kovavesk_hdmitx_audio_clear_pcm_data(channel);
        std::this_thread::sleep_for(2ms);
      }
    });
  }
  std::this_thread::sleep_for(300ms);
  kovavesk_hdmitx_audio_out_uninit();
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(kovavesk_hdmitx_audio_out_init(), 1);
  std::this_thread::sleep_for(300ms);
  kovavesk_hdmitx_audio_out_uninit();
  run = false;
  for (auto& p : producers) p.join();
  // Stopped: puts are refused, the FIFOs are still there to ask.
  const int held = kovavesk_hdmitx_audio_dev_pcm_data_len(0);
  std::vector<unsigned char> block(4096, 9);
  kovavesk_hdmitx_audio_out_put_pcm_data(0, block.data(), 4096);
  EXPECT_EQ(kovavesk_hdmitx_audio_dev_pcm_data_len(0), held);
}

size_t fileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

// The programme card fails a read: the detect thread closes and reopens it
// while the encode thread goes on popping the programme queue, and the dump
// file grows again afterwards.
TEST(AudioThreads, ProgrammeReopensWhileTheEncoderPops) {
  TempDeviceRoot root;
  SimCardConfig programme;
  programme.number = 1;
  programme.id = "rockchiprk356_1";
  programme.playback = false;
  programme.capture = true;
  programme.record = true;
  AlsaSim sim(root.root(), {programme});
  AudioTiming& t = audio_timing();
  t.pgm_first_open_wait_ms = 0;
  t.pgm_search_sleep_ms = 10;
  t.pgm_detect_pass_ms = 50;
  root.writeFile("/tmp/write_pgm_data", "");
  const std::string dump = root.prepare("/tmp/pgm_audio_pcm_file");
  g_kovavesk_pgm_dump_file = fopen(dump.c_str(), "wb+");
  ASSERT_EQ(kovavesk_pgm_audio_ctrl_init(), 1);
  kovavesk_pgm_audio_encode_start();
  auto waitUntil = [](auto pred) {
    const auto end = std::chrono::steady_clock::now() + 30s;  // a loaded machine
    while (!pred() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    return pred();
  };
  auto opens = [&] {
    int n = 0;
    for (const auto& line : sim.log(1)) n += line.find("open capture") != std::string::npos;
    return n;
  };
  EXPECT_TRUE(waitUntil([&] { return fileSize(dump) >= 4 * 4096; }));
  sim.control(1, "error");
  EXPECT_TRUE(waitUntil([&] { return opens() >= 2; })) << "the error reopens the card";
  const size_t after = fileSize(dump);
  EXPECT_TRUE(waitUntil([&] { return fileSize(dump) >= after + 4 * 4096; })) << "blocks flow again";
  EXPECT_EQ(fileSize(dump) % 4096, 0u) << "whole blocks";
  kovavesk_pgm_audio_encode_stop();
  kovavesk_pgm_audio_ctrl_uninit();
  fclose(g_kovavesk_pgm_dump_file);
  g_kovavesk_pgm_dump_file = nullptr;
  t = AudioTiming();
}

// The USB paths' producers keep going while their devices come and go: the
// speaker's puts while it is unplugged and plugged, the gadget's pushes while
// the host starts and stops recording, and microphones switched on and off.
TEST(AudioThreads, UsbPathsWhileDevicesComeAndGo) {
  TempDeviceRoot root;
  setenv("DEVICE_SIM", "1", 1);
  SimCardConfig gadget;
  gadget.number = 3;
  gadget.id = "UAC1Gadget";
  gadget.playback = gadget.capture = true;
  gadget.record = false;
  SimCardConfig speaker = alsa_sim_usb_card(2, "Speaker", "Acme Speaker", {SimUsbAltset{}}, {});
  speaker.record = false;
  SimCardConfig mic = alsa_sim_usb_card(4, "Mic", "Acme Mic", {}, {SimUsbAltset{}});
  AlsaSim sim(root.root(), {speaker, gadget, mic});
  root.prepare("/tmp/x");
  AudioTiming& t = audio_timing();
  t.speaker_detect_pass_ms = 20;
  t.mic_detect_pass_ms = 20;
  t.uac_search_sleep_ms = 10;
  t.uac_monitor_pass_ms = 20;
  t.uevent_idle_ms = 10;
  ASSERT_EQ(kovavesk_usb_audio_playback_init_all(), 1);
  kovavesk_usb_audio_record_init_all();
  uac_process_api_init(nullptr);
  std::atomic<bool> run{true};
  std::thread producer([&] {
    std::vector<unsigned char> block(4096, 3);
    while (run.load()) {
      kovavesk_usb_audio_playback_put_pcm_data(block.data(), 4096);
      uac_process_api_push_pcm_data_to_playback_vector(block.data(), 4096);
      uac_process_api_enable_record_pcm(kovavesk_usb_audio_playback_dev_is_found());
      (void)usb_audio_record_get_usbid(0);
      std::this_thread::sleep_for(3ms);
    }
  });
  for (int round = 0; round < 4; ++round) {
    uevent_sim_send(root.root(), uevent_sim_uac_stream("IN", round % 2 ? "OFF" : "ON"));
    uevent_sim_send(root.root(), uevent_sim_uac_stream("OUT", round % 2 ? "OFF" : "ON"));
    kovavesk_usb_audio_record_enable(round % 2 == 1);
    std::this_thread::sleep_for(120ms);
    sim.unplug(2);
    std::this_thread::sleep_for(80ms);
    sim.plug(speaker);
  }
  run = false;
  producer.join();
  kovavesk_usb_audio_playback_uninit_all();
  kovavesk_usb_audio_record_uninit_all();
  uac_process_api_uninit();
  // Stopped: nothing is kept any more.
  EXPECT_EQ(uac_process_api_push_pcm_data_to_playback_vector(std::vector<unsigned char>(4096).data(), 4096), 0);
  EXPECT_STREQ(usb_audio_record_get_usbid(0), "");
  t = AudioTiming();
  unsetenv("DEVICE_SIM");
}

}  // namespace
