/*
 * Records calls instead of carrying them out: each logging double appends its own name and its
 * arguments in decimal to one shared list, which a test copies out or clears. The panel-input
 * block differs: it is a flag that is stored and read back and leaves no line. A mutex guards the
 * list and the flag is atomic, so several threads may call in at once.
 */
#include "board_neighbours.h"

#include <atomic>
#include <mutex>

#include "audio_board.h"
#include "audio_mixer.h"
#include "power.h"
#include "take.h"

namespace {

std::mutex g_lock;
std::vector<std::string> g_calls;
std::atomic<uint8_t> g_blocked{0};

void log(const std::string& line) {
  std::lock_guard<std::mutex> g(g_lock);
  g_calls.push_back(line);
}
std::string n(int v) { return std::to_string(v); }

}  // namespace

// The copy is made under the lock, so the caller can walk it while other threads keep logging.
std::vector<std::string> NeighbourCalls() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_calls;
}

void ClearNeighbourCalls() {
  std::lock_guard<std::mutex> g(g_lock);
  g_calls.clear();
}

void SetPanelInputBlocked(uint8_t flag) { g_blocked = flag; }
uint8_t GetPanelInputBlocked(void) { return g_blocked; }
void PanelKey_MarkTime(void) { log("PanelKey_MarkTime"); }
void Audio_SetKnob(uint8_t knob, uint16_t adc) { log("Audio_SetKnob " + n(knob) + " " + n(adc)); }
void Audio_ToggleMixBit(uint8_t bus, uint8_t bit) { log("Audio_ToggleMixBit " + n(bus) + " " + n(bit)); }
void Audio_ToggleBusOn(uint8_t bus) { log("Audio_ToggleBusOn " + n(bus)); }
void Audio_ToggleBusHdmi(uint8_t bus) { log("Audio_ToggleBusHdmi " + n(bus)); }
void AudioBoard_ReportMainSwitch(uint8_t sw) { log("AudioBoard_ReportMainSwitch " + n(sw)); }
int Take_Execute(int type) {
  log("Take_Execute " + n(type));
  return 1;
}
int Take_ExecuteFast(int type) {
  log("Take_ExecuteFast " + n(type));
  return 1;
}
int SetManualTakeStart(void) {
  log("SetManualTakeStart");
  return 1;
}
void SetManualAlpha(int value) { log("SetManualAlpha " + n(value)); }
void TBar_Exit(void) { log("TBar_Exit"); }
