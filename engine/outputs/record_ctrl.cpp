/*
 * Moves encoded units from producer threads to one FLV or MP4 file through two bounded queues, so
 * a slow write holds up the writer thread and not the producers. A unit is copied and stamped on
 * the producer's thread, then popped, written and freed on the writer thread. The run flag ties
 * both sides: once cleared, new units are turned away and the thread goes into its final drain.
 * Error counts come back as atomics, readable without a lock. A stop joins the thread before it
 * finishes the file and frees the recorder.
 */
#include "record_ctrl.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "avqueue.h"
#include "fourcc.h"
#include "record_flv.h"
#include "record_mp4.h"
#include "rising_stamp.h"

namespace {

constexpr uint16_t kVideoDepth = 360;  // about 6 s of programme
constexpr uint16_t kAudioDepth = 336;  // about 7 s
// Each pass takes at most one unit per queue, so 10 ms allows about 100 a second of each kind,
// above 60 pictures and the 47 AAC frames of 48 kHz sound.
constexpr auto kPass = std::chrono::milliseconds(10);
// At a stop, what is still queued is written for at most this long.
constexpr auto kDrainLimit = std::chrono::seconds(1);
// AAC frames are stamped by their count (1024 samples each) from the first
// one, and put back on the clock when that drifts further than this.
constexpr uint64_t kAudioDriftMs = 500;

std::atomic<bool> g_flv{false};

}  // namespace

struct _RecordCtrl {
  std::atomic<uint8_t> run{0};
  bool flv = false;
  RecordFlvWriter* flv_writer = nullptr;
  RecordMp4Writer* mp4_writer = nullptr;
  std::thread thread;
  std::mutex wake_mutex;
  std::condition_variable wake;
  _AVQueue video;
  _AVQueue audio;
  char path[1024] = {};
  std::atomic<uint32_t> errors{0};
  std::atomic<int> write_error{0};

  // Stamps (producers' side).
  std::mutex stamp_mutex;
  // Replaced only by a positive rate, so the division in stamp() never meets zero.
  int sample_rate = 48000;
  bool have_audio = false;
  uint64_t audio_base = 0, audio_frames = 0;
  RisingStamp video_stamp, audio_stamp;
};

namespace {

void count(_RecordCtrl* r, bool ok) {
  if (ok) {
    r->errors.store(0);
  } else {
    r->errors.fetch_add(1);
  }
}

void write(_RecordCtrl* r, _AVData* u) {
  const int size = int(u->size);
  bool ok;
  // A failure with an errno is the file's write failing; without one, a
  // unit the writer refused.
  errno = 0;
  if (r->flv) {
    const uint32_t stamp = uint32_t(u->timestamp);
    const int result = u->kind == 0 ? record_flv_packet_video(r->flv_writer, u->data, size, stamp)
                                    : record_flv_packet_audio(r->flv_writer, u->data, size, stamp);
    // Zero is good here: the FLV writer returns it for a written picture and for parameter sets it
    // holds back. The MP4 branch counts zero as a failure.
    ok = result >= 0;
  } else {
    const int result = u->kind == 0 ? record_mp4_mp4v2_packet_video(r->mp4_writer, u->data, size, u->timestamp)
                                    : record_mp4_mp4v2_packet_audio(r->mp4_writer, u->data, size, u->timestamp);
    ok = result > 0;
  }
  if (!ok && errno != 0) r->write_error.store(errno);
  count(r, ok);
}

bool writeOne(_RecordCtrl* r, _AVQueue* q) {
  _AVData* u = nullptr;
  avqueue_popAVQueue(q, &u);
  if (!u) return false;
  write(r, u);
  avqueue_freeAvData(u);
  return true;
}

void writerThread(_RecordCtrl* r) {
  while (r->run.load()) {
    writeOne(r, &r->video);
    writeOne(r, &r->audio);
    std::unique_lock<std::mutex> lock(r->wake_mutex);
    // Queueing a unit does not wake the thread; only a stop does. The flag is cleared under
    // wake_mutex, so the notify cannot fall between this check and the sleep.
    r->wake.wait_for(lock, kPass, [r] { return r->run.load() == 0; });
  }
  // What the producers queued before the stop belongs in this file.
  const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
  // The limit is checked between passes, so a write already under way can run past it.
  while (std::chrono::steady_clock::now() < deadline) {
    const bool video = writeOne(r, &r->video);
    const bool audio = writeOne(r, &r->audio);
    if (!video && !audio) break;
  }
}

// Stamps in the writer's milliseconds, rising strictly per track. Units that
// arrive together (an audio thread that caught up, a burst from the encoder)
// would share a stamp, and with it a decode time: pictures get at least a
// millisecond each, and AAC frames the time their samples last; sound put
// back on the clock after running ahead never steps back.
uint64_t stamp(_RecordCtrl* r, uint32_t kind) {
  const uint64_t now = r->flv ? record_flv_GetTimestamp(r->flv_writer) : record_mp4_get_timestamp();
  std::lock_guard<std::mutex> lock(r->stamp_mutex);
  if (kind == 0) return r->video_stamp.next(now);
  // Computed from the frame count, so rounding never adds up: at 48 kHz frames 0 to 3 fall at base
  // + 0, 21, 42 and 64 ms.
  uint64_t counted = r->audio_base + r->audio_frames * 1024 * 1000 / uint64_t(r->sample_rate);
  // With base 0 and 100 frames counted, the next is due at 2133 ms; a clock above 2633 or below
  // 1633 restarts the count there. Adding on either side avoids an unsigned difference wrapping.
  if (!r->have_audio || counted + kAudioDriftMs < now || counted > now + kAudioDriftMs) {
    r->audio_base = counted = now;
    r->audio_frames = 0;
    r->have_audio = true;
  }
  ++r->audio_frames;
  return r->audio_stamp.next(counted);
}

// The result only tells a null recorder (0) from a real one: a unit dropped because the recorder
// is stopping, the data is empty or memory ran out also gives 1.
int queue(_RecordCtrl* r, const uint8_t* data, uint32_t size, uint32_t kind) {
  if (!r) return 0;
  if (!r->run.load() || !data || size == 0) return 1;
  auto* u = new _AVData();
  u->data = static_cast<unsigned char*>(malloc(size));
  if (!u->data) {
    delete u;
    return 1;
  }
  memcpy(u->data, data, size);
  u->size = size;
  u->kind = kind;
  if (kind == 0) u->fourcc = FOURCC_H264;
  // Stamped on arrival, so time spent waiting in the queue does not shift the unit in the file.
  u->timestamp = stamp(r, kind);
  avqueue_pushAVQueue(kind == 0 ? &r->video : &r->audio, u);
  return 1;
}

}  // namespace

bool record_ctrl_is_flv_or_mp4(void) { return g_flv.load(); }

void record_ctrl_set_record_flv_or_mp4(bool flv) { g_flv.store(flv); }

_RecordCtrl* record_ctrl_start_record(const char* path, int width, int height, int fps, int audio_channels,
                                      int sample_rate, int last) {
  // The longest accepted path is 1023 bytes, which leaves room for the terminator.
  if (!path || strlen(path) >= sizeof(_RecordCtrl::path)) return nullptr;
  auto* r = new _RecordCtrl();
  avqueue_initAVQueue(&r->video, kVideoDepth);
  avqueue_initAVQueue(&r->audio, kAudioDepth);
  memcpy(r->path, path, strlen(path) + 1);
  r->flv = g_flv.load();
  if (sample_rate > 0) r->sample_rate = sample_rate;
  if (r->flv) {
    r->flv_writer = record_flv_start(path, fps, width, height, 1, sample_rate, audio_channels, 16);
  } else {
    r->mp4_writer = record_mp4_mp4v2_init(path, fps, width, height, sample_rate, audio_channels, last);
  }
  if (!r->flv_writer && !r->mp4_writer) {
    avqueue_uninitAVQueue(&r->video);
    avqueue_uninitAVQueue(&r->audio);
    delete r;
    return nullptr;
  }
  // Must come before the thread starts: seeing 0, it would skip its loop, drain empty queues and
  // end.
  r->run.store(1);
  r->thread = std::thread(writerThread, r);
  return r;
}

// Producers must be done with the recorder before this call, since stamp() reads the writer's
// clock and the queues are torn down here.
void record_ctrl_stop_record(_RecordCtrl* r) {
  if (!r) return;
  {
    std::lock_guard<std::mutex> lock(r->wake_mutex);
    r->run.store(0);
  }
  r->wake.notify_all();
  if (r->thread.joinable()) r->thread.join();
  if (r->flv) {
    // Deletes the FLV writer too, so the join has to come first.
    record_flv_trailer(r->flv_writer);
  } else {
    record_mp4_mp4v2_wirte_trailer(r->mp4_writer);
  }
  avqueue_uninitAVQueue(&r->video);
  avqueue_uninitAVQueue(&r->audio);
  delete r;
}

int record_ctrl_is_recording(_RecordCtrl* r) { return r ? r->run.load() : 0; }

int record_ctrl_packet_video(_RecordCtrl* r, const uint8_t* data, uint32_t size) { return queue(r, data, size, 0); }

int record_ctrl_packet_audio(_RecordCtrl* r, const uint8_t* data, uint32_t size) { return queue(r, data, size, 1); }

uint32_t record_ctrl_get_errno(_RecordCtrl* r) { return r ? r->errors.load() : 0; }

int record_ctrl_get_write_error(_RecordCtrl* r) { return r ? r->write_error.load() : 0; }

int record_ctrl_get_video_width_height_fps(_RecordCtrl* r, int* width, int* height, int* fps) {
  if (!r || !r->run.load()) return 0;
  if (r->flv) {
    record_flv_get_params(r->flv_writer, nullptr, fps, width, height, nullptr, nullptr);
  } else {
    record_mp4_mpv42_get_params(r->mp4_writer, nullptr, fps, width, height, nullptr, nullptr);
  }
  return 1;
}

int record_ctrl_get_params(_RecordCtrl* r, const char** name, int* fps, int* width, int* height, int* sample_rate,
                           int* channels) {
  if (!r) return 0;
  if (r->flv) {
    record_flv_get_params(r->flv_writer, name, fps, width, height, sample_rate, channels);
  } else {
    record_mp4_mpv42_get_params(r->mp4_writer, name, fps, width, height, sample_rate, channels);
  }
  return 1;
}

// For FLV the pointer leads into the writer itself and is valid only until the stop.
const char* record_ctrl_get_record_file_name(_RecordCtrl* r) {
  const char* name = nullptr;
  record_ctrl_get_params(r, &name, nullptr, nullptr, nullptr, nullptr, nullptr);
  return name;
}

uint32_t record_ctrl_get_currnet_fileSize(_RecordCtrl* r) {
  if (!r) return 0;
  // The FLV figure is a running sum of frame sizes plus 32 each, while the too-large check below
  // asks the disk.
  return r->flv ? record_flv_get_currnet_fileSize(r->flv_writer) : record_mp4_mp4v2_get_currnet_fileSize(r->mp4_writer);
}

bool record_ctrl_record_file_is_too_larger(_RecordCtrl* r) {
  if (!r) return false;
  return r->flv ? record_flv_file_size_is_too_larger(r->flv_writer) : record_mp4_file_size_is_too_larger(r->mp4_writer);
}
