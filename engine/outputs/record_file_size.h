// When a recording file is too large to grow on: FAT32 disks end at 4 GiB,
// so a file rolls over once the bytes allocated to it on the disk pass
// 3.8 GiB. What counts is the disk's allocation (st_blocks), not the length
// a sparse or pre-allocated file claims.
#pragma once
#include <cstdint>

// Bytes the disk holds for the file; 0 when it cannot be read.
uint64_t record_file_allocated_bytes(const char* path);
// true above 3.8 GiB.
bool record_file_size_exceeds_limit(uint64_t allocated_bytes);
// The two together, through the probe tests may install.
bool record_file_is_too_large(const char* path);

// Tests replace how the allocation is read; nullptr restores stat().
typedef uint64_t (*RecordFileSizeProbe)(const char* path);
void record_set_file_size_probe(RecordFileSizeProbe probe);
