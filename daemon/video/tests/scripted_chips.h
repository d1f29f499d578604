// The HDMI receivers as a test scripts them: what each of the five input
// chips measures (format code, colour format, timing) and a log of the port
// requests the video side makes, installed through the accessor table of
// gsv.h for the life of the object, so it stays valid whatever driver is
// linked.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "hdmichip/gsv.h"

class ScriptedChips {
 public:
  struct Port {
    uint8_t format = 127;  // no stable signal
    uint8_t y1y0 = 0;
    uint16_t hTotal = 0, vTotal = 0, hActive = 0, vActive = 0, rate = 0;
    uint8_t polarity = 0;
  };

  ScriptedChips() {
    reset();
    HdmiChip_SetAccessors(&kTable);
  }
  ~ScriptedChips() { HdmiChip_SetAccessors(nullptr); }

  static void reset() {
    for (Port& p : ports()) p = Port{};
    hotPlugPulses().clear();
    txRestarts().clear();
    rxRestarts().clear();
  }
  static Port& port(int n) { return ports()[n]; }
  static void setFormat(int n, uint8_t format) { ports()[n].format = format; }

  static std::vector<int>& hotPlugPulses() {
    static std::vector<int> log;
    return log;
  }
  static std::vector<int>& txRestarts() {
    static std::vector<int> log;
    return log;
  }
  static std::vector<int>& rxRestarts() {
    static std::vector<int> log;
    return log;
  }

 private:
  static std::array<Port, 5>& ports() {
    static std::array<Port, 5> p;
    return p;
  }
  // Chips outside 0-4 answer nothing, as the driver's accessors do.
  static const Port* at(uint8_t chip) {
    static const Port none;
    return chip < 5 ? &ports()[chip] : &none;
  }
  static inline const HdmiChipAccessors kTable{
      [](uint8_t c) -> uint16_t { return at(c)->hTotal; },  [](uint8_t c) -> uint16_t { return at(c)->vTotal; },
      [](uint8_t c) -> uint16_t { return at(c)->hActive; }, [](uint8_t c) -> uint16_t { return at(c)->vActive; },
      [](uint8_t c) -> uint8_t { return at(c)->polarity; }, [](uint8_t c) -> uint16_t { return at(c)->rate; },
      [](uint8_t c) -> uint8_t { return at(c)->y1y0; },     [](uint8_t c) -> uint8_t { return at(c)->format; },
      [](uint8_t p) { hotPlugPulses().push_back(p); },      [](uint8_t c) { rxRestarts().push_back(c); },
      [](uint8_t o) { txRestarts().push_back(o); },
  };
};
