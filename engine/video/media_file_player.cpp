/*
 * Plays one H.264 file on the calling thread: packets from the demuxer become Annex-B video units
 * and 48 kHz stereo sound, and both go to a callback. Opening publishes a record, fills it from a
 * first pass over the file, runs a session until the file ends or is stopped, then withdraws and
 * deletes the record. Stop, pause and seek calls set fields in that record and wake the loop,
 * which looks at them between packets. Sound sets the pace: once its stamps run too far ahead of
 * the clock the whole loop sleeps, and video is held back with it.
 */
#include "media_file_player.h"

#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <vector>

#include "demux.h"
#include "media_bitstream.h"
#include "systick.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int kOutRate = 48000;
constexpr int kOutFrameBytes = 4;  // stereo S16
constexpr int kInfoPackets = 201;
// How far sound may run ahead of the clock before audio() calls waitForLead(), which then sleeps
// the lead down to zero, not just back to this limit.
constexpr int64_t kLeadUs = 1000000;

// Guards the published pointer and the record's life. Another thread must hold it from fetching
// the pointer until its last use, because media_file_open deletes the record under it.
std::mutex g_record_lock;
// Wakes a demuxer that waits for its lead to pass: a stop or a seek ends the wait.
std::mutex g_wake_lock;
std::condition_variable g_wake;
constexpr int64_t kLeadSliceUs = 100000;  // longest single wait: a clock set forward is seen this soon

// Callers store their request first. Taking the lock then ensures that a waiter which has just
// tested its condition is asleep before the notify; otherwise the wake could be missed until the
// slice runs out.
void wakeDemuxer() {
  std::lock_guard<std::mutex> lock(g_wake_lock);
  g_wake.notify_all();
}

void copyName(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src ? src : ""); }

int64_t wallUs() { return int64_t(systick_getTick_us()); }

// The file's stream information; null when it cannot be opened or read.
AVFormatContext* openInput(const char* path) {
  AVFormatContext* fmt = demux_open_file(path);
  if (fmt && demux()->find_stream_info(fmt, nullptr) < 0) demux_close_file(&fmt);
  return fmt;
}

// The last H.264 video stream; -1 without one.
int findVideo(AVFormatContext* fmt) {
  int found = -1;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVCodecParameters* p = fmt->streams[i]->codecpar;
    // The last match wins, as it does in media_file_read_information_from_file, so the reported
    // stream is the one played.
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && p->codec_id == AV_CODEC_ID_H264) found = int(i);
  }
  return found;
}

// The last audio stream of any codec, -1 without one; whether it can be decoded shows later, in
// openAudio().
int findAudio(AVFormatContext* fmt) {
  int found = -1;
  for (unsigned i = 0; i < fmt->nb_streams; ++i)
    if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) found = int(i);
  return found;
}

// Containers such as MP4 store H.264 units behind length fields, while the NAL helpers need start
// codes; this filter converts them. Null on failure; the caller frees the result.
AVBSFContext* annexB(const AVStream* st) {
  const AVBitStreamFilter* f = av_bsf_get_by_name("h264_mp4toannexb");
  AVBSFContext* bsf = nullptr;
  if (!f || av_bsf_alloc(f, &bsf) < 0) return nullptr;
  if (avcodec_parameters_copy(bsf->par_in, st->codecpar) < 0 || av_bsf_init(bsf) < 0) {
    av_bsf_free(&bsf);
    return nullptr;
  }
  bsf->time_base_in = st->time_base;
  return bsf;
}

// NAL types that may lead a unit at which output starts again after a seek: delimiter, SEI, SPS,
// PPS or IDR slice. A unit led by an ordinary slice (1) does not qualify, since it may need
// pictures from before the seek.
bool resumesAt(int nal_type) {
  return nal_type == 9 || nal_type == 6 || nal_type == 7 || nal_type == 8 || nal_type == 5;
}

// Reads up to 201 video units through Annex-B until an SPS tells whether
// the stream is interlaced.
void readInterlace(AVFormatContext* fmt, int video, media_file_information* info) {
  // Reading moves the position in fmt, so this context is no use for playing from the start; a
  // Session opens the file anew.
  AVBSFContext* bsf = annexB(fmt->streams[video]);
  AVPacket* pkt = av_packet_alloc();
  bool found = false;
  // n counts video packets, not those of other streams. A filter or packet that could not be
  // allocated skips the loop and leaves the information as it was.
  for (int n = 0; bsf && pkt && !found && n < kInfoPackets;) {
    if (demux()->read_frame(fmt, pkt) < 0) break;
    if (pkt->stream_index != video) {
      av_packet_unref(pkt);
      continue;
    }
    ++n;
    // On success the filter takes over the packet's data, so pkt is blank and can receive the
    // output below; on failure the data is still ours to release.
    if (av_bsf_send_packet(bsf, pkt) < 0) {
      av_packet_unref(pkt);
      continue;
    }
    while (!found && av_bsf_receive_packet(bsf, pkt) == 0) {
      if (resumesAt(media_first_nal_type(pkt->data, pkt->size))) {
        int mbs = 1, w = 0, h = 0, fps = 0;
        if (media_find_sps_frame_mbs_only(pkt->data, pkt->size, &mbs, &w, &h, &fps) == 1) {
          found = true;
          info->interlaced = mbs == 0 ? 1 : 0;
          // The rate becomes that of fields: 25 frames a second are recorded as 50. found ends
          // both loops, so it is doubled once.
          if (mbs == 0) info->video_frame_rate *= 2;
          std::printf("h264 width:%d,height:%d,fps:%lf,frame_mbs_only_flag:%d\n", w, h, info->video_frame_rate, mbs);
        }
      }
      av_packet_unref(pkt);
    }
  }
  av_packet_free(&pkt);
  av_bsf_free(&bsf);
}

// One file from open to close; every FFmpeg object is freed with it.
class Session {
 public:
  Session(media_file_information* r, unsigned long* out, media_file_callback_t cb, bool audio)
      : r_(r), out_record_(out), callback_(cb), decode_audio_(audio) {}
  ~Session() {
    // This writes to the record, so a Session must be gone before its record is deleted. FFmpeg's
    // free calls below accept null, which covers an open() that gave up halfway.
    r_->position.store(-1);
    av_bsf_free(&bsf_);
    av_frame_free(&frame_);
    swr_free(&swr_);
    avcodec_free_context(&adec_);
    av_packet_free(&pkt_);
    demux_close_file(&fmt_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  bool open();
  void run();

 private:
  void seek(int target);
  void video(AVPacket* pkt);
  void audio(AVPacket* pkt);
  bool openAudio(AVStream* st);
  void waitForLead(uint64_t stamp);
  uint64_t videoStamp(const AVPacket* pkt);

  media_file_information* r_;
  // The caller's variable that holds the published record, handed to the callback unchanged;
  // neither it nor r_ is owned here.
  unsigned long* out_record_;
  media_file_callback_t callback_;
  bool decode_audio_;
  AVFormatContext* fmt_ = nullptr;
  AVBSFContext* bsf_ = nullptr;
  AVPacket* pkt_ = nullptr;
  AVCodecContext* adec_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* swr_ = nullptr;
  std::vector<uint8_t> pcm_;
  int video_ = -1, audio_ = -1;
  // False from a seek until a unit that resumesAt() accepts. Meanwhile video and sound are dropped
  // and a further seek is held back.
  bool resume_ = true;
  // False at the start and after a seek or pause: the next sound block then takes a new
  // clock_start_us_ and first_stamp_, which belong together as one pair.
  bool clock_started_ = false;
  int64_t clock_start_us_ = 0;
  uint64_t first_stamp_ = 0;
  int64_t last_video_ts_ = AV_NOPTS_VALUE;  // for units without a time stamp
};

bool Session::open() {
  fmt_ = openInput(r_->path);
  if (!fmt_) {
    std::printf("[Error] cannot find media file\n");
    return false;
  }
  demux()->dump_format(fmt_, 0, r_->path, 0);
  video_ = findVideo(fmt_);
  if (video_ < 0) {
    std::printf("[Error] cannot find video stream!\n");
    return false;
  }
  audio_ = findAudio(fmt_);
  bsf_ = annexB(fmt_->streams[video_]);
  pkt_ = av_packet_alloc();
  if (!bsf_ || !pkt_) return false;
  // Sound that cannot be decoded does not fail the file; its packets are skipped and the video
  // plays.
  if (audio_ >= 0 && decode_audio_ && !openAudio(fmt_->streams[audio_])) audio_ = -1;
  return true;
}

bool Session::openAudio(AVStream* st) {
  r_->audio_time_base = av_q2d(st->time_base);
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) {
    std::printf("cannot decode\n");
    return false;
  }
  adec_ = avcodec_alloc_context3(codec);
  if (!adec_ || avcodec_parameters_to_context(adec_, st->codecpar) < 0 || avcodec_open2(adec_, codec, nullptr) < 0) {
    std::printf("cannot open decoder\n");
    return false;
  }
  frame_ = av_frame_alloc();
  // The input layout is derived from the channel count, so a stream that gives a count but no
  // speaker layout can still be resampled.
  AVChannelLayout in{}, stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_default(&in, adec_->ch_layout.nb_channels);
  const bool ok = frame_ && adec_->sample_rate > 0 &&
                  swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, kOutRate, &in, adec_->sample_fmt,
                                      adec_->sample_rate, 0, nullptr) == 0 &&
                  swr_init(swr_) == 0;
  av_channel_layout_uninit(&in);
  return ok;
}

// Stream ticks to microseconds, rounded to nearest: 3003 ticks of 1/90000 s give 33367. Times
// before zero become 0, as stamps are unsigned.
uint64_t media_stamp(int64_t ts, AVRational tb) {
  const int64_t us = av_rescale_q(ts, tb, AVRational{1, 1000000});
  return us > 0 ? uint64_t(us) : 0;
}

// pts, else dts, else one frame after the last unit.
uint64_t Session::videoStamp(const AVPacket* pkt) {
  const AVStream* st = fmt_->streams[video_];
  int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
  if (ts == AV_NOPTS_VALUE && last_video_ts_ != AV_NOPTS_VALUE) {
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    // One frame in stream ticks: at 25 frames a second and a time base of 1/90000 this adds 3600.
    // With no known rate the last time is repeated.
    ts = last_video_ts_ + (rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), st->time_base) : 0);
  }
  if (ts == AV_NOPTS_VALUE) ts = 0;
  last_video_ts_ = ts;
  return media_stamp(ts, st->time_base);
}

void Session::seek(int target) {
  resume_ = false;
  const AVStream* st = fmt_->streams[video_];
  const int64_t target_us = int64_t(target) * 1000000;
  const int64_t ts = av_rescale_q(target_us, AVRational{1, 1000000}, st->time_base);
  std::printf("file_play_set_start_pos:%ld,start_pos:%ld,  target_time:%lld\n", long(target), long(ts),
              static_cast<long long>(target_us));
  // BACKWARD lands on a key frame at or before the target, so play may resume somewhat earlier
  // than asked.
  demux()->seek_frame(fmt_, video_, ts, AVSEEK_FLAG_BACKWARD);
  // The filter and the sound decoder may still hold data from the old position; it must not come
  // out after the jump.
  av_bsf_flush(bsf_);
  if (adec_) avcodec_flush_buffers(adec_);
  // Otherwise a unit without a time stamp would be counted on from the old position.
  last_video_ts_ = AV_NOPTS_VALUE;
  clock_started_ = false;
  // -1 means no seek is wanted; left set, it would make run() seek again as soon as resume_ is
  // true.
  r_->seek_target.store(-1);
}

void Session::video(AVPacket* pkt) {
  if (av_bsf_send_packet(bsf_, pkt) < 0) return;
  while (av_bsf_receive_packet(bsf_, pkt) == 0) {
    // Worked out for dropped units too, so that last_video_ts_ keeps in step with the stream.
    const uint64_t stamp = videoStamp(pkt);
    if (resumesAt(media_first_nal_type(pkt->data, pkt->size))) resume_ = true;
    if (resume_ && !r_->stop.load()) {
      // Whole seconds, rounded down: a stamp of 2999999 is position 2.
      r_->position.store(int32_t(stamp / 1000000));
      const int type = GetFrameType(pkt->data, pkt->size);
      if (callback_(out_record_, pkt->data, pkt->size, type, int(r_->interlaced), stamp, nullptr, 0, 0) == 1)
        r_->read_video_wait.store(1);
    }
    av_packet_unref(pkt);
  }
}

void Session::waitForLead(uint64_t stamp) {
  // How far the stamps have advanced since the clock started, less the time that has passed. The
  // cast makes a stamp earlier than the first one a negative lead, not a huge one.
  auto lead = [&] { return int64_t(stamp - first_stamp_) - (wallUs() - clock_start_us_); };
  auto interrupted = [&] { return r_->stop.load() || r_->seek_target.load() >= 0; };
  for (int64_t left; (left = lead()) > 0 && resume_ && !interrupted();) {
    const int64_t now = wallUs();
    // Compared in whole seconds, so a step back within the same second passes. Seeking to the
    // current position restarts the clock; waiting on could last as long as the step itself.
    if (now / 1000000 < clock_start_us_ / 1000000) {
      r_->seek_target.store(std::max(0, int(r_->position.load())));  // the clock went back
      return;
    }
    // Asleep until the lead has passed rather than looking every millisecond.
    std::unique_lock<std::mutex> lock(g_wake_lock);
    // The condition is tested under the lock before sleeping, so a stop or seek stored just before
    // is seen at once.
    g_wake.wait_for(lock, std::chrono::microseconds(std::min(left, kLeadSliceUs)), interrupted);
  }
}

void Session::audio(AVPacket* pkt) {
  const AVStream* st = fmt_->streams[audio_];
  const int64_t packet_ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
  if (avcodec_send_packet(adec_, pkt) < 0) return;
  while (avcodec_receive_frame(adec_, frame_) >= 0) {
    // Room for what the resampler still holds plus this frame, rounded up so the buffer cannot
    // fall short: 1024 samples at 44100 Hz with nothing held need 1115.
    const int64_t out_samples = av_rescale_rnd(swr_get_delay(swr_, adec_->sample_rate) + frame_->nb_samples, kOutRate,
                                               adec_->sample_rate, AV_ROUND_UP);
    if (size_t(out_samples) * kOutFrameBytes > pcm_.size()) {
      pcm_.resize(size_t(out_samples) * kOutFrameBytes);
      std::printf("redefine malloc resample\n");
    }
    uint8_t* out = pcm_.data();
    // n is the number of samples per channel really written, which can be below out_samples; the
    // length handed on is taken from n.
    const int n = swr_convert(swr_, &out, int(out_samples), const_cast<const uint8_t**>(frame_->extended_data),
                              frame_->nb_samples);
    int64_t ts = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : packet_ts;
    const uint64_t stamp = ts == AV_NOPTS_VALUE ? 0 : media_stamp(ts, st->time_base);
    av_frame_unref(frame_);
    // While a seek waits for its video unit, decoding and resampling go on and just their result
    // is dropped.
    if (n <= 0 || !resume_) continue;
    if (wallUs() / 1000000 < clock_start_us_ / 1000000) {
      r_->seek_target.store(std::max(0, int(r_->position.load())));
      return;
    }
    // Pairs this block's stamp with the present time; every later lead is measured from the two.
    if (!clock_started_) {
      clock_started_ = true;
      clock_start_us_ = wallUs();
      first_stamp_ = stamp;
    }
    if (!r_->stop.load()) {
      if (callback_(out_record_, nullptr, 0, 0, 0, 0, pcm_.data(), n * kOutFrameBytes, stamp) == 1)
        r_->read_audio_wait.store(1);
    }
    // With a first stamp of 5000000, a block at 6500000 reached 400000 us after the clock started
    // is 1100000 ahead, over the limit, so the loop sleeps.
    if (int64_t(stamp - first_stamp_) - (wallUs() - clock_start_us_) > kLeadUs) waitForLead(stamp);
  }
}

void Session::run() {
  while (!r_->stop.load()) {
    // Pause is looked at before a seek, so a seek asked for while paused is carried out after the
    // resume.
    if (r_->pause.load()) {
      // Asleep until resumed or stopped.
      std::unique_lock<std::mutex> lock(g_wake_lock);
      g_wake.wait_for(lock, std::chrono::microseconds(kLeadSliceUs),
                      [this] { return !r_->pause.load() || r_->stop.load(); });
      // Time passes during a pause but stamps do not. With the old clock the lead would be short
      // by the pause, and sound would rush out unpaced to catch up.
      clock_started_ = false;
      continue;
    }
    const int target = r_->seek_target.load();
    // A new seek waits until the last one has reached a usable unit, so quick repeated requests
    // still let some pictures through.
    if (target >= 0 && resume_) {
      seek(target);
      continue;
    }
    // The end of the file and a read error both end the play here.
    if (demux()->read_frame(fmt_, pkt_) < 0) {
      std::printf("read frame ending\n");
      return;
    }
    // audio_ can name a stream while adec_ is null, when the caller wanted no sound, hence both
    // tests. Packets of other streams are dropped.
    if (pkt_->stream_index == video_)
      video(pkt_);
    else if (pkt_->stream_index == audio_ && adec_)
      audio(pkt_);
    av_packet_unref(pkt_);
  }
}

// The fields the information reader fills.
void copyInformation(media_file_information* dst, const media_file_information& src) {
  // stop, pause, seek_target and position are left out on purpose: a request made on the published
  // record during the reading must survive this copy.
  dst->format = src.format;
  std::memcpy(dst->format_name, src.format_name, sizeof dst->format_name);
  dst->duration = src.duration;
  std::memcpy(dst->video_codec_name, src.video_codec_name, sizeof dst->video_codec_name);
  dst->video_codec_id = src.video_codec_id;
  dst->video_bit_rate = src.video_bit_rate;
  dst->video_width = src.video_width;
  dst->video_height = src.video_height;
  dst->video_frame_rate = src.video_frame_rate;
  dst->interlaced = src.interlaced;
  dst->video_size = src.video_size;
  dst->audio_channels = src.audio_channels;
  dst->audio_bit_rate = src.audio_bit_rate;
  dst->audio_size = src.audio_size;
  dst->audio_sample_rate = src.audio_sample_rate;
  std::memcpy(dst->audio_codec_name, src.audio_codec_name, sizeof dst->audio_codec_name);
  dst->audio_codec_id = src.audio_codec_id;
  dst->audio_time_base = src.audio_time_base;
  dst->video_time_base = src.video_time_base;
}

}  // namespace

uint64_t media_file_stamp_us(int64_t ts, int tb_num, int tb_den) { return media_stamp(ts, AVRational{tb_num, tb_den}); }

std::mutex& media_file_record_lock(void) { return g_record_lock; }

// Gives 1 when the file has both H.264 video and sound, else -1, even though the fields of the
// streams it did find are filled. Fields of a missing stream keep their old values, so pass a
// fresh record.
int media_file_read_information_from_file(char* path, media_file_information* info) {
  if (!path || !info) return -1;
  AVFormatContext* fmt = openInput(path);
  if (!fmt) {
    std::printf("file open error!\n");
    return -1;
  }
  // FFmpeg counts the duration in AV_TIME_BASE units; an unknown one is not positive and becomes
  // 0.
  info->duration = fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
  copyName(info->format_name, sizeof info->format_name, fmt->iformat ? fmt->iformat->name : "");
  info->format = fmt->nb_streams > 0 ? uint32_t(fmt->streams[0]->codecpar->format) : 0;
  bool have_video = false, have_audio = false;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* st = fmt->streams[i];
    const AVCodecParameters* p = st->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && p->codec_id == AV_CODEC_ID_H264) {
      have_video = true;
      copyName(info->video_codec_name, sizeof info->video_codec_name, avcodec_get_name(p->codec_id));
      info->video_codec_id = uint32_t(p->codec_id);
      info->video_bit_rate = uint32_t(p->bit_rate / 1000);
      info->video_width = uint32_t(p->width);
      info->video_height = uint32_t(p->height);
      info->video_frame_rate = st->avg_frame_rate.num > 0 ? av_q2d(st->avg_frame_rate) : av_q2d(st->r_frame_rate);
      info->video_time_base = av_q2d(st->time_base);
    } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
      have_audio = true;
      copyName(info->audio_codec_name, sizeof info->audio_codec_name, avcodec_get_name(p->codec_id));
      info->audio_codec_id = uint32_t(p->codec_id);
      info->audio_bit_rate = uint32_t(p->bit_rate / 1000);
      info->audio_channels = uint32_t(p->ch_layout.nb_channels);
      info->audio_sample_rate = uint32_t(p->sample_rate);
      info->audio_time_base = av_q2d(st->time_base);
    }
  }
  // Thousands of bits a second times seconds, over 8192, is roughly megabytes: 8000 for 60 s gives
  // 58.
  info->video_size = uint32_t(info->video_bit_rate * info->duration / 8192);
  info->audio_size = uint32_t(info->audio_bit_rate * info->duration / 8192);
  const int video = findVideo(fmt);
  // Has to follow the loop above, because it may double the frame rate set there.
  if (video >= 0) readInterlace(fmt, video, info);
  std::printf("duration: %f\nformat: %s\nvideo frame rate: %f\nhave_audio: %d\nhave_video: %d\n", info->duration,
              info->format_name, info->video_frame_rate, int(have_audio), int(have_video));
  demux_close_file(&fmt);
  return have_video && have_audio ? 1 : -1;
}

// Blocks until the file has ended or been stopped, so it needs a thread of its own. Gives 1 once a
// session has opened and run, else -1.
int media_file_open(unsigned long* record, char* path, media_file_callback_t callback, bool decode_audio) {
  if (!record || !path || !callback) return -1;
  auto* r = new media_file_information();
  // Set before publishing: the zero of a new record would mean a seek to the start.
  r->seek_target.store(-1);
  r->position.store(-1);
  {
    // Published before the slow reading of the file, so that a stop can already reach it.
    std::lock_guard<std::mutex> lock(g_record_lock);
    *record = reinterpret_cast<unsigned long>(r);
  }
  std::printf("audio_file_path:%s\n", path);
  // Read into a private record first: control calls read the published one under the lock.
  auto* read = new media_file_information();
  const bool playable = media_file_read_information_from_file(path, read) == 1;
  {
    std::lock_guard<std::mutex> lock(g_record_lock);
    copyInformation(r, *read);
  }
  delete read;
  int result = -1;
  // A stop during the reading ends the file before it is opened.
  if (playable && !r->stop.load() && std::strlen(path) < sizeof r->path) {
    copyName(r->path, sizeof r->path, path);
    // Lives in this inner block so that its destructor, which writes to r, runs before the delete
    // below.
    Session session(r, record, callback, decode_audio);
    if (session.open()) {
      session.run();
      result = 1;
    }
  }
  // Clearing the pointer and deleting under one hold of the lock means that a control call either
  // finished with the record before this or finds 0.
  std::lock_guard<std::mutex> lock(g_record_lock);
  *record = 0;
  delete r;
  return result;
}

// Nothing sets stop back to 0: a stopped record is finished, and playing again takes a new
// media_file_open.
void media_file_play_stop(media_file_information* info) {
  if (!info) return;
  info->stop.store(1);
  wakeDemuxer();
}
void media_file_set_pause_play(media_file_information* info, bool pause) {
  if (!info) return;
  info->pause.store(pause ? 1 : 0);
  wakeDemuxer();
}
bool media_file_get_pause_play(media_file_information* info) { return info && info->pause.load(); }
void media_file_set_play_pos(media_file_information* info, int seconds) {
  // Targets outside 0 to the duration are ignored. Until the information has been copied the
  // duration is 0, so just a seek to 0 is taken. The caller's record lock also keeps that copy
  // from running meanwhile.
  if (!info || seconds < 0 || seconds > info->duration) return;
  info->seek_target.store(seconds);
  wakeDemuxer();
}
// -1 before the first video unit is handed on and after the session closes; 0 without a record.
int media_file_get_play_pos(media_file_information* info) { return info ? info->position.load() : 0; }
bool media_file_is_playing(media_file_information* info) { return info && info->stop.load(); }
double media_file_fps(media_file_information* info) { return info ? info->video_frame_rate : 0; }
void media_file_set_loop_play(media_file_information* info, bool loop) {
  if (info) info->loop = loop ? 1 : 0;
}
int media_file_get_play_total_duration(media_file_information* info) { return info ? int(info->duration) : 0; }
void media_file_read_video_wait(media_file_information* info) {
  if (info) info->read_video_wait.store(1);
}
void media_file_read_audio_wait(media_file_information* info) {
  if (info) info->read_audio_wait.store(1);
}
