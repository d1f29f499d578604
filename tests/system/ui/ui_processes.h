// Programs of the UI system tests: started with their output in a log,
// killed at the end, and the virtual display panelui's window is on.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "spawn_program.h"

namespace ui_system {

inline Child start(const std::vector<std::string>& argv, const std::string& log,
                   const std::vector<std::string>& env = {}) {
  return Spawn(argv).env(env).outputTo(log).start();
}

inline void stop(Child& program) { program.kill(); }

inline std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool waitFor(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (done()) return true;
    usleep(50000);
  }
  return done();
}

// Whether panelui made its window and loaded its first page (its log says
// so). That takes seconds; a sanitised build on a machine busy with the rest
// of the suite has taken over a minute, and on two cores, where the simulated
// device's software encoder does what the device's codec hardware does, over
// two: hence the long wait.
inline bool firstPageLoaded(const std::string& log) {
  return waitFor([&] { return readFile(log).find("---obj/objUrl=") != std::string::npos; }, 240000);
}

// A picture file of the switcher (logo, still, background): the 20-byte head
// with the size at bytes 16-19, then the RGB rows.
inline std::string pictureFile(int width, int height) {
  std::string bytes(20, '\0');
  bytes[16] = char(width & 0xFF);
  bytes[17] = char(width >> 8);
  bytes[18] = char(height & 0xFF);
  bytes[19] = char(height >> 8);
  return bytes + std::string(size_t(width * height * 3), '\x60');
}

// The virtual display as scripts/run starts it (scripts/xvfb); sets `display`.
inline Child startXvfb(const std::string& log, std::string* display) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Child();
  constexpr int kNumberFd = 3;  // where the server writes its number
  Child xvfb = Spawn({XVFB_SCRIPT, std::to_string(kNumberFd)}).outputTo(log).giveDescriptor(fds[1], kNumberFd).start();
  close(fds[1]);
  // Xvfb writes the number and its newline apart, and dies when the newline
  // finds the pipe closed: read up to the newline.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) *display = ":" + number;
  return xvfb;
}

}  // namespace ui_system
