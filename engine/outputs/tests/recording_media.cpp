/*
 * Turns the encoded test clip into lists of Annex B units in a chosen form, and reads files back
 * through the ffprobe and ffmpeg command-line tools. recording_media() makes each form on first
 * request and keeps it; build() splits the clip's units into NAL units and reassembles them, and
 * add() files every result with its flags and picture index. The probing and decoding functions
 * share no state with that part: each runs one command and parses its text.
 */
#include "recording_media.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "command.h"
#include "flv_tags.h"

namespace {

// A view into a unit's bytes without the start code; it owns nothing, so the buffer must outlive
// it. The type is the low five bits of the first byte, for example 0x65 & 0x1F = 5, an IDR slice,
// so the NAL must not be empty.
struct Nal {
  const uint8_t* data;
  size_t size;
  int type() const { return data[0] & 0x1F; }
};

std::vector<Nal> nals(const std::vector<uint8_t>& unit) {
  std::vector<Nal> out;
  annexb_for_each_nal(unit.data(), unit.size(), [&](const uint8_t* nal, size_t len) {
    out.push_back(Nal{nal, len});
    return true;
  });
  return out;
}

// Starting the copy at kCode + 1 drops the first zero, giving 00 00 01 instead of 00 00 00 01.
void append(std::vector<uint8_t>& unit, const Nal& nal, bool three_byte) {
  static const uint8_t kCode[4] = {0, 0, 0, 1};
  unit.insert(unit.end(), three_byte ? kCode + 1 : kCode, kCode + 4);
  unit.insert(unit.end(), nal.data, nal.data + nal.size);
}

// The four vectors of the media grow together here, so one index describes the same unit in each.
// NAL types 1 to 5 carry coded slice data; a unit of SPS or PPS alone leaves both flags false.
void add(RecordingMedia& m, std::vector<uint8_t> unit, int frame) {
  bool picture = false, idr = false;
  for (const Nal& n : nals(unit)) {
    if (n.type() >= 1 && n.type() <= 5) picture = true;
    if (n.type() == 5) idr = true;
  }
  m.units.push_back(std::move(unit));
  m.picture.push_back(picture);
  m.idr.push_back(idr);
  m.frame.push_back(frame);
}

RecordingMedia build(UnitForm form) {
  RecordingMedia m;
  if (form == UnitForm::TwoSlices) {
    static const MediaFixture* two_slices = MediaFixture::make(320, 240, 30, 2, 0, "slices=2");
    m.clip = two_slices;
  } else {
    m.clip = &MediaFixture::get();
  }
  // x264 puts its SEI into the first picture only; the SEI form repeats it at every IDR.
  std::vector<uint8_t> sei;
  for (const Nal& n : nals(m.clip->video_units.front())) {
    if (n.type() == 6) sei.assign(n.data, n.data + n.size);
  }
  if (sei.empty()) throw std::runtime_error("the clip has no SEI");
  int frame = 0;
  for (const auto& source : m.clip->video_units) {
    std::vector<uint8_t> unit;
    bool had_sei = false;
    for (const Nal& n : nals(source)) {
      switch (form) {
        case UnitForm::Sei:
          if (n.type() == 6) had_sei = true;
          // The SEI goes directly before the first IDR slice, behind any parameter sets already
          // copied. The flag prevents a second copy when the unit brought its own SEI or has
          // further IDR slices.
          if (n.type() == 5 && !had_sei) {
            append(unit, Nal{sei.data(), sei.size()}, false);
            had_sei = true;
          }
          append(unit, n, false);
          break;
        case UnitForm::OwnParameterUnits:
          // A parameter set gets the index of the picture it precedes, because frame advances only
          // after the whole source unit. A first source unit of SPS, PPS and IDR becomes three
          // units, all with frame 0.
          if (n.type() == 7 || n.type() == 8) {
            std::vector<uint8_t> own;
            append(own, n, false);
            add(m, std::move(own), frame);
          } else if (n.type() != 6) {
            append(unit, n, false);
          }
          break;
        default:
          if (n.type() != 6) append(unit, n, form == UnitForm::ThreeByteCodes);
      }
    }
    add(m, std::move(unit), frame++);
  }
  return m;
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace

std::string unit_form_name(UnitForm form) {
  switch (form) {
    case UnitForm::Plain:
      return "Plain";
    case UnitForm::Sei:
      return "Sei";
    case UnitForm::TwoSlices:
      return "TwoSlices";
    case UnitForm::ThreeByteCodes:
      return "ThreeByteCodes";
    case UnitForm::OwnParameterUnits:
      return "OwnParameterUnits";
  }
  return "?";
}

int RecordingMedia::pictures() const {
  int n = 0;
  for (bool p : picture) n += p ? 1 : 0;
  return n;
}

// The lock is held while building, so simultaneous callers get one shared copy. Map nodes do not
// move, so returned references stay valid when other forms are added later.
const RecordingMedia& recording_media(UnitForm form) {
  static std::mutex mutex;
  static std::map<UnitForm, RecordingMedia> made;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = made.find(form);
  if (it == made.end()) it = made.emplace(form, build(form)).first;
  return it->second;
}

ProbedPackets probe_packets(const std::string& path) {
  const std::string out = command_output(
      "ffprobe -v error -show_entries packet=codec_type,pts_time,flags -of csv=p=0 " + quote(path) + " 2>/dev/null");
  ProbedPackets probed;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string type, pts, flags;
    std::getline(fields, type, ',');
    std::getline(fields, pts, ',');
    std::getline(fields, flags, ',');
    if (type == "video") {
      probed.video_pts.push_back(atof(pts.c_str()));
      // ffprobe puts K first in the flags of a key packet: "video,0.033000,K__" gives 0.033 and
      // true.
      probed.video_keys.push_back(!flags.empty() && flags[0] == 'K');
    }
    if (type == "audio") ++probed.audio;
  }
  return probed;
}

std::vector<double> probe_seeks(const std::string& path, const std::vector<double>& times) {
  std::string intervals;
  // Each interval reads one packet from its start: times 0 and 1.5 become
  // "0.000000%+#1,1.500000%+#1".
  for (double t : times) intervals += (intervals.empty() ? "" : ",") + std::to_string(t) + "%+#1";
  // A failed seek ends ffprobe's reading: the list then comes out short.
  const std::string out =
      command_output("ffprobe -v error -read_intervals " + intervals +
                     " -select_streams v -show_entries packet=pts_time -of csv=p=0 " + quote(path) + " 2>/dev/null");
  std::vector<double> landed;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) landed.push_back(atof(line.c_str()));
  }
  return landed;
}

// mkstemp creates the file to reserve its name, so ffmpeg needs -y to write over it. Passthrough
// keeps ffmpeg from duplicating or dropping pictures to even out the rate.
DecodedFile decode_file(const std::string& path) {
  char tmpl[] = "/tmp/kv-decode-XXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd >= 0) close(fd);
  const std::string hashes_file = tmpl;
  DecodedFile decoded;
  // Pictures into framemd5, any audio decoded to nothing; errors on stdout.
  decoded.errors =
      command_output("ffmpeg -nostdin -v error -y -i " + quote(path) + " -map 0:v -fps_mode passthrough -f framemd5 " +
                     quote(hashes_file) + " -map 0:a? -f null - 2>&1");
  std::ifstream in(hashes_file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // The hash is the last comma-separated field; cutting there leaves the timestamps out of the
    // comparison value.
    decoded.picture_hashes.push_back(line.substr(line.rfind(',') + 1));
  }
  unlink(hashes_file.c_str());
  return decoded;
}
