// A raw pseudo-terminal whose device end is linked at a device path, as a
// simulated board or module sits behind a serial port.
#pragma once
#include <string>

// Opens the pair (the controller end with `master_flags` added), puts the
// device end in raw mode and links `link` to it. False, with both ends closed
// (-1), when any step fails; `who` names the caller in the error line.
bool openLinkedPty(const std::string& link, int master_flags, int* master, int* slave, const char* who);
