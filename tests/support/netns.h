// Private network namespaces for tests that bind the device's fixed UDP ports
// (1000-1002): each test gets its own loopback, so tests run in parallel. And
// private mount namespaces, where a test mounts what it needs (a small tmpfs
// as a disk that fills) without root.
#pragma once
#include <functional>

// Moves the calling process into a new network namespace with "lo" up. Call it
// first thing in the test, before any thread starts. Returns false (with the
// reason on stderr) when namespaces are not available.
bool enter_private_netns();

// Runs body in a forked child inside its own network namespace and returns
// the child's exit status (0 when body returned normally; a failed gtest
// assertion in the child is reported as status 1).
int run_in_private_netns(const std::function<void()>& body);

// Moves the calling process into a new mount namespace whose mounts are its
// own. The same conditions and result as enter_private_netns.
bool enter_private_mountns();
// Runs body in a forked child inside its own mount namespace, as run_in_private_netns.
int run_in_private_mountns(const std::function<void()>& body);
