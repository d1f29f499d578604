// A thread the engine keeps in a file-level object. A program that leaves by
// exit() without castkit_uninit (Qt on a lost display, main returning) has
// the library's file-level objects destroyed, and a std::thread destroyed
// while its thread runs calls std::terminate: the exit becomes an abort. The
// engine stops itself at exit (engine_start.cpp) before those objects go; a
// thread that still runs after that is let go here instead.
#pragma once
#include <thread>
#include <utility>

class EngineThread : public std::thread {
 public:
  EngineThread() noexcept = default;
  EngineThread(std::thread&& running) noexcept : std::thread(std::move(running)) {}
  EngineThread& operator=(std::thread&& running) noexcept {
    std::thread::operator=(std::move(running));
    return *this;
  }
  ~EngineThread() {
    if (joinable()) detach();
  }
};
