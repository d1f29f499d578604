// The engine's programme capture and multiview previews on the simulated
// capture nodes, and what they show, for the take tests here and the
// programme stream test.
#pragma once
#include <string>

#include "device_root.h"
#include "hdmi_capture.h"

// Puts stand-ins for media-ctl and v4l2-ctl that do nothing first on PATH;
// returns the PATH before.
std::string quietCaptureTools(const TempDeviceRoot& root);

// The engine's programme capture (under its supervisor) and multiview
// previews on the simulated capture nodes; the programme frames' centre
// colour is noted as they come. One at a time in a process.
class ProgrammeCaptures {
 public:
  // False when the previews or the capture did not start.
  bool start();
  void stop();
  // A programme frame after now shows `input`'s colour at its centre (15 s at most).
  bool programmeShows(int input);
  // The programme window of the multiview previews shows `input` (15 s at most).
  bool programmeWindowShows(int input);

 private:
  _InputVideoDevStruct programme_;
};
