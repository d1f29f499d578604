#include "audio_file_player.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_samples.h"
#include "demux.h"
#include "engine_thread.h"
#include "hdmitx_audio.h"
#include "regular_file.h"
#include "systick.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int kOutRate = 48000;
constexpr int kOutFrameBytes = 4;           // stereo S16
constexpr int64_t kLongestSleepUs = 50000;  // a stop is seen within this
// Rates a frame may claim; outside them a damaged file could ask for huge
// conversion buffers (48 kHz from 1 Hz), so such frames are skipped.
constexpr int kLowestRate = 1000, kHighestRate = 768000;
constexpr int64_t kLatestUs = int64_t(1) << 50;  // about 35 years

std::mutex g_lock;  // guards every record slot and a record's release
_audio_file_player_t* g_record = nullptr;
std::mutex g_ctrl;  // serialises start and stop: owns the thread handle
EngineThread g_thread;
std::atomic<audio_file_callback_t> g_callback{nullptr};
std::atomic<int> g_volume{kAudioVolumeUnity};

int64_t nowUs() { return int64_t(systick_getTick_us()); }

// One file from open to close; every FFmpeg object is freed with it.
class Session {
 public:
  explicit Session(_audio_file_player_t* r) : r_(r) {}
  ~Session() {
    swr_free(&swr_);
    av_channel_layout_uninit(&in_layout_);
    av_frame_free(&frame_);
    av_packet_free(&pkt_);
    avcodec_free_context(&dec_);
    demux_close_file(&fmt_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool open();
  void run();

 private:
  void seek(int target);
  void receiveFrames(int64_t packet_ts);
  bool ensureConverter(const AVFrame* f);
  int convert(const AVFrame* f);  // bytes now in out_
  void deliver(int bytes, int64_t t_us);
  bool cancelled() const { return r_->stop.load() || r_->seek_target.load() >= 0; }

  _audio_file_player_t* r_;
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* dec_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* pkt_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  AVRational tb_{1, 1};
  AVChannelLayout in_layout_{};
  int in_rate_ = 0;
  int in_format_ = -1;
  std::vector<uint8_t> out_;
  bool anchored_ = false;
  int64_t anchor_wall_us_ = 0;
  int64_t anchor_t_us_ = 0;
  int64_t next_t_us_ = 0;  // where the next chunk starts when a frame has no time stamp
};

bool Session::open() {
  fmt_ = demux_open_file(r_->path);
  if (!fmt_) {
    printf("open audio file :%s failed\n", r_->path);
    return false;
  }
  if (demux()->find_stream_info(fmt_, nullptr) < 0) {
    printf("get audio message failed\n");
    return false;
  }
  for (unsigned i = 0; i < fmt_->nb_streams; ++i)
    if (fmt_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) stream_ = int(i);
  if (stream_ < 0) {
    printf("open audio file :%s failed: no audio stream\n", r_->path);
    return false;
  }
  AVStream* st = fmt_->streams[stream_];
  tb_ = st->time_base;
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  dec_ = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!dec_) {
    printf("create codec contex failed\n");
    return false;
  }
  if (avcodec_parameters_to_context(dec_, st->codecpar) < 0 || avcodec_open2(dec_, codec, nullptr) < 0) {
    printf("open audio codec failed\n");
    return false;
  }
  printf("decodec name: %s\n", codec->name);
  pkt_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  return pkt_ && frame_;
}

// The converter follows the frames: a decoder may settle its format only
// with its first frame. A stream without a channel layout (a plain WAV) is
// taken by its channel count.
bool Session::ensureConverter(const AVFrame* f) {
  AVChannelLayout layout{};
  if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&layout, f->ch_layout.nb_channels);
  else if (av_channel_layout_copy(&layout, &f->ch_layout) < 0)
    return false;
  if (swr_ && f->sample_rate == in_rate_ && f->format == in_format_ &&
      av_channel_layout_compare(&layout, &in_layout_) == 0) {
    av_channel_layout_uninit(&layout);
    return true;
  }
  swr_free(&swr_);
  av_channel_layout_uninit(&in_layout_);
  in_layout_ = layout;
  in_rate_ = f->sample_rate;
  in_format_ = f->format;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (in_rate_ < kLowestRate || in_rate_ > kHighestRate || layout.nb_channels <= 0 ||
      swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, kOutRate, &in_layout_, AVSampleFormat(in_format_),
                          in_rate_, 0, nullptr) < 0 ||
      swr_init(swr_) < 0) {
    swr_free(&swr_);
    return false;
  }
  char name[64] = "";
  av_channel_layout_describe(&in_layout_, name, sizeof name);
  printf("audio file input: rate %d, format %s, layout %s\n", in_rate_,
         av_get_sample_fmt_name(AVSampleFormat(in_format_)), name);
  return true;
}

int Session::convert(const AVFrame* f) {
  if (!swr_) return 0;
  const int in_samples = f ? f->nb_samples : 0;
  const int64_t out_samples =
      av_rescale_rnd(swr_get_delay(swr_, in_rate_) + in_samples, kOutRate, in_rate_, AV_ROUND_UP);
  if (size_t(out_samples) * kOutFrameBytes > out_.size()) {
    out_.resize(size_t(out_samples) * kOutFrameBytes);
    printf("redefine malloc resample\r");
  }
  uint8_t* out = out_.data();
  const int n = swr_convert(swr_, &out, int(out_samples), f ? const_cast<const uint8_t**>(f->extended_data) : nullptr,
                            in_samples);
  return n > 0 ? n * kOutFrameBytes : 0;
}

void Session::deliver(int bytes, int64_t t_us) {
  if (!anchored_) {
    anchored_ = true;
    anchor_wall_us_ = nowUs();
    anchor_t_us_ = t_us;
  }
  const int position = int(t_us / 1000000);
  r_->position.store(position);
  for (;;) {
    const int64_t now = nowUs();
    if (now / 1000000 < anchor_wall_us_ / 1000000) {
      // The wall clock went back: seek to where we are and start pacing anew.
      printf("==wyl %s,%d, systime change ,need to stop ---------\n", __func__, __LINE__);
      int none = -1;
      r_->seek_target.compare_exchange_strong(none, position);
      return;
    }
    if (cancelled()) return;
    const int64_t remain = (t_us - anchor_t_us_) - (now - anchor_wall_us_);
    if (remain <= 0) break;
    if (r_->pause.load()) {
      while (r_->pause.load() && !r_->stop.load()) systick_delayMs(200);
      if (r_->stop.load()) return;
      anchor_wall_us_ = nowUs();  // no catching up on the paused time
      anchor_t_us_ = t_us;
      break;
    }
    // A jump in the time stamps is slept in slices, so stop and seek stay quick.
    systick_delayUs(uint32_t(std::min(remain, kLongestSleepUs)));
  }
  if (bytes > 0 && r_->callback) r_->callback(out_.data(), bytes);
}

void Session::receiveFrames(int64_t packet_ts) {
  while (avcodec_receive_frame(dec_, frame_) >= 0) {
    if (!cancelled() && ensureConverter(frame_)) {
      int64_t ts = frame_->best_effort_timestamp;
      if (ts == AV_NOPTS_VALUE) ts = packet_ts;
      int64_t t_us = ts == AV_NOPTS_VALUE ? next_t_us_ : av_rescale_q(ts, tb_, AVRational{1, 1000000});
      t_us = std::clamp<int64_t>(t_us, -kLatestUs, kLatestUs);  // damaged stamps cannot overflow the pacing
      if (frame_->sample_rate > 0) next_t_us_ = t_us + int64_t(frame_->nb_samples) * 1000000 / frame_->sample_rate;
      const int bytes = convert(frame_);
      deliver(bytes, t_us);
    }
    av_frame_unref(frame_);
  }
}

void Session::seek(int target) {
  const int64_t target_us = int64_t(target) * 1000000;
  const int64_t ts = av_rescale_q(target_us, AV_TIME_BASE_Q, tb_);
  printf("==wyl %s,%d,audio_file set_start_pos:%ld,start_pos:%ld,  target_time:%lld ----- -----------\n", __func__,
         __LINE__, long(target), long(ts), static_cast<long long>(target_us));
  demux()->seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(dec_);
  swr_free(&swr_);  // drops what the converter held from before the seek
  anchored_ = false;
}

void Session::run() {
  bool at_end = false;
  while (!r_->stop.load()) {
    if (r_->pause.load()) {
      systick_delayMs(200);
      anchored_ = false;
      continue;
    }
    int target = r_->seek_target.load();
    if (target >= 0 && r_->seek_target.compare_exchange_strong(target, -1)) {
      seek(target);
      continue;
    }
    if (demux()->read_frame(fmt_, pkt_) < 0) {
      at_end = true;
      break;
    }
    if (pkt_->stream_index != stream_) {
      av_packet_unref(pkt_);
      continue;
    }
    const int64_t packet_ts = pkt_->pts != AV_NOPTS_VALUE ? pkt_->pts : pkt_->dts;
    const int sent = avcodec_send_packet(dec_, pkt_);
    av_packet_unref(pkt_);
    if (sent < 0) continue;  // a packet that does not decode is skipped
    receiveFrames(packet_ts);
  }
  if (at_end && !r_->stop.load()) {
    // The decoder and the converter hold the last samples: drain both.
    if (avcodec_send_packet(dec_, nullptr) >= 0) receiveFrames(AV_NOPTS_VALUE);
    if (!cancelled()) deliver(convert(nullptr), next_t_us_);
  }
}

_audio_file_player_t* newRecord(const char* path, audio_file_callback_t callback) {
  auto* r = new _audio_file_player_t;
  r->callback = callback;
  // A path that does not fit is left empty (refused): cut short it could name another file.
  if (strlen(path) < sizeof r->path) snprintf(r->path, sizeof r->path, "%s", path);
  return r;
}

// A decode thread's body: opens the record's file, tells `opened` (when
// given) whether it did and waits for its answer, then plays it to its end or
// a stop. 1 when the file played.
int playRecord(_audio_file_player_t* r, const std::function<bool(bool opened)>& opened = nullptr) {
  pthread_setname_np(pthread_self(), "audio_file");
  if (!r->path[0]) printf("open audio file : failed: no path or a path too long\n");
  Session session(r);
  const bool ok = r->path[0] && session.open();
  if (opened && !opened(ok)) return 0;
  if (!ok) return 0;
  session.run();
  return 1;
}

void release(_audio_file_player_t** slot, _audio_file_player_t* r) {
  std::lock_guard<std::mutex> lock(g_lock);
  r->stop.store(1);
  if (*slot == r) *slot = nullptr;
  delete r;
}

// Stops the current file and waits for its thread; g_ctrl is held.
bool stopLocked() {
  bool had = false;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_record) {
      audio_file_play_stop(g_record);
      had = true;
    }
  }
  if (g_thread.joinable()) g_thread.join();
  return had;
}

}  // namespace

void audio_file_play_stop(_audio_file_player_t* r) {
  if (!r) return;
  r->stop.store(1);
  r->pause.store(0);
  r->seek_target.store(-1);
  r->position.store(-1);
}

void audio_file_play_pause(_audio_file_player_t* r, bool pause) {
  if (r) r->pause.store(pause ? 1 : 0);
}

bool audio_file_play_is_pause(_audio_file_player_t* r) { return r && r->pause.load(); }

void audio_file_set_play_pos(_audio_file_player_t* r, int seconds) {
  if (r) r->seek_target.store(seconds);
}

int audio_file_get_cur_play_pos(_audio_file_player_t* r) { return r ? r->position.load() : -1; }

bool audio_file_is_playing(_audio_file_player_t* r) { return r && !r->stop.load(); }

int audio_file_open(_audio_file_player_t** slot, const char* path, audio_file_callback_t callback) {
  if (!slot || !path) return 0;
  _audio_file_player_t* r = newRecord(path, callback);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    *slot = r;
  }
  const int played = playRecord(r);
  release(slot, r);
  return played;
}

void audio_file_ctrl_init(audio_file_callback_t callback) { g_callback.store(callback); }

// The engine's stop ends any playback (the thread must not outlive the module).
void audio_file_ctrl_uninit(void) {
  std::lock_guard<std::mutex> ctrl(g_ctrl);
  stopLocked();
}

int audio_file_ctrl_play_start(char* path, void (*on_replace)(void)) {
  if (!path) return -1;
  printf("==wyl %s,%d play_start\n", __func__, __LINE__);
  if (is_special_file(path)) {
    printf("open audio file :%s failed: not a file\n", path);
    return -1;
  }
  std::lock_guard<std::mutex> ctrl(g_ctrl);
  // The new file is opened on its own thread while the playing one goes on:
  // only a file that opened stops it, so a start the player refuses (nothing
  // there, no audio stream, text under a song's name) leaves the song alone.
  _audio_file_player_t* r = newRecord(path, g_callback.load());
  std::promise<bool> opened;
  std::future<bool> open_result = opened.get_future();
  std::promise<void> go;
  std::future<void> go_signal = go.get_future();
  std::thread next([r, opened = std::move(opened), go_signal = std::move(go_signal)]() mutable {
    playRecord(r, [&](bool ok) {
      opened.set_value(ok);
      if (ok) go_signal.wait();
      return ok;
    });
    release(&g_record, r);
  });
  if (!open_result.get()) {
    next.join();
    return -1;
  }
  stopLocked();
  if (on_replace) on_replace();
  // The record is published before its file plays, so a stop right after
  // this call always reaches it.
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_record = r;
  }
  g_thread = std::move(next);
  go.set_value();
  systick_delayMs(100);
  return 1;
}

int audio_file_ctrl_play_stop(void) {
  printf("==wyl %s,%d\n", __func__, __LINE__);
  std::lock_guard<std::mutex> ctrl(g_ctrl);
  return stopLocked() ? 1 : 0;
}

bool audio_file_ctrl_is_playing(void) {
  std::lock_guard<std::mutex> lock(g_lock);
  return audio_file_is_playing(g_record);
}

void audio_file_ctrl_play_pause(bool pause) {
  std::lock_guard<std::mutex> lock(g_lock);
  audio_file_play_pause(g_record, pause);
}

bool audio_file_ctrl_play_is_pause(void) {
  std::lock_guard<std::mutex> lock(g_lock);
  return audio_file_play_is_pause(g_record);
}

int audio_file_ctrl_get_cur_play_pos(void) {
  std::lock_guard<std::mutex> lock(g_lock);
  return audio_file_get_cur_play_pos(g_record);
}

void audio_file_ctrl_set_play_pos(int seconds) {
  std::lock_guard<std::mutex> lock(g_lock);
  audio_file_set_play_pos(g_record, seconds);
}

void kovavesk_audio_file_ctrl_init(void) { audio_file_ctrl_init(kovavesk_audio_file_ctrl_read_pcm_data_callback); }

void kovavesk_audio_file_ctrl_uninit(void) { audio_file_ctrl_uninit(); }

int kovavesk_audio_file_ctrl_read_pcm_data_callback(unsigned char* data, int n) {
  if (!data || n <= 0) return -1;
  audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT_S16LE, data, n, g_volume.load());
  kovavesk_hdmitx_audio_out_put_pcm_data(0, data, n);
  return 1;
}

int kovavesk_audio_file_set_play_volume(int index) {
  if (index >= 0 && index <= kAudioVolumeMax) g_volume.store(index);
  return g_volume.load();
}

int kovavesk_audio_file_get_play_volume(void) { return g_volume.load(); }

bool kovavesk_audio_file_is_playing(void) { return audio_file_ctrl_is_playing(); }
