// A scripted chip layer for the driver's tests: instead of registers it fills
// the link and video records from a script of what each input's source and
// each output's bus do, and it records what the core asked of it.
//
// Receivers behave as the chip's status poll does: +5V from the script; the
// hold counter counts passes while +5V is missing or the hot-plug line is
// low; once the line is high the clock comes after clockAfter passes, the
// equaliser settles one pass later and the locks one more pass later (never
// with locks = false).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "av_chip.h"
#include "av_types.h"

struct ScriptedInput {
  bool plus5v = false;
  int clockAfter = 2;
  bool locks = true;
  bool encrypted = false;
  bool dvi = false;
  AvVideoInfo timing{};  // copied into the receiver's video record by each timing read
};

class ScriptedChip {
 public:
  static ScriptedChip& get();
  // Installs the layer with every input empty and both outputs delivering.
  void install();
  void uninstall();

  ScriptedInput inputs[5];
  bool outputValid[2] = {true, true};

  // Observations.
  struct Call {
    std::string op;
    int slot;
  };
  std::vector<Call> calls;
  int count(const std::string& op, int slot) const;
  int timingReads[5] = {};
  // Hot-plug line of each input, and for each low period the number of
  // rounds it lasted (a round: one pass of every chip, set by the test).
  int line[5] = {};
  std::vector<int> lowRounds[5];
  int round = 0;
  // Called from inside a transmitter's status poll ("TxStatusPoll") and
  // link clear ("TxClearLink"), to post a request while the monitor is in
  // the middle of that port's pass.
  void (*midPass)(const char* op, int slot) = nullptr;

 private:
  int passesHigh_[5] = {};
  int lowSince_[5] = {};
  static const AvChipOps kOps;
  friend struct ScriptedOps;
};

// A 1080p60 RGB HDMI source at 148 MHz.
AvVideoInfo Scripted1080p60(void);
