// A display engine record set up on a simulated card, without its threads:
// tests drive pushes, pops and display steps themselves.
#pragma once
#include <cstdio>
#include <vector>

#include "device_root.h"
#include "drm_display.h"
#include "fourcc.h"
#include "kms_port.h"
#include "kms_sim.h"

struct SimDisplay {
  KmsSim sim;
  TempDeviceRoot root;
  _DrmDisplayStruct d;

  explicit SimDisplay(std::vector<drmModeModeInfo> modes = {}) {
    if (!modes.empty()) sim.setModes(modes);
    root.writeFile("/dev/dri/card0", "");
    kms_use_port(&sim);
    std::snprintf(d.dev_path, sizeof d.dev_path, "/dev/dri/card0");
    d.conn_id = 152;
    d.enc_id = 71;
    d.crtc_id = 85;
    d.fmtIndex = 1;
    d.assume_present = 1;
    d.pixel_format = FOURCC_NV12;
    d.fd = sim.open(root.prepare("/dev/dri/card0").c_str());
  }
  // 1 when set up; connected then as the hot-plug thread would set it.
  int setUp() {
    const int rc = drmdisplay_initDevRes(&d);
    if (rc == 1) d.connected.store(1);
    return rc;
  }
  ~SimDisplay() {
    drmdisplay_uninitDevRes(&d);
    if (d.fd >= 0) sim.close(d.fd);
    kms_use_port(nullptr);
  }
  std::vector<KmsEvent> planeSets() {
    std::vector<KmsEvent> out;
    for (const KmsEvent& e : sim.events())
      if (e.kind == KmsEvent::SetPlane) out.push_back(e);
    return out;
  }
};

// An NV12 picture of one grey level.
inline std::vector<char> grey_nv12(int w, int h, char level) {
  std::vector<char> p(size_t(w) * h * 3 / 2, char(128));
  std::fill(p.begin(), p.begin() + size_t(w) * h, level);
  return p;
}
