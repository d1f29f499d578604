#include "ndi_real_outputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "alsa_sim.h"
#include "drm_display.h"
#include "hdmitx_audio.h"
#include "hdmitx_display.h"
#include "kms_port.h"
#include "ndi_testkit.h"

using namespace std::chrono_literals;

namespace ndi_outputs {

RealOutputs::RealOutputs(bool card) {
  kms_use_port(&display_);
  SimCardConfig hdmi;
  hdmi.number = 0;
  hdmi.id = "rockchiphdmi";
  card_ = std::make_unique<AlsaSim>(root_.root(), std::vector<SimCardConfig>{hdmi});
  EXPECT_EQ(kovavesk_hdmitx_display_init(), 0);
  EXPECT_EQ(kovavesk_hdmitx_audio_out_init(), 1);
  if (card) EXPECT_TRUE(connect());
}

RealOutputs::~RealOutputs() {
  kovavesk_hdmitx_audio_out_uninit();
  kovavesk_hdmitx_display_uninit();
  kms_use_port(nullptr);
}

// The display looks for its card 3 s after start, then every 0.8 s.
bool RealOutputs::connect() {
  root_.writeFile("/dev/dri/card0", "");
  return eventually([] { return kovavesk_hdmitx_display_is_connected(); }, 20s);
}

int64_t RealOutputs::framesPushed() const { return kovavesk_hdmitx_display_record()->write_count.load(); }

RingFrame RealOutputs::lastFrame() const {
  const std::vector<RingFrame> last = lastFrames(1);
  return last.empty() ? RingFrame{} : last[0];
}

std::vector<RingFrame> RealOutputs::lastFrames(size_t n) const {
  const _DrmDisplayStruct* d = kovavesk_hdmitx_display_record();
  const int64_t count = d->write_count.load();
  const int64_t first = std::max<int64_t>(0, count - std::min<int64_t>(int64_t(n), kDrmRingSlots - 1));
  std::vector<RingFrame> frames;
  for (int64_t i = first; i < count; ++i) {
    const DrmDisplayBuffer& slot = d->ring[i % kDrmRingSlots];
    RingFrame f;
    f.width = int(slot.frame_width);
    f.height = int(slot.frame_height);
    f.fourcc = int(slot.fourcc);
    f.stamp = slot.dts;
    f.nv12.assign(slot.map, slot.map + std::min<size_t>(slot.map_size, size_t(kOutWidth) * kOutHeight * 3 / 2));
    frames.push_back(std::move(f));
  }
  return frames;
}

std::string RealOutputs::played() const { return card_->played(0); }

}  // namespace ndi_outputs
