// What the simulated FPGA shows, published as small text files under the
// device root for the simulated capture nodes: which bank is on the programme
// output, the output size, and per video layer page (8-11) whether it is on,
// its input, window and opacity; and, in a file of their own, the label
// windows drawn over the multiview. The FPGA simulator writes each (temporary
// file, then rename) whenever what it holds changes; readers never see half a
// file. Header-only: the daemon side and the engine side each compile it.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "devroot.h"

constexpr const char* kFpgaStateFile = "/tmp/fpga_sim.state";
constexpr const char* kFpgaLabelsFile = "/tmp/fpga_sim.labels";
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

// Writes text beside a device file's final name and renames it into place.
// False when the device root has no "/tmp" folder that can take it.
inline bool fpga_file_publish(const char* device_file, const std::string& text) {
  const std::string path = device_path(device_file);
  const std::string folder = path.substr(0, path.rfind('/'));
  mkdir(folder.c_str(), 0777);  // an existing folder is fine
  const std::string temp = path + ".tmp";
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

// The whole text of a published file of at most `limit` bytes; false when
// there is none (or a longer one).
inline bool fpga_file_read(const char* device_file, size_t limit, std::string* out) {
  const int fd = ::open(device_path(device_file).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text(limit + 1, '\0');
  size_t got = 0;
  ssize_t n;
  while (got < text.size() && (n = ::read(fd, &text[got], text.size() - got)) > 0) got += size_t(n);
  ::close(fd);
  if (got > limit) return false;
  text.resize(got);
  *out = std::move(text);
  return true;
}

inline bool fpga_state_publish(const FpgaVideoState& s) { return fpga_file_publish(kFpgaStateFile, fpga_state_format(s)); }

// The published state; false when there is none (nothing programmed yet).
inline bool fpga_state_read(FpgaVideoState* out) {
  std::string text;
  return fpga_file_read(kFpgaStateFile, 1023, &text) && fpga_state_parse(text, out);
}

// A label window of the multiview as the FPGA assembles it: the data words
// written while its load bit was set, in order, with its rectangle (in
// multiview pixels, a 1920 x 1080 picture), its style (control bits 2-4) and
// level (bits 8-15). Rows are the width's bytes widened to whole 32-bit
// words; the first byte of a word is its bits 0-7 and bit 0 of a byte the
// leftmost pixel.
constexpr int kFpgaLabelWindows = 21;
constexpr int kFpgaMultiviewWidth = 1920, kFpgaMultiviewHeight = 1080;
struct FpgaLabel {
  int window = 0;
  int x = 0, y = 0, width = 0, height = 0;
  int style = 0, level = 0;
  std::vector<uint8_t> bytes;

  int stride() const { return (width + 31) / 32 * 4; }
  bool pixel(int px, int py) const {
    const size_t i = size_t(py) * size_t(stride()) + size_t(px / 8);
    return px >= 0 && py >= 0 && px < width && py < height && i < bytes.size() && (bytes[i] >> (px % 8) & 1);
  }
  bool operator==(const FpgaLabel& o) const {
    return window == o.window && x == o.x && y == o.y && width == o.width && height == o.height &&
           style == o.style && level == o.level && bytes == o.bytes;
  }
};

// The windows that are on, one line each: "label WINDOW X Y WIDTH HEIGHT
// STYLE LEVEL HEX" (HEX: the bytes, two hex digits each; "-" for none).
inline std::string fpga_labels_format(const std::vector<FpgaLabel>& labels) {
  static const char kHex[] = "0123456789abcdef";
  std::ostringstream out;
  for (const FpgaLabel& l : labels) {
    out << "label " << l.window << " " << l.x << " " << l.y << " " << l.width << " " << l.height << " " << l.style
        << " " << l.level << " ";
    if (l.bytes.empty()) out << "-";
    for (uint8_t b : l.bytes) out << kHex[b >> 4] << kHex[b & 15];
    out << "\n";
  }
  return out.str();
}

// False for text that is not a whole list (a cut line, a bad value).
inline bool fpga_labels_parse(const std::string& text, std::vector<FpgaLabel>* out) {
  std::istringstream in(text);
  std::vector<FpgaLabel> labels;
  std::string key, hex;
  while (in >> key) {
    FpgaLabel l;
    if (key != "label" || !(in >> l.window >> l.x >> l.y >> l.width >> l.height >> l.style >> l.level >> hex))
      return false;
    if (l.window < 0 || l.window >= kFpgaLabelWindows || l.width < 0 || l.height < 0) return false;
    if (hex != "-") {
      if (hex.size() % 2) return false;
      for (size_t i = 0; i < hex.size(); i += 2) {
        const std::string pair = hex.substr(i, 2);
        char* end = nullptr;
        const unsigned long v = std::strtoul(pair.c_str(), &end, 16);
        if (*end) return false;
        l.bytes.push_back(uint8_t(v));
      }
    }
    labels.push_back(std::move(l));
  }
  if (!text.empty() && text.back() != '\n') return false;
  *out = std::move(labels);
  return true;
}

inline bool fpga_labels_publish(const std::vector<FpgaLabel>& labels) {
  return fpga_file_publish(kFpgaLabelsFile, fpga_labels_format(labels));
}

// The published label windows; false when there are none published.
inline bool fpga_labels_read(std::vector<FpgaLabel>* out) {
  std::string text;
  return fpga_file_read(kFpgaLabelsFile, 1 << 20, &text) && fpga_labels_parse(text, out);
}
