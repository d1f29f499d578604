// What the simulated FPGA shows, published as a small text file under the
// device root for the simulated capture nodes: which bank is on the programme
// output, the output size, and per video layer page (8-11) whether it is on,
// its input, window and opacity. The FPGA simulator writes it (temporary
// file, then rename) whenever one of these changes; readers never see half a
// file. Header-only: the daemon side and the engine side each compile it.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "devroot.h"

constexpr const char* kFpgaStateFile = "/tmp/fpga_sim.state";
// Audio levels given to the simulator from outside: lines "PAGE WORD", the
// word as the page's level register reads (decimal or 0x hex).
constexpr const char* kFpgaLevelsFile = "/tmp/fpga_sim.levels";
constexpr int kFpgaFirstLayerPage = 8;
constexpr int kFpgaLayerPages = 4;  // video layers 0 and 1 of bank A (8, 9) and bank B (10, 11)

struct FpgaLayerState {
  bool on = false;
  int input = 0;
  int x = 0, y = 0, width = 0, height = 0;  // window on the output, pixels
  int alpha = 256;                          // 0 transparent .. 256 opaque

  bool operator==(const FpgaLayerState& o) const {
    return on == o.on && input == o.input && x == o.x && y == o.y && width == o.width && height == o.height &&
           alpha == o.alpha;
  }
};

struct FpgaVideoState {
  bool bank_a_on_programme = false;
  int output_width = 0, output_height = 0;  // 0: not programmed yet
  FpgaLayerState layers[kFpgaLayerPages];   // pages 8-11

  bool operator==(const FpgaVideoState& o) const {
    if (bank_a_on_programme != o.bank_a_on_programme || output_width != o.output_width ||
        output_height != o.output_height)
      return false;
    for (int i = 0; i < kFpgaLayerPages; ++i)
      if (!(layers[i] == o.layers[i])) return false;
    return true;
  }
  bool operator!=(const FpgaVideoState& o) const { return !(*this == o); }

  // Layer n (0 or 1) of the programme or preset composition.
  const FpgaLayerState& layer(bool programme, int n) const {
    const bool bank_a = programme == bank_a_on_programme;
    return layers[(bank_a ? 0 : 2) + (n & 1)];
  }
};

inline std::string fpga_state_format(const FpgaVideoState& s) {
  std::ostringstream out;
  out << "bank_a_on_programme " << (s.bank_a_on_programme ? 1 : 0) << "\n";
  out << "output " << s.output_width << " " << s.output_height << "\n";
  for (int i = 0; i < kFpgaLayerPages; ++i) {
    const FpgaLayerState& l = s.layers[i];
    out << "layer " << kFpgaFirstLayerPage + i << " " << (l.on ? 1 : 0) << " " << l.input << " " << l.x << " " << l.y
        << " " << l.width << " " << l.height << " " << l.alpha << "\n";
  }
  return out.str();
}

// False for text that is not a whole state (a missing line or a bad value).
inline bool fpga_state_parse(const std::string& text, FpgaVideoState* out) {
  std::istringstream in(text);
  FpgaVideoState s;
  std::string key;
  int seen = 0;
  while (in >> key) {
    if (key == "bank_a_on_programme") {
      int v;
      if (!(in >> v)) return false;
      s.bank_a_on_programme = v != 0;
      seen |= 1;
    } else if (key == "output") {
      if (!(in >> s.output_width >> s.output_height)) return false;
      seen |= 2;
    } else if (key == "layer") {
      int page, on;
      FpgaLayerState l;
      if (!(in >> page >> on >> l.input >> l.x >> l.y >> l.width >> l.height >> l.alpha)) return false;
      const int i = page - kFpgaFirstLayerPage;
      if (i < 0 || i >= kFpgaLayerPages) return false;
      l.on = on != 0;
      s.layers[i] = l;
      seen |= 4 << i;
    } else {
      return false;
    }
  }
  if (seen != 0x3F) return false;
  *out = s;
  return true;
}

// Writes the state beside its final name and renames it into place. False
// when the device root has no "/tmp" folder that can take it.
inline bool fpga_state_publish(const FpgaVideoState& s) {
  const std::string path = device_path(kFpgaStateFile);
  const std::string folder = path.substr(0, path.rfind('/'));
  mkdir(folder.c_str(), 0777);  // an existing folder is fine
  const std::string temp = path + ".tmp";
  const std::string text = fpga_state_format(s);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// The published state; false when there is none (nothing programmed yet).
inline bool fpga_state_read(FpgaVideoState* out) {
  const std::string path = device_path(kFpgaStateFile);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n <= 0 || size_t(n) >= sizeof buf) return false;
  return fpga_state_parse(std::string(buf, size_t(n)), out);
}
