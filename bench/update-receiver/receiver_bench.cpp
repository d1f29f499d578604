// The receiver's CPU time per block of a raw FPGA image, from the request
// and its block waiting in a command channel's ring to the bytes in the
// simulated flash (frame, dispatch, block read and sum, stream, erase and
// write, the reply), beside the simulated flash's own erase and write of the
// same bytes at the same offsets. Thread CPU time, kernel time included; the
// ring is filled outside the measurement, as the receive thread does. The
// ratio line is the receiver's time over the flash's alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "channels.h"
#include "cmd_reply.h"
#include "flash_writer.h"
#include "mtd_sim.h"
#include "ratio_reporter.h"
#include "systick_clock.h"
#include "update.h"

namespace {

constexpr size_t kBlock = 1024;
constexpr size_t kImageBlocks = 8 * 1024;  // an 8 MiB image

double cpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::vector<uint8_t> makeImage() {
  const uint32_t size = uint32_t(kImageBlocks * kBlock - 128);
  std::vector<uint8_t> image(kImageBlocks * kBlock);
  const uint8_t guid[16] = {0x62, 0x05, 0x7F, 0x97, 0x28, 0x63, 0x45, 0xEC,
                            0x8A, 0x7B, 0xD2, 0xB3, 0x8D, 0x90, 0x14, 0xEC};
  std::copy(guid, guid + 16, image.begin());
  image[48] = uint8_t(size >> 24);
  image[49] = uint8_t(size >> 16);
  image[50] = uint8_t(size >> 8);
  image[51] = uint8_t(size);
  uint32_t x = 7;
  for (size_t i = 128; i < image.size(); ++i) image[i] = uint8_t((x = x * 1103515245u + 12345u) >> 16);
  return image;
}

// Request frame, block and sum, as the update tool sends block n.
std::vector<uint8_t> blockRequest(const std::vector<uint8_t>& image, size_t n) {
  Command_TypeDef c{0, uint8_t(n), 0x9A, 0xA2, 0, uint8_t(n), uint8_t(n >> 8), 0};
  char text[kCommandFrameLen + 1] = {};
  Rs232CommandToStr(&c, text);
  text[0] = '<';
  text[1] = 'T';
  text[kCommandFrameLen - 1] = '>';
  const uint8_t* data = image.data() + n * kBlock;
  std::vector<uint8_t> bytes(kCommandFrameLen + kBlock + 1);
  std::copy(text, text + kCommandFrameLen, bytes.begin());
  std::copy(data, data + kBlock, bytes.begin() + kCommandFrameLen);
  uint8_t sum = 0;
  for (size_t i = 0; i < kBlock; ++i) sum = uint8_t(sum + data[i]);
  bytes.back() = sum;
  return bytes;
}

// A named-FIFO source: replies to it send nothing.
void deliver(const std::vector<uint8_t>& request) {
  IsrReceiveBuffer(kSourceFifo, 0, request.data(), int(request.size()));
}

MtdSim& flash() {
  static MtdSim sim;
  return sim;
}

// Three requests fill a channel's ring; each measurement takes all three, so
// that reading the thread's CPU clock (a system call) weighs little.
constexpr size_t kPerMeasurement = 3;

void BM_ReceiverBlock(benchmark::State& state) {
  static const std::vector<uint8_t> image = makeImage();
  Flash_UsePort(&flash());
  size_t next = 0;
  for (auto _ : state) {
    if (next == 0 || next + kPerMeasurement > kImageBlocks) {
      flash().clearLog();
      deliver(blockRequest(image, 0));  // a new stream, outside the measurement
      TaskCommand();
      next = 1;
    }
    for (size_t k = 0; k < kPerMeasurement; ++k) deliver(blockRequest(image, next++));
    const double start = cpuSeconds();
    TaskCommand();
    state.SetIterationTime((cpuSeconds() - start) / kPerMeasurement);
  }
  if (Update_GetResult() != kUpdateOk) state.SkipWithError("a block failed");
}
BENCHMARK(BM_ReceiverBlock)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_FlashEraseAndWrite(benchmark::State& state) {
  static const std::vector<uint8_t> image = makeImage();
  MtdSim& sim = flash();
  Flash_UsePort(nullptr);  // the receiver lets go of the node
  if (sim.open("/dev/mtd0", O_RDWR | O_SYNC) != 0) state.SkipWithError("no flash");
  uint32_t offset = 0, erased = 0;
  size_t n = 1;
  for (auto _ : state) {
    if (n + kPerMeasurement > kImageBlocks) {
      sim.clearLog();
      offset = erased = 0;
      n = 1;
    }
    const double start = cpuSeconds();
    for (size_t k = 0; k < kPerMeasurement; ++k, ++n) {
      // The receiver's pieces: 896 bytes first, then whole blocks.
      const uint32_t length = offset == 0 ? uint32_t(kBlock - 128) : uint32_t(kBlock);
      if (erased < offset + length) {
        erase_info_user e{erased, 4096};
        sim.ioctl(MEMERASE, &e);
        erased += 4096;
      }
      sim.seek(off_t(offset));
      if (sim.write(image.data() + n * kBlock, length) != ssize_t(length)) state.SkipWithError("write failed");
      offset += length;
    }
    state.SetIterationTime((cpuSeconds() - start) / kPerMeasurement);
  }
  sim.close();
}
BENCHMARK(BM_FlashEraseAndWrite)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  // A device root with the flash, a stand-in insmod and the GPIO files of the
  // flash hand-over; sleeps on a virtual clock.
  char root[] = "/tmp/update_bench.XXXXXX";
  if (!mkdtemp(root)) return 1;
  setenv("DEVICE_ROOT", root, 1);
  const std::string tools = std::string(root) + "/bin";
  std::filesystem::create_directories(tools);
  std::filesystem::create_directories(std::string(root) + "/sys/class/gpio/gpio106");
  std::filesystem::create_directories(std::string(root) + "/sys/class/gpio/gpio154");
  std::ofstream(tools + "/insmod") << "#!/bin/sh\n";
  chmod((tools + "/insmod").c_str(), 0755);
  setenv("PATH", (tools + ":" + getenv("PATH")).c_str(), 1);
  VirtualClock clock;
  InitRs232CommandVariable();

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(
      {{"BM_ReceiverBlock/min_time:1.000/manual_time", "BM_FlashEraseAndWrite/min_time:1.000/manual_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove_all(root);
}
