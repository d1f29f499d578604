// The engine's C interface never lets an exception out: the operations that
// call libraries reporting failures by exception (OpenCV, the C++ library's
// allocations and threads) run their bodies through kv_contained, which turns
// an escaping exception into the operation's failure result and one log line.
#pragma once
#include <cstdio>
#include <exception>

template <typename Result, typename Body>
Result kv_contained(const char* operation, Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    std::printf("%s failed: %s\n", operation, e.what());
  } catch (...) {
    std::printf("%s failed: an unknown exception\n", operation);
  }
  return failure;
}

// The same for an operation without a result.
template <typename Body>
void kv_contained(const char* operation, Body&& body) noexcept {
  kv_contained(operation, 0, [&body] {
    body();
    return 0;
  });
}
