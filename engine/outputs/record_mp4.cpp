#include "record_mp4.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "avlog.h"
#include "byte_buffer.h"
#include "h264_units.h"
#include "mp4file.h"
#include "record_file_size.h"
#include "systick.h"

namespace {

constexpr uint32_t kTimeScale = 90000;
constexpr size_t kPendingMax = 64u << 10;  // units without a slice held for the next picture
// AAC-LC, 48000 Hz, 2 channels: the programme audio's only format.
constexpr uint8_t kAacConfig[2] = {0x11, 0x90};

enum ParamState { kNothing = 0, kHaveSps = 1, kHavePps = 2 };

}  // namespace

struct RecordMp4Writer {
  int width = 0, height = 0, fps = 0, sample_rate = 0, channels = 0;
  bool video_seen = false;       // a video unit longer than 5 bytes arrived
  bool picture_written = false;  // audio follows the first picture
  bool started = false;
  int state = kNothing;
  bool no_track = false;
  MP4FileHandle file = MP4_INVALID_FILE_HANDLE;
  MP4TrackId video = MP4_INVALID_TRACK_ID, audio = MP4_INVALID_TRACK_ID;
  std::atomic<uint32_t> byte_count{0};  // read by the recording control
  std::mutex lock;                      // every call into the MP4 library
  uint64_t last_audio = 0, last_video = 0;
  ByteBuffer sample;  // held NAL units, then the picture's, length-prefixed
  size_t held = 0;    // bytes of held NAL units at the front of sample
  char name[2048] = {};
};

namespace {

void createTrack(RecordMp4Writer* w, const H264UnitInfo& info) {
  const uint32_t duration = w->fps > 0 ? kTimeScale / uint32_t(w->fps) : 0;
  w->video = MP4AddH264VideoTrack(w->file, kTimeScale, duration, uint16_t(w->width), uint16_t(w->height), info.sps[1],
                                  info.sps[2], info.sps[3], 3);
  if (w->video == MP4_INVALID_TRACK_ID) return;
  MP4SetVideoProfileLevel(w->file, 0x7F);
  MP4AddH264SequenceParameterSet(w->file, w->video, info.sps, uint16_t(info.sps_size));
  w->byte_count += uint32_t(info.sps_size);
  w->state = kHaveSps;
}

void addPps(RecordMp4Writer* w, const H264UnitInfo& info) {
  MP4AddH264PictureParameterSet(w->file, w->video, info.pps, uint16_t(info.pps_size));
  w->byte_count += uint32_t(info.pps_size);
  w->state = kHavePps;
}

// A sample lasts from the last stamp of its track to its own. A stamp that
// is not past the last one (a first picture in the millisecond the file was
// made, a clock put back) counts one millisecond on, so that no sample lasts
// 0 and the decode times rise strictly.
uint64_t risingFrom(uint64_t last, uint64_t stamp) { return stamp > last ? stamp : last + 1; }

}  // namespace

uint64_t record_mp4_get_timestamp(void) { return uint64_t(system_time_millis()); }

RecordMp4Writer* record_mp4_mp4v2_init(const char* path, int fps, int width, int height, int sample_rate, int channels,
                                       int no_track) {
  avPrintf("==wyl %s,%d,will record-->%s ------\n", __func__, __LINE__, path ? path : "(null)");
  // Checked before the file exists: the audio track needs its rate, and a
  // start that fails once the file is made would leave it behind.
  if (!path || strlen(path) >= sizeof(RecordMp4Writer::name) || sample_rate <= 0) return nullptr;
  auto* w = new RecordMp4Writer();
  w->fps = fps;
  w->width = width;
  w->height = height;
  w->sample_rate = sample_rate;
  w->channels = channels;
  w->no_track = no_track != 0;
  w->file = MP4Create(path, MP4_CREATE_64BIT_DATA);
  if (w->file == MP4_INVALID_FILE_HANDLE) {
    avPrintf("error : MP4Creae:%s \n", path);
    delete w;
    return nullptr;
  }
  MP4SetTimeScale(w->file, kTimeScale);
  w->audio = MP4AddAudioTrack(w->file, uint32_t(sample_rate), 1024, MP4_MPEG4_AUDIO_TYPE);
  if (w->audio == MP4_INVALID_TRACK_ID) {
    avPrintf("error : MP4AddAudioTrack  ");
    MP4Close(w->file, 0);
    delete w;
    return nullptr;
  }
  MP4SetAudioProfileLevel(w->file, 2);
  MP4SetTrackESConfiguration(w->file, w->audio, kAacConfig, sizeof kAacConfig);
  MP4SetTrackIntegerProperty(w->file, w->audio, "mdia.minf.stbl.stsd.*[0].channels", 2);
  MP4SetTrackIntegerProperty(w->file, w->audio, "mdia.minf.stbl.stsd.*.esds.decConfigDescr.avgBitrate", 150000);
  avPrintf("ok  : initMp4Encoder file=%s  \n", path);
  w->started = true;
  w->last_audio = w->last_video = record_mp4_get_timestamp();
  w->sample.room(1u << 20);
  memcpy(w->name, path, strlen(path) + 1);
  return w;
}

int record_mp4_mp4v2_packet_video(RecordMp4Writer* w, const uint8_t* data, int size, uint64_t stamp) {
  if (!w || !data || size < 0) return 0;
  if (size <= 5 || !w->started) return 1;
  w->video_seen = true;
  std::lock_guard<std::mutex> lock(w->lock);
  uint8_t* sample = w->sample.room(w->held + h264_length_prefixed_bound(size_t(size)));
  if (!sample) return -1;
  H264UnitInfo info;
  const size_t n = h264_to_length_prefixed(data, size_t(size), sample + w->held, &info);

  if (w->state == kNothing && w->video == MP4_INVALID_TRACK_ID && info.sps && info.sps_size >= 4) {
    if (!info.pps) {
      createTrack(w, info);
    } else if (!w->no_track) {
      createTrack(w, info);
      if (w->state == kHaveSps) addPps(w, info);
    }
  } else if (w->state == kHaveSps && info.pps) {
    addPps(w, info);
  }
  if (w->video == MP4_INVALID_TRACK_ID || w->state == kNothing) {
    w->held = 0;
    return -1;  // nothing can be written before the parameter sets
  }
  if (!info.slice) {
    // Parameter sets and SEI on their own belong to the next picture.
    w->held = w->held + n > kPendingMax ? 0 : w->held + n;
    return 1;
  }
  if (w->state != kHavePps) {
    w->held = 0;
    return -1;
  }
  if (!w->picture_written && !info.idr) {
    w->held = 0;
    return 1;  // a file starts with a picture that decodes on its own
  }
  const uint64_t at = risingFrom(w->last_video, stamp);
  const uint64_t duration = (at - w->last_video) * (kTimeScale / 1000);
  w->last_video = at;
  const bool ok = MP4WriteSample(w->file, w->video, sample, uint32_t(w->held + n), duration, 0, info.idr);
  w->held = 0;
  w->byte_count += uint32_t(size);
  if (!ok) return -1;
  w->picture_written = true;
  return 1;
}

int record_mp4_mp4v2_packet_audio(RecordMp4Writer* w, const uint8_t* data, int size, uint64_t stamp) {
  if (!w || !data || size <= 0) return 0;
  if (!w->video_seen || !w->started) return 1;
  if (w->audio == MP4_INVALID_TRACK_ID) return -1;
  std::lock_guard<std::mutex> lock(w->lock);
  // Until the first picture is in the file the tracks have no common start.
  if (!w->picture_written) return 1;
  w->byte_count += uint32_t(size);
  const uint64_t at = risingFrom(w->last_audio, stamp);
  const uint64_t duration = (at - w->last_audio) * uint64_t(w->sample_rate) / 1000;
  if (!MP4WriteSample(w->file, w->audio, data, uint32_t(size), duration, 0, true)) {
    const int error = errno;  // the recorder tells a full disk by it
    avPrintf("-----audio MP4WriteSample failed----\n");
    errno = error;
    return -1;
  }
  w->last_audio = at;
  return 1;
}

void record_mp4_mp4v2_wirte_trailer(RecordMp4Writer* w) {
  if (!w) return;
  w->started = false;
  {
    std::lock_guard<std::mutex> lock(w->lock);
    // Syncs the file to the disk; one whose writes failed before a single
    // sample reached it holds no recording and goes.
    MP4Close(w->file, MP4_CLOSE_DO_NOT_COMPUTE_BITRATE | MP4_CLOSE_REMOVE_UNWRITTEN);
    w->file = MP4_INVALID_FILE_HANDLE;
  }
  delete w;
}

bool record_mp4_file_size_is_too_larger(RecordMp4Writer* w) { return w && record_file_is_too_large(w->name); }

uint32_t record_mp4_mp4v2_get_currnet_fileSize(RecordMp4Writer* w) { return w ? w->byte_count.load() : 0; }

void record_mp4_mpv42_get_params(RecordMp4Writer* w, const char** name, int* fps, int* width, int* height,
                                 int* sample_rate, int* channels) {
  if (!w) return;
  if (name) *name = w->name;
  if (fps) *fps = w->fps;
  if (width) *width = w->width;
  if (height) *height = w->height;
  if (sample_rate) *sample_rate = w->sample_rate;
  if (channels) *channels = w->channels;
}

void record_mp4_mp4v2_change_video_params(RecordMp4Writer* w, int fps, int width, int height) {
  if (!w) return;
  w->fps = fps;
  w->width = width;
  w->height = height;
}
