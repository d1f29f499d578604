// H.264 SPS parser: clips made by ffmpeg/libx264 cross-checked with ffprobe,
// and hand-built bit strings for the rare branches and for damaged input.
#include "h264_sps.h"

#include <gtest/gtest.h>

#include <sstream>

#include "picture_fixture.h"

namespace {

// Builds an SPS bit by bit.
class Bits {
 public:
  // Appends the low n bits of v, highest first: u(3, 5) adds 1, 0, 1. With n of 0 it adds nothing,
  // which ue() relies on when it codes the value 0.
  Bits& u(uint32_t n, uint64_t v) {
    for (uint32_t i = n; i-- > 0;) bits_.push_back((v >> i) & 1);
    return *this;
  }
  // Exp-Golomb code: v + 1 in binary, led by one zero fewer than it has digits. For v = 3, x is 4
  // (100) and len is 2, giving 00100.
  Bits& ue(uint64_t v) {
    const uint64_t x = v + 1;
    int len = 0;
    while ((x >> len) > 1) ++len;
    u(len, 0);
    return u(len + 1, x);
  }
  // Signed values take the unsigned codes in the order 0, 1, -1, 2, -2, so se(5) is ue(9) and
  // se(-3) is ue(6).
  Bits& se(int64_t v) { return ue(v > 0 ? uint64_t(2 * v - 1) : uint64_t(-2 * v)); }
  // rbsp_trailing_bits and byte packing.
  std::vector<uint8_t> bytes() const {
    std::vector<bool> b = bits_;
    // The stop bit goes in even when the bits already fill whole bytes; 16 bits then grow to three
    // bytes, the last 0x80. The last byte is therefore never zero.
    b.push_back(1);
    while (b.size() % 8) b.push_back(0);
    std::vector<uint8_t> out(b.size() / 8);
    for (size_t i = 0; i < b.size(); ++i) out[i / 8] |= uint8_t(b[i] << (7 - i % 8));
    return out;
  }

 private:
  std::vector<bool> bits_;
};

// The defaults describe a progressive 1920x1088 picture (120 x 16 by 68 x 16) without cropping or
// frame rate, so a case sets just the fields it is about.
struct SpsFields {
  uint32_t profile = 66;
  uint32_t level = 40;
  // This field, separate_plane and scaling_matrix reach the bit string only for profiles 100 and
  // 244; build() ignores them for the others.
  uint32_t chroma_format_idc = 1;
  uint32_t separate_plane = 0;
  bool scaling_matrix = false;
  uint32_t poc_type = 0;
  uint32_t width_mbs = 120;
  // Counted in macroblock rows when frame_mbs_only is 1 and in pairs of rows when it is 0, so an
  // interlaced 1088-line picture needs 34.
  uint32_t height_units = 68;
  uint32_t frame_mbs_only = 1;
  std::vector<uint32_t> crop;  // left, right, top, bottom; empty: no cropping
  bool vui = false;
  bool vui_extras = false;
  bool timing = false;
  // The expected frame rate is scale / (2 * units), because a tick lasts one field: 60 / (2 * 1) =
  // 30.
  uint32_t units = 1;
  uint32_t scale = 60;
};

// Writes the fields in the order of the SPS syntax. Nothing separates one field from the next, so
// one missing or extra bit shifts all that follow. The result still lacks emulation prevention;
// escape() adds it.
std::vector<uint8_t> build(const SpsFields& f) {
  Bits b;
  // The first three fields, 0, 11 and 00111, make the NAL header byte 0x67, whose low five bits
  // are type 7. Profile, constraint flags, level and set id 0 come next.
  b.u(1, 0).u(2, 3).u(5, 7).u(8, f.profile).u(8, 0).u(8, f.level).ue(0);
  if (f.profile == 100 || f.profile == 244) {
    b.ue(f.chroma_format_idc);
    if (f.chroma_format_idc == 3) b.u(1, f.separate_plane);
    b.ue(0).ue(0).u(1, 0).u(1, f.scaling_matrix);
    if (f.scaling_matrix) {
      const int lists = f.chroma_format_idc == 3 ? 12 : 8;
      for (int i = 0; i < lists; ++i) {
        // Only the first 4x4 list and the first 8x8 list are sent. In list 0 the scale starts at 8
        // and goes to 13, 10, then 0, which ends the list after three codes; a parser that read
        // all 16 would lose its place.
        const bool present = i == 0 || i == 6;
        b.u(1, present);
        // List 0: deltas then a delta giving next scale 0 (use the default);
        // list 6: 64 explicit entries.
        if (i == 0) b.se(5).se(-3).se(-10);
        // The deltas cycle through -1, 0, 1, so the scale moves between 7 and 8 and never reaches
        // 0, which would end the list before its 64 entries.
        if (i == 6)
          for (int j = 0; j < 64; ++j) b.se(j % 3 - 1);
      }
    }
  }
  b.ue(0).ue(f.poc_type);
  if (f.poc_type == 0) b.ue(2);
  // The ue(3) announces how many offsets follow, so it must match the three se() calls after it.
  // Type 2 adds no fields at all.
  if (f.poc_type == 1) b.u(1, 0).se(-1).se(2).ue(3).se(1).se(-7).se(300);
  b.ue(4).u(1, 0).ue(f.width_mbs - 1).ue(f.height_units - 1).u(1, f.frame_mbs_only);
  // The adaptive frame/field flag is part of the syntax only when frame_mbs_only is 0.
  if (!f.frame_mbs_only) b.u(1, 1);
  b.u(1, 1).u(1, !f.crop.empty());
  // The flag before this loop promises four values, so crop must be empty or hold exactly four.
  for (uint32_t c : f.crop) b.ue(c);
  b.u(1, f.vui);
  if (f.vui) {
    if (f.vui_extras) {
      // Aspect code 255 means that an explicit 16-bit width and height follow, here 4:3; with
      // another code those 32 bits would not be there.
      b.u(1, 1).u(8, 255).u(16, 4).u(16, 3);              // aspect ratio with an explicit sample aspect
      b.u(1, 1).u(1, 1);                                  // overscan
      b.u(1, 1).u(3, 5).u(1, 0).u(1, 1).u(24, 0x010101);  // video signal with colour description
      b.u(1, 1).ue(1).ue(2);                              // chroma location
    } else {
      b.u(1, 0).u(1, 0).u(1, 0).u(1, 0);
    }
    b.u(1, f.timing);
    if (f.timing) b.u(32, f.units).u(32, f.scale).u(1, 1);
    b.u(1, 0).u(1, 0).u(1, 0).u(1, 0);  // the rest of the VUI, never read
  }
  return b.bytes();
}

// Inserts emulation-prevention bytes as an encoder does.
std::vector<uint8_t> escape(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out;
  int zeros = 0;
  for (uint8_t b : raw) {
    if (zeros >= 2 && b <= 3) {
      out.push_back(3);
      // The inserted 3 breaks the run of zeros, and b itself then starts a new count. Five zero
      // bytes thus become 00 00 03 00 00 03 00.
      zeros = 0;
    }
    out.push_back(b);
    zeros = b == 0 ? zeros + 1 : 0;
  }
  return out;
}

struct Parsed {
  int ret, w, h, fps, frame_mbs_only;
};

// Takes the bytes by value because the parser wants a mutable pointer; the caller's vector is out
// of its reach.
Parsed parse(std::vector<uint8_t> sps) {
  // No valid result is -1, so an output the parser failed to set shows up in the comparison.
  Parsed p{0, -1, -1, -1, -1};
  p.ret = new_h264_decode_sps(sps.data(), uint32_t(sps.size()), &p.w, &p.h, &p.fps, &p.frame_mbs_only);
  return p;
}

struct HandCase {
  const char* name;
  SpsFields fields;
  int w, h, fps;
};

// Lets GoogleTest print the case name in a failure message instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& o, const HandCase& c) { return o << c.name; }

class HandBuilt : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandBuilt, SizeAndRate) {
  const HandCase& c = GetParam();
  const std::vector<uint8_t> raw = build(c.fields);
  Parsed p = parse(escape(raw));
  EXPECT_EQ(p.ret, 1);
  EXPECT_EQ(p.w, c.w);
  EXPECT_EQ(p.h, c.h);
  EXPECT_EQ(p.fps, c.fps);
  EXPECT_EQ(p.frame_mbs_only, int(c.fields.frame_mbs_only));
  // The three-output form agrees.
  std::vector<uint8_t> again = escape(raw);
  int w = -1, h = -1, fps = -1;
  EXPECT_EQ(new_h264_decode_sps(again.data(), uint32_t(again.size()), &w, &h, &fps), 1);
  EXPECT_EQ(w, c.w);
  EXPECT_EQ(h, c.h);
  EXPECT_EQ(fps, c.fps);
}

// Starts from the default fields and applies the edit, so a whole case fits in one initializer.
SpsFields with(std::function<void(SpsFields&)> f) {
  SpsFields s;
  f(s);
  return s;
}

// The last number is the rate cut to an integer: 120000 / (2 * 1001) is 59.94 and gives 59. It is
// 0 when timing is absent or units is 0. Where a case sets timing after an optional block, the
// right rate also proves that the block was read to its exact end.
INSTANTIATE_TEST_SUITE_P(
    Sps, HandBuilt,
    ::testing::Values(
        HandCase{"crop_1088_to_1080", with([](SpsFields& f) {
                   // In 4:2:0 one crop unit is two lines, so 4 units remove 8 of the 1088 lines.
                   f.crop = {0, 0, 0, 4};
                 }),
                 1920, 1080, 0},
        HandCase{"vui_without_timing", with([](SpsFields& f) { f.vui = true; }), 1920, 1088, 0},
        HandCase{"rate_60", with([](SpsFields& f) { f.vui = f.timing = true, f.units = 1, f.scale = 120; }), 1920, 1088,
                 60},
        HandCase{"rate_59_94", with([](SpsFields& f) { f.vui = f.timing = true, f.units = 1001, f.scale = 120000; }),
                 1920, 1088, 59},
        HandCase{"rate_29_97", with([](SpsFields& f) { f.vui = f.timing = true, f.units = 1001, f.scale = 60000; }),
                 1920, 1088, 29},
        HandCase{"zero_units_in_tick", with([](SpsFields& f) { f.vui = f.timing = true, f.units = 0; }), 1920, 1088, 0},
        HandCase{"all_vui_fields", with([](SpsFields& f) { f.vui = f.vui_extras = f.timing = true, f.scale = 50; }),
                 1920, 1088, 25},
        HandCase{"poc_type_1", with([](SpsFields& f) { f.poc_type = 1, f.vui = f.timing = true; }), 1920, 1088, 30},
        HandCase{"poc_type_2", with([](SpsFields& f) {
                   // Left and right crops add up: (2 + 3) units of two pixels take 10 from 1920.
                   f.poc_type = 2, f.crop = {2, 3, 0, 0};
                 }),
                 1910, 1088, 0},
        HandCase{"high_scaling_matrix",
                 with([](SpsFields& f) { f.profile = 100, f.scaling_matrix = true, f.vui = f.timing = true; }), 1920,
                 1088, 30},
        HandCase{"yuv444_crop_in_pixels", with([](SpsFields& f) {
                   // Chroma at full resolution makes the crop unit one pixel in both directions,
                   // so odd sizes are possible.
                   f.profile = 244, f.chroma_format_idc = 3, f.crop = {0, 3, 0, 5};
                 }),
                 1917, 1083, 0},
        HandCase{"yuv444_scaling_12_lists", with([](SpsFields& f) {
                   f.profile = 244, f.chroma_format_idc = 3, f.scaling_matrix = true, f.vui = f.timing = true;
                 }),
                 1920, 1088, 30},
        HandCase{"yuv422_crop_vertical_in_lines", with([](SpsFields& f) {
                   // 4:2:2 halves the chroma in width only; a vertical unit is one line and 8
                   // units are needed to get from 1088 to 1080.
                   f.profile = 100, f.chroma_format_idc = 2, f.crop = {0, 0, 0, 8};
                 }),
                 1920, 1080, 0},
        HandCase{"monochrome_crop_in_pixels", with([](SpsFields& f) {
                   f.profile = 100, f.chroma_format_idc = 0, f.crop = {1, 0, 0, 8};
                 }),
                 1919, 1080, 0},
        HandCase{"interlaced_doubles_map_units", with([](SpsFields& f) {
                   // Interlacing doubles both the map units, 34 x 2 x 16 = 1088, and the vertical
                   // crop unit, which becomes four lines: 2 x 4 = 8.
                   f.frame_mbs_only = 0, f.height_units = 34, f.crop = {0, 0, 0, 2};
                 }),
                 1920, 1080, 0},
        HandCase{"crop_larger_than_picture_ignored", with([](SpsFields& f) {
                   // The crop asks for 40 columns and 80 lines of a 32x32 picture; the full coded
                   // size is expected back rather than a negative one.
                   f.width_mbs = 2, f.height_units = 2, f.crop = {20, 0, 0, 40};
                 }),
                 32, 32, 0}),
    [](const ::testing::TestParamInfo<HandCase>& i) { return std::string(i.param.name); });

TEST(SpsParser, OtherNalUnitsAreRefused) {
  for (uint8_t header : {0x68, 0x65, 0x41, 0x06, 0x09}) {  // PPS, IDR, slice, SEI, delimiter
    std::vector<uint8_t> nal = {header, 0x42, 0x00, 0x1f, 0xe9};
    int w = 7, h = 8, fps = 9;
    EXPECT_EQ(new_h264_decode_sps(nal.data(), uint32_t(nal.size()), &w, &h, &fps), 0);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 8);
    // A refused unit leaves width and height as the caller had them, but the rate is still set to
    // 0.
    EXPECT_EQ(fps, 0);
    EXPECT_EQ(h264_decode_sps(nal.data(), uint32_t(nal.size()), &w, &h), 0);
  }
}

TEST(SpsParser, CallerBytesStayAsTheyWere) {
  // Profile 0, no constraint flags, level 1: the SPS starts 67 00 00 01,
  // which travels as 67 00 00 03 01.
  SpsFields f;
  f.profile = 0;
  f.level = 1;
  f.width_mbs = 64;
  f.height_units = 64;
  const std::vector<uint8_t> escaped = escape(build(f));
  // Makes sure the input really holds an emulation-prevention byte; without one the final
  // comparison would prove nothing.
  ASSERT_EQ(escaped[3], 0x03);
  std::vector<uint8_t> caller = escaped;
  int w = 0, h = 0, fps = 0;
  EXPECT_EQ(new_h264_decode_sps(caller.data(), uint32_t(caller.size()), &w, &h, &fps), 1);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 1024);
  EXPECT_EQ(caller, escaped);
}

TEST(SpsParser, EmulationPreventionResumesAfterTheRemovedByte) {
  std::vector<uint8_t> b = {0x11, 0x00, 0x00, 0x03, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03};
  uint32_t n = uint32_t(b.size());
  h264_strip_emulation_prevention(b.data(), &n);
  // The 03 at index 3 follows two zeros and goes. The one at index 5 follows a single zero, since
  // counting restarted, and stays. The last goes although no byte follows it: 10 - 2 = 8.
  ASSERT_EQ(n, 8u);
  const std::vector<uint8_t> want = {0x11, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + n), want);
}

TEST(SpsParser, BitReaders) {
  const uint8_t bytes[] = {0xA5, 0x0F, 0xF0, 0x01};
  uint32_t pos = 0;
  EXPECT_EQ(h264_read_bits(32, bytes, 4, &pos), 0xA50FF001u);
  // pos counts bits and now stands at 32, the end of the four bytes; a read from there yields 0
  // instead of touching memory behind the buffer.
  EXPECT_EQ(h264_read_bits(8, bytes, 4, &pos), 0u);  // past the end
  // se(v) of the codes for 0..4: 1, 010, 011, 00100, 00101.
  const uint8_t se[] = {0b10100110, 0b01000010, 0b10000000};
  pos = 0;
  for (int want : {0, 1, -1, 2, -2}) EXPECT_EQ(h264_read_se(se, 3, &pos), want);
  // 40 leading zeros: capped.
  const uint8_t zeros[] = {0, 0, 0, 0, 0, 0x80, 0xFF};
  pos = 0;
  EXPECT_EQ(h264_read_ue(zeros, 7, &pos), 0xFFFFFFFFu);
}

TEST(SpsParser, UntrustedSetsStayBounded) {
  // 2^20 offsets announced, absurd macroblock counts.
  Bits b;
  // The set announces 1048576 offsets but ends after a few more codes, so nearly all of them would
  // lie past the end of the data.
  b.u(1, 0).u(2, 3).u(5, 7).u(8, 66).u(8, 0).u(8, 40).ue(0).ue(0).ue(1).u(1, 0).se(0).se(0).ue(1u << 20);
  b.ue(1).ue(1).ue(4).u(1, 0).ue(100000000).ue(3000000000ull);
  std::vector<uint8_t> sps = b.bytes();
  int w = 0, h = 0, fps = -1;
  EXPECT_EQ(new_h264_decode_sps(sps.data(), uint32_t(sps.size()), &w, &h, &fps), 1);
  EXPECT_GT(w, 0);
  // Sizes stay within 1055 macroblocks of 16 pixels, 16880. The height may be twice that because a
  // map unit can cover two macroblock rows. The checks above 0 catch a product that wrapped round.
  EXPECT_LE(w, 1055 * 16);
  EXPECT_GT(h, 0);
  EXPECT_LE(h, 2 * 1055 * 16);
  // A run of zero bytes: every ue(v) is over-long.
  std::vector<uint8_t> empty(64, 0);
  empty[0] = 0x67;
  EXPECT_EQ(new_h264_decode_sps(empty.data(), uint32_t(empty.size()), &w, &h, &fps), 1);
  // With a length of 1 there is only the header byte, and every field lies past the end. The
  // parser still answers 1, so its return value tells the unit type and not whether the content
  // was complete.
  EXPECT_EQ(new_h264_decode_sps(empty.data(), 1, &w, &h, &fps), 1);
}

TEST(SpsParser, OlderParserGivesTheCodedSize) {
  SpsFields f;
  f.crop = {0, 0, 0, 4};
  f.frame_mbs_only = 0;
  f.height_units = 34;
  std::vector<uint8_t> sps = build(f);
  int w = 0, h = 0;
  EXPECT_EQ(h264_decode_sps(sps.data(), uint32_t(sps.size()), &w, &h), 1);
  EXPECT_EQ(w, 1920);
  // This form neither doubles the map units of an interlaced stream nor applies the crop: 34 x 16
  // = 544, where new_h264_decode_sps would give 1080.
  EXPECT_EQ(h, 544);
}

// ---- Clips made by libx264, cross-checked with ffprobe. ----

struct Clip {
  const char* name;
  const char* size;
  const char* rate;
  const char* options;  // encoder options
};

std::ostream& operator<<(std::ostream& o, const Clip& c) { return o << c.name; }

class AgainstFfprobe : public ::testing::TestWithParam<Clip> {
 protected:
  ScratchDir dir;
};

// The first SPS of an Annex B stream.
std::vector<uint8_t> first_sps(const std::vector<uint8_t>& s) {
  for (size_t i = 0; i + 3 < s.size(); ++i) {
    // Four-byte start codes are found too, as their last three bytes match one step later.
    if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1) continue;
    const size_t start = i + 3;
    if ((s[start] & 0x1f) != 7) continue;
    // The unit runs up to the next 00 00 01 or 00 00 00, neither of which can occur inside an
    // escaped unit. If none follows, the slice takes everything to the end of the stream.
    size_t end = start;
    while (end + 2 < s.size() && !(s[end] == 0 && s[end + 1] == 0 && (s[end + 2] == 1 || s[end + 2] == 0))) ++end;
    return std::vector<uint8_t>(s.begin() + start, s.begin() + (end + 2 < s.size() ? end : s.size()));
  }
  return {};
}

TEST_P(AgainstFfprobe, SizeAndRate) {
  const Clip& c = GetParam();
  const std::string file = dir.file("clip.h264");
  ASSERT_TRUE(run_tool(std::string("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=") + c.size + ":rate=" + c.rate +
                       " -frames:v 2 -c:v libx264 -preset ultrafast " + c.options + " -f h264 " + file));
  std::istringstream probe(
      tool_output("ffprobe -v error -select_streams v:0 -show_entries stream=width,height,r_frame_rate "
                  "-of default=nw=1 " +
                  file));
  int width = 0, height = 0;
  double rate = 0;
  for (std::string line; std::getline(probe, line);) {
    if (line.rfind("width=", 0) == 0) width = std::stoi(line.substr(6));
    if (line.rfind("height=", 0) == 0) height = std::stoi(line.substr(7));
    if (line.rfind("r_frame_rate=", 0) == 0) {
      const std::string r = line.substr(13);
      // ffprobe prints the rate as a fraction, such as 30000/1001, so both parts are converted and
      // divided.
      rate = std::stod(r.substr(0, r.find('/'))) / std::stod(r.substr(r.find('/') + 1));
    }
  }
  // Width stays 0 if ffprobe printed nothing usable, which stops the test before it compares
  // against empty results.
  ASSERT_GT(width, 0);
  std::vector<uint8_t> sps = first_sps(read_bytes(file));
  ASSERT_FALSE(sps.empty());
  Parsed p = parse(sps);
  EXPECT_EQ(p.ret, 1);
  EXPECT_EQ(p.w, width);
  EXPECT_EQ(p.h, height);
  // Interlaced streams time fields: the SPS rate counts frames.
  EXPECT_EQ(p.fps, int(rate + 1e-6)) << rate;
}

// Sizes that are not multiples of 16 force the encoder to crop: 1366x766 is coded as 1376x768. The
// 641x481 clip needs 4:4:4, since 4:2:0 can only crop by even amounts.
INSTANTIATE_TEST_SUITE_P(
    Clips, AgainstFfprobe,
    ::testing::Values(Clip{"high_1080p_crop_30", "1920x1080", "30", "-profile:v high -pix_fmt yuv420p"},
                      Clip{"main_720p_60", "1280x720", "60", "-profile:v main -pix_fmt yuv420p"},
                      Clip{"baseline_360p_59_94", "640x360", "60000/1001", "-profile:v baseline -pix_fmt yuv420p"},
                      Clip{"high_1080p_29_97", "1920x1080", "30000/1001", "-profile:v high -pix_fmt yuv420p"},
                      Clip{"odd_crop_1366x766", "1366x766", "25", "-pix_fmt yuv420p"},
                      Clip{"odd_crop_444_641x481", "641x481", "50", "-pix_fmt yuv444p"},
                      Clip{"crop_422_1080p", "1920x1080", "24", "-pix_fmt yuv422p"},
                      Clip{"interlaced_1080i_29_97", "1920x1080", "30000/1001",
                           "-pix_fmt yuv420p -flags +ildct+ilme -x264-params interlaced=1:tff=1"}),
    [](const ::testing::TestParamInfo<Clip>& i) { return std::string(i.param.name); });

}  // namespace
