#include "stream_frames.h"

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

}  // namespace

std::vector<CentreSample> centreColours(const std::string& file) {
  std::vector<CentreSample> frames;
  const std::string times =
      command_output("ffprobe -v quiet -select_streams v -show_entries frame=pts_time -of csv=p=0 " + quoted(file));
  const CommandResult rgb = run_command("ffmpeg -v quiet -i " + quoted(file) +
                                        " -map 0:v -fps_mode passthrough -vf crop=16:16:952:532,scale=1:1"
                                        " -f rawvideo -pix_fmt rgb24 - | od -An -v -tu1 -w3");
  std::istringstream t(times), c(rgb.output);
  std::string time;
  int r, g, b;
  while (std::getline(t, time) && (c >> r >> g >> b)) {
    if (time.empty()) continue;
    frames.push_back({std::atof(time.c_str()), r, g, b});
  }
  return frames;
}

namespace {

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

}  // namespace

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
  // of a file still being written is not reliable.
  const CommandResult pcm =
      run_command("ffmpeg -v quiet -i " + quoted(file) + " -map 0:a -ac 1 -ar 48000 -f s16le - | od -An -v -td2 -w2");
  std::vector<int> samples;
  std::istringstream in(pcm.output);
  for (int v; in >> v;) samples.push_back(v);
  const size_t count = size_t(seconds * 48000);
  if (samples.size() < count || count < 4800) return 0;
  int crossings = 0;
  for (size_t i = samples.size() - count + 1; i < samples.size(); ++i)
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  return crossings / 2.0 / seconds;
}
