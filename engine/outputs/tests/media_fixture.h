// Test media made by ffmpeg at test time: H.264 access units (Annex B, four-
// byte start codes, no delimiters) and raw AAC-LC frames, 48 kHz stereo.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "command.h"

struct MediaFixture {
  std::string dir;
  std::string h264_path;  // the Annex-B source stream
  int width = 320, height = 240, fps = 30;
  std::vector<std::vector<uint8_t>> video_units;
  std::vector<bool> video_key;
  std::vector<std::vector<uint8_t>> aac_frames;

  std::string aac_path;  // the ADTS source stream

  // The small test clip (320x240, 30 fps, 2 s), made once per process.
  static const MediaFixture& get();
  // Any clip, made in a new temporary folder removed at exit. x264_extra:
  // more x264 parameters ("slices=2"), separated by ':'. picture: an ffmpeg
  // filter graph drawing the picture at width x height and fps (testsrc2 when
  // empty).
  static MediaFixture* make(int width, int height, int fps, int seconds, int video_kbps,
                            const std::string& x264_extra = "", const std::string& picture = "");
};

// An FLV file from tag bodies, for outside tools to read.
struct FlvFile {
  std::vector<uint8_t> bytes;
  FlvFile();
  void addTag(uint8_t type, uint32_t timestamp, const uint8_t* body, size_t size);
  void save(const std::string& path) const;
};

// The programme as the encoder and the audio path feed the RTMP pusher: the
// small clip's access units at its own pace, with its AAC frames beside, from
// unit `first` on, round and round, until destroyed.
class PusherFeed {
 public:
  explicit PusherFeed(size_t first = 0);
  ~PusherFeed();
  PusherFeed(const PusherFeed&) = delete;
  PusherFeed& operator=(const PusherFeed&) = delete;

 private:
  std::atomic<bool> feeding_{true};
  std::thread thread_;
};
