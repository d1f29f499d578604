// The simulated HDMI chips reached in this process through the driver's port
// (daemon/hdmichip/gsv_port.h): each request and line change is a call into
// the simulator instead of a message on a socket, with the same bytes and
// answers.
#pragma once
#include <vector>

#include "gsv_port.h"
#include "hdmichip_sim.h"

class HdmiChipSimPort : public GsvPort {
 public:
  explicit HdmiChipSimPort(HdmiChipSim& sim) : sim_(sim) {}
  ~HdmiChipSimPort() override;

  int open(int node, const std::string& path) override;
  void close(int node) override;
  long write(int node, const uint8_t* buf, size_t length) override;
  long read(int node, uint8_t* buf, size_t length) override;
  int gpioWrite(int gpio, int level) override;

 private:
  HdmiChipSim& sim_;
  bool open_[3] = {false, false, false};
  // A read head's answer, until the read() that takes it; -1: none.
  int pending_[3] = {-1, -1, -1};
  uint8_t answer_[3][1024];
};

// The process's own simulated chips (controld under DEVICE_SIM with
// DEVICE_SIM_HDMICHIP set): the board's default scenario in the device root
// named by DEVICE_ROOT, scripted through its "dev/hdmichip.ctl" as the
// hdmichip_sim program is. Made on first use.
GsvPort& HdmiChipSim_Port();
