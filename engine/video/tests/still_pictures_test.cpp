/*
 * Puts recorders in place of the two HDMI output functions and checks what the picture calls push
 * to them, return and report as size. A test makes a file in a scratch folder, displays it or
 * reads it raw, and compares the pixels with ffmpeg's own decode of that file. Pushes arrive on a
 * thread of the module, so the record sits behind a mutex and a test waits for the first push
 * before it looks. The fixture clears the record before each test and stops the display
 * afterwards, since both outlive a fixture object.
 */
#include "still_pictures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <thread>
#include <vector>

#include "castkit_api.h"
#include "core/tests/picture_fixture.h"
#include "fourcc.h"
#include "unwritten_fifo.h"

// The HDMI output as the module sees it: a size while connected, and every
// pushed picture kept. Interposes the engine's own definitions.
namespace {
// Width 0 stands for an output that is down. Atomic because a test sets these while the picture
// thread may ask for them.
std::atomic<int> g_out_width{1920}, g_out_height{1080};
// Guards both vectors below. A push appends to each under one hold, so equal indexes belong to the
// same picture.
std::mutex g_pushes_lock;
std::vector<std::vector<uint8_t>> g_pushes;
std::vector<std::pair<int, int>> g_push_sizes;
}  // namespace

// With the width at 0 the arguments stay unwritten, so a caller can tell that the output is down
// only by the values it set beforehand.
void kovavesk_hdmitx_display_get_width_height_fps(int* width, int* height, float* fps) {
  if (g_out_width.load() == 0) return;
  *width = g_out_width.load();
  *height = g_out_height.load();
  *fps = 60.0f;
}

int kovavesk_hdmitx_display_push_image(char* data, int size, int width, int height, int fourcc) {
  // A push in another format leaves no entry, so it shows up in the tests as a missing picture.
  if (uint32_t(fourcc) != FOURCC_NV12) return -1;
  std::lock_guard<std::mutex> lock(g_pushes_lock);
  // The bytes are copied, so an entry stays valid after the caller reuses its buffer.
  g_pushes.emplace_back(reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + size);
  g_push_sizes.emplace_back(width, height);
  return 0;
}

namespace {

size_t pushCount() {
  std::lock_guard<std::mutex> lock(g_pushes_lock);
  return g_pushes.size();
}

// Waits (real time, bounded) for the picture thread's first push.
bool waitForPush() {
  // At most 500 sleeps of 10 ms, about 5 s. The count is read once more after the loop, so a push
  // during the last sleep still counts.
  for (int i = 0; i < 500 && pushCount() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return pushCount() > 0;
}

// Returns a copy taken under the lock, so the picture thread can go on pushing while a test
// compares. It is empty when nothing was pushed, hence the callers assert waitForPush() first.
std::vector<uint8_t> lastPush() {
  std::lock_guard<std::mutex> lock(g_pushes_lock);
  return g_pushes.empty() ? std::vector<uint8_t>() : g_pushes.back();
}

class StillPictures : public testing::Test {
 protected:
  // Destroyed after TearDown() has run, so the folder outlives the display that was started from
  // it.
  ScratchDir dir;
  void SetUp() override {
    // A test may have left the width at 0, and the globals carry that over to the next test.
    g_out_width = 1920;
    g_out_height = 1080;
    std::lock_guard<std::mutex> lock(g_pushes_lock);
    g_pushes.clear();
    g_push_sizes.clear();
  }
  // Runs even when an ASSERT ended the test early, which keeps a running display from pushing into
  // the next test's record.
  void TearDown() override { kovavesk_picture_display_stop(); }

  // A test picture made by ffmpeg: pix is the stored pixel format.
  std::string make(const std::string& name, int w, int h, const std::string& pix) {
    // For 641x479 the source is made as 642x480 and then scaled down to 641x479.
    const std::string path = dir.file(name);
    // testsrc2 makes even sizes only; the scale filter gives odd ones.
    EXPECT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=" + std::to_string(w + w % 2) + "x" +
                         std::to_string(h + h % 2) + " -frames:v 1 -vf scale=" + std::to_string(w) + ":" +
                         std::to_string(h) + " -pix_fmt " + pix + " -f image2 -c:v " + codecOf(name) + " " + path));
    return path;
  }
  // The codec is given to ffmpeg explicitly, so the bytes follow this choice and not the
  // extension. The order counts: "picture.bmp.jpg" becomes a BMP because ".bmp" is looked for
  // first.
  static std::string codecOf(const std::string& name) {
    if (name.find(".bmp") != std::string::npos) return "bmp";
    if (name.find(".png") != std::string::npos) return "png";
    return "mjpeg";
  }
  // ffmpeg's decode of a picture file as NV12, full range kept for JPEGs.
  std::vector<uint8_t> reference(const std::string& path, const std::string& pix = "nv12") {
    // The output lies beside the picture, and a second call for the same path overwrites it,
    // whatever its pixel format.
    const std::string out = path + ".ref";
    // Same name rule as codecOf(): a name holding ".bmp" is a BMP even if it ends in ".jpg". For a
    // real JPEG, ffmpeg may otherwise squeeze luma from 0..255 to 16..235.
    const bool jpeg = path.find(".jpg") != std::string::npos && path.find(".bmp") == std::string::npos;
    EXPECT_TRUE(run_tool("ffmpeg -hide_banner -y -i " + path + (jpeg ? " -vf scale=in_range=full:out_range=full" : "") +
                         " -f rawvideo -pix_fmt " + pix + " " + out));
    return read_bytes(out);
  }
  int start(const std::string& path) {
    // The call takes a plain char*, so the path goes into a writable buffer with its own ending
    // zero.
    std::vector<char> p(path.begin(), path.end());
    p.push_back('\0');
    return kovavesk_picture_display_start(p.data());
  }
  // The capacity is passed apart from the buffer's size, so a test can claim less room than there
  // is and then look for bytes written beyond it.
  static int raw(const std::string& path, std::vector<uint8_t>& buf, int capacity, int* w, int* h, uint32_t fourcc) {
    std::vector<char> p(path.begin(), path.end());
    p.push_back('\0');
    return kovavesk_picture_get_raw_data(p.data(), buf.data(), capacity, w, h, int(fourcc));
  }
};

// The luma and chroma of rows [0, h) and columns [0, w) of an NV12 frame of width fw.
std::vector<uint8_t> region(const std::vector<uint8_t>& frame, int fw, int fh, int w, int h) {
  std::vector<uint8_t> out;
  // Takes w bytes from each row and packs them without gaps, which is the layout of a raw ffmpeg
  // frame of size w x h.
  for (int y = 0; y < h; ++y) out.insert(out.end(), &frame[size_t(y) * fw], &frame[size_t(y) * fw + w]);
  // Chroma starts after the luma, at byte 2073600 for 1920x1080. One U, V pair covers 2x2 pixels,
  // so a chroma row is also w bytes wide but there are only h / 2 rows; w and h must be even.
  const size_t c = size_t(fw) * fh;
  for (int y = 0; y < h / 2; ++y) out.insert(out.end(), &frame[c + size_t(y) * fw], &frame[c + size_t(y) * fw + w]);
  return out;
}

TEST_F(StillPictures, FullHdJpegIsShownAsDecoded) {
  const std::string jpg = make("full.jpg", 1920, 1080, "yuvj420p");
  ASSERT_EQ(start(jpg), 1);
  ASSERT_TRUE(waitForPush());  // the thread pushes at once, then every 500 ms
  const std::vector<uint8_t> shown = lastPush();
  const std::vector<uint8_t> ref = reference(jpg);
  ASSERT_EQ(shown.size(), ref.size());
  // PSNR instead of equal bytes, because two JPEG decoders may round differently.
  EXPECT_GT(psnr(shown.data(), ref.data(), ref.size()), 35.0);
  int w = 0, h = 0;
  kovavesk_picture_get_width_height(&w, &h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
}

TEST_F(StillPictures, SmallerPngSitsTopLeftOnBlack) {
  const std::string png = make("small.png", 1280, 720, "rgb24");
  ASSERT_EQ(start(png), 1);
  ASSERT_TRUE(waitForPush());
  const std::vector<uint8_t> shown = lastPush();
  ASSERT_EQ(shown.size(), size_t(1920) * 1080 * 3 / 2);
  const std::vector<uint8_t> ref = reference(png);
  const std::vector<uint8_t> placed = region(shown, 1920, 1080, 1280, 720);
  ASSERT_EQ(placed.size(), ref.size());
  EXPECT_GT(psnr(placed.data(), ref.data(), ref.size()), 35.0);
  // Right of and below the picture: black.
  for (int y : {0, 719, 720, 1079})
    for (int x : {1280, 1919})
      EXPECT_EQ(shown[size_t(y) * 1920 + x], y < 720 && x < 1280 ? shown[0] : 0) << x << "," << y;
  // Row 1079 is below the picture's 720 rows, so it must be black even in the columns 0 and 1000
  // under the picture.
  for (int x : {0, 1000, 1919}) EXPECT_EQ(shown[size_t(1079) * 1920 + x], 0);
  const size_t chroma = size_t(1920) * 1080;
  // Last byte of the first chroma row, right of the picture's 1280 bytes. Neutral chroma is 128,
  // not 0.
  EXPECT_EQ(shown[chroma + 1919], 128);
  // The last of the 540 chroma rows; the picture covers only the first 360.
  EXPECT_EQ(shown[chroma + size_t(539) * 1920], 128);
}

TEST_F(StillPictures, RefusedPicturesShowNothing) {
  struct Case {
    const char* name;
    int w, h;
    const char* pix;
  };
  // Each entry should fail for its own reason: wide.bmp has only 1000 rows, so just its width is
  // too large, and full444.jpg fits the frame, so just its layout is left. The odd size comes as
  // PNG, JPEG and BMP to cover each file format.
  const Case cases[] = {
      {"uhd.jpg", 3840, 2160, "yuvj420p"},     // larger than the output frame
      {"wide.bmp", 2000, 1000, "bgr24"},       // wider than 1920
      {"full444.jpg", 1280, 720, "yuvj444p"},  // a layout the blitter does not convert
      {"odd.png", 641, 479, "rgb24"},          // no 4:2:0 form
      {"odd.jpg", 641, 479, "yuvj420p"},      {"odd.bmp", 641, 479, "bgr24"},
  };
  for (const Case& c : cases) {
    const std::string path = make(c.name, c.w, c.h, c.pix);
    EXPECT_EQ(start(path), 0) << c.name;
  }
  // Neither this file nor the next one is ever made.
  EXPECT_EQ(start(dir.file("missing.jpg")), 0);
  EXPECT_EQ(start(dir.file("other.gif")), 0);
  EXPECT_EQ(kovavesk_picture_display_start(nullptr), 0);
  EXPECT_EQ(pushCount(), 0u);
}

TEST_F(StillPictures, OutputDownRefusesAndStopIsHarmless) {
  const std::string png = make("p.png", 640, 480, "rgb24");
  // The picture itself is good and fits, so only the output can be the reason for the refusal.
  g_out_width = 0;
  EXPECT_EQ(start(png), 0);
  // Nothing is running at the first stop, and TearDown() adds a third one, so stop has to bear
  // being repeated.
  kovavesk_picture_display_stop();
  kovavesk_picture_display_stop();
  EXPECT_EQ(pushCount(), 0u);
}

TEST_F(StillPictures, BmpNameComesFirst) {
  // A BMP file whose name also holds ".jpg": read as a BMP.
  const std::string bmp = make("picture.bmp.jpg", 1920, 1080, "bgr24");
  // The bytes are no JPEG, so a start that went by the ".jpg" ending could not succeed.
  ASSERT_EQ(start(bmp), 1);
  ASSERT_TRUE(waitForPush());
  const std::vector<uint8_t> shown = lastPush();
  const std::vector<uint8_t> ref = reference(bmp);
  ASSERT_EQ(shown.size(), ref.size());
  EXPECT_GT(psnr(shown.data(), ref.data(), ref.size()), 35.0);
}

TEST_F(StillPictures, SecondStartReplacesTheFirstWithOneThreadAndStopClears) {
  const std::string first = make("a.png", 640, 480, "rgb24");
  const std::string second = make("b.jpg", 1920, 1080, "yuvj420p");
  const std::vector<uint8_t> ref = reference(second);
  ASSERT_EQ(start(first), 1);
  ASSERT_EQ(start(second), 1);
  // Counted after the second start has returned, so any pushes of the first picture are left out
  // of the comparison below.
  const size_t before = pushCount();
  // Real time: one thread pushes at 0, 500 and 1000 ms; two would push twice as often.
  std::this_thread::sleep_for(std::chrono::milliseconds(1250));
  kovavesk_picture_display_stop();
  std::vector<std::vector<uint8_t>> pushes;
  {
    std::lock_guard<std::mutex> lock(g_pushes_lock);
    pushes.assign(g_pushes.begin() + long(before), g_pushes.end());
  }
  // The push at 0 ms may fall before or after the count was taken, which leaves two or three
  // pushes in 1250 ms. Two threads would give at least four, at 500 and 1000 ms each.
  EXPECT_GE(pushes.size(), 2u);
  EXPECT_LE(pushes.size(), 3u);
  for (const std::vector<uint8_t>& shown : pushes) {
    ASSERT_EQ(shown.size(), ref.size());
    // The first picture is 640x480 on black, so one of its frames among these would fail the
    // comparison.
    EXPECT_GT(psnr(shown.data(), ref.data(), ref.size()), 35.0);
  }
  // Starting at -1 proves that the zeros below were written by the call.
  int w = -1, h = -1;
  kovavesk_picture_get_width_height(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  const size_t after = pushCount();
  // Longer than the 500 ms between pushes, so a thread that survived the stop would add a picture
  // in this time.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(pushCount(), after);
}

TEST_F(StillPictures, RawReadsWriteOnlyWhatFits) {
  const std::string png = make("raw.png", 320, 240, "rgb24");
  // 115200 bytes: 76800 of luma and 38400 of chroma.
  const int nv12 = 320 * 240 * 3 / 2;
  // Holds 230400 bytes, the size of the picture in BGR, so an NV12 read leaves the second half at
  // 0xAB.
  std::vector<uint8_t> buf(size_t(320) * 240 * 3, 0xAB);
  int w = 0, h = 0;
  // One byte short: the read must refuse before it writes anything, not deliver a cut picture.
  EXPECT_EQ(raw(png, buf, nv12 - 1, &w, &h, FOURCC_NV12), 0);
  EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0xAB; }));
  EXPECT_EQ(raw(png, buf, nv12, &w, &h, FOURCC_NV12), nv12);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  const std::vector<uint8_t> ref = reference(png);
  EXPECT_GT(psnr(buf.data(), ref.data(), size_t(nv12)), 35.0);
  EXPECT_EQ(buf[size_t(nv12)], 0xAB);  // nothing past the picture

  const std::string jpg = make("raw.jpg", 320, 240, "yuvj420p");
  // Both still hold the PNG's size, which is the same and would hide a read that reports none.
  w = h = 0;
  EXPECT_EQ(raw(jpg, buf, int(buf.size()), &w, &h, FOURCC_BGR3), 320 * 240 * 3);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  const std::vector<uint8_t> bgr = reference(jpg, "bgr24");
  ASSERT_EQ(bgr.size(), buf.size());
  // The limit is lower than for NV12, as chroma upsampling and colour conversion give two decoders
  // more room to differ.
  EXPECT_GT(psnr(buf.data(), bgr.data(), bgr.size()), 30.0);
  // A raw read also sets the size that this call reports, not only a display start.
  int mw = 0, mh = 0;
  kovavesk_picture_get_width_height(&mw, &mh);
  EXPECT_EQ(mw, 320);
  EXPECT_EQ(mh, 240);

  const std::string bmp = make("raw.bmp", 320, 240, "bgr24");
  EXPECT_EQ(raw(bmp, buf, int(buf.size()), &w, &h, FOURCC_BGR3), 320 * 240 * 3);
  // A BMP holds uncompressed B, G, R samples, so here the bytes must be equal.
  EXPECT_EQ(std::memcmp(buf.data(), reference(bmp, "bgr24").data(), buf.size()), 0);
  // Room is not the reason for this refusal: YUYV would need 153600 of the 230400 bytes.
  EXPECT_EQ(raw(bmp, buf, int(buf.size()), &w, &h, FOURCC_YUYV), 0);
  EXPECT_EQ(kovavesk_picture_get_raw_data(nullptr, buf.data(), 10, &w, &h, int(FOURCC_NV12)), 0);
}

// A good picture, then a refused one read the same way (a display start or a
// raw read, through the engine's exports): the refused one reports no size.
TEST_F(StillPictures, ARefusedJpegAfterAGoodOneHasNoSize) {
  // The size differs from the 320x240 of both refused files, so a wrong size tells which picture
  // it came from.
  const std::string good = make("good.jpg", 640, 360, "yuvj420p");
  const std::string full444 = make("full444.jpg", 320, 240, "yuvj444p");  // decoded, but in no layout the blitter takes
  // Grey: the decoder refuses it. ffmpeg's JPEG encoder makes no grey pictures.
  const std::string grey = dir.file("grey.jpg");
  // cv::Mat takes rows before columns, so this is 320 wide and 240 high; the single channel makes
  // the JPEG grey.
  ASSERT_TRUE(cv::imwrite(grey, cv::Mat(240, 320, CV_8UC1, cv::Scalar(90))));
  std::vector<uint8_t> buf(size_t(640) * 360 * 3);
  // One way of reading a picture. The display start ignores the two size pointers, so they keep
  // the caller's zeros.
  struct Read {
    const char* name;
    std::function<int(const std::string&, int*, int*)> call;
  };
  auto rawAs = [&](uint32_t fourcc) {
    // The format is captured by value because the returned lambda outlives this call; the buffer
    // is captured by reference and lives as long as the test.
    return [&buf, fourcc](const std::string& path, int* w, int* h) {
      std::vector<char> p(path.begin(), path.end());
      p.push_back('\0');
      return castkit_get_picture_raw_data(p.data(), buf.data(), int(buf.size()), w, h, int(fourcc));
    };
  };
  const Read reads[] = {
      {"display start",
       [](const std::string& path, int*, int*) {
         std::vector<char> p(path.begin(), path.end());
         p.push_back('\0');
         return castkit_picture_display_start(p.data());
       }},
      {"raw BGR3", rawAs(FOURCC_BGR3)},
      {"raw NV12", rawAs(FOURCC_NV12)},
  };
  for (const Read& read : reads) {
    for (const std::string& refused : {full444, grey}) {
      SCOPED_TRACE(std::string(read.name) + " " + refused);
      int w = 0, h = 0;
      // The good picture is read again in every round, so there is a size for the refused one to
      // clear.
      ASSERT_GT(read.call(good, &w, &h), 0);
      castkit_picture_get_width_height(&w, &h);
      EXPECT_EQ(w, 640);
      EXPECT_EQ(h, 360);
      int out_w = 0, out_h = 0;
      EXPECT_EQ(read.call(refused, &out_w, &out_h), 0);
      EXPECT_EQ(out_w, 0);
      EXPECT_EQ(out_h, 0);
      w = h = -1;
      castkit_picture_get_width_height(&w, &h);
      EXPECT_EQ(w, 0);
      EXPECT_EQ(h, 0);
    }
  }
  castkit_picture_display_stop();
}

// What a USB disk can hold under a picture's name besides files, through both
// exports: each refused at once, nothing waits in an open of the FIFO, and a
// good picture right after shows with its size.
TEST_F(StillPictures, OnlyRegularFilesAreReadAndTheNextPictureShows) {
  // Kept until the end of the test, since releases() is asked after all the reads.
  std::vector<std::unique_ptr<UnwrittenFifo>> fifos;
  std::vector<std::string> paths;
  for (const char* name : {"fifo.jpg", "fifo.png", "fifo.bmp"}) {
    fifos.push_back(std::make_unique<UnwrittenFifo>(dir.file(name)));
    ASSERT_TRUE(fifos.back()->made());
    paths.push_back(fifos.back()->path());
  }
  for (const char* name : {"zero.jpg", "zero.png", "zero.bmp"}) {
    paths.push_back(dir.file(name));
    // Reading /dev/zero never reaches an end, so a reader that trusted the name and read the whole
    // file would not return.
    ASSERT_EQ(symlink("/dev/zero", paths.back().c_str()), 0);
  }
  paths.push_back(dir.file("folder.png"));
  // Linux lets a folder be opened for reading, so a successful open alone does not prove a file.
  ASSERT_EQ(mkdir(paths.back().c_str(), 0755), 0);
  const std::string good = make("good.png", 640, 360, "rgb24");
  std::vector<uint8_t> buf(size_t(1920) * 1080 * 3);
  using Clock = std::chrono::steady_clock;
  double slowest = 0;
  // A copy of each path, because the exports take a writable char*.
  for (std::string path : paths) {
    SCOPED_TRACE(path);
    // 0 selects the display start, the others a raw read in that format: 21 calls for the seven
    // paths.
    for (uint32_t fourcc : {0u, FOURCC_BGR3, FOURCC_NV12}) {
      int w = -1, h = -1;
      const auto began = Clock::now();
      const int result = fourcc
                             ? castkit_get_picture_raw_data(&path[0], buf.data(), int(buf.size()), &w, &h, int(fourcc))
                             : castkit_picture_display_start(&path[0]);
      const double took = std::chrono::duration<double>(Clock::now() - began).count();
      slowest = std::max(slowest, took);
      EXPECT_EQ(result, 0) << fourcc;
      EXPECT_LT(took, 1.5) << fourcc;  // an open of the FIFO would wait 3 s for its writer
    }
  }
  printf("slowest refusal %.4f s\n", slowest);
  for (const auto& fifo : fifos) EXPECT_EQ(fifo->releases(), 0) << "nothing waited in an open of " << fifo->path();
  EXPECT_EQ(pushCount(), 0u);

  std::string path = good;
  ASSERT_EQ(castkit_picture_display_start(&path[0]), 1);
  ASSERT_TRUE(waitForPush());
  int w = 0, h = 0;
  castkit_picture_get_width_height(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  const std::vector<uint8_t> ref = reference(good);
  // The picture sits unscaled at the top left, so only that part of the 1920x1080 frame is
  // compared.
  const std::vector<uint8_t> placed = region(lastPush(), 1920, 1080, 640, 360);
  ASSERT_EQ(placed.size(), ref.size());
  EXPECT_GT(psnr(placed.data(), ref.data(), ref.size()), 35.0);
}

// A BMP made by ffmpeg (64x48, B, G, R rows bottom-up after a 54-byte
// header), damaged as a USB disk's file may be, through the engine's exports.
struct BmpDamage {
  // Becomes part of the test name, where gtest accepts only letters, digits and underscores.
  const char* name;
  int32_t width, height;  // written over the header's, when not 0
  size_t keep;            // bytes kept, 0: all
  bool shown;             // else every read gives 0
};

class DamagedBmps : public StillPictures, public testing::WithParamInterface<BmpDamage> {};

TEST_P(DamagedBmps, AreRefusedThroughBothExports) {
  const BmpDamage& c = GetParam();
  std::vector<uint8_t> bytes = read_bytes(make("made.bmp", 64, 48, "bgr24"));
  // 9270 bytes. A row of 64 * 3 = 192 bytes is a multiple of 4, so the BMP has no row padding to
  // count.
  ASSERT_EQ(bytes.size(), 54u + 64 * 48 * 3);
  // A BMP header has the width at byte 18 and the height at byte 22, lowest byte first: 1921
  // becomes 81 07 00 00. Casting to unsigned first gives a negative value its two's complement
  // bytes, so -48 becomes D0 FF FF FF.
  for (int i = 0; i < 4; ++i) {
    if (c.width) bytes[18 + size_t(i)] = uint8_t(uint32_t(c.width) >> (8 * i));
    if (c.height) bytes[22 + size_t(i)] = uint8_t(uint32_t(c.height) >> (8 * i));
  }
  if (c.keep) bytes.resize(c.keep);
  const std::string path = dir.file("damaged.bmp");
  write_bytes(path, bytes.data(), bytes.size());
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');

  std::vector<uint8_t> buf(size_t(1920) * 1080 * 3, 0xAB);
  // Shared by both raw reads; after a refused file they must be 0.
  int w = 0, h = 0;
  const int bgr = castkit_get_picture_raw_data(name.data(), buf.data(), int(buf.size()), &w, &h, int(FOURCC_BGR3));
  const int nv12 = castkit_get_picture_raw_data(name.data(), buf.data(), int(buf.size()), &w, &h, int(FOURCC_NV12));
  const int started = castkit_picture_display_start(name.data());
  castkit_picture_display_stop();
  if (c.shown) {
    EXPECT_EQ(bgr, 64 * 48 * 3);
    EXPECT_EQ(nv12, 64 * 48 * 3 / 2);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    return;
  }
  EXPECT_EQ(bgr, 0);
  EXPECT_EQ(nv12, 0);
  EXPECT_EQ(started, 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(pushCount(), 0u);
}

// The claimed sizes probe the arithmetic: 30000 x 30000 x 3 is 2.7 billion bytes, past a signed
// 32-bit integer, and 100000 x 100000 x 3 is past an unsigned one. 1921 is one column over the
// limit. A height of -48 means rows stored from the top and is valid. The cuts leave no pixels, 24
// of the 48 rows, and 20 bytes, which end inside the width field.
INSTANTIATE_TEST_SUITE_P(Headers, DamagedBmps,
                         testing::Values(BmpDamage{"Intact", 0, 0, 0, true},
                                         BmpDamage{"StoredTopDown", 0, -48, 0, true},
                                         BmpDamage{"Claims100000x100000", 100000, 100000, 0, false},
                                         BmpDamage{"Claims30000x30000", 30000, 30000, 0, false},
                                         BmpDamage{"ClaimsTallerThanTopDownAllows", 0, -2000000000, 0, false},
                                         BmpDamage{"ClaimsNegativeWidth", -64, 0, 0, false},
                                         BmpDamage{"Claims1921Wide", 1921, 0, 0, false},
                                         BmpDamage{"CutAfterTheHeader", 0, 0, 54, false},
                                         BmpDamage{"CutHalfWay", 0, 0, 54 + 64 * 24 * 3, false},
                                         BmpDamage{"CutInTheHeader", 0, 0, 20, false}),
                         [](const testing::TestParamInfo<BmpDamage>& i) { return std::string(i.param.name); });

}  // namespace
