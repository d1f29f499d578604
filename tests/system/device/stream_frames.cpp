#include "stream_frames.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "command.h"
#include "media_stamps.h"

namespace {

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Calls tag(type, ms, body) for every whole tag of an FLV file, in order.
// The tags are walked here: it is quick, and a tag still being written at
// the end is left out.
template <typename Tag>
void forEachFlvTag(const std::string& file, Tag tag) {
  std::ifstream in(file, std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(in)), {});
  auto byte = [&](size_t i) { return uint32_t(uint8_t(d[i])); };
  for (size_t pos = 13; pos + 11 <= d.size();) {
    const uint32_t length = byte(pos + 1) << 16 | byte(pos + 2) << 8 | byte(pos + 3);
    const uint32_t ms = byte(pos + 7) << 24 | byte(pos + 4) << 16 | byte(pos + 5) << 8 | byte(pos + 6);
    if (pos + 11 + length + 4 > d.size()) break;
    tag(int(byte(pos) & 0x1f), ms, std::string_view(d).substr(pos + 11, length));
    pos += 11 + length + 4;
  }
}

// The video of an FLV file from the last key frame at or before `after`
// seconds on, behind its sequence header, written to `out` as an FLV file of
// its own; false when the file has no sequence header yet.
bool copyVideoTail(const std::string& file, double after, const std::string& out) {
  std::string header, tail;
  bool have_header = false;
  forEachFlvTag(file, [&](int type, uint32_t ms, std::string_view body) {
    if (type != 9 || body.size() < 2) return;
    std::string tag(11, '\0');
    tag[0] = char(9);
    tag[1] = char(body.size() >> 16), tag[2] = char(body.size() >> 8), tag[3] = char(body.size());
    tag[4] = char(ms >> 16), tag[5] = char(ms >> 8), tag[6] = char(ms), tag[7] = char(ms >> 24);
    tag.append(body);
    const uint32_t size = uint32_t(tag.size());
    tag += {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    const bool key = (uint8_t(body[0]) >> 4) == 1;
    if (key && body[1] == 0) {  // AVC sequence header
      header = tag;
      have_header = true;
    } else if (key && (tail.empty() || ms / 1000.0 <= after)) {
      tail = tag;  // the stretch starts again here
    } else if (!tail.empty()) {
      tail += tag;
    }
  });
  if (!have_header) return false;
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  o << std::string("FLV\x01\x01\x00\x00\x00\x09\x00\x00\x00\x00", 13) << header << tail;
  return bool(o);
}

std::vector<CentreSample> centreColoursOf(const std::string& file) {
  std::vector<CentreSample> frames;
  const std::string times =
      command_output("ffprobe -v quiet -select_streams v -show_entries frame=pts_time -of csv=p=0 " + quoted(file));
  const CommandResult rgb = run_command("ffmpeg -v quiet -i " + quoted(file) +
                                        " -map 0:v -fps_mode passthrough -vf crop=16:16:952:532,scale=1:1"
                                        " -f rawvideo -pix_fmt rgb24 - | od -An -v -tu1 -w3");
  std::istringstream t(times), c(rgb.output);
  std::string time;
  int r, g, b;
  // ffprobe puts a frame's side data on a line of its own: only time lines take a colour.
  while (std::getline(t, time)) {
    if (time.empty()) continue;
    if (!(c >> r >> g >> b)) break;
    frames.push_back({std::atof(time.c_str()), r, g, b});
  }
  return frames;
}

}  // namespace

std::vector<CentreSample> centreColours(const std::string& file, double after) {
  if (after < 0) return centreColoursOf(file);
  char path[] = "/tmp/kv-stream-tail-XXXXXX.flv";
  const int fd = mkstemps(path, 4);
  if (fd < 0) return {};
  close(fd);
  std::vector<CentreSample> frames;
  if (copyVideoTail(file, after, path))
    for (const CentreSample& s : centreColoursOf(path))
      if (s.seconds > after) frames.push_back(s);
  unlink(path);
  return frames;
}

double lastVideoTime(const std::string& file) {
  double last = -1;
  forEachFlvTag(file, [&](int type, uint32_t ms, std::string_view) {
    if (type == 9) last = ms / 1000.0;
  });
  return last;
}

long videoFrameCount(const std::string& file) {
  long frames = 0;
  forEachFlvTag(file, [&](int type, uint32_t, std::string_view body) {
    // An AVC picture; the sequence headers are not frames.
    if (type == 9 && body.size() > 1 && body[1] == 1) ++frames;
  });
  return frames;
}

std::string streamSummary(const std::string& file) {
  return command_output("ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height -of csv=p=0 " +
                        quoted(file)) +
         command_output(
             "ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,channels "
             "-of csv=p=0 " +
             quoted(file));
}

bool decodesCleanly(const std::string& file, std::string* errors) {
  *errors = decode_errors(file);
  return errors->empty();
}

double tonePitch(const std::string& file, double seconds) {
  // The whole sound is decoded and its end taken here: seeking from the end
  // of a file still being written is not reliable. The samples are read as
  // they come (16-bit little-endian), not as text: minutes of sound are
  // millions of them.
  const CommandResult pcm = run_command("ffmpeg -v quiet -i " + quoted(file) + " -map 0:a -ac 1 -ar 48000 -f s16le -");
  const size_t total = pcm.output.size() / 2;
  const size_t count = size_t(seconds * 48000);
  if (total < count || count < 4800) return 0;
  auto sample = [&](size_t i) {
    return int16_t(uint16_t(uint8_t(pcm.output[2 * i])) | uint16_t(uint8_t(pcm.output[2 * i + 1])) << 8);
  };
  int crossings = 0;
  for (size_t i = total - count + 1; i < total; ++i)
    if ((sample(i - 1) < 0) != (sample(i) < 0)) ++crossings;
  return crossings / 2.0 / seconds;
}

double probedSeconds(const std::string& file) {
  const std::string text = command_output("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'");
  return text.empty() ? -1 : atof(text.c_str());
}

double lastFrameSeconds(const std::string& file) {
  const std::string text =
      command_output("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 '" + file +
                     "' | sort -g | tail -n 1");
  return text.empty() ? -1 : atof(text.c_str());
}
