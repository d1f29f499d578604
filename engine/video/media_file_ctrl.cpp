#include "media_file_ctrl.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio_samples.h"
#include "demux.h"
#include "engine_thread.h"
#include "fourcc.h"
#include "hdmitx_audio.h"
#include "hdmitx_display.h"
#include "media_file_player.h"
#include "pcm_fifo.h"
#include "platform_thread.h"
#include "regular_file.h"
#include "rkmpp_decoder.h"
#include "rkrga.h"
#include "systick.h"

namespace {

constexpr uint32_t kPcmRingBytes = 16u << 20;
constexpr uint32_t kPcmHeadroom = 16384;
constexpr uint16_t kQueueDepth = 120;
constexpr int kAudioBlock = 4096;
constexpr int kAudioIdleWaitMs = 50;  // an idle audio thread looks again at the latest after this
constexpr int kOutBufferBytes = 1920 * 1080 * 2;
constexpr int kPathLimit = 1024;

std::mutex g_ctrl;  // serialises start and stop
std::atomic<bool> g_running{false};
std::atomic<uint8_t> g_playing{0};
EngineThread g_decode_thread;
EngineThread g_video_thread, g_audio_thread;
_fifo* g_pcm = nullptr;
_AVQueue g_queue;
bool g_queue_ready = false;
std::atomic<int> g_decoder{-1};
std::atomic<int> g_volume{kAudioVolumeUnity};
unsigned long g_media_file_player_id = 0;  // guarded by media_file_record_lock()
Zarkeno::Event g_unit_ready;               // a unit was queued
Zarkeno::Event g_pcm_ready;                // sound was put into the PCM ring
SysWake g_stopped;                         // a stop: the decode thread ends without its wait
// A stop asked for since the last start. The decode thread looks at it before
// it opens the file and the demux callback once units flow, so a stop that
// came before the player was published is not lost.
std::atomic<bool> g_stop_asked{false};
// The file's video as the decoded-frame callback needs it (set before units flow).
std::atomic<uint32_t> g_file_width{0}, g_file_height{0};
std::atomic<double> g_file_fps{30.0};
uint32_t g_frame_index = 0;  // video thread only
uint32_t g_decoded = 0;
uint64_t g_decoded_since_us = 0;
std::vector<uint8_t> g_crop;  // video thread only: a cropped frame on its way to scaling

media_file_information* player() { return reinterpret_cast<media_file_information*>(g_media_file_player_id); }

bool hasPlayer() {
  std::lock_guard<std::mutex> lock(media_file_record_lock());
  return g_media_file_player_id != 0;
}

int demuxCallback(unsigned long* record, unsigned char* video, int video_length, int, int, uint64_t video_stamp,
                  unsigned char* pcm, int pcm_length, uint64_t) {
  if (g_stop_asked.load()) {
    // The demuxer's own thread publishes and frees the record: no lock needed here.
    media_file_play_stop(reinterpret_cast<media_file_information*>(*record));
    return 0;
  }
  if (pcm && pcm_length > 0) {
    if (fifo_len(g_pcm) + uint32_t(pcm_length) < fifo_max_size(g_pcm) - kPcmHeadroom) {
      fifo_put(g_pcm, pcm, uint32_t(pcm_length));
      g_pcm_ready.Set();
    }
  } else if (video && video_length > 0) {
    avqueue_pushAVQueue_v2(&g_queue, video, video_length, FOURCC_H264, video_stamp, false);
    g_unit_ready.Set();
  }
  return 1;
}

uint64_t frameStamp(uint32_t index) {
  const double fps = g_file_fps.load();
  return fps > 0 ? uint64_t(double(index) * 1000000.0 / fps + 0.5) : 0;
}

void countFrame() {
  const uint64_t now = systick_getTick_us();
  if (g_decoded_since_us == 0) g_decoded_since_us = now;
  ++g_decoded;
  if (now - g_decoded_since_us >= 10000000) {
    std::printf("decoder_fps:%d\n", int(g_decoded / 10));
    g_decoded = 0;
    g_decoded_since_us = now;
  }
}

// Places a decoded frame on the output: the picture is cut from the decoder's
// padded strides first, then scaled to the output when the sizes differ.
int decoderCallback(char* data, int, int fourcc, int width, int height) {
  if (!hasPlayer()) return -1;
  countFrame();
  if (uint32_t(fourcc) != FOURCC_NV12) return 1;
  const uint64_t stamp = frameStamp(g_frame_index++);
  const int fw = int(g_file_width.load()), fh = int(g_file_height.load());
  int ow = 0, oh = 0;
  float fps = 0;
  kovavesk_hdmitx_display_get_width_height_fps(&ow, &oh, &fps);
  if (ow <= 0 || oh <= 0 || fw <= 0 || fh <= 0 || fw > width || fh > height) return 1;
  if (fw == ow && fh == oh && width == fw && height == fh) {
    kovavesk_hdmitx_display_push_image_with_dts(data, width * height * 3 / 2, ow, oh, int(FOURCC_NV12), stamp);
    return 1;
  }
  char* slot = nullptr;
  if (kovavesk_hdmitx_display_push_image_start_with_dts(&slot, ow * oh * 3 / 2, ow, oh, int(FOURCC_NV12), stamp) < 0)
    return 1;
  if (fw == ow && fh == oh) {
    rkrga_simple_crop_image(data, slot, width, height, 0, 0, fw, fh, FOURCC_NV12);
  } else {
    char* src = data;
    if (width != fw || height != fh) {
      g_crop.resize(size_t(fw) * fh * 3 / 2);
      rkrga_simple_crop_image(data, g_crop.data(), width, height, 0, 0, fw, fh, FOURCC_NV12);
      src = reinterpret_cast<char*>(g_crop.data());
    }
    rkrga_simple_resize_image(src, slot, fw, fh, ow, oh, FOURCC_NV12);
  }
  kovavesk_hdmitx_display_push_image_end();
  return 1;
}

void videoThread() {
  pthread_setname_np(pthread_self(), "media_video");
  std::vector<char> out(kOutBufferBytes);
  while (g_running.load()) {
    media_file_information* p = nullptr;
    bool paused = false;
    {
      std::lock_guard<std::mutex> lock(media_file_record_lock());
      p = player();
      paused = p && p->pause.load();
    }
    if (p && !paused) {
      _AVData* unit = nullptr;
      avqueue_popAVQueue(&g_queue, &unit);
      if (!unit) {
        g_unit_ready.Wait(5);  // idle, not spin, while the demuxer is behind
        continue;
      }
      if (unit->timestamp == 0) {
        g_frame_index = 0;
        std::printf("g_media_file_decoder_frame--> zero\n");
      }
      int size = 0, fourcc = 0;
      rkmpp_decoder_api_process(g_decoder.load(), reinterpret_cast<char*>(unit->data), unit->size, out.data(), &size,
                                &fourcc, decoderCallback);
      avqueue_freeAvData(unit);
    } else if (p) {
      systick_delayUs(500);
    } else {
      if (avqueue_get_AVQueue_Size(&g_queue) > 0) avqueue_clearAVQueue(&g_queue);
      systick_delayMs(10);
    }
  }
}

void audioThread() {
  pthread_setname_np(pthread_self(), "media_audio");
  std::vector<unsigned char> block(kAudioBlock);
  while (g_running.load()) {
    if (kovavesk_hdmitx_audio_get_pause_display() || kovavesk_hdmitx_display_get_input_frame_total() == 0) {
      systick_delayMs(2);
    } else if (fifo_len(g_pcm) < uint32_t(kAudioBlock)) {
      g_pcm_ready.Wait(kAudioIdleWaitMs);  // woken by the demuxer's next block, not looking every 2 ms
    } else {
      fifo_get(g_pcm, block.data(), kAudioBlock);
      audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT_S16LE, block.data(), kAudioBlock, g_volume.load());
      kovavesk_hdmitx_audio_out_put_pcm_data(1, block.data(), kAudioBlock);
    }
  }
}

bool playable(char* path, media_file_information* info) {
  return media_file_read_information_from_file(path, info) == 1 && info->video_width >= 640 &&
         info->video_width <= 1920 && info->video_height >= 480 && info->video_height <= 1080;
}

void decodeThread(std::string own_path) {
  pthread_setname_np(pthread_self(), "media_decode");
  char* path = own_path.data();
  media_file_information info{};
  // A file stopped before it was opened is never opened.
  if (!g_stop_asked.load() && playable(path, &info)) {
    if (g_decoder.load() < 0) g_decoder.store(rkmpp_decoder_api_init(int(info.video_width), int(info.video_height), 7));
    g_file_width.store(info.video_width);
    g_file_height.store(info.video_height);
    g_file_fps.store(info.video_frame_rate);
    kovavesk_hdmitx_display_set_input_fps(info.video_frame_rate);
    std::printf("media file %s: %ux%u@%.3f\n", path, info.video_width, info.video_height, info.video_frame_rate);
    if (!g_stop_asked.load()) media_file_open(&g_media_file_player_id, path, demuxCallback, true);
  }
  // At the end of a file the units still queued are decoded before the
  // decoder goes; a stop has dropped them and is not kept waiting.
  systick_waitUs(&g_stopped, 300000);
  rkmpp_decoder_api_uninit(g_decoder.exchange(-1));
}

void resume() {
  std::lock_guard<std::mutex> lock(media_file_record_lock());
  media_file_set_pause_play(player(), false);
  kovavesk_hdmitx_display_set_pause_display(false);
  kovavesk_hdmitx_audio_set_pause_display(false);
}

}  // namespace

int kovavesk_media_file_ctrl_init(void) {
  std::lock_guard<std::mutex> lock(g_ctrl);
  if (g_running.load()) return 0;
  if (!g_pcm) g_pcm = fifo_alloc(kPcmRingBytes);
  avqueue_initAVQueue(&g_queue, kQueueDepth);
  g_queue_ready = true;
  g_running.store(true);
  g_audio_thread = std::thread(audioThread);
  g_video_thread = std::thread(videoThread);
  return 0;
}

void kovavesk_media_file_ctrl_uninit(void) {
  kovavesk_media_file_ctrl_play_stop();
  std::lock_guard<std::mutex> lock(g_ctrl);
  if (!g_running.exchange(false)) return;
  g_unit_ready.Set();
  g_pcm_ready.Set();
  if (g_video_thread.joinable()) g_video_thread.join();
  if (g_audio_thread.joinable()) g_audio_thread.join();
  avqueue_uninitAVQueue(&g_queue);
  g_queue_ready = false;
  fifo_free(g_pcm);
  g_pcm = nullptr;
}

int kovavesk_meida_file_ctrl_play_start(char* path) {
  // The record keeps a path of at most 1023 bytes: a longer one is refused, not cut.
  if (!path || strnlen(path, kPathLimit) >= size_t(kPathLimit)) return -1;
  // This start's own copy, whatever the caller's buffer holds later: the
  // decode thread reads it for as long as the file plays.
  std::string own_path(path);
  // Anything there but a regular file is refused before the output is
  // touched (a file that is not there plays nothing, as one that cannot be read).
  if (is_special_file(own_path.c_str())) return -1;
  std::lock_guard<std::mutex> lock(g_ctrl);
  if (!g_running.load()) return -1;
  if (g_decode_thread.joinable()) return -2;
  if (g_playing.load()) return -3;
  g_playing.store(1);
  kovavesk_hdmitx_display_enable_wait_according_input(
      !(std::strstr(own_path.c_str(), "VID") && std::strstr(own_path.c_str(), ".flv")));
  avqueue_clearAVQueue(&g_queue);
  kovavesk_hdmitx_audio_clear_pcm_data(1);
  kovavesk_hdmitx_display_reinit_params();
  kovavesk_hdmitx_display_set_pause_display(false);
  kovavesk_hdmitx_audio_set_pause_display(false);
  systick_delayMs(100);
  g_stopped.set.store(false);
  g_stop_asked.store(false);
  g_decode_thread = std::thread(decodeThread, std::move(own_path));
  return 1;
}

int kovavesk_media_file_ctrl_play_stop(void) {
  std::lock_guard<std::mutex> lock(g_ctrl);
  if (!g_playing.load() && !g_decode_thread.joinable()) return 1;
  // Asked before looking for the player: a player published after the look
  // finds the request in the demux callback.
  g_stop_asked.store(true);
  {
    std::lock_guard<std::mutex> record(media_file_record_lock());
    media_file_play_stop(player());
  }
  systick_wake(&g_stopped);
  if (g_decode_thread.joinable()) g_decode_thread.join();
  fifo_reset(g_pcm);
  avqueue_clearAVQueue(&g_queue);
  kovavesk_hdmitx_audio_clear_pcm_data(1);
  kovavesk_hdmitx_display_reinit_params();
  kovavesk_hdmitx_display_enable_wait_according_input(false);
  g_playing.store(0);
  return 0;
}

bool kovavesk_media_file_ctrl_pause_play(bool pause) {
  std::lock_guard<std::mutex> lock(media_file_record_lock());
  media_file_information* p = player();
  if (!p) return false;
  if (p->position.load() >= 1) {
    media_file_set_pause_play(p, pause);
    kovavesk_hdmitx_display_set_pause_display(pause);
    kovavesk_hdmitx_audio_set_pause_display(pause);
    std::printf("g_media_file_player_id:%d pause:%d\n", 1, int(pause));
  }
  return media_file_get_pause_play(p);
}

int kovavesk_media_file_ctrl_set_pos_play(int seconds) {
  kovavesk_hdmitx_audio_clear_pcm_data(1);
  if (g_queue_ready) avqueue_clearAVQueue(&g_queue);
  kovavesk_hdmitx_display_reinit_params();
  resume();
  std::lock_guard<std::mutex> lock(media_file_record_lock());
  media_file_set_play_pos(player(), seconds);
  return seconds;
}

int kovavesk_media_file_ctrl_get_play_pos(void) {
  std::lock_guard<std::mutex> lock(media_file_record_lock());
  return media_file_get_play_pos(player());
}

bool kovavesk_media_file_is_playing(void) { return g_playing.load() != 0; }

int kovavesk_media_file_set_play_volume(int index) {
  if (index >= 0 && index <= kAudioVolumeMax) g_volume.store(index);
  return g_volume.load();
}

int kovavesk_media_file_get_play_volume(void) { return g_volume.load(); }

uint32_t kovavesk_media_file_ctrl_get_pcm_fifo_size(void) { return fifo_len(g_pcm); }

int kovavesk_media_file_ctrl_pop_pcm_data(unsigned char* buffer, int length) {
  if (!buffer || length <= 0 || fifo_len(g_pcm) < uint32_t(length)) return 0;
  return int(fifo_get(g_pcm, buffer, uint32_t(length)));
}

bool kovavesk_media_file_ctrl_pop_avdata(_AVData** out) {
  if (!out || !g_queue_ready) return false;
  *out = nullptr;
  avqueue_popAVQueue(&g_queue, out);
  return *out != nullptr;
}

void kovavesk_media_file_ctrl_clear_h26x_data(void) {
  if (g_queue_ready) avqueue_clearAVQueue(&g_queue);
}

int kovavesk_media_file_ctrl_pop_h26x_data(unsigned char* buffer, int capacity) {
  if (!buffer || capacity <= 0 || !g_queue_ready) return 0;
  return int(avqueue_popAVQueue_v2(&g_queue, buffer, uint32_t(capacity)));
}
