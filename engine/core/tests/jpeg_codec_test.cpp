// JPEG routines against pictures made by ffmpeg, TurboJPEG and libjpeg at test
// time, checked by ffmpeg's decoder and ffprobe.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <turbojpeg.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "file_size_limit.h"
#include "picture_codecs.h"
#include "picture_fixture.h"

namespace {

// Puts the first character in the lowest byte, so "YU12" becomes 0x32315559. The casts to uint8_t
// keep a negative char from filling the upper bits, and the array type admits only four-character
// literals.
constexpr uint32_t fcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// Both are multiples of 16, so even 4:2:0 pictures consist of whole blocks without padding.
constexpr int W = 64, H = 48;

std::vector<uint8_t> rgb_pattern(int w, int h) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
      // For the 64x48 picture no channel wraps: the maxima are 252 and 235, and the third stays
      // between 81 and 191. The smooth ramps suit JPEG.
      p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 5), p[2] = uint8_t(128 + x - y);
    }
  return rgb;
}

// A JPEG in a colour space TurboJPEG does not write (RGB, CMYK), by libjpeg.
std::vector<uint8_t> libjpeg_picture(J_COLOR_SPACE space, int components) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager must be in place before jpeg_create_compress, which already reports through
  // it. The standard one ends the process on a fatal error, so no return codes are checked here.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // With a null pointer and size 0 libjpeg allocates the output itself; mem and size are valid
  // only after jpeg_finish_compress.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = W;
  c.image_height = H;
  c.input_components = components;
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  // Must come after jpeg_set_defaults, which would choose YCbCr for RGB input; this call keeps the
  // stored components in the given space.
  jpeg_set_colorspace(&c, space);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(W) * components);
  // jpeg_write_scanlines advances next_scanline, which ends the loop after H rows.
  while (c.next_scanline < c.image_height) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 3 + c.next_scanline * 2);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  // The memory destination's buffer belongs to the caller and outlives jpeg_destroy_compress; it
  // comes from malloc, hence free.
  free(mem);
  return out;
}

std::vector<uint8_t> turbojpeg_grey() {
  std::vector<uint8_t> rgb = rgb_pattern(W, H);
  tjhandle tj = tjInitCompress();
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means tightly packed rows. The null mem makes TurboJPEG allocate the buffer,
  // which has to go back through tjFree.
  EXPECT_EQ(tjCompress2(tj, rgb.data(), W, 0, H, TJPF_RGB, &mem, &size, TJSAMP_GRAY, 80, 0), 0);
  tjDestroy(tj);
  std::vector<uint8_t> out(mem, mem + size);
  tjFree(mem);
  return out;
}

struct DecodeCase {
  const char* name;
  const char* ffmpeg_pix;  // made by ffmpeg in this layout, or null
  // Expected return value; when it is negative the test ends early and the fields after this one
  // are not looked at.
  int result;
  uint32_t fourcc;
  int size;             // picture bytes
  const char* raw_pix;  // ffmpeg's decode to compare with, or null
};

std::ostream& operator<<(std::ostream& o, const DecodeCase& c) { return o << c.name; }

class JpegDecode : public ::testing::TestWithParam<DecodeCase> {
 protected:
  ScratchDir dir;
};

TEST_P(JpegDecode, OutputTable) {
  const DecodeCase& c = GetParam();
  std::vector<uint8_t> jpeg;
  const std::string file = dir.file("in.jpg");
  // Without an ffmpeg layout the name of the case selects the source, and any name not listed
  // falls through to the corrupt picture. Renaming a case can therefore change what it tests.
  if (c.ffmpeg_pix) {
    ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=64x48 -frames:v 1 -pix_fmt " +
                         std::string(c.ffmpeg_pix) + " " + file));
    jpeg = read_bytes(file);
  } else if (std::string(c.name) == "rgb") {
    jpeg = libjpeg_picture(JCS_RGB, 3);
  } else if (std::string(c.name) == "cmyk") {
    jpeg = libjpeg_picture(JCS_CMYK, 4);
  } else if (std::string(c.name) == "grey") {
    jpeg = turbojpeg_grey();
  } else {  // corrupt: a valid start, then garbage where the frame header belongs
    jpeg = libjpeg_picture(JCS_RGB, 3);
    for (size_t i = 20; i < 200 && i < jpeg.size(); ++i) jpeg[i] = 0xFF;
    jpeg.resize(200);
  }
  write_bytes(file, jpeg.data(), jpeg.size());
  uint8_t* pic = nullptr;
  int w = -1, h = -1, size = -1;
  // Starts as a value no case expects, so the fourcc of 0 for 4:4:4 passes only if the decoder
  // really writes it.
  uint32_t code = 0x12345678;
  EXPECT_EQ(tjpeg_decoder_jpeg(jpeg.data(), int(jpeg.size()), &pic, &w, &h, &size, &code), c.result);
  if (c.result < 0) {
    // A failed decode must leave the picture pointer null, so a caller has nothing to release.
    EXPECT_EQ(pic, nullptr);
    free(pic);
    return;
  }
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
  EXPECT_EQ(code, c.fourcc);
  EXPECT_EQ(size, c.size);
  if (c.raw_pix) {
    ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -i " + file + " -f rawvideo -pix_fmt " + c.raw_pix + " " +
                         dir.file("ref.raw")));
    std::vector<uint8_t> ref = read_bytes(dir.file("ref.raw"));
    // Has to hold before psnr runs, as that call reads ref.size() bytes from both buffers.
    ASSERT_EQ(ref.size(), size_t(size));
    // Two decoders may round differently, so the pictures are compared by closeness and not byte
    // for byte.
    EXPECT_GT(psnr(ref.data(), pic, ref.size()), 38.0);
  }
  free(pic);
}

INSTANTIATE_TEST_SUITE_P(Layouts, JpegDecode,
                         ::testing::Values(DecodeCase{"yuv420", "yuvj420p", 0, fcc("YU12"), W* H * 3 / 2, "yuvj420p"},
                                           DecodeCase{"yuv422", "yuvj422p", 0, fcc("422P"), W* H * 2, "yuvj422p"},
                                           // Decoded as planar 4:4:4, which no fourcc names here.
                                           DecodeCase{"yuv444", "yuvj444p", 0, 0, W* H * 3, "yuvj444p"},
                                           DecodeCase{"rgb", nullptr, 0, fcc("BGR3"), W* H * 3, "bgr24"},
                                           DecodeCase{"grey", nullptr, -1, 0, 0, nullptr},
                                           DecodeCase{"cmyk", nullptr, -1, 0, 0, nullptr},
                                           DecodeCase{"corrupt", nullptr, -1, 0, 0, nullptr}),
                         [](const ::testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.name); });

TEST(JpegDecodeLog, EveryHundredthCallPrintsTheSizeLine) {
  std::vector<uint8_t> jpeg = libjpeg_picture(JCS_RGB, 3);
  testing::internal::CaptureStdout();
  // Any 100 calls in a row include exactly one hundredth call, so the result does not depend on
  // how many decodes ran earlier in the process.
  for (int i = 0; i < 100; ++i) {
    uint8_t* pic = nullptr;
    int w, h, size;
    uint32_t code;
    tjpeg_decoder_jpeg(jpeg.data(), int(jpeg.size()), &pic, &w, &h, &size, &code);
    free(pic);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  size_t lines = 0;
  for (size_t p = out.find("w: 64 h: 48"); p != std::string::npos; p = out.find("w: 64 h: 48", p + 1)) ++lines;
  EXPECT_EQ(lines, 1u);
}

// A frame header may claim any size up to 65500 x 65500: a picture whose
// byte size does not fit the int size output is refused before anything is
// allocated or decoded.
std::vector<uint8_t> with_claimed_size(std::vector<uint8_t> jpeg, int width, int height) {
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    // FF C0 and FF C1 open a baseline or extended frame header. Two length bytes and the precision
    // follow, then height and width, high byte first, so height sits at offset 5 and width at 7.
    // 40000 is stored as 9C 40.
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1)) {
      jpeg[i + 5] = uint8_t(height >> 8), jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8), jpeg[i + 8] = uint8_t(width);
      return jpeg;
    }
  }
  // Without this failure the untouched picture would go to the decoder and the limit would not be
  // tested.
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

TEST(JpegDecodeLimits, ClaimedSizeBeyondTheSizeOutputIsRefused) {
  std::vector<uint8_t> yuv420;
  {
    std::vector<uint8_t> rgb = rgb_pattern(W, H);
    tjhandle tj = tjInitCompress();
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(tj, rgb.data(), W, 0, H, TJPF_RGB, &mem, &size, TJSAMP_420, 80, 0), 0);
    tjDestroy(tj);
    yuv420.assign(mem, mem + size);
    tjFree(mem);
  }
  const std::vector<uint8_t> cases[] = {
      with_claimed_size(libjpeg_picture(JCS_RGB, 3), 40000, 40000),  // 4.8 GB of B, G, R
      with_claimed_size(yuv420, 65000, 65000),                      // 6.3 GB of planar 4:2:0
  };
  // Both byte sizes exceed the int maximum of 2147483647. Cut to 32 bits, 4800000000 would turn
  // into 505032704, a positive and believable number, so the check has to happen before any
  // narrowing.
  for (const std::vector<uint8_t>& jpeg : cases) {
    uint8_t* pic = nullptr;
    int w = -1, h = -1, size = -1;
    uint32_t code = 0;
    EXPECT_EQ(tjpeg_decoder_jpeg(jpeg.data(), int(jpeg.size()), &pic, &w, &h, &size, &code), -1);
    EXPECT_EQ(pic, nullptr);
    free(pic);
  }
}

class JpegWrite : public ::testing::Test {
 protected:
  // Gives one comma-separated line for the stream, closing newline included, which is why the
  // expected strings end in \n.
  std::string probe(const std::string& file) {
    return tool_output("ffprobe -v error -show_entries stream=codec_name,width,height,pix_fmt -of csv=p=0 " + file);
  }
  ScratchDir dir;
};

TEST_F(JpegWrite, PreviewJpegIsA1080pMjpegCloseToItsSource) {
  const int w = 1920, h = 1080;
  const std::string src = dir.file("src.nv12"), out = dir.file("preview.jpg");
  ASSERT_TRUE(run_tool(
      "ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=1920x1080 -frames:v 1 -pix_fmt nv12 -f rawvideo " + src));
  std::vector<uint8_t> nv12 = read_bytes(src);
  ASSERT_EQ(nv12.size(), size_t(w) * h * 3 / 2);
  ASSERT_EQ(tjpeg_compress_nv12_to_jpeg_file(nv12.data(), w, h, 50, out.c_str()), 0);
  EXPECT_EQ(probe(out), "mjpeg,1920,1080,yuvj420p\n");
  ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -i " + out + " -f rawvideo -pix_fmt yuvj420p " + dir.file("dec.raw")));
  std::vector<uint8_t> dec = read_bytes(dir.file("dec.raw"));
  ASSERT_EQ(dec.size(), nv12.size());
  // The source as planar 4:2:0, the layout ffmpeg wrote.
  std::vector<uint8_t> planar(nv12.begin(), nv12.begin() + w * h);
  planar.resize(nv12.size());
  const size_t q = size_t(w) * h / 4;
  for (size_t i = 0; i < q; ++i) {
    // NV12 stores chroma as U, V pairs after the luma, while the planar layout has all U samples
    // and then all V samples. Pair i is at 2 * i and 2 * i + 1; each plane holds q = 518400
    // samples.
    planar[size_t(w) * h + i] = nv12[size_t(w) * h + 2 * i];
    planar[size_t(w) * h + q + i] = nv12[size_t(w) * h + 2 * i + 1];
  }
  // The threshold is lower than in the decode tests because this compares against the uncompressed
  // source, after a lossy pass at quality 50.
  EXPECT_GT(psnr(dec.data(), planar.data(), dec.size()), 30.0);
}

TEST_F(JpegWrite, OddSizeIsRefusedWithoutAFile) {
  // The extra 1080 bytes leave room for chroma rows rounded up to 1922 bytes, should they be read:
  // 1921 x 1080 + 1922 x 540 is 540 bytes more than the plain formula gives.
  std::vector<uint8_t> nv12(size_t(1921) * 1080 * 3 / 2 + 1080, 16);
  const std::string out = dir.file("odd.jpg");
  // The refusal returns 0 just as a success does; only the absence of the file tells them apart.
  EXPECT_EQ(tjpeg_compress_nv12_to_jpeg_file(nv12.data(), 1921, 1080, 50, out.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(JpegWrite, OtherEncodersWriteWhatFfprobeReads) {
  std::vector<uint8_t> rgb = rgb_pattern(W, H);
  const std::string a = dir.file("a.jpg"), b = dir.file("b.jpg"), c = dir.file("c.jpg"), d = dir.file("d.jpg");
  ASSERT_EQ(tjpeg_compress_rgb_to_jpeg_file(rgb.data(), W, H, 80, a.c_str()), 0);
  // The RGB routines store 4:2:2, whereas encode_JPEG_file and the NV12 routines give 4:2:0.
  EXPECT_EQ(probe(a), "mjpeg,64,48,yuvj422p\n");
  ASSERT_EQ(encode_JPEG_file(b.c_str(), rgb.data(), H, W, 80), 0);  // height before width
  EXPECT_EQ(probe(b), "mjpeg,64,48,yuvj420p\n");
  std::vector<uint8_t> nv12(size_t(W) * H * 3 / 2, 128);
  ASSERT_EQ(Nv12ToJpgFile(c.c_str(), nv12.data(), W, H), 0);
  EXPECT_EQ(probe(c), "mjpeg,64,48,yuvj420p\n");

  std::vector<uint8_t> mem(size_t(W) * H * 4);
  unsigned long size = 0;
  // This form writes into memory supplied by the caller and reports the length through size, so
  // the buffer is made larger than the raw picture, 12288 bytes against 9216.
  ASSERT_EQ(tjpeg_compress_rgb_to_jpeg(rgb.data(), W, H, 80, mem.data(), &size), 0);
  write_bytes(d, mem.data(), size);
  EXPECT_EQ(probe(d), "mjpeg,64,48,yuvj422p\n");

  uint8_t* jpeg = nullptr;
  unsigned long jsize = 0;
  std::vector<uint8_t> planar(size_t(W) * H * 3 / 2, 100);
  // An input one byte short of W * H * 3 / 2 also returns 0 but leaves the pointer null, so
  // callers have to test the pointer and not only the result.
  EXPECT_EQ(tjpeg_compress_nv12_to_jpeg(planar.data(), int(planar.size()) - 1, W, H, &jpeg, &jsize, 50), 0);
  EXPECT_EQ(jpeg, nullptr);
  ASSERT_EQ(tjpeg_compress_nv12_to_jpeg(planar.data(), int(planar.size()), W, H, &jpeg, &jsize, 50), 0);
  ASSERT_NE(jpeg, nullptr);
  EXPECT_GT(jsize, 100u);
  // The buffer is released by the function paired with the encoder, which accepts null as well.
  tjpeg_compress_nv12_to_jpeg_free_buffer(jpeg);
  tjpeg_compress_nv12_to_jpeg_free_buffer(nullptr);

  // libjpeg's decoder writes the raw rows.
  EXPECT_EQ(decode_JPEG_file(a.c_str(), dir.file("rows.raw").c_str()), 0);
  // The output is bare pixel data, 64 x 48 x 3 = 9216 bytes, without any header.
  EXPECT_EQ(read_bytes(dir.file("rows.raw")).size(), size_t(W) * H * 3);
  EXPECT_EQ(decode_JPEG_file(dir.file("missing.jpg").c_str(), dir.file("x.raw").c_str()), -1);
}

// Every writer of a picture file, on a storage that takes 50 bytes of a file
// and on a name that is a link: the old file stays whole (the link and what
// it leads to stay as they were), and the writer says it failed.
struct FileWriterCase {
  const char* name;
  // Common shape for all writers: 0 on success, -1 on failure. It is a plain function pointer, so
  // the lambdas in the table cannot capture and get their pixels from writerPicture() or build
  // them. Only DecodeJpegFile uses the second argument.
  int (*write)(const std::string& path, const std::string& jpeg);  // jpeg: a JPEG to read
};

const std::vector<uint8_t>& writerPicture() {
  static const std::vector<uint8_t> rgb = rgb_pattern(W, H);
  return rgb;
}

const FileWriterCase kFileWriters[] = {
    {"WriteBuffer2File",
     [](const std::string& p, const std::string&) { return write_buffer2file(p.c_str(), writerPicture().data(), int(writerPicture().size())); }},
    {"RgbToJpegFile",
     [](const std::string& p, const std::string&) { return tjpeg_compress_rgb_to_jpeg_file(writerPicture().data(), W, H, 80, p.c_str()); }},
    {"Nv12ToJpegFile",
     [](const std::string& p, const std::string&) {
       const std::vector<uint8_t> nv12(size_t(W) * H * 3 / 2, 90);
       return tjpeg_compress_nv12_to_jpeg_file(nv12.data(), W, H, 50, p.c_str());
     }},
    {"EncodeJpegFile", [](const std::string& p, const std::string&) { return encode_JPEG_file(p.c_str(), writerPicture().data(), H, W, 80); }},
    {"Nv12ToJpgFile",
     [](const std::string& p, const std::string&) {
       const std::vector<uint8_t> nv12(size_t(W) * H * 3 / 2, 90);
       return Nv12ToJpgFile(p.c_str(), nv12.data(), W, H);
     }},
    {"DecodeJpegFile",
     [](const std::string& p, const std::string& jpeg) { return decode_JPEG_file(jpeg.c_str(), p.c_str()); }},
};

class PictureFileWriter : public ::testing::TestWithParam<FileWriterCase> {};

TEST_P(PictureFileWriter, KeepsTheOldFileWhenCutAndNeverWritesThroughALink) {
  // The source picture lives in a directory of its own, so the listing at the end shows only what
  // the writers left in dir.
  ScratchDir sources, dir;
  const std::string jpeg = sources.file("source.jpg");
  ASSERT_EQ(tjpeg_compress_rgb_to_jpeg_file(writerPicture().data(), W, H, 80, jpeg.c_str()), 0);
  const std::string path = dir.file("picture.bin"), old(200, 'o');
  // A first write without a limit shows that the writer works here, so the later -1 can be put
  // down to the limit.
  ASSERT_EQ(GetParam().write(path, jpeg), 0) << "with room";
  write_bytes(path, old.data(), old.size());
  int cut;
  {
    // The limit lasts only for this block. It must be lifted before the link part, where a refusal
    // has to come from the link and not from lack of room.
    const FileSizeLimit room(50);
    ASSERT_TRUE(room.ok());
    cut = GetParam().write(path, jpeg);
  }
  EXPECT_EQ(cut, -1);
  const std::vector<uint8_t> kept = read_bytes(path);
  // Compares the content and not just the size: a writer that opened the old file for writing
  // would have truncated or partly overwritten its 200 bytes.
  EXPECT_EQ(std::string(kept.begin(), kept.end()), old);

  const std::string target = dir.file("elsewhere.ini"), link = dir.file("linked.bin");
  write_bytes(target, "kept", 4);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(GetParam().write(link, jpeg), -1);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_bytes(target).size(), 4u);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.file(""))) names.push_back(e.path().filename());
  // Directory order is unspecified, so the names are sorted first. A temporary file left by either
  // failed write would appear as an extra name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"elsewhere.ini", "linked.bin", "picture.bin"})) << "nothing left beside";
}

INSTANTIATE_TEST_SUITE_P(Writers, PictureFileWriter, ::testing::ValuesIn(kFileWriters),
                         [](const ::testing::TestParamInfo<FileWriterCase>& i) { return std::string(i.param.name); });

TEST(PictureFiles, ReadFileUsesWhatWasRead) {
  ScratchDir dir;
  const std::string f = dir.file("f.bin"), empty = dir.file("empty.bin");
  const char data[] = "0123456789";
  write_bytes(f, data, 10);
  write_bytes(empty, data, 0);
  // A marker value: the failing reads further down must leave it alone.
  uint64_t size = 77;
  uint8_t* buf = read_file2buffer(f.c_str(), &size);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(0, memcmp(buf, data, 10));
  free(buf);
  buf = read_file2buffer(empty.c_str(), &size);
  // An empty file yields a non-null buffer with size 0, so null is reserved for failure. The
  // buffer still has to be freed.
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(size, 0u);
  free(buf);
  size = 77;
  EXPECT_EQ(read_file2buffer(dir.file("missing").c_str(), &size), nullptr);
  EXPECT_EQ(read_file2buffer(dir.file("").c_str(), &size), nullptr);  // a directory
  EXPECT_EQ(read_file2buffer(nullptr, &size), nullptr);
  // Still the marker after three failures: a missing file, a directory and a null path.
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(read_file_size(f.c_str()), 10);
  // A missing file gives -1, which keeps it distinct from an empty one.
  EXPECT_EQ(read_file_size(dir.file("missing").c_str()), -1);
  EXPECT_EQ(write_buffer2file(dir.file("w.bin").c_str(), reinterpret_cast<const uint8_t*>(data), 4), 0);
  EXPECT_EQ(read_bytes(dir.file("w.bin")).size(), 4u);
}

}  // namespace
