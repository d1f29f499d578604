// Handing the device to the recovery system: the command goes into the
// recovery command file and into the bootloader message of the misc
// partition, the recovery log is cleared, then the machine restarts.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

constexpr size_t kMaxCommandLength = 511;  // what fits the bootloader message's recovery field
constexpr size_t kBootloaderMessageSize = 2048;
constexpr off_t kBootloaderMessageOffset = 16384;
constexpr size_t kRecoveryLogSize = 512;

// The 2048-byte bootloader message that starts the recovery with command.
std::string bootloader_message(const std::string& command);

// Writes command for the recovery and restarts. 0 once the restart is under
// way; -1 when the command is refused (too long, or holding a line break), a
// file cannot be opened or written, or the restart fails (nothing after the
// failing step is done).
int RebootToRecovery(const std::string& command);
// Factory reset: the recovery wipes the user data.
int RebootWithWipeAll();
// Update: the recovery installs the package at path, as the device names it.
int RebootWithUpdatePackage(const std::string& path);
