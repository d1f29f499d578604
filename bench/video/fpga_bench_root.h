// What the video benchmarks run the daemon's code in: a throw-away device
// root named by DEVICE_ROOT, the simulated FPGA on the link, the settings
// folders and fresh settings, and the daemon's output quiet (standard output
// to /dev/null), all for the object's life.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "file.h"
#include "fpga_link.h"
#include "fpga_sim.h"
#include "settings.h"

class FpgaBenchRoot {
 public:
  // The root is a fresh folder "kv-<name>-bench-XXXXXX" in the temporary folder.
  explicit FpgaBenchRoot(const std::string& name) {
    root_ = (std::filesystem::temp_directory_path() / ("kv-" + name + "-bench-XXXXXX")).string();
    if (!mkdtemp(root_.data())) std::abort();
    setenv("DEVICE_ROOT", root_.c_str(), 1);
    fflush(stdout);
    saved_ = dup(1);
    std::freopen("/dev/null", "w", stdout);
    FPGA_UsePort(&sim);
    FPGA_ResetLinkState();
    FPGA_SpiOpen();
    SdData_MakeDir();
    Settings_ResetForTests();
    Settings_Init();
  }
  ~FpgaBenchRoot() {
    FPGA_UsePort(nullptr);
    fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    unsetenv("DEVICE_ROOT");
    std::filesystem::remove_all(root_);
  }
  FpgaBenchRoot(const FpgaBenchRoot&) = delete;
  FpgaBenchRoot& operator=(const FpgaBenchRoot&) = delete;

  const std::string& root() const { return root_; }
  FpgaSim sim;

 private:
  std::string root_;
  int saved_ = -1;
};
