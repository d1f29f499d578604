#include "recovery_command.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "devroot.h"
#include "io.h"
#include "replace_file.h"
#include "restart.h"

namespace {

RestartFn g_restart = nullptr;

constexpr char kRecoveryDir[] = "/userdata/recovery";
constexpr char kCommandFile[] = "/userdata/recovery/command";
constexpr char kLogFile[] = "/userdata/recovery/log";
constexpr char kMiscPartition[] = "/dev/block/by-name/misc";

// Bootloader message fields: command (0-31), status (32-63), recovery (64-831).
constexpr size_t kCommandField = 0;
constexpr size_t kRecoveryField = 64;
constexpr size_t kRecoveryFieldSize = 768;

int open_file(const char* device_file, int flags) {
  return ::open(device_path(device_file).c_str(), flags | O_CLOEXEC, 0644);
}

}  // namespace

void bind_restart(RestartFn restart) { g_restart = restart; }

std::string bootloader_message(const std::string& command) {
  std::string message(kBootloaderMessageSize, '\0');
  message.replace(kCommandField, std::strlen("boot-recovery"), "boot-recovery");
  std::string recovery = "recovery\n" + command + "\n";
  if (recovery.size() < kRecoveryFieldSize) message.replace(kRecoveryField, recovery.size(), recovery);
  return message;
}

int RebootToRecovery(const std::string& command) {
  // A longer command would be cut short in the bootloader message and the
  // recovery would act on a different one: refuse it before touching anything.
  if (command.size() > kMaxCommandLength) {
    printf("Command too long: %zu characters (at most %zu).\n", command.size(), kMaxCommandLength);
    return -1;
  }
  // The recovery reads one command a line: a line break (from a package
  // path) would slip it a second command.
  if (command.find_first_of("\r\n") != std::string::npos) {
    printf("Command has a line break: refused.\n");
    return -1;
  }
  printf("command: %s\n", command.c_str());
  ::mkdir(device_path(kRecoveryDir).c_str(), 0775);  // an existing folder is fine

  // The command and the log are replaced whole or not at all, never through
  // a link at their names: a cut write leaves the files as they were.
  FileReplacement command_file(device_path(kCommandFile).c_str());
  if (!command_file.ok()) {
    printf("Open command file error.\n");
    return -1;
  }
  FileReplacement log_file(device_path(kLogFile).c_str());
  if (!log_file.ok()) {
    printf("Open log file error.\n");
    return -1;
  }
  // The partition is written in place: the bytes around the message stay.
  Fd misc(open_file(kMiscPartition, O_WRONLY));
  if (!misc.ok()) {
    printf("Open misc file error.\n");
    return -1;
  }

  printf("update: write command to command file: ");
  std::string line = command + "\n";
  command_file.write(line.data(), line.size());
  if (!command_file.commit()) {
    printf("Write command file error.\n");
    return -1;
  }
  printf("done\n");

  printf("update: write command to misc file: ");
  std::string message = bootloader_message(command);
  bool written = pwrite_full(misc.get(), message.data(), message.size(), kBootloaderMessageOffset);
  if (misc.sync_and_close() != 0 || !written) {
    printf("Write misc file error.\n");
    return -1;
  }
  printf("done\n");

  // A stale log only costs the recovery its fresh start: report it, go on.
  char zeros[kRecoveryLogSize] = {};
  log_file.write(zeros, sizeof zeros);
  if (!log_file.commit()) printf("Write log file error.\n");

  printf("update: reboot!\n");
  fflush(stdout);  // what is still buffered would die with the machine
  int rc = g_restart ? g_restart() : -ENOSYS;
  if (rc != 0) {
    printf("update: reboot failed: %s\n", strerror(-rc));
    return -1;
  }
  return 0;
}

int RebootWithWipeAll() {
  printf("update: --wipe_all\n");
  return RebootToRecovery("--wipe_all");
}

int RebootWithUpdatePackage(const std::string& path) { return RebootToRecovery("--update_package=" + path); }
