// Board glue: start of the seven chips, the poll one slot a step, and what
// the daemon reads and asks of the driver from other threads.
#include "gsv_board.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "av_chip.h"
#include "av_core.h"
#include "av_uapi.h"
#include "gsv.h"
#include "gsv_transport.h"
#include "out_format.h"
#include "systick.h"
#include "video_format.h"

namespace {

// Runs the board from one polling thread and lets other threads take part without touching the
// port records. Gsv_Init resets the chips, builds their ports and only then sets g_running. Each
// Gsv_PollStep serves one slot: it takes the requests posted for it, runs the driver core and, for
// an input, publishes a copy of the measurements. Getters read that copy under its lock, while
// restart and hot-plug calls merely set a bit for the next poll.
constexpr int kInputs = 5;
constexpr int kPortsPerChip = 9;

// Record bytes one input chip draws from the static pool. The port types listed here must match
// those added in buildInputChip, or the size check below proves nothing.
constexpr uint32_t kInputChipBytes = AvPortRecordBytes(AvPortType::HdmiRx) +
                                     AvPortRecordBytes(AvPortType::LogicVideoTx) +
                                     AvPortRecordBytes(AvPortType::LogicAudioTx) +
                                     AvPortRecordBytes(AvPortType::Scaler) + AvPortRecordBytes(AvPortType::Color);
// The same sum for an output chip, matching buildOutputChip.
constexpr uint32_t kOutputChipBytes = AvPortRecordBytes(AvPortType::HdmiTx) +
                                      AvPortRecordBytes(AvPortType::LogicVideoRx) +
                                      AvPortRecordBytes(AvPortType::LogicAudioRx);
static_assert(kInputs * kInputChipBytes + 2 * kOutputChipBytes <= kAvPoolBytes - 1,
              "the board's port records must fit the driver's static pool");
static_assert(alignof(AvVideoInfo) <= 4 && alignof(AvAudioInfo) <= 4 && alignof(AvTxLink) <= 4,
              "pool blocks are 4-byte aligned");

AvDevice g_devices[kGsvSlots];
// Input chips use the first five entries of their row and output chips the first three.
AvPort g_ports[kGsvSlots][kPortsPerChip];
// Each device is handed a pointer to its entry, so the words need static storage.
uint32_t g_address[kGsvSlots];

// Set with release order at the end of Gsv_Init and read with acquire, so a thread that sees true
// also sees the finished setup. It stays false after a failed start, and requests and getters are
// then refused.
std::atomic<bool> g_running{false};
uint8_t g_slotCounter = 0;

// Per input, monitor thread only.
bool g_stable[kInputs];
uint32_t g_timingTick[kInputs];

// What the last poll of an input measured, for readers on other threads.
struct Published {
  // Guards the fields below, so a reader gets values from a single poll rather than a mix of two.
  std::mutex lock;
  AvVideoInfo video{};
  AvAudioInfo audio{};
  bool locked = false;
  bool stable = false;
};
Published g_published[kInputs];

// Requests from other threads, taken at the port's next poll.
enum : uint8_t {
  // One bit each, so different requests add up until the slot's turn comes, and the same request
  // posted twice is carried out once.
  kRequestRestart = 1,
  kRequestHpdToggle = 2,
  kRequestPortReset = 4,
  kRequestEdid = 8,
  kRequestHpdLow = 16,
};
std::atomic<uint8_t> g_requests[kGsvSlots];

// A request made while the driver is not running is dropped, not kept for later.
void post(uint8_t slot, uint8_t request) {
  if (g_running.load(std::memory_order_acquire)) g_requests[slot].fetch_or(request, std::memory_order_acq_rel);
}

// The slot check keeps output chips, slots 5 and 6, from writing past the five entries of
// g_stable.
void onStable(AvPort* rx, bool stable) {
  const uint8_t slot = rx->device->slot;
  if (slot < kInputs) g_stable[slot] = stable;
}

void publish(uint8_t slot) {
  AvPort* rx = &g_ports[slot][kInRx];
  Published& p = g_published[slot];
  std::lock_guard<std::mutex> hold(p.lock);
  p.video = *rx->video;
  p.audio = *rx->audio;
  p.locked = rx->rxLink->locked != 0;
  p.stable = g_stable[slot];
}

void clearPublished(void) {
  for (Published& p : g_published) {
    std::lock_guard<std::mutex> hold(p.lock);
    p.video = AvVideoInfo{};
    p.audio = AvAudioInfo{};
    p.locked = p.stable = false;
  }
}

// The exchange takes and clears all bits in one step, so a request arriving meanwhile is kept for
// the next round. Port 0 is the receiver on an input chip and the transmitter on an output chip;
// outputs act on the restart bit alone.
void takeRequests(uint8_t slot) {
  const uint8_t r = g_requests[slot].exchange(0, std::memory_order_acq_rel);
  if (!r) return;
  AvPort* p = &g_ports[slot][0];
  if (slot < kInputs) {
    if (r & kRequestRestart) p->states->plugRx = PlugRxDefault;
    if (r & kRequestPortReset) AvUapiPortReset(p);
    if (r & kRequestHpdLow) AvUapiPowerDown(p);
    // The EDID and hot-plug states are assigned after the reset and power-down calls, so they have
    // the last word when several bits are set together.
    if (r & kRequestEdid) p->rxLink->edidState = 0;
    if (r & kRequestHpdToggle) p->rxLink->hpdState = kHpdToggle;
  } else if (r & kRequestRestart) {
    p->states->plugTx = PlugTxDefault;
  }
}

// A line that cannot be driven is logged and the start goes on; the negative result is an errno,
// turned positive for strerror.
void driveReset(uint8_t slot, int level) {
  const int r = Gsv_GpioWrite(kGsvSlotTable[slot].resetGpio, level);
  if (r < 0)
    AvCorePrint("gsv device[%d] rst gpio=%d not driven: %s\n", slot, kGsvSlotTable[slot].resetGpio, strerror(-r));
}

// All lines go low first, so the one 20 ms wait covers the last chip as well as the first.
// boardInit then waits another 500 ms before it sets up the driver.
void resetChips(void) {
  systick_delayMs(20);
  for (uint8_t s = 0; s < kGsvSlots; ++s) {
    driveReset(s, 0);
    AvCorePrint("gsv device[%d] rst gpio=%d\r\n", s, kGsvSlotTable[s].resetGpio);
  }
  systick_delayMs(20);
  for (uint8_t s = 0; s < kGsvSlots; ++s) driveReset(s, 1);
}

// Must run before the chips are built, since it clears the port state and gives the core its I2C
// read and write functions.
void halSetup(void) {
  AvCoreResetPorts();
  AvHalReset();
  AvCoreInit(Gsv_I2cRead, Gsv_I2cWrite, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Starts from an empty record, so fields not named here hold their defaults. nValue is among them;
// Gsv2k11_LogicAudioRx derives it from sampleRate.
void audioDefaults(AvAudioInfo& a) {
  a = AvAudioInfo{};
  a.audioType = 1;
  a.packetKind = 0;
  a.mute = 0;
  a.codingType = 1;
  a.inputInterface = 1;
  a.layout = 1;
  a.channels = 8;
  a.sampleRate = 2;  // 48 kHz
  a.clockAccuracy = 0;
  a.wordLength = 11;  // 24 bits
}

// Ports are added in the order of the kIn indexes, and the first failure ends the build with -1.
// Startup comes after the ports exist and before they are connected; the last argument of
// AvCoreConnect is 0 for the video link and 1 for audio.
int buildInputChip(uint8_t s) {
  AvDevice* d = &g_devices[s];
  AvPort* p = g_ports[s];
  g_address[s] = GsvAddressWord(s);
  AvCoreInitDevice(d, kAvDeviceTypeGsv, s, &g_address[s], &p[0]);
  if (AvCoreAddPort(d, &p[kInRx], 0, AvPortType::HdmiRx) ||
      AvCoreAddPort(d, &p[kInVideoOut], 32, AvPortType::LogicVideoTx) ||
      AvCoreAddPort(d, &p[kInAudioOut], 8, AvPortType::LogicAudioTx) ||
      AvCoreAddPort(d, &p[kInScaler], 20, AvPortType::Scaler) || AvCoreAddPort(d, &p[kInColor], 24, AvPortType::Color))
    return -1;
  AvChip().chipStartup(d);
  AvCoreConnect(&p[kInRx], &p[kInVideoOut], 0);
  AvCoreConnect(&p[kInRx], &p[kInAudioOut], 1);
  audioDefaults(*p[kInAudioOut].audio);
  // The output chips' video inputs are set to the same bus format, 12; change both together.
  p[kInVideoOut].busOut->format = 12;
  p[kInVideoOut].busOut->update = 1;
  p[kInVideoOut].video->colorSpace = 0;
  p[kInVideoOut].video->colorimetry = 128;
  p[kInVideoOut].video->tmdsClock = 180;
  return 0;
}

int buildOutputChip(uint8_t n) {
  // Outputs 0 and 1 sit in slots 5 and 6, behind the five inputs.
  const uint8_t s = uint8_t(5 + n);
  AvDevice* d = &g_devices[s];
  AvPort* p = g_ports[s];
  g_address[s] = GsvAddressWord(s);
  AvCoreInitDevice(d, kAvDeviceTypeGsv, s, &g_address[s], &p[0]);
  if (AvCoreAddPort(d, &p[kOutTx], 5, AvPortType::HdmiTx) ||
      AvCoreAddPort(d, &p[kOutVideoIn], 30, AvPortType::LogicVideoRx) ||
      AvCoreAddPort(d, &p[kOutAudioIn], 10, AvPortType::LogicAudioRx))
    return -1;
  AvChip().chipStartup(d);
  // Here the logic inputs feed the transmitter, the reverse of an input chip, where the receiver
  // feeds the logic outputs.
  AvCoreConnect(&p[kOutVideoIn], &p[kOutTx], 0);
  AvCoreConnect(&p[kOutAudioIn], &p[kOutTx], 1);
  audioDefaults(*p[kOutAudioIn].audio);
  AvVideoInfo& v = *p[kOutVideoIn].video;
  p[kOutVideoIn].busIn->format = 12;
  p[kOutVideoIn].busIn->update = 1;
  // A starting value only: pollOutputSlot replaces it once the bus input is ready and the daemon's
  // output format has another code.
  v.vic = 16;
  v.infoFlags = 1;
  v.colorDepth = 24;
  v.colorSpace = 0;
  v.colorimetry = 128;
  v.outColorimetry = 128;
  return 0;
}

int boardInit(void) {
  resetChips();
  systick_delayMs(500);
  halSetup();
  AvUapiSetStableHook(onStable);
  for (uint8_t s = 0; s < kInputs; ++s) {
    if (buildInputChip(s) != 0) return -1;
    systick_delayUs(10);
  }
  for (uint8_t n = 0; n < 2; ++n)
    if (buildOutputChip(n) != 0) return -1;
  // Ports start only after all seven chips are built, so a failed build returns before this step.
  AvCoreStartPorts();
  return 0;
}

void pollInputSlot(uint8_t s) {
  AvDevice* d = &g_devices[s];
  AvCoreUpdate(d);
  AvCoreRouteStep(d);
  // Timing is read at most once per 100 ticks for each input, however often the slot is polled.
  // The publish below still runs on every poll and repeats the last timing in between.
  if (isSysTickTimeout(g_timingTick[s], 100)) {
    g_timingTick[s] = systick_getTick();
    AvChip().rxReadTiming(&g_ports[s][kInRx]);
  }
  publish(s);
}

void pollOutputSlot(uint8_t n) {
  const uint8_t s = uint8_t(5 + n);
  AvCoreUpdate(&g_devices[s]);
  AvPort& in = g_ports[s][kOutVideoIn];
  if (in.busIn->ready != 1) return;
  // Only the low byte of the code counts: 0x110 becomes 16, which equals the starting vic and
  // causes no update. The update flag is raised on a change alone, so a steady format does not set
  // the bus up again.
  const uint8_t vic = uint8_t(OutFmt_GetVideoCode() & 0xFF);
  if (vic != in.video->vic) {
    in.video->vic = vic;
    in.busIn->update = 1;
  }
}

// The published record of a running input, or nullptr.
template <typename F>
auto withInput(uint8_t chip, F read) -> decltype(read(g_published[0])) {
  using R = decltype(read(g_published[0]));
  // A bad chip number or a stopped driver yields R{}, which is 0 for the numeric getters and
  // cannot be told from a measured 0. The callback runs under the lock and must return copies, not
  // pointers into the record.
  if (chip >= kInputs || !g_running.load(std::memory_order_acquire)) return R{};
  Published& p = g_published[chip];
  std::lock_guard<std::mutex> hold(p.lock);
  return read(p);
}

}  // namespace

AvDevice* GsvBoard_Device(uint8_t slot) { return slot < kGsvSlots ? &g_devices[slot] : nullptr; }
// The index is checked against the row length, not against the ports added, so an unused entry is
// returned too.
AvPort* GsvBoard_Port(uint8_t slot, int index) {
  return slot < kGsvSlots && index >= 0 && index < kPortsPerChip ? &g_ports[slot][index] : nullptr;
}
bool GsvBoard_Running(void) { return g_running.load(std::memory_order_acquire); }

int Gsv_Init(void) {
  // Cleared first so that polls, requests and getters are refused while the chips are rebuilt. The
  // slot counter and stable flags are plain variables, so this must not run alongside
  // Gsv_PollStep.
  g_running.store(false, std::memory_order_release);
  for (auto& r : g_requests) r.store(0, std::memory_order_relaxed);
  clearPublished();
  if (GsvTransport_OpenNodes() != 0) return -1;
  if (boardInit() != 0) return -1;
  g_slotCounter = 0;
  const uint32_t now = systick_getTick();
  for (int s = 0; s < kInputs; ++s) {
    // Any stable report made during the start is discarded; an input has to report again once
    // polling runs.
    g_stable[s] = false;
    g_timingTick[s] = now;
  }
  g_running.store(true, std::memory_order_release);
  return 0;
}

void Gsv_PollStep(void) {
  if (!g_running.load(std::memory_order_acquire)) return;
  const uint8_t slot = g_slotCounter;
  // Requests are taken before the slot's update, so they take effect in the same poll.
  takeRequests(slot);
  if (slot < kInputs)
    pollInputSlot(slot);
  else
    pollOutputSlot(uint8_t(slot - kInputs));
  // After slot 6 the round starts again at 0, so each chip is served on every seventh call.
  g_slotCounter = slot >= kGsvSlots - 1 ? 0 : uint8_t(slot + 1);
}

void Gsv_RestartRxPort(uint8_t chip) {
  if (chip < kInputs) post(chip, kRequestRestart);
}
// Output 0 posts to slot 5 and output 1 to slot 6; higher numbers are ignored.
void Gsv_RestartTxLink(uint8_t output) {
  if (output < 2) post(uint8_t(kInputs + output), kRequestRestart);
}
void Gsv_RequestRxHpdToggle(uint8_t port) {
  if (port < kInputs) post(port, kRequestHpdToggle);
}
// Action 1 resets the port, 2 restarts its EDID state and 3 powers it down; other values do
// nothing.
void Gsv_RxPortAction(uint8_t chip, uint8_t action) {
  if (chip >= kInputs) return;
  if (action == 1) post(chip, kRequestPortReset);
  if (action == 2) post(chip, kRequestEdid);
  if (action == 3) post(chip, kRequestHpdLow);
}

uint16_t Gsv_GetRxHtotal(uint8_t chip) {
  return withInput(chip, [](Published& p) { return p.video.hTotal; });
}
uint16_t Gsv_GetRxVtotal(uint8_t chip) {
  return withInput(chip, [](Published& p) { return p.video.vTotal; });
}
uint16_t Gsv_GetRxHactive(uint8_t chip) {
  return withInput(chip, [](Published& p) { return p.video.hActive; });
}
// For an interlaced signal this gives the lines of one field: a vActive of 1080 is returned as
// 540.
uint16_t Gsv_GetRxVactive(uint8_t chip) {
  return withInput(chip,
                   [](Published& p) { return uint16_t(p.video.interlace ? p.video.vActive / 2 : p.video.vActive); });
}
// Bit 0 is the horizontal and bit 1 the vertical polarity, so 3 means both are set.
uint8_t Gsv_GetRxSyncPolarity(uint8_t chip) {
  return withInput(chip,
                   [](Published& p) { return uint8_t((p.video.hPolarity ? 1 : 0) | (p.video.vPolarity ? 2 : 0)); });
}
uint16_t Gsv_GetRxFrameRate(uint8_t chip) {
  return withInput(chip, [](Published& p) { return p.video.frameRate; });
}
uint8_t Gsv_GetRxY1Y0(uint8_t chip) {
  return withInput(chip, [](Published& p) { return uint8_t(p.video.colorSpace & 3); });
}
uint16_t Gsv_GetRxHsync(uint8_t chip) {
  return withInput(chip, [](Published& p) { return p.video.hSync; });
}
uint16_t Gsv_GetRxVsync(uint8_t chip) {
  return withInput(chip, [](Published& p) { return p.video.vSync; });
}
uint8_t Gsv_GetRxHPolarity(uint8_t chip) {
  return withInput(chip, [](Published& p) { return p.video.hPolarity; });
}
uint8_t Gsv_GetRxVPolarity(uint8_t chip) {
  return withInput(chip, [](Published& p) { return p.video.vPolarity; });
}
uint16_t Gsv_GetRxTmdsClock(uint8_t chip) {
  return withInput(chip, [](Published& p) { return p.video.tmdsClock; });
}
uint8_t Gsv_GetRxInterlace(uint8_t chip) {
  return withInput(chip, [](Published& p) { return p.video.interlace; });
}
uint32_t Gsv_GetRxAudioRate(uint8_t chip) {
  return withInput(chip, [](Published& p) { return p.audio.sampleRate; });
}
// The callback's 1 separates success from the 0 of a refused read. On -1 the caller's record is
// left untouched.
int Gsv_GetRxAudioInfo(uint8_t chip, AvAudioInfo* out) {
  return withInput(chip,
                   [out](Published& p) {
                     *out = p.audio;
                     return 1;
                   }) == 1
             ? 0
             : -1;
}

uint8_t Gsv_GetRxFormatCode(uint8_t chip) {
  struct Timing {
    bool usable;
    uint16_t hActive, vActive, hTotal, vTotal, rate;
  };
  // All values are copied under one lock, so the match never mixes two polls. A refused read gives
  // a Timing with usable false and ends as kFormatNoInput, the same as an input that is not locked
  // or not stable.
  const Timing t = withInput(chip, [](Published& p) {
    const AvVideoInfo& v = p.video;
    return Timing{
        p.locked && p.stable, v.hActive, uint16_t(v.interlace ? v.vActive / 2 : v.vActive), v.hTotal, v.vTotal,
        v.frameRate};
  });
  if (!t.usable) return kFormatNoInput;
  const VideoFormatIndex f = VidFmt_MatchTiming(t.hActive, t.vActive, t.hTotal, t.vTotal, t.rate);
  // When the full timing matches no format, the active size alone decides, with interlaced height
  // already halved.
  return f == kFormatUndefined ? VidFmt_MatchSize(t.hActive, t.vActive) : f;
}

int Gsv_RouteInput(uint8_t chip) {
  if (chip >= kInputs || !g_running.load(std::memory_order_acquire)) return -1;
  return AvCoreRouteStep(&g_devices[chip]);
}

int Gsv_WriteReg(uint32_t address, uint8_t reg, uint8_t value) { return Gsv_I2cWrite(address, reg, &value, 1); }

// A read that stores nothing returns 0, which looks the same as a register holding 0.
uint8_t Gsv_ReadReg(uint32_t address, uint8_t reg) {
  uint8_t value = 0;
  Gsv_I2cRead(address, reg, &value, 1);
  return value;
}

// Compares the sample rate alone; after the call tx has the rate of rx, and its other fields are
// unchanged.
void Gsv_CompareAudio(const AvAudioInfo* rx, AvAudioInfo* tx) {
  if (rx->sampleRate != tx->sampleRate) AvCorePrint("rx audio != tx audio\r");
  tx->sampleRate = rx->sampleRate;
}
