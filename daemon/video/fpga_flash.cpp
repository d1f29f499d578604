// Hand-over of the FPGA's configuration flash to the processor, for the
// firmware-update receiver. Two GPIO lines switch the flash's bus; the SPI-NOR
// driver module then presents it as an MTD device. Both go through the shell,
// as the device's tools do; paths inside the commands follow the device root.
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>

#include "devroot.h"
#include "fpga_link.h"

extern char** environ;

namespace {

bool g_flash_driver_loaded = false;  // the module is inserted at most once per process

// Quotes a path for the shell unless it is made only of characters the shell
// takes literally.
std::string shellWord(const std::string& s) {
  bool plain = !s.empty();
  for (char c : s)
    if (!(isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-')) plain = false;
  if (plain) return s;
  std::string quoted = "'";
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs one command line through "sh" found on PATH and waits for it.
void runShell(const std::string& command) {
  char sh[] = "sh", dash_c[] = "-c";
  std::string text = command;
  char* argv[] = {sh, dash_c, text.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, argv, environ) != 0) {
    printf("can't run: %s\r\n", command.c_str());
    return;
  }
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void setGpio(int line, int value) {
  const std::string path = "/sys/class/gpio/gpio" + std::to_string(line) + "/value";
  runShell("echo " + std::to_string(value) + " > " + shellWord(device_path(path)));
}

}  // namespace

void FPGA_HoldFlashAccess(void) {
  setGpio(106, 0);
  setGpio(154, 0);
  if (!g_flash_driver_loaded) {
    g_flash_driver_loaded = true;
    runShell("insmod " + shellWord(device_path("/system/lib/modules/m25p80.ko")));
  }
}

void FPGA_ReleaseFlashAccess(void) {
  setGpio(106, 1);
  setGpio(154, 1);
}

void FPGA_ForgetFlashDriver(void) { g_flash_driver_loaded = false; }
