// The gate between the caller's starts and the engine's stops, from several
// threads: a stop waits for the starts already in and refuses the others
// while it runs; the stop at exit refuses for good; a thread's own start
// does not hold its stop.
#include "engine_gate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

bool startPasses() {
  testing::internal::CaptureStdout();
  const bool passed = EngineStartGate("test start").passed();
  testing::internal::GetCapturedStdout();
  return passed;
}

TEST(EngineGate, AStopWaitsForTheStartUnderWayAndRefusesStartsUntilItEnds) {
  std::promise<void> entered, release;
  std::thread start([&] {
    EngineStartGate gate("held start");
    EXPECT_TRUE(gate.passed());
    entered.set_value();
    release.get_future().wait();
  });
  entered.get_future().wait();

  std::atomic<bool> stopping{false};
  std::promise<void> end_stop;
  std::thread stop([&] {
    EngineStopWindow window(false);
    stopping.store(true);
    end_stop.get_future().wait();
  });
  // Refused from the moment the stop began, while it still waits.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (startPasses() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(stopping.load()) << "the stop ran beside a start that got in before it";
  EXPECT_FALSE(startPasses());

  release.set_value();
  start.join();
  while (!stopping.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(stopping.load()) << "the stop still waits once the start is out";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(EngineStartGate("castkit_start_html_overlay").passed());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "castkit: castkit_start_html_overlay refused: the engine is stopping\n");

  end_stop.set_value();
  stop.join();
  EXPECT_TRUE(startPasses()) << "castkit_uninit over: starts pass again";
}

TEST(EngineGate, StartsRacingStopsNeverRunBesideOne) {
  std::atomic<bool> in_stop{false}, done{false};
  std::atomic<int> overlaps{0}, passed{0}, refused{0};
  std::vector<std::thread> starters;
  testing::internal::CaptureStdout();
  for (int i = 0; i < 4; ++i)
    starters.emplace_back([&] {
      while (!done.load()) {
        EngineStartGate gate("racing start");
        if (!gate.passed()) {
          refused.fetch_add(1);
          continue;
        }
        passed.fetch_add(1);
        if (in_stop.load()) overlaps.fetch_add(1);
        std::this_thread::yield();
        if (in_stop.load()) overlaps.fetch_add(1);
      }
    });
  for (int round = 0; round < 200; ++round) {
    EngineStopWindow window(false);
    in_stop.store(true);
    std::this_thread::sleep_for(100us);
    in_stop.store(false);
  }
  done.store(true);
  for (std::thread& t : starters) t.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(passed.load(), 0);
  EXPECT_GT(refused.load(), 0);
}

// In a child process: the stop at exit is for good.
TEST(EngineGate, FromTheStopAtExitOnNoStartPassesAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // the refusal's line, where the test reads it
        {
          // An exit from inside a start: the stop does not wait for it.
          EngineStartGate own("own start");
          EngineStopWindow window(true);
        }
        const bool passed = EngineStartGate("castkit_ndi_tx_ctrl_push_start").passed();
        fflush(stdout);
        _exit(passed ? 1 : 0);
      },
      testing::ExitedWithCode(0), "castkit: castkit_ndi_tx_ctrl_push_start refused: the program is exiting\n");
}

}  // namespace
