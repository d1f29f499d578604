// A program that loads the engine as Python's ctypes does, with
// dlopen(..., RTLD_LOCAL), and shows a web page: the web view module the
// engine opens for the page must find what it takes from the engine without
// the engine's symbols in the global scope. This binary does not link the
// engine; it runs the calls the engine's start makes for the overlay and the
// HDMI output, on the simulated card, and reads the screen through the
// card's PNG dump.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "command.h"
#include "device_root.h"

// WebKit keeps small allocations of pages still in flight when a test
// process exits; they are the library's, not the overlay's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libWPEWebKit-1.1.so\n"; }

namespace {

using namespace std::chrono_literals;

// The engine's calls by their C++ names, as a program without its headers
// looks them up.
struct LocalEngine {
  void* library = nullptr;
  void (*set_environment)() = nullptr;
  int (*display_init)() = nullptr;
  void (*display_uninit)() = nullptr;
  bool (*display_connected)() = nullptr;
  int (*overlay_init)() = nullptr;
  int (*start_page)(char* url) = nullptr;
  void (*stop_page)() = nullptr;

  template <class Fn>
  bool find(Fn* fn, const char* name) {
    *fn = reinterpret_cast<Fn>(dlsym(library, name));
    if (!*fn) ADD_FAILURE() << name << ": " << dlerror();
    return *fn != nullptr;
  }
  bool load() {
    library = dlopen(CASTKIT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      ADD_FAILURE() << dlerror();
      return false;
    }
    return find(&set_environment, "_Z28html_overlay_set_environmentv") &&
           find(&display_init, "_Z28kovavesk_hdmitx_display_initv") &&
           find(&display_uninit, "_Z30kovavesk_hdmitx_display_uninitv") &&
           find(&display_connected, "_Z26castkit_hdmiout_is_connectv") &&
           find(&overlay_init, "_Z17html_overlay_initv") && find(&start_page, "_Z26castkit_start_html_overlayPc") &&
           find(&stop_page, "_Z25castkit_stop_html_overlayv");
  }
};

template <class Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(200ms);
  }
  return true;
}

// The average colour of what the simulated card shows (R, G, B), through
// its PNG dump; empty when no dump came.
std::string screenColour(const TempDeviceRoot& root) {
  const std::string png = root.prepare("/dev/dri/card0.png");
  unlink(png.c_str());
  root.writeFile("/dev/dri/card0.dump", "");
  if (!waitFor([&] { return !root.exists("/dev/dri/card0.dump") && root.exists("/dev/dri/card0.png"); }, 10s))
    return "";
  return command_output("ffmpeg -nostdin -v error -i '" + png +
                        "' -vf scale=1:1:flags=area -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
}

bool isRed(const std::string& rgb) {
  return rgb.size() == 3 && uint8_t(rgb[0]) > 230 && uint8_t(rgb[1]) < 25 && uint8_t(rgb[2]) < 25;
}

}  // namespace

TEST(CastkitLoadedLocally, ShowsAWebPage) {
  setenv("DEVICE_SIM", "1", 1);
  TempDeviceRoot root;
  setenv("XDG_CACHE_HOME", root.prepare("/tmp/xdg/cache/x").c_str(), 1);
  setenv("XDG_DATA_HOME", root.prepare("/tmp/xdg/data/x").c_str(), 1);
  root.prepare("/sys/class/drm/card0-HDMI-A-1/status");  // the output's link reset writes there
  root.writeFile("/dev/dri/card0", "");
  const std::string page = root.prepare("/tmp/pages/red.html");
  std::ofstream(page) << "<!DOCTYPE html><html><body style=\"margin:0;background:#ff0000\"></body></html>";
  std::string url = "file://" + page;

  LocalEngine engine;
  ASSERT_TRUE(engine.load());
  ASSERT_EQ(dlsym(RTLD_DEFAULT, "_Z26castkit_start_html_overlayPc"), nullptr) << "the engine is not global";
  engine.set_environment();
  engine.display_init();
  engine.overlay_init();
  ASSERT_TRUE(waitFor([&] { return engine.display_connected(); }, 30s));
  EXPECT_EQ(engine.start_page(url.data()), 0);
  std::string shown;
  // Generous: WebKit starts its processes and renders in software.
  EXPECT_TRUE(waitFor([&] { return isRed(shown = screenColour(root)); }, 90s))
      << "the screen shows " << shown.size() << " bytes: "
      << (shown.size() == 3 ? std::to_string(uint8_t(shown[0])) + "," + std::to_string(uint8_t(shown[1])) + "," +
                                  std::to_string(uint8_t(shown[2]))
                            : std::string("no dump"));
  engine.stop_page();
  // The output's threads end before the process does; the overlay's never do.
  engine.display_uninit();
}
