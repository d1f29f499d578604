// The one way out of the launcher into a restart of the machine. Only the
// program's main binds the real sync-and-reboot; the library itself never
// reaches the reboot call, so test binaries that link it cannot restart the
// machine they run on.
#pragma once

// Syncs the file systems and restarts the machine. Returns 0 when the restart
// is under way (the real one then never returns), or a negative errno value.
using RestartFn = int (*)();

// Binds the restart used by the reboot step; nullptr unbinds it (the reboot
// step then fails with ENOSYS instead of restarting).
void bind_restart(RestartFn restart);
