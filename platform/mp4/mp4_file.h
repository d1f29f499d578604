// Inside of an MP4 file handle: the tracks, the fragment being gathered and
// where the durations sit in the written header.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "box_writer.h"
#include "mp4file.h"

struct Mp4Sample {
  uint32_t size;
  uint32_t duration;
  bool sync;
};

// One index entry: a fragment that starts with a sync sample of the track.
struct Mp4RandomAccess {
  uint64_t time;         // track time of the fragment's first sample
  uint64_t moof_offset;  // file offset of the fragment
  uint8_t traf_number;   // the track's place in that fragment, from 1
};

struct Mp4Track {
  MP4TrackId id = MP4_INVALID_TRACK_ID;
  bool video = false;
  uint32_t time_scale = 0;
  uint32_t default_duration = 0;

  // H.264
  uint16_t width = 0, height = 0;
  uint8_t profile = 0, compatibility = 0, level = 0, length_size_minus_one = 3;
  std::vector<std::vector<uint8_t>> sps, pps;

  // AAC
  uint8_t audio_type = 0;
  std::vector<uint8_t> es_config;
  uint16_t channels = 2;
  uint32_t avg_bitrate = 0, max_bitrate = 0;

  // The fragment being gathered.
  std::vector<Mp4Sample> samples;
  std::vector<uint8_t> data;
  uint64_t fragment_duration = 0;

  uint64_t decode_time = 0;  // track time where the gathered fragment starts
  std::vector<Mp4RandomAccess> index;

  // Positions of the 64-bit durations in the file, filled in on close.
  uint64_t tkhd_duration_at = 0, mdhd_duration_at = 0;
};

struct Mp4File {
  int fd = -1;
  std::string path;
  uint32_t flags = 0;
  uint32_t time_scale = 1000;
  uint8_t audio_profile = 0xFF, video_profile = 0xFF;
  std::vector<Mp4Track> tracks;

  bool header_written = false;  // moov is in the file (ftyp goes first, at the creation)
  bool write_failed = false;    // some write to the file failed
  uint64_t end = 0;             // bytes written so far
  uint32_t sequence = 0;        // fragments written
  uint64_t mvhd_duration_at = 0, mehd_duration_at = 0;

  BoxWriter box;  // reused for the header, every fragment and the index
};

// Box builders (mp4_boxes.cpp). Each appends to file.box; positions recorded
// in the file are relative to `base`, the file offset the box will land at.
void mp4_build_file_type(Mp4File& file);
// moov: the tracks and their decoder set-up.
void mp4_build_header(Mp4File& file, uint64_t base);
// moof of the gathered samples and the mdat header; the sample bytes follow
// in track order. Returns the number of tracks in the fragment.
int mp4_build_fragment(Mp4File& file);
void mp4_build_index(Mp4File& file);
// A track's duration in the movie's time scale.
uint64_t mp4_movie_duration(const Mp4File& file, const Mp4Track& track);
