#include "stream_frames.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "command.h"

namespace {

std::string quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

std::vector<CentreSample> centreColours(const std::string& file) {
  std::vector<CentreSample> frames;
  const std::string times = command_output(
      "ffprobe -v quiet -select_streams v -show_entries frame=pts_time -of csv=p=0 " + quoted(file));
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

double lastVideoTime(const std::string& file) {
  const std::string times = command_output("ffprobe -v quiet -select_streams v -show_entries packet=pts_time -of csv=p=0 " +
                                           quoted(file) + " | tail -n 1");
  return times.empty() ? -1 : std::atof(times.c_str());
}

std::string streamSummary(const std::string& file) {
  return command_output("ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height -of csv=p=0 " +
                        quoted(file)) +
         command_output("ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,channels "
                        "-of csv=p=0 " +
                        quoted(file));
}

bool decodesCleanly(const std::string& file, std::string* errors) {
  const CommandResult r = run_command("ffmpeg -nostdin -v error -i " + quoted(file) +
                                      " -f null - 2>&1 | grep -v 'non monotonically increasing dts'");
  *errors = r.output;
  return r.output.empty();
}

double tonePitch(const std::string& file, double seconds) {
  const CommandResult pcm =
      run_command("ffmpeg -v quiet -sseof -" + std::to_string(seconds) + " -i " + quoted(file) +
                  " -map 0:a -ac 1 -ar 48000 -f s16le - | od -An -v -td2 -w2");
  std::istringstream in(pcm.output);
  int sample, previous = 0, crossings = 0, count = 0;
  while (in >> sample) {
    if (count > 0 && (previous < 0) != (sample < 0)) ++crossings;
    previous = sample;
    ++count;
  }
  if (count < 4800) return 0;
  return crossings / 2.0 / (count / 48000.0);
}
