// The size a picture file claims, read from headers built byte by byte.
#include "picture_header.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "unwritten_fifo.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low n bytes of v, lowest first, over bytes that must already exist: 64 at offset 18
// with n of 4 gives 40 00 00 00 in hex.
void le(Bytes& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Builds the 14-byte file header and a 40-byte info header with no pixels. A larger info_size such
// as 124 is merely claimed; the result stays 54 bytes long.
Bytes bmp(uint32_t info_size, int32_t width, int32_t height) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  le(b, 14, info_size, 4);
  // The 12-byte core header stores its size as two 16-bit fields, so the height sits at 20; the
  // longer headers use 32-bit fields and put it at 22.
  if (info_size == 12) {
    le(b, 18, uint32_t(width), 2);
    le(b, 20, uint32_t(height), 2);
  } else {
    // The cast keeps the two's complement bits, so a height of -32 is stored as E0 FF FF FF and
    // can be read back as negative.
    le(b, 18, uint32_t(width), 4);
    le(b, 22, uint32_t(height), 4);
  }
  return b;
}

// PNG stores numbers with the highest byte first, so the shift runs down from 24 to 0. The width
// ends up at offset 16 and the height at 20.
Bytes png(uint32_t width, uint32_t height) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height})
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
  // Five more bytes after the two sizes complete the 13 that the chunk length announces. No
  // checksum follows, so a reader of the size cannot depend on one.
  b.insert(b.end(), {8, 2, 0, 0, 0});
  return b;
}

// SOI, the segments given (marker and body), then a baseline frame header.
Bytes jpeg(std::vector<std::pair<uint8_t, Bytes>> before, uint16_t width, uint16_t height, uint8_t sof = 0xC0) {
  Bytes b = {0xFF, 0xD8};
  // In a frame header the height comes before the width. The body stops after the component count,
  // since the size is complete by then.
  before.push_back({sof, Bytes{8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 3}});
  for (const auto& [marker, body] : before) {
    // The length field counts its own two bytes but not the marker, so a body of 14 bytes is
    // stored with length 16.
    b.insert(b.end(), {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)});
    b.insert(b.end(), body.begin(), body.end());
  }
  return b;
}

// When found is false, the format and size are not compared.
struct Case {
  const char* name;
  Bytes bytes;
  bool found;
  PictureFormat format;
  int64_t width, height;
};

class Headers : public testing::TestWithParam<Case> {};

TEST_P(Headers, ClaimTheirSize) {
  const Case& c = GetParam();
  PictureHeader h;
  ASSERT_EQ(picture_header_read(c.bytes.data(), c.bytes.size(), &h), c.found);
  if (!c.found) return;
  EXPECT_EQ(h.format, c.format);
  EXPECT_EQ(h.width, c.width);
  EXPECT_EQ(h.height, c.height);
}

Bytes truncated(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

// A negative BMP height marks rows stored from the top and is reported as 32, while a negative
// width is passed on as -5 for the bounds check to refuse. The cuts fall inside the size fields:
// 20 bytes end halfway through the BMP width, 22 halfway through the PNG height, and 9 just before
// the JPEG width. A JPEG scan marker ahead of the frame ends the search, and a segment length of 1
// cannot cover its own two bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, Headers,
    testing::Values(
        Case{"Bmp", bmp(40, 64, 32), true, PictureFormat::Bmp, 64, 32},
        Case{"BmpTopDown", bmp(40, 64, -32), true, PictureFormat::Bmp, 64, 32},
        Case{"BmpHuge", bmp(124, 100000, 100000), true, PictureFormat::Bmp, 100000, 100000},
        Case{"BmpNegativeWidth", bmp(40, -5, 8), true, PictureFormat::Bmp, -5, 8},
        Case{"BmpCoreHeader", bmp(12, 65535, 65535), true, PictureFormat::Bmp, 65535, 65535},
        Case{"BmpCutInItsSize", truncated(bmp(40, 64, 32), 20), false, PictureFormat::Unknown, 0, 0},
        Case{"Png", png(1920, 1080), true, PictureFormat::Png, 1920, 1080},
        Case{"PngHuge", png(0xFFFFFFFF, 0xFFFFFFFF), true, PictureFormat::Png, 0xFFFFFFFF, 0xFFFFFFFF},
        Case{"PngCut", truncated(png(8, 8), 22), false, PictureFormat::Unknown, 0, 0},
        Case{"Jpeg", jpeg({}, 640, 480), true, PictureFormat::Jpeg, 640, 480},
        Case{"JpegProgressiveAfterSegments", jpeg({{0xE0, Bytes(14, 1)}, {0xDB, Bytes(65, 2)}}, 65535, 2, 0xC2), true,
             PictureFormat::Jpeg, 65535, 2},
        Case{"JpegScanBeforeFrame", jpeg({{0xDA, Bytes(10, 0)}}, 8, 8), false, PictureFormat::Unknown, 0, 0},
        Case{"JpegCutInTheFrameHeader", truncated(jpeg({}, 8, 8), 9), false, PictureFormat::Unknown, 0, 0},
        Case{"JpegSegmentLengthBelowTwo", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xC0}, false,
             PictureFormat::Unknown, 0, 0},
        Case{"Noise", Bytes(64, 0x5A), false, PictureFormat::Unknown, 0, 0},
        Case{"Empty", Bytes(), false, PictureFormat::Unknown, 0, 0}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

struct FitCase {
  const char* name;
  int64_t width, height;
  PictureBound bound;
  bool fits;
};

class Bounds : public testing::TestWithParam<FitCase> {};

// The header is built directly, so sizes can be tried that no file in these tests contains.
TEST_P(Bounds, RefuseClaimsBeyondThem) {
  const FitCase& c = GetParam();
  const PictureHeader h{PictureFormat::Bmp, c.width, c.height};
  EXPECT_EQ(picture_claim_fits("picture.bmp", h, c.bound), c.fits);
}

// The first two numbers are the bytes available and the bytes needed for two pixels. 3 for two
// pixels is NV12, so the frame has room for 3110400 bytes; the last two numbers limit width and
// height.
constexpr PictureBound kFrame{1920 * 1080 * 3 / 2, 3, 1920, 1080};
// 1922 x 1000 needs 2883000 bytes and would fit the frame buffer, so the width limit alone refuses
// it. With 6 bytes for two pixels, 100 x 100 takes exactly 30000 and one more row takes 30300. The
// largest 32-bit sizes need more bytes than 64 bits can count, so a product that wrapped around
// could wrongly seem to fit.
INSTANTIATE_TEST_SUITE_P(
    Claims, Bounds,
    testing::Values(FitCase{"FullFrame", 1920, 1080, kFrame, true}, FitCase{"Wider", 1922, 1000, kFrame, false},
                    FitCase{"Taller", 1000, 1082, kFrame, false}, FitCase{"Empty", 0, 1080, kFrame, false},
                    FitCase{"BgrExactly", 100, 100, PictureBound{30000, 6}, true},
                    FitCase{"BgrOneRowMore", 100, 101, PictureBound{30000, 6}, false},
                    FitCase{"Nv12", 100, 100, PictureBound{15000, 3}, true},
                    FitCase{"Huge", 100000, 100000, PictureBound{uint64_t(1) << 34, 6}, false},
                    FitCase{"Largest32Bit", 0xFFFFFFFF, 0xFFFFFFFF, PictureBound{~uint64_t(0), 6}, false}),
    [](const testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

// What stands at the picture's path when it is read. Sparse is a regular file stretched past the
// size limit, and FifoLink a symbolic link that leads to a FIFO.
enum class Node { File, Fifo, FifoLink, Folder, Missing, Sparse };

struct FileCase {
  const char* name;
  Node node;
  Bytes bytes;  // the file's start
  bool read;
};

class PictureFileReads : public testing::TestWithParam<FileCase> {};

// A picture file is read whole from the one descriptor whose kind was looked
// at: anything but a regular file, or one beyond the largest picture file, is
// refused at once and nothing waits in an open of a FIFO; a file is refused
// by its header claim from the bytes read.
TEST_P(PictureFileReads, AreReadWholeOnlyAsRegularFilesThatFit) {
  const FileCase& c = GetParam();
  // The process id keeps test processes that run at the same time out of each other's folders, and
  // the removal clears what an earlier run with the same id may have left.
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / ("picture_files_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "picture.bmp").string();
  std::unique_ptr<UnwrittenFifo> fifo;
  switch (c.node) {
    case Node::File:
    case Node::Sparse:
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
      // Growing the file this way writes no data, so passing the limit by one byte is cheap. The
      // header is a good 64 x 32 one, which leaves the file size as the sole reason to refuse.
      if (c.node == Node::Sparse) std::filesystem::resize_file(path, kPictureFileMaxBytes + 1);
      break;
    case Node::Fifo:
      fifo = std::make_unique<UnwrittenFifo>(path);
      break;
    case Node::FifoLink:
      fifo = std::make_unique<UnwrittenFifo>((dir / "fifo").string());
      ASSERT_EQ(symlink(fifo->path().c_str(), path.c_str()), 0);
      break;
    case Node::Folder:
      std::filesystem::create_directory(path);
      break;
    case Node::Missing:
      break;
  }
  // Starts with some bytes in it, so the check for empty below proves that a refusal clears the
  // caller's buffer.
  Bytes read = {1, 2, 3};
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(picture_file_read(path.c_str(), kFrame, &read), c.read);
  // An open that waited for a FIFO's writer would show up here as lost time.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  if (c.read)
    EXPECT_EQ(read, c.bytes);
  else
    EXPECT_TRUE(read.empty());
  if (fifo) EXPECT_EQ(fifo->releases(), 0) << "nothing waited in an open of the FIFO";
  // The FIFO lives inside the folder, so its owner goes before the folder is removed.
  fifo.reset();
  std::filesystem::remove_all(dir);
}

// Fills up to n bytes with a fixed value, so the 54-byte header is followed by 64 x 32 x 3 bytes
// of pixels and the whole content can be compared.
Bytes padded(Bytes b, size_t n) {
  b.resize(n, 0x40);
  return b;
}

// ClaimBeyondTheBound holds a valid header that is two pixels wider than the frame; it is refused
// for the claim, though the file itself is tiny.
INSTANTIATE_TEST_SUITE_P(Nodes, PictureFileReads,
                         testing::Values(FileCase{"Bmp", Node::File, padded(bmp(40, 64, 32), 54 + 64 * 32 * 3), true},
                                         FileCase{"ClaimBeyondTheBound", Node::File, bmp(40, 1922, 1080), false},
                                         FileCase{"NoHeader", Node::File, Bytes(64, 0x5A), false},
                                         FileCase{"Empty", Node::File, Bytes(), false},
                                         FileCase{"BeyondTheLargestFile", Node::Sparse, bmp(40, 64, 32), false},
                                         FileCase{"Fifo", Node::Fifo, Bytes(), false},
                                         FileCase{"LinkToAFifo", Node::FifoLink, Bytes(), false},
                                         FileCase{"Folder", Node::Folder, Bytes(), false},
                                         FileCase{"Missing", Node::Missing, Bytes(), false}),
                         [](const testing::TestParamInfo<FileCase>& i) { return std::string(i.param.name); });

}  // namespace
