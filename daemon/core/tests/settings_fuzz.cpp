// Settings files of any content: the start-up load and the view loads must
// never read or write outside their records.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "file.h"
#include "settings.h"
#include "systick_clock.h"

namespace {

std::string g_dir;

void put(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen((g_dir + "/usr/sddata/" + name).c_str(), "wb");
  if (!f) return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // On tmpfs when there is one: the target is all file work.
  std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/kv-settings-fuzz-XXXXXX";
  g_dir = mkdtemp(pattern.data());
  std::atexit([] { std::filesystem::remove_all(g_dir); });
  setenv("DEVICE_ROOT", g_dir.c_str(), 1);
  std::freopen("/dev/null", "w", stdout);
  SdData_MakeDir();
  // The start-up's waits pass in virtual time, and the throw-away files need
  // not reach the disk: thousands of inputs a second instead of a dozen.
  static VirtualClock clock;
  File_SetDurable(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is laid over every file: each sees a prefix of it, so one input
  // can carry a valid head magic and a damaged tail.
  put("save0.sav", data, size);
  put("UserPref.sav", data, size < 112 ? size : 112);
  put("AudioBoardSetting.sav", data, size);
  put("DevInfo.sav", data, size);
  put("view0.sav", data, size < 740 ? size : 740);
  Settings_ResetForTests();
  Settings_Init();
  ViewSetting_Load(0);
  ViewSetting_IsEmpty(0);
  GetViewSetting();
  return 0;
}
