/*
 * Makes test clips by running ffmpeg and cutting its two raw output streams into the units an
 * encoder would hand over, packs tag bodies into an FLV file, and feeds the small clip to the
 * pusher in real time. The video is cut at access unit delimiters and the audio at the lengths in
 * its ADTS headers. A failed ffmpeg run or a malformed ADTS header throws, so a clip that is
 * returned was read through.
 */
#include "media_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "file_bytes.h"
#include "flv_tags.h"
#include "rtmp_pusher.h"

namespace {

std::vector<uint8_t> readAll(const std::string& path) { return file_bytes(path); }

void appendNal(std::vector<uint8_t>& unit, const uint8_t* nal, size_t len) {
  static const uint8_t kCode[4] = {0, 0, 0, 1};
  unit.insert(unit.end(), kCode, kCode + 4);
  unit.insert(unit.end(), nal, nal + len);
}

}  // namespace

const MediaFixture& MediaFixture::get() {
  // Never deleted, so references to the clip stay valid for the life of the process.
  static MediaFixture* made = make(320, 240, 30, 2, 0);
  return *made;
}

MediaFixture* MediaFixture::make(int width, int height, int fps, int seconds, int video_kbps,
                                 const std::string& x264_extra, const std::string& picture) {
  auto* m = new MediaFixture();
  m->width = width;
  m->height = height;
  m->fps = fps;
  char tmpl[] = "/tmp/kv-media-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  m->dir = tmpl;
  // The list is constructed before the handler is registered, so at exit the handler runs before
  // the list is destroyed. Registering while it is empty means one handler covers every clip.
  static std::vector<std::string> dirs;
  if (dirs.empty())
    atexit([] {
      for (const auto& d : dirs) std::filesystem::remove_all(d);
    });
  dirs.push_back(m->dir);
  m->h264_path = m->dir + "/v.h264";
  m->aac_path = m->dir + "/a.aac";
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string secs = std::to_string(seconds);
  const std::string rate = video_kbps > 0 ? "-b:v " + std::to_string(video_kbps) + "k " : "";
  // Access unit delimiters make the stream easy to split; they are dropped
  // below, as the device's encoder does not send them.
  const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -t " + secs + " -f lavfi -i \"" +
                          (picture.empty() ? "testsrc2=size=" + size + ":rate=" + std::to_string(fps) : picture) +
                          "\" -t " + secs + " -f lavfi -i sine=frequency=440:sample_rate=48000 " +
                          "-map 0:v -c:v libx264 -preset ultrafast -profile:v high -pix_fmt yuv420p -g " +
                          std::to_string(fps / 2) + " -bf 0 " + rate + "-x264-params aud=1" +
                          (x264_extra.empty() ? "" : ":" + x264_extra) + " -f h264 '" + m->h264_path + "' " +
                          "-map 1:a -c:a aac -ac 2 -ar 48000 -f adts '" + m->aac_path + "'";
  if (system(cmd.c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + cmd);

  const std::vector<uint8_t> h264 = readAll(m->h264_path);
  std::vector<uint8_t> unit;
  bool key = false;
  // A delimiter starts a unit, so it closes the one before; the very first finds nothing to store.
  // The last unit has no delimiter after it and needs the extra call below.
  auto flush = [&] {
    if (!unit.empty()) {
      m->video_units.push_back(unit);
      m->video_key.push_back(key);
    }
    unit.clear();
    key = false;
  };
  annexb_for_each_nal(h264.data(), h264.size(), [&](const uint8_t* nal, size_t len) {
    const int type = nal[0] & 0x1F;
    if (type == 9) {
      flush();
    } else {
      // One IDR slice marks the whole unit as a key frame, including the parameter sets in front
      // of it.
      if (type == 5) key = true;
      appendNal(unit, nal, len);
    }
    return true;
  });
  flush();

  const std::vector<uint8_t> adts = readAll(m->aac_path);
  for (size_t pos = 0; pos + 7 <= adts.size();) {
    if (adts[pos] != 0xFF || (adts[pos + 1] & 0xF0) != 0xF0) throw std::runtime_error("bad ADTS");
    const size_t header = (adts[pos + 1] & 0x01) ? 7 : 9;
    // The 13-bit length is spread over three bytes as 2, 8 and 3 bits and counts the header as
    // well: parts 0, 32 and 2 give 256 + 2 = 258, which is 251 bytes of AAC behind a 7-byte
    // header.
    const size_t length = (size_t(adts[pos + 3] & 0x03) << 11) | (size_t(adts[pos + 4]) << 3) | (adts[pos + 5] >> 5);
    if (length <= header || pos + length > adts.size()) throw std::runtime_error("bad ADTS length");
    m->aac_frames.emplace_back(adts.begin() + long(pos + header), adts.begin() + long(pos + length));
    pos += length;
  }
  return m;
}

FlvFile::FlvFile() {
  // Flags 0x05 announce audio and video, 9 is the header's own size, and the last four bytes are
  // the back-pointer before the first tag.
  static const uint8_t kHeader[13] = {'F', 'L', 'V', 1, 0x05, 0, 0, 0, 9, 0, 0, 0, 0};
  bytes.assign(kHeader, kHeader + sizeof kHeader);
}

void FlvFile::addTag(uint8_t type, uint32_t timestamp, const uint8_t* body, size_t size) {
  uint8_t head[11];
  uint8_t* p = put_byte(head, type);
  p = put_be24(p, uint32_t(size));
  // The low 24 bits of the stamp come first and the top byte after them, so 0x01020304 is stored
  // as 02 03 04 01.
  p = put_be24(p, timestamp & 0xFFFFFF);
  p = put_byte(p, uint8_t(timestamp >> 24));
  put_be24(p, 0);
  bytes.insert(bytes.end(), head, head + 11);
  bytes.insert(bytes.end(), body, body + size);
  uint8_t prev[4];
  put_be32(prev, uint32_t(size + 11));
  bytes.insert(bytes.end(), prev, prev + 4);
}

void FlvFile::save(const std::string& path) const {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

PusherFeed::PusherFeed(size_t first) {
  thread_ = std::thread([this, first] {
    // Fetched before the clock starts, so the time ffmpeg may take to make the clip does not count
    // against the pace.
    const MediaFixture& m = MediaFixture::get();
    // The first unit is used as an index without wrapping, so it must be below the number of units
    // in the clip.
    size_t v = first, a = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; feeding_; ++n) {
      const auto& unit = m.video_units[v];
      rtmp_pusher_ctrl_push_h26x_data_v2(unit.data(), uint32_t(unit.size()));
      // about 1.4 AAC frames per 30 fps video frame
      while (a * 1024 * m.fps < size_t(n + 1) * 48000) {
        // Sound is kept level with the end of the current picture: at 30 fps picture 0 brings
        // frames 0 and 1, picture 1 brings 2 and 3, picture 2 brings 4.
        const auto& f = m.aac_frames[a % m.aac_frames.size()];
        rtmp_pusher_ctrl_push_aac_data_v2(f.data(), uint32_t(f.size()));
        ++a;
      }
      v = (v + 1) % m.video_units.size();
      // Deadlines are counted from the start, at 33, 66 and 100 ms, so rounding and late wake-ups
      // do not add up.
      std::this_thread::sleep_until(start + std::chrono::milliseconds((n + 1) * 1000 / m.fps));
    }
  });
}

PusherFeed::~PusherFeed() {
  // The thread sees the flag after its current sleep, so the join waits about one picture at most
  // beyond a push in progress.
  feeding_ = false;
  thread_.join();
}
