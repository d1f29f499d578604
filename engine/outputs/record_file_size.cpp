/*
 * Measures a recording by its disk blocks and compares that with the rollover limit, through a
 * replaceable atomic probe.
 */
#include "record_file_size.h"

#include <sys/stat.h>

#include <atomic>

namespace {
std::atomic<RecordFileSizeProbe> g_probe{record_file_allocated_bytes};
}  // namespace

uint64_t record_file_allocated_bytes(const char* path) {
  struct stat st;
  // An unreadable file counts as 0 bytes, so it never reads as too large.
  if (!path || stat(path, &st) != 0) return 0;
  return uint64_t(st.st_blocks) * 512u;
}

bool record_file_size_exceeds_limit(uint64_t allocated_bytes) {
  // 3.8 x 2^30 = 19 x 2^30 / 5 = 4080218931.2: above it means above its whole part.
  return allocated_bytes > (uint64_t(19) << 30) / 5;
}

bool record_file_is_too_large(const char* path) { return record_file_size_exceeds_limit(g_probe.load()(path)); }

void record_set_file_size_probe(RecordFileSizeProbe probe) {
  g_probe.store(probe ? probe : record_file_allocated_bytes);
}
