// Replaces the engine's start and stop sequences with recorders for the
// lifetime of the object: each step logs its own name and starts nothing.
#pragma once
#include <string>
#include <vector>

#include "engine_start.h"

class RecordedSteps {
 public:
  RecordedSteps();
  ~RecordedSteps();
  RecordedSteps(const RecordedSteps&) = delete;
  RecordedSteps& operator=(const RecordedSteps&) = delete;

  const std::vector<std::string>& log() const;
  std::vector<std::string> take();  // the names logged so far; the log is emptied

 private:
  EngineSteps saved_;
};
