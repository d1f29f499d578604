// The queue workers of a test: fresh worker state, the scaled clock, and a
// test owner with both workers running.
#pragma once
#include <memory>
#include <mutex>

#include "biz_cmdswork.h"
#include "biz_cmdwork_web.h"
#include "scaled_clock.h"
#include "test_owner.h"
#include "worker_state.h"

// Both workers and their owner; stop() before reading what was carried.
class OwnedWorkers {
 public:
  explicit OwnedWorkers(OwnerRoutes routes = {}) : owner(std::move(routes)) {
    resetClassState<biz_CMDSWork>();
    resetClassState<biz_CMDWork_web>();
    owner.start(*device, *web);
  }
  ~OwnedWorkers() {
    owner.stop();
    device.reset();
    web.reset();
  }
  // Waits until n records were carried and answered (or timed out: nothing
  // waiting, channel free on both paths), with `answers` replies off the
  // links. Answers may still be on their way through the receive loops.
  bool settle(size_t n, int ms, size_t answers = 0) {
    return owner.waitFor(
        [&] {
          if (owner.carriedCount() < n || owner.replies().size() < answers) return false;
          std::lock_guard<std::mutex> lock(biz_CMDSWork::HexCmdlock);
          std::lock_guard<std::mutex> webLock(biz_CMDWork_web::HexCmdlock);
          return biz_CMDSWork::queueHexCmd.isEmpty() && biz_CMDSWork::bRetFlag &&
                 biz_CMDWork_web::queueHexCmd.isEmpty() && biz_CMDWork_web::bRetFlag;
        },
        ms);
  }

  ScaledClock clock{250};
  std::unique_ptr<biz_CMDSWork> device = std::make_unique<biz_CMDSWork>();
  std::unique_ptr<biz_CMDWork_web> web = std::make_unique<biz_CMDWork_web>();
  TestOwner owner;
};
