/*
 * Brings the daemon's settings, clock and layer code up on a simulated FPGA inside the test
 * process, and detaches it again. The port is set before the link is opened, and the layers are
 * refreshed only after their settings are filled in, so that the refresh sends the wanted picture.
 */
#include "simulated_fpga_daemon.h"

#include "file.h"
#include "fpga_link.h"
#include "layers.h"
#include "out_format.h"
#include "settings.h"
#include "take.h"

namespace {

void placeFullScreen(LayerRecord* r, int input) {
  r->source = uint8_t(input);
  r->on = 1;
  r->cropX = r->cropY = r->windowX = r->windowY = 0;
  r->cropWidth = r->windowWidth = 1920;
  r->cropHeight = r->windowHeight = 1080;
}

}  // namespace

void DaemonOnSimulatedFpga::start(const TempDeviceRoot& root, int programmeInput, int presetInput) {
  root.writeFile("/sys/devices/platform/fe5d0000.i2c/i2c-4/4-002d/reset", "");
  root.writeFile(kClockGenNode, "");
  FPGA_UsePort(&fpga_);
  FPGA_ResetLinkState();
  FPGA_SpiOpen();
  SdData_MakeDir();
  Settings_ResetForTests();
  Settings_Init();
  ClockGen_Open();
  OutFmt_Apply(0, 10);
  UserSetting* u = GetUserSetting();
  for (int port = 0; port < 16; ++port) UserSetting_SetInputTiming(port, 10);
  u->workMode = 1;  // preset and programme
  u->transitionEffect = kEffectCut;
  placeFullScreen(&u->pgmLayer[0], programmeInput);
  placeFullScreen(&GetViewSetting()->pstLayer[0], presetInput);
  u->pgmLayer[1].on = 0;
  GetViewSetting()->pstLayer[1].on = 0;
  for (int n = 0; n < 2; ++n) {
    PgmLayer_Refresh(n, 0);
    PstLayer_Refresh(n, 0);
  }
}

void DaemonOnSimulatedFpga::stop() {
  ClockGen_Close();
  // The simulator is a member of this object, so the link must let go of it before it is
  // destroyed.
  FPGA_UsePort(nullptr);
  FPGA_ResetLinkState();
}
