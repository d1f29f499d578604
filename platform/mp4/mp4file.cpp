#include "mp4file.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mp4_file.h"
#include "regular_file.h"

namespace {

// A fragment is written at a video sync sample, after a second of any track,
// or before it would hold more than this.
constexpr size_t kFragmentBytesMax = 32u << 20;
constexpr int kTracksMax = 8;
// Room reserved up front, so that a recording at programme rates does not
// allocate as it goes: a second of 8 Mbit/s video with its IDRs, an hour of
// fragment index.
constexpr size_t kVideoBytesReserved = 2u << 20, kAudioBytesReserved = 64u << 10;
constexpr size_t kSamplesReserved = 128, kIndexReserved = 8192;

void reserve(Mp4Track& t) {
  t.data.reserve(t.video ? kVideoBytesReserved : kAudioBytesReserved);
  t.samples.reserve(kSamplesReserved);
  t.index.reserve(kIndexReserved);
}

Mp4Track* findTrack(Mp4File* f, MP4TrackId id) {
  for (Mp4Track& t : f->tracks) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

// Writes the buffers at the end of the file. A write that fails part-way is
// cut off again, so the file always ends after a whole box.
bool append(Mp4File& f, iovec* iov, int count) {
  size_t total = 0;
  for (int i = 0; i < count; ++i) total += iov[i].iov_len;
  uint64_t at = f.end;
  size_t left = total;
  while (left > 0) {
    const ssize_t n = pwritev(f.fd, iov, count, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;  // the caller tells a full disk by it
      f.write_failed = true;
      if (ftruncate(f.fd, off_t(f.end)) != 0) {
        // Nothing more to do: the next fragment overwrites from f.end anyway.
      }
      errno = error;
      return false;
    }
    at += uint64_t(n);
    left -= size_t(n);
    size_t done = size_t(n);
    while (count > 0 && done >= iov->iov_len) {
      done -= iov->iov_len;
      ++iov;
      --count;
    }
    if (count > 0) {
      iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + done;
      iov->iov_len -= done;
    }
  }
  f.end += total;
  return true;
}

bool writeFileType(Mp4File& f) {
  f.box.clear();
  mp4_build_file_type(f);
  iovec iov{const_cast<uint8_t*>(f.box.data()), f.box.size()};
  return append(f, &iov, 1);
}

bool writeHeader(Mp4File& f) {
  f.box.clear();
  mp4_build_header(f, f.end);
  iovec iov{const_cast<uint8_t*>(f.box.data()), f.box.size()};
  f.header_written = append(f, &iov, 1);
  return f.header_written;
}

bool pending(const Mp4File& f) {
  for (const Mp4Track& t : f.tracks) {
    if (!t.samples.empty()) return true;
  }
  return false;
}

size_t pendingBytes(const Mp4File& f) {
  size_t n = 0;
  for (const Mp4Track& t : f.tracks) n += t.data.size();
  return n;
}

bool flushFragment(Mp4File& f) {
  if (!pending(f)) return true;
  f.box.clear();
  mp4_build_fragment(f);
  iovec iov[kTracksMax + 1];
  int count = 0;
  iov[count++] = iovec{const_cast<uint8_t*>(f.box.data()), f.box.size()};
  for (Mp4Track& t : f.tracks) {
    if (!t.samples.empty() && count <= kTracksMax) iov[count++] = iovec{t.data.data(), t.data.size()};
  }
  const uint64_t at = f.end;
  const bool ok = append(f, iov, count);
  uint8_t traf = 0;
  for (Mp4Track& t : f.tracks) {
    if (t.samples.empty()) continue;
    ++traf;
    if (ok && (!t.video || t.samples.front().sync)) t.index.push_back(Mp4RandomAccess{t.decode_time, at, traf});
    // A fragment that could not be written still takes its time, so the
    // tracks stay in step across the gap.
    t.decode_time += t.fragment_duration;
    t.fragment_duration = 0;
    t.samples.clear();
    t.data.clear();
  }
  if (ok) ++f.sequence;
  return ok;
}

bool startsFragment(const Mp4File& f, const Mp4Track& t, bool sync, uint32_t size) {
  if (!pending(f)) return false;
  if (t.video && sync && !t.samples.empty()) return true;
  if (t.fragment_duration >= t.time_scale) return true;
  return pendingBytes(f) + size > kFragmentBytesMax;
}

void patch64(const Mp4File& f, uint64_t at, uint64_t value) {
  if (at == 0) return;
  uint8_t bytes[8];
  be64(bytes, value);
  if (pwrite(f.fd, bytes, sizeof bytes, off_t(at)) != ssize_t(sizeof bytes)) {
    // A header that cannot be patched keeps duration 0; the samples still play.
  }
}

void addParameterSet(Mp4File* f, MP4TrackId id, const uint8_t* bytes, uint16_t size, bool sps) {
  Mp4Track* t = f ? findTrack(f, id) : nullptr;
  if (!t || !t->video || !bytes || size == 0 || f->header_written) return;
  auto& list = sps ? t->sps : t->pps;
  for (const auto& held : list) {
    if (held.size() == size && memcmp(held.data(), bytes, size) == 0) return;
  }
  if (list.size() < (sps ? 31u : 255u)) list.emplace_back(bytes, bytes + size);
}

}  // namespace

MP4FileHandle MP4Create(const char* file_name, uint32_t flags) {
  if (!file_name || !*file_name) return MP4_INVALID_FILE_HANDLE;
  // Always a new file: a name that is taken (another writer's file, a link)
  // or a folder on the way swapped for a link fails the creation, so no file
  // is ever truncated or written through a link, and the file removed on a
  // failure is always this one's.
  const int fd = create_new_regular_file(file_name, O_WRONLY);
  if (fd < 0) return MP4_INVALID_FILE_HANDLE;
  auto* f = new Mp4File();
  f->tracks.reserve(kTracksMax);
  f->box.reserve(64u << 10);
  f->fd = fd;
  f->path = file_name;
  f->flags = flags;
  // A disk that cannot take the first box (full, gone) fails the creation,
  // and no file is left that could never hold a sample.
  if (!writeFileType(*f)) {
    const int error = errno;
    close(fd);
    unlink(file_name);
    delete f;
    errno = error;
    return MP4_INVALID_FILE_HANDLE;
  }
  return f;
}

bool MP4SetTimeScale(MP4FileHandle f, uint32_t time_scale) {
  if (!f || f->header_written || time_scale == 0) return false;
  f->time_scale = time_scale;
  return true;
}

MP4TrackId MP4AddAudioTrack(MP4FileHandle f, uint32_t time_scale, MP4Duration sample_duration, uint8_t audio_type) {
  if (!f || f->header_written || time_scale == 0 || f->tracks.size() >= size_t(kTracksMax)) return MP4_INVALID_TRACK_ID;
  Mp4Track t;
  t.id = MP4TrackId(f->tracks.size() + 1);
  t.time_scale = time_scale;
  t.default_duration = uint32_t(sample_duration);
  t.audio_type = audio_type;
  reserve(t);
  f->tracks.push_back(std::move(t));
  return f->tracks.back().id;
}

void MP4SetAudioProfileLevel(MP4FileHandle f, uint8_t level) {
  if (f) f->audio_profile = level;
}

void MP4SetVideoProfileLevel(MP4FileHandle f, uint8_t level) {
  if (f) f->video_profile = level;
}

bool MP4SetTrackESConfiguration(MP4FileHandle f, MP4TrackId id, const uint8_t* config, uint32_t size) {
  Mp4Track* t = f ? findTrack(f, id) : nullptr;
  if (!t || t->video || f->header_written || (size && !config) || size > 64) return false;
  t->es_config.assign(config, config + size);
  return true;
}

bool MP4SetTrackIntegerProperty(MP4FileHandle f, MP4TrackId id, const char* name, int64_t value) {
  Mp4Track* t = f ? findTrack(f, id) : nullptr;
  if (!t || t->video || !name || f->header_written || value < 0 || value > 0xFFFFFFFFll) return false;
  if (strcmp(name, "mdia.minf.stbl.stsd.*[0].channels") == 0 && value <= 0xFFFF) {
    t->channels = uint16_t(value);
  } else if (strcmp(name, "mdia.minf.stbl.stsd.*.esds.decConfigDescr.avgBitrate") == 0) {
    t->avg_bitrate = uint32_t(value);
  } else if (strcmp(name, "mdia.minf.stbl.stsd.*.esds.decConfigDescr.maxBitrate") == 0) {
    t->max_bitrate = uint32_t(value);
  } else {
    return false;
  }
  return true;
}

MP4TrackId MP4AddH264VideoTrack(MP4FileHandle f, uint32_t time_scale, MP4Duration sample_duration, uint16_t width,
                                uint16_t height, uint8_t profile, uint8_t compatibility, uint8_t level,
                                uint8_t length_size_minus_one) {
  if (!f || f->header_written || time_scale == 0 || length_size_minus_one > 3 || f->tracks.size() >= size_t(kTracksMax))
    return MP4_INVALID_TRACK_ID;
  Mp4Track t;
  t.id = MP4TrackId(f->tracks.size() + 1);
  t.video = true;
  t.time_scale = time_scale;
  t.default_duration = uint32_t(sample_duration);
  t.width = width;
  t.height = height;
  t.profile = profile;
  t.compatibility = compatibility;
  t.level = level;
  t.length_size_minus_one = length_size_minus_one;
  reserve(t);
  f->tracks.push_back(std::move(t));
  return f->tracks.back().id;
}

void MP4AddH264SequenceParameterSet(MP4FileHandle f, MP4TrackId id, const uint8_t* sps, uint16_t size) {
  addParameterSet(f, id, sps, size, true);
}

void MP4AddH264PictureParameterSet(MP4FileHandle f, MP4TrackId id, const uint8_t* pps, uint16_t size) {
  addParameterSet(f, id, pps, size, false);
}

bool MP4WriteSample(MP4FileHandle f, MP4TrackId id, const uint8_t* bytes, uint32_t size, MP4Duration duration,
                    MP4Duration rendering_offset, bool is_sync_sample) {
  Mp4Track* t = f ? findTrack(f, id) : nullptr;
  if (!t || rendering_offset != 0 || duration > 0xFFFFFFFFu || (size && !bytes)) return false;
  if (!f->header_written && !writeHeader(*f)) return false;
  bool ok = true;
  if (startsFragment(*f, *t, is_sync_sample, size)) ok = flushFragment(*f);
  t->samples.push_back(Mp4Sample{size, uint32_t(duration), is_sync_sample});
  t->data.insert(t->data.end(), bytes, bytes + size);
  t->fragment_duration += duration;
  return ok;
}

void MP4Close(MP4FileHandle f, uint32_t flags) {
  if (!f) return;
  if (!f->header_written) writeHeader(*f);
  flushFragment(*f);
  if ((flags & MP4_CLOSE_REMOVE_UNWRITTEN) && f->write_failed && f->sequence == 0) {
    close(f->fd);
    unlink(f->path.c_str());
    delete f;
    return;
  }
  if (f->header_written) {
    uint64_t movie = 0;
    for (const Mp4Track& t : f->tracks) {
      const uint64_t d = mp4_movie_duration(*f, t);
      if (d > movie) movie = d;
      patch64(*f, t.tkhd_duration_at, d);
      patch64(*f, t.mdhd_duration_at, t.decode_time);
    }
    patch64(*f, f->mvhd_duration_at, movie);
    patch64(*f, f->mehd_duration_at, movie);
    f->box.clear();
    mp4_build_index(*f);
    iovec iov{const_cast<uint8_t*>(f->box.data()), f->box.size()};
    append(*f, &iov, 1);
  }
  fdatasync(f->fd);
  close(f->fd);
  delete f;
}
