/*
 * Checks media files by running ffprobe and ffmpeg through the shell and turning their findings
 * into text, where an empty string means no complaint. decode_errors() joins its own decode with
 * the other two checks.
 */
#include "media_stamps.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "command.h"

std::string decode_stamps_not_rising(const std::string& file) {
  std::istringstream packets(
      command_output("ffprobe -v error -show_entries packet=stream_index,dts -of csv=p=0 '" + file + "'"));
  std::map<int, long long> last;
  for (std::string line; std::getline(packets, line);) {
    int track = 0;
    long long dts = 0;
    // Packets whose stamp is not a number are skipped and leave the track's last stamp as it was.
    if (sscanf(line.c_str(), "%d,%lld", &track, &dts) != 2) continue;
    // Tracks are compared separately because their packets interleave. Equal stamps count as a
    // failure: 0, 40, 40 on track 0 gives "track 0: 40 after 40".
    if (last.count(track) && dts <= last[track])
      return "track " + std::to_string(track) + ": " + std::to_string(dts) + " after " + std::to_string(last[track]);
    last[track] = dts;
  }
  return last.empty() ? "no packets" : "";
}

std::string remux_errors(const std::string& file) {
  const std::string out = file + ".remux.mp4";
  // The messages go to standard error, so 2>&1 brings them into the captured output.
  const CommandResult r =
      run_command("ffmpeg -nostdin -v error -i '" + file + "' -c copy -f mp4 -y '" + out + "' 2>&1");
  std::filesystem::remove(out);
  return r.status == 0 ? r.output : "exit " + std::to_string(r.status) + ": " + r.output;
}

std::string decode_errors(const std::string& file) {
  // Decoded pictures keep the file's own time base: the device stamps in
  // milliseconds, and pictures of a burst a millisecond apart would share a
  // tick of the frame rate's.
  const CommandResult r =
      run_command("ffmpeg -nostdin -v error -i '" + file + "' -enc_time_base:v -1 -f null - 2>&1");
  const std::string decoded = r.status == 0 ? r.output : "exit " + std::to_string(r.status) + ": " + r.output;
  return decoded + decode_stamps_not_rising(file) + remux_errors(file);
}
