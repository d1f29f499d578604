// Programme capture: the card search, the detect thread that opens the card
// and reopens it after a read error, the capture callback and the dump gate.
#include "pgm_audio.h"

#include <pthread.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "audio_timing.h"
#include "devroot.h"
#include "engine_thread.h"
#include "regular_file.h"
#include "systick.h"
#include "usb_speaker.h"

FILE* g_kovavesk_pgm_pcm_file = nullptr;

namespace {

_audio_dev_obj_t g_obj;  // for the life of the library; its vector is the programme queue
std::atomic<bool> g_open{false};
std::atomic<bool> g_detect_running{false};
EngineThread g_detect;
std::atomic<bool> g_dump_gate{false};
SysWake g_block_wake;  // a whole block queued, or the encode thread's stop

}  // namespace

int kovavesk_pgm_audio_find_dev(void) {
  FILE* f = fopen(device_path("/proc/asound/cards").c_str(), "r");
  if (!f) return -1;
  char line[100];  // lines up to 99 characters
  int card = -1;
  while (fgets(line, sizeof line, f)) {
    if (strstr(line, "rockchiprk356_1")) {
      card = atoi(line);  // leading blanks skipped
      break;
    }
  }
  fclose(f);
  return card;
}

int kovavesk_pgm_audio_ctrl_init(void) {
  if (!g_kovavesk_pgm_pcm_file)
    g_kovavesk_pgm_pcm_file = fopen_regular_file_to_write(device_path("/tmp/pgm_src.pcm").c_str(), O_CREAT | O_TRUNC);
  if (g_detect_running.load()) return 1;
  int card = -1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    card = kovavesk_pgm_audio_find_dev();
    systick_delayMs(audio_timing().pgm_search_sleep_ms);
    if (card >= 0) break;
  }
  if (card < 0) {
    printf("==wyl %s,%d, no programme audio card\n", __func__, __LINE__);
    return 0;
  }
  pcm_dev_info_t& dev = g_obj.dev;
  dev.card = card;
  snprintf(dev.name, sizeof dev.name, "hw:%d,0", card);
  dev.rate = 48000;
  dev.channels = 2;
  dev.format = 2;  // S16_LE
  dev.capture = 1;
  dev.data_callback = kovavesk_pgm_audio_pcm_callback;
  g_detect_running.store(true);
  g_detect = std::thread(kovavesk_pgm_audio_detect_process, &g_obj);
  return 1;
}

void kovavesk_pgm_audio_ctrl_uninit(void) {
  if (g_kovavesk_pgm_pcm_file) {
    fclose(g_kovavesk_pgm_pcm_file);
    g_kovavesk_pgm_pcm_file = nullptr;
  }
  g_detect_running.store(false);
  if (g_detect.joinable()) g_detect.join();
  // Nothing captures now: a later start must not send this run's leftovers.
  audio_dev_clear_vector_pcm_data(&g_obj);
}

int kovavesk_pgm_audio_pcm_data_length(void) { return int(audio_dev_get_vector_pcm_data_length(&g_obj)); }

int kovavesk_pgm_audio_pop_pcm_data(unsigned char* buffer, int n) {
  if (n <= 0) return 0;
  return int(audio_dev_pop_pcm_data_from_vector(&g_obj, buffer, unsigned(n)));
}

bool kovavesk_audio_wirte_pcm_to_file(void) {
  struct stat st;
  g_dump_gate.store(stat(device_path("/tmp/write_pgm_data").c_str(), &st) == 0);
  return g_dump_gate.load();
}

bool kovavesk_audio_is_wirte_pcm_to_file(void) { return g_dump_gate.load(); }

int32_t kovavesk_pgm_audio_pcm_callback(unsigned char* data, int32_t n) {
  if (!g_open.load()) return 0;
  audio_dev_push_pcm_data_to_vector(&g_obj, data, unsigned(n));
  if (kovavesk_pgm_audio_pcm_data_length() >= kPgmAudioBlock) systick_wake(&g_block_wake);
  kovavesk_usb_audio_playback_put_pcm_data(data, n);
  return n;
}

void kovavesk_pgm_audio_wait_for_block(uint32_t ms) {
  if (kovavesk_pgm_audio_pcm_data_length() < kPgmAudioBlock) systick_waitUs(&g_block_wake, uint64_t(ms) * 1000u);
}

void kovavesk_pgm_audio_end_block_wait(void) { systick_wake(&g_block_wake); }

void kovavesk_pgm_audio_detect_process(_audio_dev_obj_t* obj) {
  pthread_setname_np(pthread_self(), "pgm_audio_det");
  const AudioTiming& timing = audio_timing();
  audio_sleep_while(g_detect_running, timing.pgm_first_open_wait_ms);
  while (g_detect_running.load()) {
    if (!g_open.load()) {
      if (audio_dev_init(obj) > 0) g_open.store(true);
    } else if (obj->dev.error.load()) {
      // The capture thread stopped on a read error: closed now, opened again
      // on the next pass.
      obj->dev.error.store(0);
      g_open.store(false);
      systick_delayMs(timing.pgm_reopen_wait_ms);
      audio_dev_uninit(obj);
    }
    kovavesk_audio_wirte_pcm_to_file();
    audio_sleep_while(g_detect_running, timing.pgm_detect_pass_ms);
  }
  if (g_open.exchange(false)) audio_dev_uninit(obj);
  printf("==wyl %s,%d, exit ----\n", __func__, __LINE__);
}
