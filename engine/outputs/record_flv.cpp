#include "record_flv.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "avlog.h"
#include "byte_buffer.h"
#include "flv_tags.h"
#include "h264_units.h"
#include "record_file_size.h"
#include "regular_file.h"
#include "systick.h"

namespace {

constexpr size_t kBufferSize = 1u << 20;   // grows only for a tag larger than this
constexpr size_t kPendingMax = 64u << 10;  // units without a slice held for the next picture
constexpr size_t kFileHeader = 13;         // signature, flags, header size, previous-tag size 0
constexpr size_t kTagHeader = 11;
constexpr size_t kVideoBodyHeader = 5;  // frame type and codec, packet type, composition time
constexpr uint8_t kTagAudio = 8, kTagVideo = 9, kTagScript = 18;

uint8_t* tagHeader(uint8_t* p, uint8_t type, uint32_t data_size, uint32_t stamp) {
  p = put_byte(p, type);
  p = put_be24(p, data_size);
  p = put_be24(p, stamp & 0xFFFFFF);
  p = put_byte(p, uint8_t((stamp >> 24) & 0x7F));  // extended stamp, kept positive
  return put_be24(p, 0);                           // stream id
}

uint8_t* numberProperty(uint8_t* p, const char* key, double value) {
  p = put_amf_string(p, key);
  return put_amf_double(p, value);
}

// The MPEG-4 sampling frequency index; 44100 and any rate not listed take 4.
int frequencyIndex(int rate) {
  static const int kRates[12] = {96000, 88200, 64000, 48000, 0, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
  for (int i = 0; i < 12; ++i) {
    if (kRates[i] == rate && rate != 0) return i;
  }
  return 4;
}

}  // namespace

struct RecordFlvWriter {
  int fd = -1;
  std::mutex mutex;              // the file, the buffers and the header copy
  ByteBuffer buf;                // one tag (or the header part) on its way to the file
  std::vector<uint8_t> pending;  // NAL units (length-prefixed) waiting for the next picture
  uint64_t end = 0;              // bytes in the file

  int audio_codec = 0;  // 10 (AAC) with audio, else 0
  int sample_rate = 0, channels = 0, sample_size = 16;
  uint8_t aac_config[2] = {};
  int fps = 0, width = 0, height = 0;

  std::vector<uint8_t> header_copy;  // Annex B: the parameter sets the file's header was made from
  std::vector<uint8_t> sps, pps;     // without start codes, gathered until both are known
  bool header_written = false;

  bool frame_written = false;  // a picture or a sound frame is in the file
  bool write_failed = false;
  bool have_first_video = false, have_first_audio = false;
  uint32_t first_video = 0, first_audio = 0;
  uint32_t duration_ms = 0;
  uint64_t duration_at = 0, filesize_at = 0;  // file offsets of the two doubles

  int64_t created_ms = 0;
  std::atomic<uint32_t> byte_count{0};  // read by the recording control
  char name[1024] = {};
};

namespace {

uint8_t* room(RecordFlvWriter* w, size_t n) { return w->buf.room(n); }

// Writes the first n bytes of the buffer at the end of the file. A failed
// write is cut off again so the next tag starts where this one would have.
bool emit(RecordFlvWriter* w, size_t n) {
  const uint8_t* p = w->buf.data();
  size_t left = n;
  while (left > 0) {
    const ssize_t done = write(w->fd, p, left);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      const int error = done < 0 ? errno : ENOSPC;  // the recorder tells a full disk by it
      w->write_failed = true;
      if (ftruncate(w->fd, off_t(w->end)) == 0) lseek(w->fd, off_t(w->end), SEEK_SET);
      errno = error;
      return false;
    }
    p += done;
    left -= size_t(done);
  }
  w->end += n;
  return true;
}

void patchDouble(RecordFlvWriter* w, uint64_t at, double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  uint8_t bytes[8];
  put_be64(bytes, bits);
  if (pwrite(w->fd, bytes, sizeof bytes, off_t(at)) != ssize_t(sizeof bytes)) {
    // Not a seekable file (or a disk gone): the values stay 0.
  }
}

// The FLV header and the first previous-tag size: what the file starts
// with, written as it is created.
bool writeFileHeader(RecordFlvWriter* w) {
  uint8_t* const base = room(w, kFileHeader);
  if (!base) return false;
  uint8_t* p = base;
  p = put_byte(p, 'F');
  p = put_byte(p, 'L');
  p = put_byte(p, 'V');
  p = put_byte(p, 1);
  p = put_byte(p, w->audio_codec != 0 ? 0x05 : 0x01);
  p = put_be32(p, 9);
  put_be32(p, 0);
  return emit(w, kFileHeader);
}

// "onMetaData" and both sequence headers, in one write. The caller holds the
// mutex.
bool writeHeaderPart(RecordFlvWriter* w) {
  const bool audio = w->audio_codec != 0;
  uint8_t* const base = room(w, 1024 + w->sps.size() + w->pps.size());
  if (!base) return false;
  uint8_t* p = base;

  uint8_t* tag = p;
  p = tagHeader(p, kTagScript, 0, 0);
  uint8_t* body = p;
  p = put_byte(p, 0x02);  // AMF0 string
  p = put_amf_string(p, "onMetaData");
  p = put_byte(p, 0x08);  // AMF0 ECMA array
  // The count the device has always written: two more than the entries.
  p = put_be32(p, 5 + (audio ? 4 : 0) + 2);
  p = put_amf_string(p, "duration");
  const size_t duration_at = size_t(p - base) + 1;
  p = put_amf_double(p, 0);
  p = numberProperty(p, "width", w->width);
  p = numberProperty(p, "height", w->height);
  p = numberProperty(p, "framerate", w->fps);
  p = numberProperty(p, "videocodecid", 7);
  if (audio) {
    p = numberProperty(p, "audiosamplerate", w->sample_rate);
    p = numberProperty(p, "audiosamplesize", w->sample_size);
    p = put_amf_string(p, "stereo");
    p = put_amf_bool(p, true);
    p = put_amf_string(p, "audiocodecid");
    p = put_byte(p, 0x02);
    p = put_amf_string(p, "mp4a");
  }
  p = put_amf_string(p, "filesize");
  const size_t filesize_at = size_t(p - base) + 1;
  p = put_amf_double(p, 0);
  p = put_be16(p, 0);  // empty key
  p = put_byte(p, 0x09);
  put_be24(tag + 1, uint32_t(p - body));
  p = put_be32(p, uint32_t(p - tag));

  tag = p;
  p = tagHeader(p, kTagVideo, 0, 0);
  body = p;
  const size_t record = flv_avc_sequence_header(p, 1024 + w->sps.size() + w->pps.size(), w->sps.data(),
                                                uint32_t(w->sps.size()), w->pps.data(), uint32_t(w->pps.size()));
  if (record > 0) {
    p += record;
  } else {
    // Without both parameter sets only the AVC packet header can be written.
    p = put_byte(p, 0x17);
    p = put_byte(p, 0x00);
    p = put_be24(p, 0);
  }
  put_be24(tag + 1, uint32_t(p - body));
  p = put_be32(p, uint32_t(p - tag));

  if (audio) {
    avPrintf("pb->audio_extradata[0]=%d,pb->audio_extradata[1]=%d\r\n", w->aac_config[0], w->aac_config[1]);
    tag = p;
    p = tagHeader(p, kTagAudio, 4, 0);
    p = put_byte(p, 0xAF);
    p = put_byte(p, 0x00);  // AAC sequence header
    p = put_byte(p, w->aac_config[0]);
    p = put_byte(p, w->aac_config[1]);
    p = put_be32(p, uint32_t(p - tag));
  }
  const uint64_t start = w->end;
  if (!emit(w, size_t(p - base))) return false;
  w->duration_at = start + duration_at;
  w->filesize_at = start + filesize_at;
  w->header_written = true;
  return true;
}

void keepParameterSets(RecordFlvWriter* w, const H264UnitInfo& info) {
  if (info.sps && info.sps_size >= 4) w->sps.assign(info.sps, info.sps + info.sps_size);
  if (info.pps) w->pps.assign(info.pps, info.pps + info.pps_size);
}

void copyHeader(RecordFlvWriter* w) {
  static const uint8_t kCode[4] = {0, 0, 0, 1};
  w->header_copy.clear();
  w->header_copy.insert(w->header_copy.end(), kCode, kCode + 4);
  w->header_copy.insert(w->header_copy.end(), w->sps.begin(), w->sps.end());
  w->header_copy.insert(w->header_copy.end(), kCode, kCode + 4);
  w->header_copy.insert(w->header_copy.end(), w->pps.begin(), w->pps.end());
}

bool usable(const RecordFlvWriter* w, const uint8_t* data, int size) { return w && w->fd >= 0 && data && size > 0; }

}  // namespace

uint16_t record_flv_aac_config(int sample_rate, int channels) {
  return uint16_t((2 << 11) | (frequencyIndex(sample_rate) << 7) | ((channels & 0x0F) << 3));
}

RecordFlvWriter* record_flv_start(const char* path, int fps, int width, int height, int has_audio, int sample_rate,
                                  int channels, int sample_size) {
  if (!path || !*path || strlen(path) >= sizeof(RecordFlvWriter::name)) return nullptr;
  // Always a new file: a name taken since it was chosen (another writer's
  // file, a link) or a folder on the way swapped for a link refuses the
  // start, so no file is ever truncated or written through a link, and the
  // file removed on a failure is always this one's.
  const int fd = create_new_regular_file(path, O_RDWR);
  if (fd < 0) return nullptr;
  auto* w = new RecordFlvWriter();
  w->fd = fd;
  w->buf.room(kBufferSize);
  w->pending.reserve(4096);
  w->audio_codec = has_audio ? 10 : 0;
  w->sample_rate = sample_rate;
  w->channels = channels;
  w->sample_size = sample_size;
  const uint16_t config = record_flv_aac_config(sample_rate, channels);
  w->aac_config[0] = uint8_t(config >> 8);
  w->aac_config[1] = uint8_t(config);
  w->fps = fps;
  w->width = width;
  w->height = height;
  w->created_ms = system_time_millis();
  memcpy(w->name, path, strlen(path) + 1);
  // A disk that cannot take the file's first bytes (full, gone) refuses the
  // recording now, and keeps no file that could never hold one.
  if (!writeFileHeader(w)) {
    avPrintf("error : %s cannot be written: %s\n", path, strerror(errno));
    close(w->fd);
    unlink(path);
    delete w;
    return nullptr;
  }
  return w;
}

int record_flv_packet_video_head(RecordFlvWriter* w, const uint8_t* data, int size) {
  if (!data || size <= 0) return -1;
  if (!w || w->fd < 0) return 0;
  std::lock_guard<std::mutex> lock(w->mutex);
  std::vector<uint8_t> units(h264_length_prefixed_bound(size_t(size)));
  H264UnitInfo info;
  h264_to_length_prefixed(data, size_t(size), units.data(), &info);
  keepParameterSets(w, info);
  w->header_copy.assign(data, data + size);
  if (w->header_written) return 0;
  return writeHeaderPart(w) ? 0 : -1;
}

int record_flv_packet_video(RecordFlvWriter* w, const uint8_t* data, int size, uint32_t stamp) {
  if (!usable(w, data, size)) return 0;
  std::lock_guard<std::mutex> lock(w->mutex);
  // Tag header, AVC packet header, the NAL units held back, then this unit's.
  const size_t head = kTagHeader + kVideoBodyHeader;
  uint8_t* base = room(w, head + w->pending.size() + h264_length_prefixed_bound(size_t(size)) + 4);
  if (!base) return -1;
  uint8_t* units = base + head + w->pending.size();
  H264UnitInfo info;
  const size_t n = h264_to_length_prefixed(data, size_t(size), units, &info);
  if (!w->header_written) {
    keepParameterSets(w, info);
    if (w->sps.empty() || w->pps.empty()) return 0;  // nothing is written before the parameter sets
    copyHeader(w);
    if (!writeHeaderPart(w)) return -1;
    // The header part used the buffer: lay this unit out again.
    base = room(w, head + h264_length_prefixed_bound(size_t(size)) + 4);
    if (!base) return -1;
    units = base + head;
    h264_to_length_prefixed(data, size_t(size), units, &info);
  }
  if (!info.slice) {
    // Parameter sets or SEI on their own belong to the next picture.
    if (w->pending.size() + n > kPendingMax) w->pending.clear();
    w->pending.insert(w->pending.end(), units, units + n);
    return 0;
  }
  if (!w->have_first_video) {
    w->first_video = stamp;
    w->have_first_video = true;
  }
  const uint32_t ts = stamp >= w->first_video ? stamp - w->first_video : 0;
  const size_t data_size = kVideoBodyHeader + w->pending.size() + n;
  uint8_t* p = tagHeader(base, kTagVideo, uint32_t(data_size), ts);
  p = put_byte(p, info.idr ? 0x17 : 0x27);
  p = put_byte(p, 0x01);  // NAL units
  p = put_be24(p, 0);     // composition time
  if (!w->pending.empty()) memcpy(p, w->pending.data(), w->pending.size());
  w->pending.clear();
  put_be32(base + kTagHeader + data_size, uint32_t(kTagHeader + data_size));
  if (!emit(w, kTagHeader + data_size + 4)) return -1;
  w->frame_written = true;
  w->byte_count += uint32_t(size) + 32;
  if (ts > w->duration_ms) w->duration_ms = ts;
  return 0;
}

int record_flv_packet_audio(RecordFlvWriter* w, const uint8_t* data, int size, uint32_t stamp) {
  if (!usable(w, data, size)) return 0;
  std::lock_guard<std::mutex> lock(w->mutex);
  if (!w->header_written || w->audio_codec == 0) return 0;
  if (!w->have_first_audio) {
    w->first_audio = stamp;
    w->have_first_audio = true;
  }
  const uint32_t ts = stamp >= w->first_audio ? stamp - w->first_audio : 0;
  const size_t data_size = 2 + size_t(size);
  uint8_t* base = room(w, kTagHeader + data_size + 4);
  if (!base) return -1;
  uint8_t* p = tagHeader(base, kTagAudio, uint32_t(data_size), ts);
  p += flv_aac_frame_body(p, data_size, data, uint32_t(size));
  put_be32(p, uint32_t(kTagHeader + data_size));
  if (!emit(w, kTagHeader + data_size + 4)) return -1;
  w->frame_written = true;
  w->byte_count += uint32_t(size) + 32;
  return size;
}

void record_flv_trailer(RecordFlvWriter* w) {
  if (!w) return;
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    if (w->fd >= 0 && w->write_failed && !w->frame_written) {
      // Its writes failed before a single frame reached it: no recording
      // is in it, and the media pages would list it.
      close(w->fd);
      w->fd = -1;
      unlink(w->name);
    } else if (w->fd >= 0) {
      if (w->header_written) {
        patchDouble(w, w->duration_at, w->duration_ms / 1000.0);
        patchDouble(w, w->filesize_at, double(w->end));
      }
      fdatasync(w->fd);
      close(w->fd);
      w->fd = -1;
    }
  }
  delete w;
}

uint32_t record_flv_GetTimestamp(RecordFlvWriter* w) { return w ? uint32_t(system_time_millis() - w->created_ms) : 0; }

void record_flv_get_params(RecordFlvWriter* w, const char** name, int* fps, int* width, int* height, int* sample_rate,
                           int* channels) {
  if (!w) return;
  if (name) *name = w->name;
  if (fps) *fps = w->fps;
  if (width) *width = w->width;
  if (height) *height = w->height;
  if (sample_rate) *sample_rate = w->sample_rate;
  if (channels) *channels = w->channels;
}

uint32_t record_flv_get_currnet_fileSize(RecordFlvWriter* w) { return w ? w->byte_count.load() : 0; }

bool record_flv_file_size_is_too_larger(RecordFlvWriter* w) { return w && record_file_is_too_large(w->name); }
