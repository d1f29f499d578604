// The modules behind the NDI receive path, as the device has them: the HDMI
// output with its frame ring on the simulated display, the hardware decoder
// (the codec library) and the HDMI output's sound on a simulated card, in a
// fresh device root. What the receive path produced is read back from them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device_root.h"
#include "kms_sim.h"

class AlsaSim;

namespace ndi_outputs {

constexpr int kOutWidth = 1920, kOutHeight = 1080;

// A picture as the display reads it from its ring slot: 1920 x 1080 NV12.
struct RingFrame {
  int width = 0, height = 0, fourcc = 0;
  uint64_t stamp = 0;
  std::vector<uint8_t> nv12;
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
  int64_t framesPushed() const;  // pictures the producers have put into the ring
  RingFrame lastFrame() const;   // the last of them
  // The last n of them (at most the ring's 119 that wait), oldest first;
  // while producers push, the oldest may already be overwritten.
  std::vector<RingFrame> lastFrames(size_t n) const;
  std::string played() const;  // every byte the HDMI output's card played

 private:
  TempDeviceRoot root_;
  KmsSim display_;
  std::unique_ptr<AlsaSim> card_;
};

}  // namespace ndi_outputs
