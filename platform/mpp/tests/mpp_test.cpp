// The codec stand-in as its callers see it: task-mode encoding with the
// header first, put/get decoding with the info change, MJPEG both ways, and
// buffer groups; outside tools (ffprobe) judge the streams.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "file_bytes.h"
#include "mpp/mpp_api.h"
#include "nal_units.h"

// libx265 keeps a block of its own for the process's life.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace {

// Builds a deterministic NV12 picture without padding: w * h luma bytes, then w * h / 2 chroma
// bytes, 345600 in all for 640x360. The luma pattern shifts with n, so successive pictures differ
// and give the encoder motion; at x = 2, y = 1, n = 1 the sample is 5 ^ 2 = 7.
std::vector<uint8_t> moving_nv12(int w, int h, int n) {
  std::vector<uint8_t> p(size_t(w) * h * 3 / 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = uint8_t((x + 3 * n) ^ (y + n));
  // The mask keeps chroma between 128 and 159. At 640x360 with n = 0 the first chroma index is
  // 230400, a multiple of 32, so the plane starts 128, 129 and wraps after 159.
  for (size_t i = size_t(w) * h; i < p.size(); ++i) p[i] = uint8_t(128 + ((i + size_t(n)) & 31));
  return p;
}

// Lists unit types in stream order, so a test can compare both which units are there and their
// sequence. Bytes without a start code give an empty list.
std::vector<int> nal_types(const uint8_t* d, size_t n, bool hevc) {
  std::vector<int> t;
  for (const auto& u : mpp::split_nal_units(d, n)) t.push_back(u.type(hevc));
  return t;
}

// A task-mode encoder as the engine drives it.
struct TaskEncoder {
  MppCtx ctx = nullptr;
  MppApi* mpi = nullptr;
  // Both buffers below come from this group, which is why the constructor gets it first.
  MppBufferGroup group = nullptr;
  // One pair of buffers serves each encode() call in turn, so a result must be copied out before
  // the next call.
  MppBuffer frame_buf = nullptr, packet_buf = nullptr;
  int w, h;

  // Brings a context up in a fixed sequence: create, init with the coding, the three
  // configurations, then the buffers. A constructor returns nothing, so gtest's ASSERT macros
  // cannot be used here; EXPECT records a failure and the set-up goes on.
  TaskEncoder(int width, int height, MppCodingType coding, int gop, int kbps, size_t packet_size = 0)
      : w(width), h(height) {
    EXPECT_EQ(mpp_create(&ctx, &mpi), MPP_OK);
    EXPECT_EQ(mpp_init(ctx, MPP_CTX_ENC, coding), MPP_OK);
    MppEncPrepCfg prep{};
    // The struct starts zeroed and the change mask tells which fields are meant to be taken, so a
    // field filled in without its bit would not count as set.
    prep.change = MPP_ENC_PREP_CFG_CHANGE_ALL;
    // Strides equal to the picture size mean no padding, which is what lets encode() copy a
    // tightly packed picture in a single memcpy.
    prep.width = prep.hor_stride = w;
    prep.height = prep.ver_stride = h;
    EXPECT_EQ(mpi->control(ctx, MPP_ENC_SET_PREP_CFG, &prep), MPP_OK);
    MppEncRcCfg rc{};
    rc.change = MPP_ENC_RC_CFG_CHANGE_ALL;
    rc.rc_mode = MPP_ENC_RC_MODE_CBR;
    // 1000 kbps becomes a target of 1000000 bits per second, with a ceiling of 1062500 and a floor
    // of 937500. The largest rate used here, 8000 kbps, makes the product with 17 equal 136000000,
    // which still fits 32 bits.
    rc.bps_target = kbps * 1000;
    rc.bps_max = rc.bps_target * 17 / 16;
    rc.bps_min = rc.bps_target * 15 / 16;
    rc.fps_in_num = rc.fps_out_num = 30;
    rc.fps_in_denom = rc.fps_out_denom = 1;
    // The distance between periodic IDR pictures: 10 puts them at pictures 0, 10 and 20, while 0
    // leaves just the first.
    rc.gop = gop;
    rc.qp_max = rc.qp_max_i = 48;
    rc.qp_min = rc.qp_min_i = 4;
    rc.qp_max_step = 16;
    EXPECT_EQ(mpi->control(ctx, MPP_ENC_SET_RC_CFG, &rc), MPP_OK);
    // The h264 part is filled in for an HEVC encoder as well; the coding field is what tells the
    // two apart.
    MppEncCodecCfg codec{};
    codec.coding = coding;
    codec.h264.change =
        MPP_ENC_H264_CFG_CHANGE_PROFILE | MPP_ENC_H264_CFG_CHANGE_ENTROPY | MPP_ENC_H264_CFG_CHANGE_TRANS_8x8;
    // The ffprobe test looks for these two values again in the finished stream, as profile=High
    // and level=40, so a change here has to be made there too.
    codec.h264.profile = 100;
    codec.h264.level = 40;
    codec.h264.entropy_coding_mode = 1;
    codec.h264.transform8x8_mode = 1;
    EXPECT_EQ(mpi->control(ctx, MPP_ENC_SET_CODEC_CFG, &codec), MPP_OK);
    // Zero asks for no SEI units. The stream tests count types 6 (H.264) and 39 and 40 (H.265) and
    // expect none.
    int sei = 0;
    EXPECT_EQ(mpi->control(ctx, MPP_ENC_SET_SEI_CFG, &sei), MPP_OK);
    EXPECT_EQ(mpp_buffer_group_get_internal(&group, MPP_BUFFER_TYPE_ION), MPP_OK);
    EXPECT_EQ(mpp_buffer_get(group, &frame_buf, size_t(w) * h * 3 / 2), MPP_OK);
    // A packet_size of 0 stands for w * h bytes, for example 16384 at 128x128. This is the room a
    // single encoded picture has.
    EXPECT_EQ(mpp_buffer_get(group, &packet_buf, packet_size ? packet_size : size_t(w) * h), MPP_OK);
  }
  // Buffers go back before the handle of the group they came from, and the context goes last.
  ~TaskEncoder() {
    mpp_buffer_put(frame_buf);
    mpp_buffer_put(packet_buf);
    mpp_buffer_group_put(group);
    mpp_destroy(ctx);
  }

  // Fetches the parameter sets that open a stream. The bytes are copied, so the result does not
  // depend on the packet afterwards.
  std::vector<uint8_t> header() {
    MppPacket p = nullptr;
    EXPECT_EQ(mpi->control(ctx, MPP_ENC_GET_EXTRA_INFO, &p), MPP_OK);
    // With no packet the failure is already recorded, and an empty vector spares the caller a read
    // through a null handle.
    if (!p) return {};
    auto* d = static_cast<uint8_t*>(mpp_packet_get_pos(p));
    return std::vector<uint8_t>(d, d + mpp_packet_get_length(p));
  }

  // One picture through the task queues: its unit, or nothing when it failed.
  std::vector<uint8_t> encode(const std::vector<uint8_t>& picture) {
    // The copy takes its length from the picture, which must therefore be no larger than the w * h
    // * 3 / 2 bytes asked for frame_buf. moving_nv12() with the same w and h gives exactly that.
    memcpy(mpp_buffer_get_ptr(frame_buf), picture.data(), picture.size());
    MppFrame frame = nullptr;
    mpp_frame_init(&frame);
    mpp_frame_set_width(frame, w);
    mpp_frame_set_height(frame, h);
    mpp_frame_set_hor_stride(frame, w);
    mpp_frame_set_ver_stride(frame, h);
    mpp_frame_set_fmt(frame, MPP_FMT_YUV420SP);
    mpp_frame_set_buffer(frame, frame_buf);
    MppPacket packet = nullptr;
    mpp_packet_init_with_buffer(&packet, packet_buf);
    // The packet starts out empty over the whole buffer. If the encoder writes nothing, the length
    // is still 0 at the end and the returned unit is empty, which is how callers see a failed
    // picture.
    mpp_packet_set_length(packet, 0);
    MppTask task = nullptr;
    // A task makes a full round: taken from the input port, loaded, queued there, then taken from
    // the output port once the work is done. Both polls block, so the dequeue after each should
    // find a task.
    EXPECT_EQ(mpi->poll(ctx, MPP_PORT_INPUT, MPP_POLL_BLOCK), MPP_OK);
    EXPECT_EQ(mpi->dequeue(ctx, MPP_PORT_INPUT, &task), MPP_OK);
    // Input and output travel together on one task: the frame to read and the packet to fill. Both
    // must be attached before the enqueue hands the task over.
    mpp_task_meta_set_frame(task, KEY_INPUT_FRAME, frame);
    mpp_task_meta_set_packet(task, KEY_OUTPUT_PACKET, packet);
    EXPECT_EQ(mpi->enqueue(ctx, MPP_PORT_INPUT, task), MPP_OK);
    EXPECT_EQ(mpi->poll(ctx, MPP_PORT_OUTPUT, MPP_POLL_BLOCK), MPP_OK);
    EXPECT_EQ(mpi->dequeue(ctx, MPP_PORT_OUTPUT, &task), MPP_OK);
    MppPacket out = nullptr;
    EXPECT_EQ(mpp_task_meta_get_packet(task, KEY_OUTPUT_PACKET, &out), MPP_OK);
    // The packet that comes back is the very handle that went in, so the unit lies in packet_buf
    // and not in storage of the encoder's own.
    EXPECT_EQ(out, packet);
    auto* d = static_cast<uint8_t*>(mpp_packet_get_pos(out));
    // Copied here because packet_buf is filled again by the next call and the packet handle is
    // released a few lines below.
    std::vector<uint8_t> unit(d, d + mpp_packet_get_length(out));
    // Handing the task back to the output port ends the round; later calls need a task to dequeue
    // from the input port again.
    EXPECT_EQ(mpi->enqueue(ctx, MPP_PORT_OUTPUT, task), MPP_OK);
    // Only the packet and frame descriptions made in this call are released. The buffers under
    // them stay with the struct until its destructor.
    mpp_packet_deinit(&packet);
    mpp_frame_deinit(&frame);
    return unit;
  }
};

// Each call makes a directory of its own, so two files of the same name, such as the s.h264 that
// both a test and encoded() ask for, do not collide. mkdtemp writes the final name into dir, which
// is why it is an array and not a pointer to a literal.
std::string temp_file(const std::string& name) {
  char dir[] = "/tmp/mpp_test_XXXXXX";
  return std::string(mkdtemp(dir)) + "/" + name;
}

// The ASSERT leaves only this function when the file cannot be opened: the calling test is marked
// failed but carries on.
void save(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

TEST(MppEncoder, HeaderFirstThenOneUnitPerPictureAsFfprobeReadsIt) {
  TaskEncoder enc(640, 360, MPP_VIDEO_CodingAVC, 10, 1000);
  std::vector<uint8_t> stream = enc.header();
  // For H.264, 7 is the sequence parameter set and 8 the picture parameter set, expected in that
  // order with nothing else around them.
  EXPECT_EQ(nal_types(stream.data(), stream.size(), false), (std::vector<int>{7, 8}));
  std::vector<int> idr_at;
  for (int n = 0; n < 25; ++n) {
    // Picture 13 lies between two periodic IDR pictures, so an IDR found there can only come from
    // this request.
    if (n == 13) {
      ASSERT_EQ(enc.mpi->control(enc.ctx, MPP_ENC_SET_IDR_FRAME, nullptr), MPP_OK);
    }
    std::vector<uint8_t> unit = enc.encode(moving_nv12(640, 360, n));
    ASSERT_FALSE(unit.empty()) << "picture " << n;
    std::vector<int> types = nal_types(unit.data(), unit.size(), false);
    EXPECT_EQ(std::count(types.begin(), types.end(), 6), 0) << "no SEI";
    // Type 5 is a slice of an IDR picture and type 1 one of any other. The check asks for at least
    // one and not exactly one, since a picture may be cut into several slices.
    const long slices = std::count(types.begin(), types.end(), 5) + std::count(types.begin(), types.end(), 1);
    EXPECT_GE(slices, 1) << "one picture per unit";
    if (std::count(types.begin(), types.end(), 5)) {
      idr_at.push_back(n);
      EXPECT_EQ(std::vector<int>(types.begin(), types.begin() + 2), (std::vector<int>{7, 8}))
          << "parameter sets ahead of the IDR picture " << n;
    }
    stream.insert(stream.end(), unit.begin(), unit.end());
  }
  // The forced IDR picture does not restart the GOP count: the next periodic one is still 20. A
  // count restarted at 13 would put it at 23.
  EXPECT_EQ(idr_at, (std::vector<int>{0, 10, 13, 20}));
  const std::string path = temp_file("s.h264");
  save(path, stream);
  // This output format prints one key=value pair per line, which the searches below rely on. With
  // -count_frames ffprobe decodes the stream to count, so nb_read_frames says how many pictures
  // can really be decoded.
  std::string probe = command_output(
      "ffprobe -v error -select_streams v -count_frames -show_entries "
      "stream=profile,level,width,height,nb_read_frames,has_b_frames -of default=nw=1 " +
      path);
  EXPECT_NE(probe.find("profile=High"), std::string::npos) << probe;
  EXPECT_NE(probe.find("level=40"), std::string::npos) << probe;
  EXPECT_NE(probe.find("width=640"), std::string::npos) << probe;
  EXPECT_NE(probe.find("height=360"), std::string::npos) << probe;
  EXPECT_NE(probe.find("nb_read_frames=25"), std::string::npos) << probe;
  // B-frames would make pictures leave in another order than they went in, which does not go with
  // one unit returned per call.
  EXPECT_NE(probe.find("has_b_frames=0"), std::string::npos) << probe;
}

// The encoder reads the caller's frame buffer in place; the caller fills it
// again for the next picture as soon as the unit is out, so each unit must
// hold its own picture: flat pictures of another grey each, decoded by ffmpeg.
TEST(MppEncoder, EachUnitHoldsThePictureOfItsOwnCall) {
  const int w = 128, h = 128, pictures = 8;
  // The rate is far above what flat pictures of this size need, so quantisation has little reason
  // to shift the grey and the narrow tolerance below can hold.
  TaskEncoder enc(w, h, MPP_VIDEO_CodingAVC, 30, 8000);
  std::vector<uint8_t> stream = enc.header();
  for (int n = 0; n < pictures; ++n) {
    // Filling everything with 128 first leaves the chroma neutral; the next line overwrites only
    // the luma, with 40 for the first picture, then 60, and so on up to 180 for the last.
    std::vector<uint8_t> picture(size_t(w) * h * 3 / 2, 128);
    std::fill(picture.begin(), picture.begin() + w * h, uint8_t(40 + 20 * n));
    const std::vector<uint8_t> unit = enc.encode(picture);
    ASSERT_FALSE(unit.empty()) << "picture " << n;
    stream.insert(stream.end(), unit.begin(), unit.end());
  }
  const std::string path = temp_file("grey.h264");
  save(path, stream);
  const std::string decoded = command_output("ffmpeg -v error -i " + path + " -f rawvideo -pix_fmt yuv420p -");
  const size_t frame = size_t(w) * h * 3 / 2;
  // 24576 bytes a picture, 196608 for the eight. This has to hold before the loop below indexes
  // into the output, and it also shows that no picture was dropped or doubled.
  ASSERT_EQ(decoded.size(), frame * pictures);
  // Samples one luma byte, the first of row 64, in each picture. Neighbouring pictures are 20
  // apart and the tolerance is 2, so a unit holding the picture before or after its own fails. The
  // cast matters because char may be signed and the greys from 140 up would come out negative.
  for (int n = 0; n < pictures; ++n)
    EXPECT_NEAR(uint8_t(decoded[size_t(n) * frame + size_t(w) * h / 2]), 40 + 20 * n, 2) << "picture " << n;
}

TEST(MppEncoder, HevcHeaderHoldsItsThreeParameterSets) {
  TaskEncoder enc(320, 240, MPP_VIDEO_CodingHEVC, 0, 500);
  std::vector<uint8_t> h = enc.header();
  // The H.265 numbers of the video, sequence and picture parameter sets, in the order a decoder
  // needs them.
  EXPECT_EQ(nal_types(h.data(), h.size(), true), (std::vector<int>{32, 33, 34}));
  int idr = 0;
  for (int n = 0; n < 12; ++n) {
    std::vector<uint8_t> unit = enc.encode(moving_nv12(320, 240, n));
    std::vector<int> types = nal_types(unit.data(), unit.size(), true);
    EXPECT_EQ(std::count(types.begin(), types.end(), 39) + std::count(types.begin(), types.end(), 40), 0);
    // H.265 has two IDR types, 19 and 20, depending on whether leading pictures may follow, so
    // both are counted. This sums units over the twelve pictures.
    idr += std::count(types.begin(), types.end(), 19) + std::count(types.begin(), types.end(), 20);
  }
  EXPECT_EQ(idr, 1) << "a GOP of 0 gives no periodic IDR";
}

TEST(MppEncoder, UnitLargerThanThePacketBufferFailsThePictureAndWritesNothingPastIt) {
  TaskEncoder enc(320, 240, MPP_VIDEO_CodingAVC, 30, 4000);
  // A packet of 64 bytes inside a larger region: nothing may change in it.
  std::vector<uint8_t> big(4096, 0xAB);
  // The steps of encode() are spelled out here because that method always uses the encoder's own
  // packet buffer, while this test needs one that is too small.
  MppFrame frame = nullptr;
  mpp_frame_init(&frame);
  MppBuffer fb = enc.frame_buf;
  std::vector<uint8_t> pic = moving_nv12(320, 240, 0);
  memcpy(mpp_buffer_get_ptr(fb), pic.data(), pic.size());
  mpp_frame_set_width(frame, 320);
  mpp_frame_set_height(frame, 240);
  mpp_frame_set_hor_stride(frame, 320);
  mpp_frame_set_ver_stride(frame, 240);
  mpp_frame_set_buffer(frame, fb);
  MppPacket packet = nullptr;
  // Made over plain memory with a stated size of 64, while the region behind it runs on to 4096
  // bytes. Anything written beyond the packet lands in memory the test owns and can inspect.
  mpp_packet_init(&packet, big.data(), 64);
  MppTask task = nullptr;
  ASSERT_EQ(enc.mpi->dequeue(enc.ctx, MPP_PORT_INPUT, &task), MPP_OK);
  mpp_task_meta_set_frame(task, KEY_INPUT_FRAME, frame);
  mpp_task_meta_set_packet(task, KEY_OUTPUT_PACKET, packet);
  ASSERT_EQ(enc.mpi->enqueue(enc.ctx, MPP_PORT_INPUT, task), MPP_OK);
  // The failed picture still comes out of the output port with MPP_OK. Only the packet length
  // tells that there is no unit.
  ASSERT_EQ(enc.mpi->dequeue(enc.ctx, MPP_PORT_OUTPUT, &task), MPP_OK);
  EXPECT_EQ(mpp_packet_get_length(packet), 0u);
  // The first 64 bytes are checked too, so a unit that does not fit must not be written even in
  // part.
  for (size_t i = 0; i < big.size(); ++i) ASSERT_EQ(big[i], 0xAB) << "byte " << i << " written";
  // The task goes back even though its picture failed, as the encode() call below has to dequeue
  // one again.
  ASSERT_EQ(enc.mpi->enqueue(enc.ctx, MPP_PORT_OUTPUT, task), MPP_OK);
  mpp_packet_deinit(&packet);
  mpp_frame_deinit(&frame);
  // The next picture into a buffer that holds it is encoded, as an IDR
  // picture: the lost one cannot be referred to.
  std::vector<uint8_t> next = enc.encode(moving_nv12(320, 240, 1));
  std::vector<int> types = nal_types(next.data(), next.size(), false);
  // With a GOP of 30 the second picture would normally not be an IDR, so a type 5 unit here comes
  // from the failure before it.
  EXPECT_NE(std::find(types.begin(), types.end(), 5), types.end());
}

// The syntax of a parameter set written bit by bit, as a unit with its
// start code and emulation prevention bytes.
struct BitWriter {
  // One entry per bit, in the order they go into the stream; unit() packs them eight to a byte.
  std::vector<bool> bits;
  // Writes the low n bits of v, most significant first, the same order in which Bits::bits()
  // collects them.
  void u(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
  }
  // Writes v + 1 in binary behind as many zeros as it has digits after the first. For v = 4 that
  // is 101 behind two zeros, 00101; for v = 0 it is a single 1. Bits::ue() counts the zeros to
  // know how many digits follow.
  void ue(uint64_t v) {
    int zeros = 0;
    while ((v + 1) >> (zeros + 1)) ++zeros;
    u(0, zeros);
    u(v + 1, zeros + 1);
  }
  // Folds signed values into unsigned ones, positives to odd and the others to even: 3 becomes 5,
  // -2 becomes 4, -8 becomes 16 and 0 stays 0. Bits::se() undoes it, for example (5 + 1) / 2 = 3.
  void se(int64_t v) { ue(v > 0 ? 2 * uint64_t(v) - 1 : 2 * uint64_t(-v)); }
  // Closes the payload and returns the finished unit. It appends to bits, so it is called once,
  // after the last field.
  std::vector<uint8_t> unit(uint8_t header) {
    u(1, 1);  // rbsp_stop_one_bit, then zeros to the byte
    while (bits.size() % 8) bits.push_back(false);
    // The header byte is not zero, so counting the run of zeros can begin with the first payload
    // byte.
    std::vector<uint8_t> out{0, 0, 0, 1, header};
    int zeros = 0;
    for (size_t i = 0; i < bits.size(); i += 8) {
      uint8_t byte = 0;
      for (size_t b = 0; b < 8; ++b) byte = uint8_t(byte << 1 | bits[i + b]);
      // Two zeros followed by 0, 1, 2 or 3 could be mistaken for a start code or an escape, so a 3
      // goes between: 00 00 01 leaves as 00 00 03 01. The run then starts afresh, and the byte
      // just held back counts towards the next one.
      if (zeros >= 2 && byte <= 3) {
        out.push_back(3);
        zeros = 0;
      }
      out.push_back(byte);
      zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
  }
};

// An H.264 sequence parameter set as seldom an encoder here writes one:
// scaling lists (explicit, and one that asks for the default), the
// picture order count of type 1 and its cycle.
std::vector<uint8_t> h264_sps(int profile, int chroma, int poc_type, uint32_t mbs_wide, uint32_t map_units,
                              bool frame_mbs_only) {
  BitWriter w;
  w.u(uint64_t(profile), 8);
  w.u(0, 8);   // constraint flags
  w.u(51, 8);  // level
  w.ue(0);
  // The two other profiles the test passes, 100 and 244, are both in the reader's kHighProfiles,
  // so both sides agree that the chroma and scaling part is there. For 66 neither side has it.
  if (profile != 66) {
    w.ue(uint64_t(chroma));
    if (chroma == 3) w.u(0, 1);
    w.ue(0);
    w.ue(0);
    w.u(0, 1);
    w.u(1, 1);  // seq_scaling_matrix_present_flag
    for (int i = 0; i < (chroma == 3 ? 12 : 8); ++i) {
      // List 1 is marked absent, which takes the reader through its path of a single flag and no
      // deltas.
      const bool present = i != 1;
      w.u(present, 1);
      if (!present) continue;
      if (i == 2) {
        // A list starts from 8, so a first delta of -8 makes the next value 0 and the list ends
        // after that one delta. A reader that went on to 16 deltas would lose its place in the
        // bits.
        w.se(-8);  // the default list
        continue;
      }
      // The deltas -2 and 3 take the running value from 8 to 6, 9, 7, 10 and so on, one higher
      // after each pair: 16 after 16 deltas, 40 after 64. It never reaches 0, so the reader must
      // take every delta of the list.
      for (int j = 0; j < (i < 6 ? 16 : 64); ++j) w.se(j % 2 ? 3 : -2);
    }
  }
  w.ue(4);  // log2_max_frame_num_minus4
  w.ue(uint64_t(poc_type));
  if (poc_type == 0) w.ue(2);
  if (poc_type == 1) {
    w.u(0, 1);
    w.se(-7);
    w.se(5);
    // The cycle length, which must match the number of signed values written after it: three.
    w.ue(3);
    w.se(1);
    // The value is coded as 30 zeros, a one and 30 more zeros. Wherever 30 zeros fall, they cover
    // two whole zero bytes and at least 7 bits after them, so the next byte is 0 or 1 and unit()
    // has to put a 3 before it.
    w.se(int64_t(1) << 29);  // 30 zero bits: an emulation prevention byte in the unit
    w.se(-1);
  }
  w.ue(4);  // max_num_ref_frames
  w.u(0, 1);
  // Sizes are stored less one and in units of 16 samples: 120 macroblocks make a width of 1920.
  // With frame_mbs_only false a map unit row covers both fields, so 34 rows make 34 * 16 * 2 =
  // 1088 lines.
  w.ue(mbs_wide - 1);
  w.ue(map_units - 1);
  w.u(frame_mbs_only, 1);
  if (!frame_mbs_only) w.u(1, 1);  // mb_adaptive_frame_field_flag
  w.u(1, 1);                       // direct_8x8_inference_flag
  w.u(0, 1);                       // no cropping
  w.u(0, 1);                       // no VUI
  // The low five bits of 0x67 are 7, the type that is_sps() looks for in H.264.
  return w.unit(0x67);
}

// One grey picture, encoded by ffmpeg.
std::vector<uint8_t> encoded(const std::string& size, const std::string& codec_options, bool hevc) {
  // Encodes to a raw byte stream through a temporary file: the -f option picks Annex B output,
  // which split_nal_units() can take apart directly.
  const std::string path = temp_file(hevc ? "s.hevc" : "s.h264");
  run_command("ffmpeg -v error -y -f lavfi -i color=c=gray:size=" + size + ":rate=25 -frames:v 1 " + codec_options +
              (hevc ? " -f hevc " : " -f h264 ") + path);
  return file_bytes(path);
}

// The width and height of every sequence parameter set of a stream, in
// order, as FFmpeg's own reader of the syntax (trace_headers) finds them.
std::vector<std::pair<uint64_t, uint64_t>> traced_sizes(const std::vector<uint8_t>& stream, bool hevc) {
  const std::string path = temp_file("trace");
  save(path, stream);
  // The stream is copied, not decoded, and the filter logs each syntax element on its way. FFmpeg
  // logs to standard error, so 2>&1 is needed to have those lines in the output read here.
  std::istringstream trace(command_output(std::string("ffmpeg -v trace -f ") + (hevc ? "hevc" : "h264") + " -i " +
                                          path + " -c copy -bsf:v trace_headers -f null - 2>&1"));
  std::vector<std::pair<uint64_t, uint64_t>> sizes;
  // The log has one element per line, so the width, and for H.264 the height too, must be kept
  // from earlier lines until the one that completes a size.
  uint64_t first = 0, second = 0;
  bool packets = false;  // the extradata, traced first, repeats the stream's first parameter sets
  for (std::string line; std::getline(trace, line);) {
    // Once the first packet line is seen, the flag stays set for the rest of the log.
    packets = packets || line.find("] Packet: ") != std::string::npos;
    if (!packets) continue;
    // Gives the number after the last equals sign when the line names this element, else -1. The
    // spaces around the name stop it from matching inside a longer one. The elements asked for are
    // never negative, and 0 is a real value, so callers test for >= 0.
    auto value = [&](const char* name) -> int64_t {
      const size_t at = line.find(std::string(" ") + name + " ");
      return at == std::string::npos ? -1 : std::stoll(line.substr(line.rfind(" = ") + 3));
    };
    if (hevc) {
      if (value("pic_width_in_luma_samples") >= 0) first = uint64_t(value("pic_width_in_luma_samples"));
      if (value("pic_height_in_luma_samples") >= 0)
        sizes.emplace_back(first, uint64_t(value("pic_height_in_luma_samples")));
    } else {
      // Counts are stored less one: 119 stands for 120 macroblocks, 1920 samples.
      if (value("pic_width_in_mbs_minus1") >= 0) first = uint64_t(value("pic_width_in_mbs_minus1") + 1) * 16;
      if (value("pic_height_in_map_units_minus1") >= 0)
        second = uint64_t(value("pic_height_in_map_units_minus1") + 1) * 16;
      // This flag comes after both sizes in the syntax, so it is the place to complete the entry.
      // A flag of 0 doubles the height, 544 to 1088 for the first set written by hand.
      if (value("frame_mbs_only_flag") >= 0)
        sizes.emplace_back(first, second * uint64_t(2 - value("frame_mbs_only_flag")));
    }
  }
  return sizes;
}

// The coded size of a sequence parameter set, which the decoder checks
// against the largest it decodes, is the size FFmpeg reads in it: those of
// x264 and x265 (interlaced, 4:4:4, sub-layers, a size the conformance
// window crops) and ones written here with what they seldom write. A unit
// cut short before its size is not read.
TEST(NalUnits, SequenceParameterSetSizeIsWhatFfmpegReads) {
  // Later H.264 parameter sets are appended to this stream, so one pass over it covers x264's own
  // set and the three written by hand.
  std::vector<uint8_t> h264 = encoded("720x576", "-pix_fmt yuv444p -c:v libx264 -x264-params interlaced=1", false);
  for (const std::vector<uint8_t>& sps :
       {h264_sps(100, 1, 1, 120, 34, false), h264_sps(244, 3, 2, 256, 144, true), h264_sps(66, 1, 0, 512, 270, true)})
    h264.insert(h264.end(), sps.begin(), sps.end());
  const std::vector<uint8_t> prevention{0, 0, 3};
  // Guards the test itself: without an escape in the data, the reader's skipping of such bytes
  // would go untested.
  ASSERT_NE(std::search(h264.begin(), h264.end(), prevention.begin(), prevention.end()), h264.end())
      << "a size follows an emulation prevention byte";
  // H.265 codes whole blocks of at least 8 samples a side and 562 is no multiple of 8, so the
  // coded height is larger than the one asked for. A reader that gave the cropped height would not
  // match the trace.
  const std::vector<uint8_t> h265 =
      encoded("1000x562", "-pix_fmt yuv444p -c:v libx265 -x265-params log-level=error:temporal-layers=1", true);
  for (const bool hevc : {false, true}) {
    SCOPED_TRACE(hevc ? "h265" : "h264");
    const std::vector<uint8_t>& stream = hevc ? h265 : h264;
    std::vector<std::pair<uint64_t, uint64_t>> read;
    for (const mpp::NalUnit& u : mpp::split_nal_units(stream.data(), stream.size())) {
      if (!mpp::is_sps(u.type(hevc), hevc)) continue;
      uint64_t w = 0, h = 0;
      EXPECT_TRUE(mpp::sps_picture_size(u, hevc, &w, &h));
      read.emplace_back(w, h);
      mpp::NalUnit cut = u;
      // Four H.264 bytes are the header plus profile, flags and level, which leaves nothing for
      // the first Exp-Golomb value. Eight H.265 bytes leave 48 bits after the header, and the
      // general profile and level alone need more. Both reads end before the size. Only the copy
      // is shortened.
      cut.payload_size = hevc ? 8 : 4;
      EXPECT_FALSE(mpp::sps_picture_size(cut, hevc, &w, &h));
    }
    // One set from x265; one from x264 and three written by hand for H.264. The count keeps the
    // comparison below from passing on two empty lists.
    EXPECT_EQ(read.size(), hevc ? 1u : 4u);
    EXPECT_EQ(read, traced_sizes(stream, hevc));
  }
}

// put/get decoding as the engine's decoder drives it, over a stream of ours.
// A decoder as the engine sets one up: split mode, optionally an output
// time-out; put() offers one whole unit.
struct SplitDecoder {
  MppCtx ctx = nullptr;
  MppApi* mpi = nullptr;
  // A single packet object is pointed at each unit in turn by put() and also carries the end of
  // the stream.
  MppPacket packet = nullptr;

  explicit SplitDecoder(int64_t output_timeout = 0, MppCodingType coding = MPP_VIDEO_CodingAVC) {
    EXPECT_EQ(mpp_create(&ctx, &mpi), MPP_OK);
    // Split mode is set before mpp_init, unlike the encoder's settings, which follow it.
    uint32_t split = 1;
    EXPECT_EQ(mpi->control(ctx, MPP_DEC_SET_PARSER_SPLIT_MODE, &split), MPP_OK);
    // With a time-out, an empty decoder answers MPP_ERR_TIMEOUT. Without one it answers MPP_OK and
    // a null frame, so callers must check the frame as well.
    if (output_timeout) EXPECT_EQ(mpi->control(ctx, MPP_SET_OUTPUT_TIMEOUT, &output_timeout), MPP_OK);
    EXPECT_EQ(mpp_init(ctx, MPP_CTX_DEC, coding), MPP_OK);
    mpp_packet_init(&packet, nullptr, 0);
  }
  ~SplitDecoder() {
    mpp_packet_deinit(&packet);
    mpi->reset(ctx);
    mpp_destroy(ctx);
  }
  // Data and position both point to the first byte and size and length are equal, so the whole
  // unit counts as unread. put() makes no copy of its own, so u must stay alive during the call.
  // The result is passed on, since a refused unit has to be offered again.
  MPP_RET put(std::vector<uint8_t>& u) {
    mpp_packet_set_data(packet, u.data());
    mpp_packet_set_pos(packet, u.data());
    mpp_packet_set_size(packet, u.size());
    mpp_packet_set_length(packet, u.size());
    return mpi->decode_put_packet(ctx, packet);
  }
};

TEST(MppDecoder, FirstPictureIsAnnouncedThenComesAsNv12WithAlignedStrides) {
  TaskEncoder enc(1920, 1080, MPP_VIDEO_CodingAVC, 30, 4000);
  // units[0] is the header, so picture n is in units[n + 1].
  std::vector<std::vector<uint8_t>> units{enc.header()};
  std::vector<std::vector<uint8_t>> pictures;
  for (int n = 0; n < 3; ++n) {
    pictures.push_back(moving_nv12(1920, 1080, n));
    units.push_back(enc.encode(pictures.back()));
  }
  SplitDecoder dec(10);
  MppCtx ctx = dec.ctx;
  MppApi* mpi = dec.mpi;
  MppFrame frame = nullptr;
  auto put = [&](std::vector<uint8_t>& u) { return dec.put(u); };
  ASSERT_EQ(put(units[0]), MPP_OK);
  EXPECT_EQ(mpi->decode_get_frame(ctx, &frame), MPP_ERR_TIMEOUT) << "nothing ready after the header";
  EXPECT_EQ(frame, nullptr);
  ASSERT_EQ(put(units[1]), MPP_OK);
  ASSERT_EQ(mpi->decode_get_frame(ctx, &frame), MPP_OK);
  ASSERT_NE(frame, nullptr);
  // The announcement is a frame without a picture: it has the strides and the buffer size to
  // provide, but no buffer.
  EXPECT_EQ(mpp_frame_get_info_change(frame), 1u);
  EXPECT_EQ(mpp_frame_get_buffer(frame), nullptr);
  EXPECT_EQ(mpp_frame_get_hor_stride(frame), 1920u);
  // 1080 lines are 67.5 macroblocks, so the decoder works on 68 rows, 1088 lines, and the buffer
  // size follows from that: 3133440 bytes.
  EXPECT_EQ(mpp_frame_get_ver_stride(frame), 1088u);
  const size_t size = mpp_frame_get_buf_size(frame);
  EXPECT_EQ(size, 1920u * 1088 * 3 / 2);
  mpp_frame_deinit(&frame);
  EXPECT_EQ(mpi->decode_get_frame(ctx, &frame), MPP_ERR_TIMEOUT) << "held until the caller is ready";
  MppBufferGroup group = nullptr;
  ASSERT_EQ(mpp_buffer_group_get_internal(&group, MPP_BUFFER_TYPE_ION), MPP_OK);
  // The caller's answer to the announcement, in order: which group to decode into, how large and
  // how many its buffers may be, and only then that it is ready.
  ASSERT_EQ(mpi->control(ctx, MPP_DEC_SET_EXT_BUF_GROUP, group), MPP_OK);
  ASSERT_EQ(mpp_buffer_group_limit_config(group, size, 24), MPP_OK);
  ASSERT_EQ(mpi->control(ctx, MPP_DEC_SET_INFO_CHANGE_READY, nullptr), MPP_OK);
  EXPECT_EQ(mpi->decode_get_frame(ctx, &frame), MPP_ERR_TIMEOUT) << "the first picture follows the next unit";
  for (int n = 0; n < 3; ++n) {
    // Each picture comes out one unit late: picture 0 after units[2], picture 1 after units[3]. No
    // unit is left for picture 2, which must come out without one.
    if (n < 2) {
      ASSERT_EQ(put(units[n + 2]), MPP_OK);
    }
    ASSERT_EQ(mpi->decode_get_frame(ctx, &frame), MPP_OK) << n;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(mpp_frame_get_info_change(frame), 0u);
    EXPECT_EQ(mpp_frame_get_fmt(frame), MPP_FMT_YUV420SP);
    EXPECT_EQ(mpp_frame_get_width(frame), 1920u);
    EXPECT_EQ(mpp_frame_get_height(frame), 1080u);
    EXPECT_EQ(mpp_frame_get_hor_stride(frame), 1920u);
    EXPECT_EQ(mpp_frame_get_ver_stride(frame), 1088u);
    // Lossy, but the luma follows the source closely.
    auto* y = static_cast<uint8_t*>(mpp_buffer_get_ptr(mpp_frame_get_buffer(frame)));
    // Comparing by plain index works because the stride equals the width at 1920. Every 97th
    // sample is enough for a mean over some 21000 samples.
    double diff = 0;
    for (int i = 0; i < 1920 * 1080; i += 97) diff += std::abs(int(y[i]) - int(pictures[n][i]));
    EXPECT_LT(diff / (1920 * 1080 / 97), 12.0) << "picture " << n;
    mpp_frame_deinit(&frame);
  }
  // Read after the last frame was released, so a buffer that the decoder still kept would show up
  // here.
  EXPECT_EQ(mpp_buffer_group_usage(group), 0u) << "frames give their buffers back";
  mpp_buffer_group_put(group);
}

// Pictures decoded into the caller's buffers (from the second on) and copied
// ones (the first) alike come out as FFmpeg decodes the stream, at sizes
// whose strides pad the picture and at one that needs none.
class MppDecoderSizes : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(MppDecoderSizes, PicturesAreFfmpegsByteForByte) {
  const int w = GetParam().first, h = GetParam().second, count = 8;
  TaskEncoder enc(w, h, MPP_VIDEO_CodingAVC, 30, 2000);
  std::vector<std::vector<uint8_t>> units{enc.header()};
  std::vector<uint8_t> stream = units[0];
  for (int n = 0; n < count; ++n) {
    units.push_back(enc.encode(moving_nv12(w, h, n)));
    stream.insert(stream.end(), units.back().begin(), units.back().end());
  }
  const std::string path = temp_file("sizes.h264");
  save(path, stream);
  ASSERT_EQ(run_command("ffmpeg -v error -y -i " + path + " -pix_fmt nv12 -f rawvideo " + path + ".nv12").status, 0);
  std::vector<uint8_t> ref;
  if (FILE* f = fopen((path + ".nv12").c_str(), "rb")) {
    uint8_t chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) ref.insert(ref.end(), chunk, chunk + n);
    fclose(f);
  }
  // Size of a picture without padding, the step through ref; the decoder's own buffers are larger
  // wherever its strides are.
  const size_t picture = size_t(w) * h * 3 / 2;
  // Ensures that the row comparisons below stay inside ref for all eight pictures.
  ASSERT_EQ(ref.size(), picture * count);

  SplitDecoder dec;
  MppCtx ctx = dec.ctx;
  MppApi* mpi = dec.mpi;
  MppBufferGroup group = nullptr;
  ASSERT_EQ(mpp_buffer_group_get_internal(&group, MPP_BUFFER_TYPE_ION), MPP_OK);
  int shown = 0;
  // Takes frames until none is ready. The decoder has no time-out, so the end shows as a null
  // frame with MPP_OK, and the loop tests both.
  auto take = [&] {
    for (MppFrame frame = nullptr; mpi->decode_get_frame(ctx, &frame) == MPP_OK && frame; frame = nullptr) {
      // An announcement is answered on the spot and the loop goes on, because pictures held back
      // by it can follow at once.
      if (mpp_frame_get_info_change(frame)) {
        EXPECT_EQ(mpi->control(ctx, MPP_DEC_SET_EXT_BUF_GROUP, group), MPP_OK);
        EXPECT_EQ(mpp_buffer_group_limit_config(group, mpp_frame_get_buf_size(frame), 24), MPP_OK);
        EXPECT_EQ(mpi->control(ctx, MPP_DEC_SET_INFO_CHANGE_READY, nullptr), MPP_OK);
      } else if (shown < count) {
        // The decoder's rows are hs apart and FFmpeg's are w apart, so rows are compared one by
        // one over the w visible bytes; padding is ignored. Counting rows that differ gives one
        // figure per picture instead of a flood of failures.
        const size_t hs = mpp_frame_get_hor_stride(frame), vs = mpp_frame_get_ver_stride(frame);
        const auto* y = static_cast<const uint8_t*>(mpp_buffer_get_ptr(mpp_frame_get_buffer(frame)));
        const uint8_t* want = ref.data() + size_t(shown) * picture;
        size_t differing = 0;
        for (int r = 0; r < h; ++r) differing += memcmp(y + r * hs, want + size_t(r) * w, size_t(w)) != 0;
        // Chroma begins after vs rows, padding included, not after h. At 1080 lines it starts at
        // row 1088 in the decoder's buffer but at row 1080 in the reference. It has half as many
        // rows, each w bytes for U and V interleaved.
        for (int r = 0; r < h / 2; ++r)
          differing += memcmp(y + hs * vs + r * hs, want + size_t(w) * h + size_t(r) * w, size_t(w)) != 0;
        EXPECT_EQ(differing, 0u) << "picture " << shown << " of " << w << "x" << h;
        // Pictures decoded in place (at 1920 x 1080 from the third on: once
        // the caller took the first) can be scanned out where they are: their
        // descriptor reaches the same bytes.
        const int fd = mpp_buffer_get_fd(mpp_frame_get_buffer(frame));
        if (w == 1920 && shown >= 2) EXPECT_GE(fd, 0) << "picture " << shown;
        if (fd >= 0) {
          // Reads the whole buffer through the descriptor, padding too, so it must match the
          // mapped bytes from start to end.
          std::vector<uint8_t> through(hs * vs * 3 / 2);
          EXPECT_EQ(pread(fd, through.data(), through.size(), 0), ssize_t(through.size()));
          EXPECT_EQ(memcmp(through.data(), y, through.size()), 0) << "picture " << shown;
        }
        ++shown;
      }
      mpp_frame_deinit(&frame);
    }
  };
  for (auto& u : units) {
    // A refused unit is offered again after pictures were taken, which makes room in the input.
    // Three tries bound the loop if the decoder never accepts.
    for (int tries = 0; tries < 3 && dec.put(u) != MPP_OK; ++tries) take();
    take();
  }
  // An empty packet marked as the end of the stream makes the decoder give out the pictures it
  // still holds.
  mpp_packet_set_length(dec.packet, 0);
  mpp_packet_set_eos(dec.packet);
  mpi->decode_put_packet(ctx, dec.packet);
  take();
  take();
  EXPECT_EQ(shown, count);
  EXPECT_EQ(mpp_buffer_group_usage(group), 0u) << "frames give their buffers back";
  mpp_buffer_group_put(group);
}

// 1080 and 540 lines are no multiple of 16, while 1280x720 is 80 by 45 macroblocks and needs no
// padding.
INSTANTIATE_TEST_SUITE_P(MppDecoder, MppDecoderSizes,
                         testing::Values(std::make_pair(1920, 1080), std::make_pair(960, 540),
                                         std::make_pair(1440, 1080), std::make_pair(1280, 720)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& i) {
                           // Names each case by its size, such as 1920x1080. gtest allows only
                           // letters, digits and underscores in these names.
                           return std::to_string(i.param.first) + "x" + std::to_string(i.param.second);
                         });

// Units that alternate picture sizes, several pictures in one: the input
// fills while a new size is announced. Once the caller confirms it, the
// picture must come out even though the next unit is refused, or a caller
// that offers its unit until taken and takes pictures meanwhile waits for
// ever.
TEST(MppDecoder, APictureOfAConfirmedSizeComesOutWhileTheInputIsFull) {
  // Two encoders, as each is set up for one size; their streams are joined afterwards.
  TaskEncoder small(32, 32, MPP_VIDEO_CodingAVC, 30, 200), wide(48, 32, MPP_VIDEO_CodingAVC, 30, 200);
  std::vector<uint8_t> first = small.header(), burst = wide.header();
  const std::vector<uint8_t> picture = small.encode(moving_nv12(32, 32, 0));
  first.insert(first.end(), picture.begin(), picture.end());
  // The four pictures follow the wide header in one vector, so a single put brings in the new size
  // and more pictures than can leave at once.
  for (int n = 0; n < 4; ++n) {
    const std::vector<uint8_t> u = wide.encode(moving_nv12(48, 32, n));
    burst.insert(burst.end(), u.begin(), u.end());
  }
  SplitDecoder dec;
  MppCtx ctx = dec.ctx;
  MppApi* mpi = dec.mpi;
  MppBufferGroup group = nullptr;
  ASSERT_EQ(mpp_buffer_group_get_internal(&group, MPP_BUFFER_TYPE_ION), MPP_OK);
  ASSERT_EQ(mpi->control(ctx, MPP_DEC_SET_EXT_BUF_GROUP, group), MPP_OK);
  auto put = [&](std::vector<uint8_t>& u) { return dec.put(u); };
  // The next frame: its width, 0 for an info change (confirmed at once), -1 for none.
  auto next = [&] {
    MppFrame frame = nullptr;
    // Without a time-out the call succeeds even when no frame is ready, so the null check below is
    // what gives -1.
    EXPECT_EQ(mpi->decode_get_frame(ctx, &frame), MPP_OK);
    if (!frame) return -1;
    int width = int(mpp_frame_get_width(frame));
    if (mpp_frame_get_info_change(frame)) {
      EXPECT_EQ(mpp_buffer_group_limit_config(group, mpp_frame_get_buf_size(frame), 24), MPP_OK);
      EXPECT_EQ(mpi->control(ctx, MPP_DEC_SET_INFO_CHANGE_READY, nullptr), MPP_OK);
      width = 0;
    }
    mpp_frame_deinit(&frame);
    return width;
  };
  ASSERT_EQ(put(first), MPP_OK);
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(next(), -1) << "the first picture follows the next unit";
  // From here the sequence is fixed: the burst pushes out the 32 wide picture, then comes the
  // announcement, confirmed inside next(), and the first wide picture is not ready yet.
  ASSERT_EQ(put(burst), MPP_OK);
  EXPECT_EQ(next(), 32);
  EXPECT_EQ(next(), 0) << "the new size";
  EXPECT_EQ(next(), -1);
  // The unit is refused, not lost: the same bytes are accepted two lines below, once a picture has
  // left and made room.
  EXPECT_EQ(put(first), MPP_ERR_BUFFER_FULL) << "four pictures wait";
  EXPECT_EQ(next(), 48) << "the input is full: the picture is not held back";
  EXPECT_EQ(put(first), MPP_OK);
  mpp_buffer_group_put(group);
}

// Pictures up to the largest size the hardware decodes come out; a stream of
// larger ones (a side beyond 4096, or more than 4096 x 2304 in all) gives
// nothing, as libavcodec would allocate every picture and its tables at that
// size, and a stream the decoder takes decodes after it.
TEST(MppDecoder, PicturesLargerThanTheHardwareDecodesGiveNothingAndTheNextStreamDecodes) {
  const std::string x264 = "-pix_fmt yuv420p -c:v libx264 -preset ultrafast";
  const std::string x265 = "-pix_fmt yuv420p -c:v libx265 -preset ultrafast -x265-params log-level=error";
  const std::vector<uint8_t> small_h264 = encoded("176x144", x264, false), small_h265 = encoded("176x144", x265, true);
  struct Case {
    const char* name;
    bool hevc;
    std::vector<uint8_t> stream;
    bool decoded;
  };
  // The refused sizes break one limit each by 16 samples: 4112x64 is too wide though small in
  // area, and 4096x2320 has permitted sides but too large an area. 4096x2304 sits exactly on the
  // limit.
  const std::vector<Case> cases{
      {"4096x2304", false, encoded("4096x2304", x264, false), true},
      {"4112x64", false, encoded("4112x64", x264, false), false},
      {"4096x2320", false, encoded("4096x2320", x264, false), false},
      {"h265 4112x64", true, encoded("4112x64", x265, true), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // put() takes a vector it can modify, so the shared streams are copied for each case.
    std::vector<uint8_t> large = c.stream, small = c.hevc ? small_h265 : small_h264;
    SplitDecoder dec(0, c.hevc ? MPP_VIDEO_CodingHEVC : MPP_VIDEO_CodingAVC);
    MppBufferGroup group = nullptr;
    ASSERT_EQ(mpp_buffer_group_get_internal(&group, MPP_BUFFER_TYPE_ION), MPP_OK);
    ASSERT_EQ(dec.mpi->control(dec.ctx, MPP_DEC_SET_EXT_BUF_GROUP, group), MPP_OK);
    std::vector<std::string> shown;
    auto take = [&] {
      for (MppFrame frame = nullptr; dec.mpi->decode_get_frame(dec.ctx, &frame) == MPP_OK && frame; frame = nullptr) {
        if (mpp_frame_get_info_change(frame)) {
          EXPECT_EQ(mpp_buffer_group_limit_config(group, mpp_frame_get_buf_size(frame), 24), MPP_OK);
          EXPECT_EQ(dec.mpi->control(dec.ctx, MPP_DEC_SET_INFO_CHANGE_READY, nullptr), MPP_OK);
        } else {
          shown.push_back(std::to_string(mpp_frame_get_width(frame)) + "x" +
                          std::to_string(mpp_frame_get_height(frame)));
        }
        mpp_frame_deinit(&frame);
      }
    };
    for (std::vector<uint8_t>* stream : {&large, &small}) {
      // A stream that is too large is still accepted by the put. Its refusal shows only in the
      // pictures that do not come.
      ASSERT_EQ(dec.put(*stream), MPP_OK);
      take();
    }
    // The end of the stream, offered twice: a picture of a new size the
    // drain gives follows the next unit offered.
    mpp_packet_set_length(dec.packet, 0);
    mpp_packet_set_eos(dec.packet);
    for (int i = 0; i < 2; ++i) {
      dec.mpi->decode_put_packet(dec.ctx, dec.packet);
      take();
    }
    std::vector<std::string> want{"176x144"};
    // The case name doubles as the expected text, so a case marked decoded must be named by its
    // exact size.
    if (c.decoded) want.insert(want.begin(), c.name);
    EXPECT_EQ(shown, want);
    mpp_buffer_group_put(group);
  }
}

TEST(MppDecoder, WithoutTimeOutNothingReadyGivesNoFrameAndOk) {
  MppCtx ctx = nullptr;
  MppApi* mpi = nullptr;
  ASSERT_EQ(mpp_create(&ctx, &mpi), MPP_OK);
  ASSERT_EQ(mpp_init(ctx, MPP_CTX_DEC, MPP_VIDEO_CodingAVC), MPP_OK);
  // Starts as a value that is not null, so the check below proves that the call itself cleared it.
  MppFrame frame = reinterpret_cast<MppFrame>(1);
  EXPECT_EQ(mpi->decode_get_frame(ctx, &frame), MPP_OK);
  EXPECT_EQ(frame, nullptr);
  mpp_destroy(ctx);
}

TEST(MppBuffers, GroupLimitAndImportedDescriptor) {
  MppBufferGroup group = nullptr;
  ASSERT_EQ(mpp_buffer_group_get_internal(&group, MPP_BUFFER_TYPE_ION), MPP_OK);
  // At most two buffers of at most 100 bytes. The requests below break each limit separately.
  ASSERT_EQ(mpp_buffer_group_limit_config(group, 100, 2), MPP_OK);
  MppBuffer a = nullptr, b = nullptr, c = nullptr;
  EXPECT_EQ(mpp_buffer_get(group, &a, 100), MPP_OK);
  EXPECT_NE(mpp_buffer_get(group, &c, 101), MPP_OK) << "larger than the limit";
  EXPECT_EQ(mpp_buffer_get(group, &b, 50), MPP_OK);
  EXPECT_NE(mpp_buffer_get(group, &c, 10), MPP_OK) << "third buffer of a group of two";
  // Usage adds up the bytes asked for, 100 + 50, and the two refused requests have left no trace
  // in it.
  EXPECT_EQ(mpp_buffer_group_usage(group), 150u);
  mpp_buffer_put(a);
  // Releasing one buffer frees its place in the group, so the request refused before now succeeds.
  EXPECT_EQ(mpp_buffer_get(group, &c, 10), MPP_OK);
  // The group outlives its handle while buffers are held.
  mpp_buffer_group_put(group);
  // Writing to b after the handle is gone shows that its memory is still there.
  memset(mpp_buffer_get_ptr(b), 7, 50);
  mpp_buffer_put(b);
  mpp_buffer_put(c);

  int fd = memfd_create("pic", 0);
  ASSERT_GE(fd, 0);
  // A new memfd is empty, and touching a mapping beyond the end of its file raises SIGBUS, so it
  // gets its size first.
  ASSERT_EQ(ftruncate(fd, 4096), 0);
  ASSERT_EQ(pwrite(fd, "JPEGDATA", 8, 100), 8);
  MppBufferInfo info{MPP_BUFFER_TYPE_DRM, 4096, nullptr, fd, 0};
  MppBuffer imported = nullptr;
  ASSERT_EQ(mpp_buffer_import_with_tag(nullptr, &info, &imported, "mpi_enc", "test"), MPP_OK);
  EXPECT_EQ(memcmp(static_cast<char*>(mpp_buffer_get_ptr(imported)) + 100, "JPEGDATA", 8), 0);
  // The import keeps the caller's descriptor number, and closing it remains the caller's job,
  // after the buffer is released.
  EXPECT_EQ(mpp_buffer_get_fd(imported), fd);
  mpp_buffer_put(imported);
  close(fd);
}

// Mappings of imported descriptors are kept across imports: a descriptor
// number closed and given to another buffer must show that buffer's bytes,
// and a mapping still held must survive the release of another import.
TEST(MppBuffers, ReimportedDescriptorNumberShowsTheNewBuffer) {
  const size_t size = 8192;
  auto import = [&](int fd) {
    MppBufferInfo info{MPP_BUFFER_TYPE_DRM, size, nullptr, fd, 0};
    MppBuffer b = nullptr;
    EXPECT_EQ(mpp_buffer_import_with_tag(nullptr, &info, &b, "mpi_enc", "test"), MPP_OK);
    return b;
  };
  // Reads five bytes, the length of each marker word used in this test.
  auto bytes_at = [](MppBuffer b, size_t at) { return std::string(static_cast<char*>(mpp_buffer_get_ptr(b)) + at, 5); };

  int first = memfd_create("first", 0);
  ASSERT_GE(first, 0);
  ASSERT_EQ(ftruncate(first, long(size)), 0);
  ASSERT_EQ(pwrite(first, "FIRST", 5, 4000), 5);
  // Two imports of one descriptor, so that releasing the first can show whether the second loses
  // its mapping.
  MppBuffer a = import(first), b = import(first);
  ASSERT_TRUE(a && b);
  mpp_buffer_put(a);
  EXPECT_EQ(bytes_at(b, 4000), "FIRST") << "a mapping still held stays mapped";
  ASSERT_EQ(pwrite(first, "AGAIN", 5, 4000), 5);
  EXPECT_EQ(bytes_at(b, 4000), "AGAIN") << "the mapping is shared with the file";
  mpp_buffer_put(b);
  close(first);

  // The lowest free number comes back: the same descriptor, another file.
  int second = memfd_create("second", 0);
  // The premise of the test: POSIX hands out the lowest free number, so the new file gets the old
  // one. With another number a stale mapping could not be noticed.
  ASSERT_EQ(second, first);
  ASSERT_EQ(ftruncate(second, long(size)), 0);
  ASSERT_EQ(pwrite(second, "OTHER", 5, 4000), 5);
  MppBuffer c = import(second);
  ASSERT_TRUE(c);
  EXPECT_EQ(bytes_at(c, 4000), "OTHER");
  memcpy(static_cast<char*>(mpp_buffer_get_ptr(c)) + 10, "WRITE", 5);
  // The five bytes have no terminator, so the length is given when the string is built.
  char back[5] = {};
  ASSERT_EQ(pread(second, back, 5, 10), 5);
  EXPECT_EQ(std::string(back, 5), "WRITE") << "writes reach the buffer imported";
  mpp_buffer_put(c);
  close(second);
}

// The webcam bridge's calls: a dma-buf picture in, one JPEG out per put.
TEST(MppJpeg, PutFrameGetPacketGivesAJpegThatDecodesBackToThePicture) {
  const int w = 320, h = 240;
  MppCtx ctx = nullptr;
  MppApi* mpi = nullptr;
  ASSERT_EQ(mpp_create(&ctx, &mpi), MPP_OK);
  ASSERT_EQ(mpp_init(ctx, MPP_CTX_ENC, MPP_VIDEO_CodingMJPEG), MPP_OK);
  // Strides equal the size here too, matching the tightly packed picture that is written to the
  // descriptor below.
  MppEncPrepCfg prep{21, w, h, w, h, MPP_FMT_YUV420SP, 0};
  ASSERT_EQ(mpi->control(ctx, MPP_ENC_SET_PREP_CFG, &prep), MPP_OK);
  MppEncCodecCfg codec{};
  codec.coding = MPP_VIDEO_CodingMJPEG;
  codec.jpeg.change = MPP_ENC_JPEG_CFG_CHANGE_QP;
  codec.jpeg.quant = 4;
  ASSERT_EQ(mpi->control(ctx, MPP_ENC_SET_CODEC_CFG, &codec), MPP_OK);

  std::vector<uint8_t> picture = moving_nv12(w, h, 5);
  int fd = memfd_create("staging", 0);
  ASSERT_EQ(ftruncate(fd, long(picture.size())), 0);
  ASSERT_EQ(pwrite(fd, picture.data(), picture.size(), 0), long(picture.size()));
  MppBufferInfo info{MPP_BUFFER_TYPE_DRM, picture.size(), nullptr, fd, 0};
  MppBuffer buffer = nullptr;
  ASSERT_EQ(mpp_buffer_import_with_tag(nullptr, &info, &buffer, "mpi_enc", "test"), MPP_OK);
  MppFrame frame = nullptr;
  mpp_frame_init(&frame);
  mpp_frame_set_width(frame, w);
  mpp_frame_set_height(frame, h);
  mpp_frame_set_hor_stride(frame, w);
  mpp_frame_set_ver_stride(frame, h);
  mpp_frame_set_buffer(frame, buffer);
  ASSERT_EQ(mpi->encode_put_frame(ctx, frame), MPP_OK);
  MppPacket packet = nullptr;
  ASSERT_EQ(mpi->encode_get_packet(ctx, &packet), MPP_OK);
  auto* jpeg = static_cast<uint8_t*>(mpp_packet_get_pos(packet));
  std::vector<uint8_t> bytes(jpeg, jpeg + mpp_packet_get_length(packet));
  ASSERT_GT(bytes.size(), 6u);
  EXPECT_EQ(bytes[0], 0xFF);
  // FF D8 is the JPEG start of image marker, and the next marker begins with FF again.
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_EQ(bytes[2], 0xFF) << "a marker segment follows the start of image";
  mpp_packet_deinit(&packet);
  mpp_frame_deinit(&frame);
  mpp_buffer_put_with_caller(buffer, "test");
  close(fd);
  mpp_destroy(ctx);

  const std::string path = temp_file("p.jpg");
  save(path, bytes);
  std::string probe =
      command_output("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 " + path);
  EXPECT_EQ(probe, "mjpeg,320,240\n");

  // Back through the task-mode decoder.
  ASSERT_EQ(mpp_create(&ctx, &mpi), MPP_OK);
  ASSERT_EQ(mpp_init(ctx, MPP_CTX_DEC, MPP_VIDEO_CodingMJPEG), MPP_OK);
  MppBufferGroup group = nullptr;
  mpp_buffer_group_get_internal(&group, MPP_BUFFER_TYPE_ION);
  MppBuffer out_buf = nullptr;
  // Twice w * h is 153600 bytes, more than the 115200 that the NV12 picture takes.
  ASSERT_EQ(mpp_buffer_get(group, &out_buf, size_t(w) * h * 2), MPP_OK);
  mpp_frame_init(&frame);
  mpp_frame_set_buffer(frame, out_buf);
  // The packet is made directly over the vector, which therefore has to stay unchanged until the
  // decoding is done.
  mpp_packet_init(&packet, bytes.data(), bytes.size());
  MppTask task = nullptr;
  ASSERT_EQ(mpi->poll(ctx, MPP_PORT_INPUT, MPP_POLL_BLOCK), MPP_OK);
  ASSERT_EQ(mpi->dequeue(ctx, MPP_PORT_INPUT, &task), MPP_OK);
  mpp_task_meta_set_packet(task, KEY_INPUT_PACKET, packet);
  mpp_task_meta_set_frame(task, KEY_OUTPUT_FRAME, frame);
  ASSERT_EQ(mpi->enqueue(ctx, MPP_PORT_INPUT, task), MPP_OK);
  ASSERT_EQ(mpi->poll(ctx, MPP_PORT_OUTPUT, MPP_POLL_BLOCK), MPP_OK);
  ASSERT_EQ(mpi->dequeue(ctx, MPP_PORT_OUTPUT, &task), MPP_OK);
  MppFrame got = nullptr;
  ASSERT_EQ(mpp_task_meta_get_frame(task, KEY_OUTPUT_FRAME, &got), MPP_OK);
  EXPECT_EQ(mpp_frame_get_errinfo(got), 0u);
  // The test gave this frame a buffer but no size, so the sizes read here were filled in by the
  // decoder.
  EXPECT_EQ(mpp_frame_get_width(got), 320u);
  EXPECT_EQ(mpp_frame_get_hor_stride(got), 320u);
  EXPECT_EQ(mpp_frame_get_ver_stride(got), 240u);
  // Read from the caller's own buffer, which shows that the picture was decoded into the storage
  // supplied with the task. Indexing without a stride relies on the 320 checked above.
  auto* y = static_cast<uint8_t*>(mpp_buffer_get_ptr(out_buf));
  double diff = 0;
  for (int i = 0; i < w * h; ++i) diff += std::abs(int(y[i]) - int(picture[i]));
  EXPECT_LT(diff / (w * h), 10.0);
  ASSERT_EQ(mpi->enqueue(ctx, MPP_PORT_OUTPUT, task), MPP_OK);
  mpp_packet_deinit(&packet);
  mpp_frame_deinit(&frame);
  mpp_buffer_put(out_buf);
  mpp_buffer_group_put(group);
  mpp_destroy(ctx);
}

// Output storage is reused from picture to picture: each packet holds its
// own picture's JPEG, a packet still held is never written over, and a
// packet may outlive its context.
TEST(MppJpeg, EachPacketHoldsItsOwnPictureWhileHeld) {
  const int w = 96, h = 64;
  auto open_encoder = [&](MppCtx* ctx, MppApi** mpi) {
    ASSERT_EQ(mpp_create(ctx, mpi), MPP_OK);
    ASSERT_EQ(mpp_init(*ctx, MPP_CTX_ENC, MPP_VIDEO_CodingMJPEG), MPP_OK);
    MppEncPrepCfg prep{21, w, h, w, h, MPP_FMT_YUV420SP, 0};
    ASSERT_EQ((*mpi)->control(*ctx, MPP_ENC_SET_PREP_CFG, &prep), MPP_OK);
  };
  // One picture through put-frame/get-packet; the packet stays the caller's.
  auto encode = [&](MppCtx ctx, MppApi* mpi, int n) {
    std::vector<uint8_t> picture = moving_nv12(w, h, n);
    // Plain memory this time, with a pointer and no descriptor. The picture is local to this call,
    // so the encoder must be done with it before the lambda returns.
    MppBufferInfo info{MPP_BUFFER_TYPE_NORMAL, picture.size(), picture.data(), -1, 0};
    MppBuffer buffer = nullptr;
    EXPECT_EQ(mpp_buffer_import_with_tag(nullptr, &info, &buffer, "mpi_enc", "test"), MPP_OK);
    MppFrame frame = nullptr;
    mpp_frame_init(&frame);
    mpp_frame_set_buffer(frame, buffer);
    // The frame has to keep the buffer alive by itself from here on, as the encoder reads it after
    // this release.
    mpp_buffer_put(buffer);
    EXPECT_EQ(mpi->encode_put_frame(ctx, frame), MPP_OK);
    mpp_frame_deinit(&frame);
    MppPacket packet = nullptr;
    EXPECT_EQ(mpi->encode_get_packet(ctx, &packet), MPP_OK);
    return packet;
  };
  auto bytes = [](MppPacket p) {
    auto* d = static_cast<uint8_t*>(mpp_packet_get_pos(p));
    return std::vector<uint8_t>(d, d + mpp_packet_get_length(p));
  };

  // What each picture encodes to, each in a context of its own.
  std::vector<std::vector<uint8_t>> expected;
  for (int n : {1, 40}) {
    MppCtx ctx = nullptr;
    MppApi* mpi = nullptr;
    open_encoder(&ctx, &mpi);
    MppPacket p = encode(ctx, mpi, n);
    ASSERT_NE(p, nullptr);
    expected.push_back(bytes(p));
    mpp_packet_deinit(&p);
    mpp_destroy(ctx);
  }
  // If both pictures encoded to the same bytes, the comparisons below could not tell a packet that
  // was overwritten.
  ASSERT_NE(expected[0], expected[1]);

  MppCtx ctx = nullptr;
  MppApi* mpi = nullptr;
  open_encoder(&ctx, &mpi);
  MppPacket held = encode(ctx, mpi, 1);
  MppPacket next = encode(ctx, mpi, 40);
  ASSERT_TRUE(held && next);
  // Checked only after the second picture was encoded, as that is when shared storage would have
  // been overwritten.
  EXPECT_EQ(bytes(held), expected[0]) << "a held packet is not written over";
  EXPECT_EQ(bytes(next), expected[1]);
  mpp_packet_deinit(&held);
  mpp_packet_deinit(&next);
  // With the earlier packets released, their storage can be used again. Alternating the pictures
  // makes leftover bytes of the one before show up as a difference.
  for (int n : {40, 1, 40}) {  // storage given back and taken again
    MppPacket p = encode(ctx, mpi, n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(bytes(p), expected[n == 1 ? 0 : 1]) << "picture " << n;
    // The size must be that of this JPEG, not of a larger block of storage behind it.
    EXPECT_EQ(mpp_packet_get_size(p), mpp_packet_get_length(p));
    mpp_packet_deinit(&p);
  }
  MppPacket last = encode(ctx, mpi, 1);
  // The context goes first and the packet is read afterwards, so its bytes cannot be storage that
  // is freed along with the context.
  mpp_destroy(ctx);
  EXPECT_EQ(bytes(last), expected[0]) << "a packet outlives its context";
  mpp_packet_deinit(&last);
}

}  // namespace
