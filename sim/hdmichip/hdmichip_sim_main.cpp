// hdmichip_sim <root>: the seven HDMI chips behind the bridge nodes of a
// device root, scripted one command a line through the FIFO
// <root>/dev/hdmichip.ctl:
//   input <n> <1080p60|1080p50|1080i60|1080i50|720p60|480p60|2160p30|2160p60> [deep 30|36] [dvi]
//         [hdcp 14|22] [nolock] [ycbcr444|ycbcr422|ycbcr420] [bt601|bt709] [quant <0-3>]
//         [hdmivic <1-4>] [clock <+-MHz>] [channels <2-8>] [fs <IEC code>] [noaudio] [avmute]
//   input <n> off
//   clock-after <polls>       status polls after hot-plug high until the clock comes (3)
//   pll <count>               what the chips' PLL calibration reads (140)
//   output <n> <MHz> [x2]|off the FPGA's parallel bus into output chip n (148); x2: two pixels a clock
//   sink <n> on|off           the output connector's hot-plug pin and DDC
//   stats <file>              request and connection counts, chip resets, EDID reads
//   outputs <file>            what each output sends (TMDS, scrambling, SCDC, packets)
//   log <file>                the last 100000 GPIO changes, connections and requests
//   clear-log
// By default inputs 0-3 carry 1080p60 RGB full range with 48 kHz stereo. The
// EDID each input's source read is kept in <root>/sim/hdmichip/input<n>.edid.
// Flagged requests are printed as they come.
#include <signal.h>

#include <cstdio>
#include <string>

#include "hdmichip_control.h"
#include "hdmichip_sim.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: hdmichip_sim <device root>\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // Blocked before any thread starts, so only the wait below takes them:
  // each stop signal a service manager or a terminal sends ends it in order.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&stopSignals, sig);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  const std::string root = argv[1];
  HdmiChipSim sim(root);
  HdmiChipSim_SetBoardDefaults(sim, root);
  if (!sim.start()) return 1;
  const std::string fifo = root + "/dev/hdmichip.ctl";
  HdmiChipControl control;
  if (!control.start(sim, fifo)) return 1;
  printf("hdmichip_sim: serving %s/dev/gsv0..2, commands through %s\n", root.c_str(), fifo.c_str());
  int signal = 0;
  sigwait(&stopSignals, &signal);
  control.stop();
  sim.stop();
  printf("%s", sim.stats().c_str());
  return 0;
}
