// The HDMI chip transport's two costs: selecting a chip's I2C path (direct
// writes to the GPIO value files beside `echo` through the shell, the same
// three lines each time; the pauses between them are the same in both and
// run on the virtual clock here), and one register read on the simulated
// bridge beside a bare request/answer on the same kind of socket.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "av_hal.h"
#include "gsv.h"
#include "gsv_transport.h"
#include "hdmichip_sim.h"
#include "ratio_reporter.h"
#include "systick_clock.h"

namespace {

struct Root {
  // On tmpfs where there is one, as sysfs is: no disk behind the files.
  Root() {
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    path = (base / "kv-hdmibench-XXXXXX").string();
    if (!mkdtemp(path.data())) abort();
    setenv("DEVICE_ROOT", path.c_str(), 1);
  }
  ~Root() {
    unsetenv("DEVICE_ROOT");
    std::filesystem::remove_all(path);
  }
  void gpioFiles() const {
    for (const GsvSlot& s : kGsvSlotTable)
      for (int i = 0; i < s.pathSteps; ++i) {
        const auto file = path + "/sys/class/gpio/gpio" + std::to_string(s.path[i].gpio) + "/value";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file) << "0\n";
      }
  }
  std::string path;
};

// Slots 0 and 1 in turn: three lines written each time.
void BM_PathSelectDirect(benchmark::State& state) {
  Root root;
  root.gpioFiles();
  VirtualClock clock;
  GsvTransport_CloseNodes();
  uint8_t slot = 0;
  for (auto _ : state) {
    if (Gsv_SelectPath(slot) != 0) state.SkipWithError("GPIO write failed");
    slot ^= 1;
  }
}
BENCHMARK(BM_PathSelectDirect)->Unit(benchmark::kMicrosecond);

void BM_PathSelectEcho(benchmark::State& state) {
  Root root;
  root.gpioFiles();
  uint8_t slot = 0;
  for (auto _ : state) {
    const GsvSlot& s = kGsvSlotTable[slot];
    for (int i = 0; i < s.pathSteps; ++i) {
      char cmd[256];
      snprintf(cmd, sizeof cmd, "echo %d > %s/sys/class/gpio/gpio%d/value", s.path[i].level, root.path.c_str(),
               s.path[i].gpio);
      if (system(cmd) != 0) state.SkipWithError("echo failed");
    }
    slot ^= 1;
  }
}
BENCHMARK(BM_PathSelectEcho)->Unit(benchmark::kMicrosecond);

struct SimBridge {
  SimBridge() : sim(root.path) {
    setenv("DEVICE_SIM", "1", 1);
    if (!sim.start()) abort();
    AvCoreSetPrinter([](const char*) {});
    GsvTransport_CloseNodes();
    if (GsvTransport_OpenNodes() != 0) abort();
  }
  ~SimBridge() {
    GsvTransport_CloseNodes();
    sim.stop();
    AvCoreSetPrinter(nullptr);
    unsetenv("DEVICE_SIM");
  }
  Root root;
  HdmiChipSim sim;
};

void BM_ReadRegOnSimulatedBridge(benchmark::State& state) {
  SimBridge b;
  for (int g : {103, 102, 98, 99, 111, 135, 134}) Gsv_GpioWrite(g, 1);  // chips out of reset
  b.sim.setReg(0, 0x40, 0x10, 0x5A);
  for (auto _ : state) {
    if (Gsv_ReadReg(GsvAddressWord(0, 0x40), 0x10) != 0x5A) state.SkipWithError("wrong value");
  }
}
BENCHMARK(BM_ReadRegOnSimulatedBridge)->Unit(benchmark::kMicrosecond);

// The same request on a connection of its own: send the head, take the answer.
void BM_BareRequestOnSimulatedBridge(benchmark::State& state) {
  SimBridge b;
  for (int g : {103, 102, 98, 99, 111, 135, 134}) Gsv_GpioWrite(g, 1);
  Gsv_SelectPath(0);  // the same levels as the driver's reads
  b.sim.setReg(0, 0x40, 0x10, 0x5A);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  snprintf(a.sun_path, sizeof a.sun_path, "%s/dev/gsv1", b.root.path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) abort();
  const uint8_t head[13] = {1, 0xB0, 0, 0, 0, 0x10, 0x40, 0, 0, 1, 0, 0, 1};
  for (auto _ : state) {
    uint8_t v = 0;
    send(fd, head, sizeof head, 0);
    if (recv(fd, &v, 1, 0) != 1 || v != 0x5A) state.SkipWithError("wrong answer");
  }
  close(fd);
}
BENCHMARK(BM_BareRequestOnSimulatedBridge)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"BM_PathSelectDirect", "BM_PathSelectEcho"},
                          {"BM_ReadRegOnSimulatedBridge", "BM_BareRequestOnSimulatedBridge"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
