// Our own MP4 (ISO base media file) writer for recordings: one file, an AAC
// track and an H.264 track, written as a fragmented MP4. The track headers go
// to the front of the file with the first sample, and the samples follow in
// fragments of at most about one second, each starting at a video sync
// sample where there is one. A file cut short (power cut, pulled disk, killed
// writer) therefore plays up to its last whole fragment; closing it fills in
// the durations and appends a random-access index.
//
// The calls are the ones the recorder makes and nothing more. A handle is
// used by one thread at a time.
#pragma once
#include <cstdint>

struct Mp4File;
typedef Mp4File* MP4FileHandle;
typedef uint32_t MP4TrackId;
typedef uint64_t MP4Duration;

constexpr MP4FileHandle MP4_INVALID_FILE_HANDLE = nullptr;
constexpr MP4TrackId MP4_INVALID_TRACK_ID = 0;

// MP4Create flags: 64-bit offsets in the random-access index.
constexpr uint32_t MP4_CREATE_64BIT_DATA = 0x01;
// MP4Close flags: bit rates are never computed here; accepted for the caller.
constexpr uint32_t MP4_CLOSE_DO_NOT_COMPUTE_BITRATE = 0x01;
// A file whose writes failed before any sample reached it is
// removed instead of finished: it holds nothing to play.
constexpr uint32_t MP4_CLOSE_REMOVE_UNWRITTEN = 0x02;
// Object type of MPEG-4 audio (AAC) in the elementary stream descriptor.
constexpr uint8_t MP4_MPEG4_AUDIO_TYPE = 0x40;

// Creates the file, which must be new, and writes its ftyp box; the tracks
// follow with the first sample. Invalid when the name is taken (a file is
// never truncated, a link never written through), the file cannot be made or
// its ftyp cannot be written (a full or gone disk), and then no file it
// created is left.
MP4FileHandle MP4Create(const char* file_name, uint32_t flags);
// Movie time scale (ticks a second); only before the first sample.
bool MP4SetTimeScale(MP4FileHandle file, uint32_t time_scale);

// An AAC track: time scale (the sample rate), samples per frame, object type.
MP4TrackId MP4AddAudioTrack(MP4FileHandle file, uint32_t time_scale, MP4Duration sample_duration, uint8_t audio_type);
void MP4SetAudioProfileLevel(MP4FileHandle file, uint8_t level);
// The decoder-specific configuration (AudioSpecificConfig for AAC).
bool MP4SetTrackESConfiguration(MP4FileHandle file, MP4TrackId track, const uint8_t* config, uint32_t size);
// Known names: "mdia.minf.stbl.stsd.*[0].channels",
// "mdia.minf.stbl.stsd.*.esds.decConfigDescr.avgBitrate" and
// "mdia.minf.stbl.stsd.*.esds.decConfigDescr.maxBitrate"; false for others.
bool MP4SetTrackIntegerProperty(MP4FileHandle file, MP4TrackId track, const char* name, int64_t value);

// An H.264 track with 4-byte or shorter NAL length fields (length_size_minus_one 0-3).
MP4TrackId MP4AddH264VideoTrack(MP4FileHandle file, uint32_t time_scale, MP4Duration sample_duration, uint16_t width,
                                uint16_t height, uint8_t profile, uint8_t compatibility, uint8_t level,
                                uint8_t length_size_minus_one);
void MP4SetVideoProfileLevel(MP4FileHandle file, uint8_t level);
// Parameter sets as NAL units without start code; a copy already held is not added twice.
void MP4AddH264SequenceParameterSet(MP4FileHandle file, MP4TrackId track, const uint8_t* sps, uint16_t size);
void MP4AddH264PictureParameterSet(MP4FileHandle file, MP4TrackId track, const uint8_t* pps, uint16_t size);

// One sample (video: NAL units behind their length fields) with its duration
// in the track's time scale. Composition offsets are not supported (0 only).
// False when the track is unknown, the offset is not 0, or the file could not
// be written (the fragment that failed is dropped; timing goes on).
bool MP4WriteSample(MP4FileHandle file, MP4TrackId track, const uint8_t* bytes, uint32_t size, MP4Duration duration,
                    MP4Duration rendering_offset, bool is_sync_sample);

// Writes what is pending, the durations and the index, and closes the file
// (flags above).
void MP4Close(MP4FileHandle file, uint32_t flags);
