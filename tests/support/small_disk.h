// Disks and storage that fill up (while df still calls them free): a small
// tmpfs mounted at a folder (inside a private mount namespace:
// run_in_private_mountns), and a filler file that takes what is left of it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Mounts a tmpfs of `bytes` at `folder` (made when missing); false with the
// reason on stderr.
bool mount_small_disk(const std::string& folder, size_t bytes);

// Writes "filler" into `folder` until its disk refuses more (ENOSPC), then
// gives back `pages_left` pages of 4 KiB. False when the disk never filled.
bool fill_disk(const std::string& folder, size_t pages_left = 0);

// The regular files under `folder` other than the filler, by path.
std::vector<std::string> files_besides_filler(const std::string& folder);
