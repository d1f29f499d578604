/*
 * Runs the real HDMI display and sound modules on a simulated display and card, and keeps what
 * reached them for the tests to read. The display thread's plane updates pass through the
 * simulated display, which copies each ring picture shown into a bounded history under a mutex.
 * Test threads read that history and its counters, after waiting for the shown count to catch up
 * with the ring's write count.
 */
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

int ShownPictures::setPlane(int fd, uint32_t plane, uint32_t crtc, uint32_t fb_id, uint32_t flags, int32_t crtc_x,
                            int32_t crtc_y, uint32_t crtc_w, uint32_t crtc_h, uint32_t src_x, uint32_t src_y,
                            uint32_t src_w, uint32_t src_h) {
  const int rc =
      KmsSim::setPlane(fd, plane, crtc, fb_id, flags, crtc_x, crtc_y, crtc_w, crtc_h, src_x, src_y, src_w, src_h);
  const _DrmDisplayStruct* d = kovavesk_hdmitx_display_record();
  // A refused update showed nothing, and the still picture does not come from the ring, so neither
  // is counted.
  if (rc != 0 || fb_id == d->still.fb_id) return rc;
  // Called by the display thread while the slot is popped: its record holds.
  const DrmDisplayBuffer& slot = d->ring[d->read_count.load() % kDrmRingSlots];
  RingFrame f;
  uint32_t w = 0, h = 0;
  if (!planePicture(&f.nv12, &w, &h)) return rc;
  f.width = int(w);
  f.height = int(h);
  f.fourcc = int(slot.fourcc);
  f.stamp = slot.dts;
  std::lock_guard<std::mutex> lock(shown_mutex_);
  shown_.push_back(std::move(f));
  // The history is bounded but count_ goes on rising, so count() can exceed the pictures last() is
  // able to return.
  if (shown_.size() > size_t(kDrmRingSlots - 1)) shown_.pop_front();
  ++count_;
  // A framebuffer other than the slot's own means the picture was scanned out from a producer's
  // buffer, without a copy.
  in_place_ += fb_id != slot.fb_id;
  return rc;
}

int64_t ShownPictures::count() const {
  std::lock_guard<std::mutex> lock(shown_mutex_);
  return count_;
}

int64_t ShownPictures::inPlace() const {
  std::lock_guard<std::mutex> lock(shown_mutex_);
  return in_place_;
}

std::vector<RingFrame> ShownPictures::last(size_t n) const {
  std::lock_guard<std::mutex> lock(shown_mutex_);
  // Asking for more than is kept gives all of it: with 5 kept, n = 2 starts at 3 and n = 9 starts
  // at 0.
  const size_t from = shown_.size() - std::min(n, shown_.size());
  return std::vector<RingFrame>(shown_.begin() + long(from), shown_.end());
}

RealOutputs::RealOutputs(bool card) {
  // The port and the simulated card must be in place before the init calls that follow, which
  // start the modules meant to use them.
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
  // The port is taken away last, since the display module may use it until its uninit returns.
  kms_use_port(nullptr);
}

// The display looks for its card 3 s after start, then every 0.8 s.
bool RealOutputs::connect() {
  root_.writeFile("/dev/dri/card0", "");
  return eventually([] { return kovavesk_hdmitx_display_is_connected(); }, 20s);
}

int64_t RealOutputs::framesShownInPlace() const { return display_.inPlace(); }

int64_t RealOutputs::framesPushed() const { return kovavesk_hdmitx_display_record()->write_count.load(); }

RingFrame RealOutputs::lastFrame() const {
  const std::vector<RingFrame> last = lastFrames(1);
  return last.empty() ? RingFrame{} : last[0];
}

std::vector<RingFrame> RealOutputs::lastFrames(size_t n) const {
  // The result is not checked: after 5 s the caller gets whatever has been shown, which may be
  // nothing.
  eventually([&] { return display_.count() >= framesPushed(); }, 5s);
  return display_.last(n);
}

std::string RealOutputs::played() const { return card_->played(0); }

}  // namespace ndi_outputs
