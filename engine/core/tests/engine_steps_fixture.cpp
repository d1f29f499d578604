/*
 * Swaps the function of each step in the engine's five sequences for a recorder, and puts the
 * saved sequences back on destruction. A recorder takes no argument, so each is a template
 * instance tied to one slot of g_names. The log is shared by the whole process and cleared by each
 * new object.
 */
#include "engine_steps_fixture.h"

#include <array>
#include <utility>

namespace {

constexpr int kMaxSteps = 32;
const char* g_names[kMaxSteps];
std::vector<std::string> g_log;

template <int I>
void record() {
  g_log.push_back(g_names[I]);
}

template <int... I>
constexpr auto recorders(std::integer_sequence<int, I...>) {
  return std::array<void (*)(), sizeof...(I)>{&record<I>...};
}
const auto kRecorders = recorders(std::make_integer_sequence<int, kMaxSteps>());

template <int N>
void replace(EngineStep (&steps)[N], int& next) {
  for (EngineStep& step : steps) {
    // next runs on across the sequences: after two base_start steps, modules_start begins at slot
    // 2. Together they must fit in kMaxSteps.
    g_names[next] = step.name;
    step.run = kRecorders[next++];
  }
}

}  // namespace

RecordedSteps::RecordedSteps() : saved_(engine_steps()) {
  // The names stay those of the real sequences; only what runs changes.
  EngineSteps steps = engine_default_steps();
  int next = 0;
  replace(steps.base_start, next);
  replace(steps.modules_start, next);
  replace(steps.sources_stop, next);
  replace(steps.modules_stop, next);
  replace(steps.base_stop, next);
  engine_steps() = steps;
  g_log.clear();
}

RecordedSteps::~RecordedSteps() { engine_steps() = saved_; }

const std::vector<std::string>& RecordedSteps::log() const { return g_log; }

std::vector<std::string> RecordedSteps::take() { return std::exchange(g_log, {}); }
