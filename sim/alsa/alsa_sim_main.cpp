// alsa_sim_setup <device root>: lays out the device's sound cards as simulated
// cards under the device root and prints the ALSA configuration file to name
// in ALSA_CONFIG_PATH. Card 0 is the HDMI output ("rockchiphdmi"), card 1 the
// programme capture ("rockchiprk356_1", a 1 kHz tone); both are paced and keep
// no played bytes, so a long run does not fill the disk, unless
// KV_SIM_HDMI_SOUND_RECORD is set: then the HDMI output's bytes are kept (a
// test hears what the device played).
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "alsa_sim.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: alsa_sim_setup <device root>\n");
    return 2;
  }
  SimCardConfig hdmi;
  hdmi.number = 0;
  hdmi.id = "rockchiphdmi";
  hdmi.longname = "rockchip-hdmi";
  hdmi.rates = "44100 48000";
  hdmi.formats = "S16_LE";
  hdmi.record = std::getenv("KV_SIM_HDMI_SOUND_RECORD") != nullptr;
  SimCardConfig programme;
  programme.number = 1;
  programme.id = "rockchiprk356_1";
  programme.longname = "rockchip-rk3568-1";
  programme.playback = false;
  programme.capture = true;
  programme.rates = "48000";
  programme.formats = "S16_LE";
  programme.record = false;
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  AlsaSim sim(argv[1], {hdmi, programme});
  printf("%s\n", sim.configPath().c_str());
  return 0;
}
