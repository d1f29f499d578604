// The modules behind the NDI receive path, as the device has them: the HDMI
// output with its frame ring on the simulated display, the hardware decoder
// (the codec library) and the HDMI output's sound on a simulated card, in a
// fresh device root. What the receive path produced is read back from them.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device_root.h"
#include "kms_sim.h"

class AlsaSim;

namespace ndi_outputs {

constexpr int kOutWidth = 1920, kOutHeight = 1080;

// A picture as the display scanned it out of its ring slot (its own buffer,
// or a decoder's it shows in place): 1920 x 1080 NV12.
struct RingFrame {
  int width = 0, height = 0, fourcc = 0;
  uint64_t stamp = 0;
  std::vector<uint8_t> nv12;
};

// The simulated display, keeping the last 119 ring pictures it showed as it
// showed them (a decoder's buffer is given back once off screen).
class ShownPictures : public KmsSim {
 public:
  int setPlane(int fd, uint32_t plane, uint32_t crtc, uint32_t fb_id, uint32_t flags, int32_t crtc_x, int32_t crtc_y,
               uint32_t crtc_w, uint32_t crtc_h, uint32_t src_x, uint32_t src_y, uint32_t src_w,
               uint32_t src_h) override;
  int64_t count() const;
  int64_t inPlace() const;  // how many were shown from a producer's buffer
  std::vector<RingFrame> last(size_t n) const;

 private:
  mutable std::mutex shown_mutex_;
  std::deque<RingFrame> shown_;
  int64_t count_ = 0, in_place_ = 0;
};

class RealOutputs {
 public:
  // Starts the HDMI output and its sound and waits until the display is set
  // up (a few seconds after start, as on the device); without `card`, the
  // display card's node is missing until connect() puts it in place.
  explicit RealOutputs(bool card = true);
  ~RealOutputs();
  RealOutputs(const RealOutputs&) = delete;
  RealOutputs& operator=(const RealOutputs&) = delete;

  bool connect();
  int64_t framesPushed() const;        // pictures the producers have put into the ring
  int64_t framesShownInPlace() const;  // shown from the decoder's buffers, not copied into a slot
  RingFrame lastFrame() const;         // the last of them shown
  // The last n of them shown (at most 119), oldest first, once the display
  // has shown as many as were pushed (or a few seconds passed).
  std::vector<RingFrame> lastFrames(size_t n) const;
  std::string played() const;  // every byte the HDMI output's card played

 private:
  TempDeviceRoot root_;
  ShownPictures display_;
  std::unique_ptr<AlsaSim> card_;
};

}  // namespace ndi_outputs
