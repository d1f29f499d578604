/*
 * Runs launcher code inside the test process, with stdout captured and the restart replaced by a
 * counter. run builds an argv and goes through capture, which resets the counter, binds the
 * restart, calls the code and unbinds it. Counter and result are globals because RestartFn is a
 * bare function pointer without context.
 */
#include "launcher_fixture.h"

#include <unistd.h>

#include <filesystem>

#include "launcher.h"
#include "restart.h"

namespace {

int g_restarts = 0;
int g_restart_result = 0;

int counting_restart() {
  ++g_restarts;
  return g_restart_result;
}

}  // namespace

void LauncherTest::SetUp() {
  std::filesystem::create_directories(host("/userdata"));
  misc_before.resize(kMiscSize);
  // Values run from 1 to 251, starting 8, 139, 19. None is zero, so the message's zero padding
  // shows up as a change.
  for (size_t i = 0; i < kMiscSize; ++i) misc_before[i] = static_cast<char>((i * 131 + 7) % 251 + 1);
  root.writeFile(kMisc, misc_before);
  root.writeFile(kRecovery, "");
}

LauncherRun LauncherTest::capture(const std::function<int()>& f) {
  g_restarts = 0;
  g_restart_result = restart_result;
  bind_restart(counting_restart);
  ::testing::internal::CaptureStdout();
  int status = f();
  std::string out = ::testing::internal::GetCapturedStdout();
  bind_restart(nullptr);
  return {status, out, g_restarts};
}

LauncherRun LauncherTest::run(const std::vector<std::string>& args) {
  std::vector<std::string> storage{"update"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once storage is complete, as growing it would move the strings.
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return capture([&] { return update_main(static_cast<int>(storage.size()), argv.data()); });
}

void LauncherTest::link(const std::string& device_path, const std::string& target) {
  std::string path = root.prepare(device_path);
  // symlink fails when the name already exists.
  std::filesystem::remove(path);
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
}

std::string expected_bootloader_message(const std::string& command) {
  std::string message(2048, '\0');
  message.replace(0, 13, "boot-recovery");  // command field, bytes 0-31
  std::string recovery = "recovery\n" + command + "\n";
  message.replace(64, recovery.size(), recovery);  // recovery field, bytes 64-831
  return message;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line feed still counts: "a\nb" gives two lines.
    if (end == std::string::npos) end = text.size();
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}
