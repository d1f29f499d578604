// The NDI sender in one process, discovery and receive in another, in a
// private network namespace with only loopback and a link named eth0 up.
// What crossed the wire is decoded by the hardware decoder into the HDMI
// output's frame ring on the simulated display and compared with ffmpeg's
// decode of the source; the sound plays on the HDMI output's mixer to a
// simulated card.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

extern "C" {
#include <libavutil/md5.h>
}

#include "audio_samples.h"
#include "castkit_api.h"
#include "command.h"
#include "ndi/ndi_script.h"
#include "ndi_discovery.h"
#include "ndi_real_outputs.h"
#include "ndi_rx_output.h"
#include "ndi_testkit.h"
#include "peer_process.h"

using namespace std::chrono_literals;

namespace {

const char kName[] = "KOVA 192.168.1.20";
constexpr int kVolume = 20;

// The programme as the device sends it: 1080p60, about 8 Mbit/s, a key frame
// (with its parameter sets) every 30 frames; and a 1 kHz AAC sine.
struct Programme {
  std::string h264;
  std::vector<std::vector<uint8_t>> units;
};
const Programme& programme() {
  static Programme* p = [] {
    auto* made = new Programme;
    made->h264 = make_h264_clip(1920, 1080, 60, 120, 30, 8000);
    made->units = ndi_script::splitAccessUnits(read_file(made->h264));
    return made;
  }();
  return *p;
}

class NdiTwoProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    const CommandResult link = run_command(
        "ip link add eth0 type veth peer name eth0p && ip addr add 192.168.1.20/24 dev eth0 && "
        "ip link set eth0 up 2>&1");
    ASSERT_EQ(link.status, 0) << link.output;
    peer_ = std::make_unique<SenderPeer>(SENDER_PEER,
                                         std::vector<std::string>{programme().h264, aac_sine_clip().adts_path, "60"});
    ASSERT_EQ(peer_->waitReady(20000), kName);
  }
  void TearDown() override {
    kovavesk_ndi_rx_ctrl_disconnect_source();
    if (peer_) {
      EXPECT_EQ(peer_->stop(), 0);
    }
    run_command("ip link del eth0");
  }
  std::unique_ptr<SenderPeer> peer_;
};

// The MD5 of each frame ffmpeg decodes from the clip, as NV12.
std::vector<std::string> frameMd5s(const std::string& path) {
  const CommandResult r = run_command("ffmpeg -nostdin -hide_banner -loglevel error -f h264 -i '" + path +
                                      "' -pix_fmt nv12 -f framemd5 - 2>&1");
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<std::string> md5s;
  std::istringstream in(r.output);
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') md5s.push_back(l.substr(l.rfind(',') + 2));
  return md5s;
}

std::string md5Of(const std::vector<uint8_t>& bytes) {
  uint8_t sum[16];
  av_md5_sum(sum, bytes.data(), bytes.size());
  char hex[33];
  for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", sum[i]);
  return hex;
}

// Level and pitch of 48 kHz stereo S16 sound over frames [from, from + n),
// in blocks of 1024 frames (what the HDMI output writes at a time). Blocks
// of exact silence (the output's fill when no sound came in time) are
// counted and left out.
constexpr size_t kBlock = 1024;
struct Sound {
  double left_rms = 0, right_rms = 0, left_hz = 0, right_hz = 0;
  size_t blocks = 0, silent_blocks = 0;
};
// The median of the blocks' crossing counts as a pitch: a block the output
// spliced after a late arrival gains a crossing or two, which a mean over the
// second would spread into a pitch error.
double medianHz(std::vector<int> crossings) {
  if (crossings.empty()) return 0;
  std::nth_element(crossings.begin(), crossings.begin() + long(crossings.size() / 2), crossings.end());
  // A block has kBlock - 1 sample pairs in which to cross.
  return crossings[crossings.size() / 2] / (double(kBlock - 1) / 48000) / 2;
}

Sound soundOf(const std::string& bytes, size_t from, size_t n) {
  Sound s;
  if (bytes.size() / 4 < from + n) return s;
  std::vector<int16_t> pcm(bytes.size() / 2);
  std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
  double l2 = 0, r2 = 0;
  std::vector<int> lx, rx;
  for (size_t b = from; b + kBlock <= from + n; b += kBlock) {
    ++s.blocks;
    if (std::all_of(pcm.begin() + long(2 * b), pcm.begin() + long(2 * (b + kBlock)),
                    [](int16_t v) { return v == 0; })) {
      ++s.silent_blocks;
      continue;
    }
    int l_cross = 0, r_cross = 0;
    for (size_t i = b; i < b + kBlock; ++i) {
      const double l = pcm[2 * i], r = pcm[2 * i + 1];
      l2 += l * l;
      r2 += r * r;
      l_cross += i > b && (pcm[2 * (i - 1)] < 0) != (l < 0);
      r_cross += i > b && (pcm[2 * (i - 1) + 1] < 0) != (r < 0);
    }
    lx.push_back(l_cross);
    rx.push_back(r_cross);
  }
  const double frames = double((s.blocks - s.silent_blocks) * kBlock);
  if (frames == 0) return s;
  s.left_rms = std::sqrt(l2 / frames);
  s.right_rms = std::sqrt(r2 / frames);
  s.left_hz = medianHz(lx);
  s.right_hz = medianHz(rx);
  return s;
}

// The engine's gain for a volume index, read off its volume call.
double gainOf(int index) {
  int16_t probe[2] = {10000, 10000};
  audio_volume_ctrl_cal_pcm_with_volume(AV_PCM_FORMAT_S16LE, reinterpret_cast<unsigned char*>(probe), 4, index);
  return probe[0] / 10000.0;
}

}  // namespace

TEST_F(NdiTwoProcess, AnotherProcessFindsTheSenderByNameWithItsPictureAndRate) {
  _ndi_sources_t* list = nullptr;
  unsigned count = 0;
  castkit_ndi_find_source(&list, &count, 3);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(list[0].name, kName);
  EXPECT_EQ(std::string(list[0].address).rfind("127.0.0.1:", 0), 0u);
  EXPECT_EQ(list[0].fourcc, 0x34363248u);  // "H264"
  EXPECT_EQ(list[0].width, 1920);
  EXPECT_EQ(list[0].height, 1080);
  EXPECT_FLOAT_EQ(list[0].fps, 60.0f);
  const _ndi_sources_t* row = ndi_get_ndi_found_source_v2(kName);
  ASSERT_NE(row, nullptr) << "the receive side's list has it too";
  EXPECT_EQ(row->fourcc, 0x34363248u);
}

// Every picture the receive path put into the HDMI output's ring is a
// frame of the source, bit for bit (a 1080p picture is decoded as 1088 lines
// and cut, not scaled), and they come in the source's order, also when the
// decoder falls behind on a busy machine: the units left out then run up to
// a key frame, so no picture is decoded from missing references.
TEST_F(NdiTwoProcess, WhatCrossedTheWireDecodesFrameForFrameAsTheSource) {
  ndi_outputs::RealOutputs outputs;
  _ndi_sources_t* list = nullptr;
  unsigned count = 0;
  castkit_ndi_find_source(&list, &count, 3);
  ASSERT_EQ(count, 1u);
  ASSERT_EQ(kovavesk_ndi_rx_ctrl_connect_source(const_cast<char*>(kName)), 1);
  ASSERT_TRUE(eventually([&] { return outputs.framesPushed() >= 30; }, 30000ms, 10ms));
  kovavesk_ndi_rx_ctrl_disconnect_source();
  const std::vector<ndi_outputs::RingFrame> shown = outputs.lastFrames(size_t(outputs.framesPushed()));
  ASSERT_GE(shown.size(), 30u);
  const std::vector<std::string> source = frameMd5s(programme().h264);
  ASSERT_EQ(source.size(), programme().units.size());
  size_t previous = source.size();
  for (size_t k = 0; k < shown.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(shown[k].width, 1920);
    ASSERT_EQ(shown[k].height, 1080);
    const auto at = std::find(source.begin(), source.end(), md5Of(shown[k].nv12));
    ASSERT_NE(at, source.end()) << "a picture that is no frame of the source";
    const size_t index = size_t(at - source.begin());
    if (previous != source.size()) {
      const size_t step = (index + source.size() - previous) % source.size();
      EXPECT_TRUE(step > 0 && step < source.size() / 2) << "frame " << index << " after " << previous;
    }
    previous = index;
  }
}

TEST_F(NdiTwoProcess, TheSoundPlaysOnBothSidesOfTheHdmiOutputAtTheVolume) {
  ndi_outputs::RealOutputs outputs;  // the receive path takes sound only while the HDMI output is up
  _ndi_sources_t* list = nullptr;
  unsigned count = 0;
  castkit_ndi_find_source(&list, &count, 3);
  ASSERT_EQ(count, 1u);
  ASSERT_EQ(kovavesk_ndi_rx_audio_set_volume(kVolume), kVolume);
  ASSERT_EQ(kovavesk_ndi_rx_ctrl_connect_source(const_cast<char*>(kName)), 1);
  // A second of sound (48 blocks), from a second and a half after its start.
  auto firstSound = [](const std::string& played) {
    size_t i = 0;
    while (i + 1 < played.size() && played[i] == 0 && played[i + 1] == 0) i += 2;
    return i / 4;
  };
  std::string played;
  ASSERT_TRUE(eventually(
      [&] {
        played = outputs.played();
        return played.size() / 4 >= firstSound(played) + 121 * kBlock;
      },
      15000ms, 10ms));
  kovavesk_ndi_rx_ctrl_disconnect_source();
  const size_t from = firstSound(played) / kBlock * kBlock + 72 * kBlock;
  const Sound heard = soundOf(played, from, 48 * kBlock);
  // On a loaded machine late blocks leave gaps (the output fills them with
  // silence; 15 of 48 were seen with the whole suite running beside it); most
  // must be sound, and level and pitch are measured on the sound.
  EXPECT_LT(heard.silent_blocks, heard.blocks / 2);
  // The reference: ffmpeg's own decode of the clip the peer sends, away from
  // its ends, scaled by the engine's gain for the volume.
  const std::string ref_path = temp_dir() + "/sine.s16";
  ASSERT_EQ(run_command("ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + aac_sine_clip().adts_path +
                        "' -f s16le -ac 2 -ar 48000 '" + ref_path + "'")
                .status,
            0);
  const std::vector<uint8_t> ref_bytes = read_file(ref_path);
  const Sound ref = soundOf(std::string(ref_bytes.begin(), ref_bytes.end()), 24 * kBlock, 48 * kBlock);
  const double gain = gainOf(kVolume);
  ASSERT_GT(ref.left_rms, 1000);
  EXPECT_NEAR(heard.left_rms, ref.left_rms * gain, ref.left_rms * gain * 0.05);
  EXPECT_NEAR(heard.right_rms, ref.right_rms * gain, ref.right_rms * gain * 0.05);
  EXPECT_NEAR(heard.left_hz, 1000, 30);
  EXPECT_NEAR(heard.right_hz, 1000, 30);
}
