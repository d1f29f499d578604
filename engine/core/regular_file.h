// Opening a file that must be a regular one (a media file, a picture, an
// update package, a text file of the USB disk). What a USB disk or a careless
// path can hold under such a name besides files: a FIFO would hold its
// reader's open until a writer comes, and a device node may act on being
// opened or never end. Such paths are refused without waiting.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Whether path names something that is there but is no regular file (a link
// counts as what it leads to).
bool is_special_file(const char* path);
// Whether path names a regular file (a link counts as what it leads to).
bool is_regular_file(const char* path);

// The file opened for reading when it is a regular file, else -1. The open
// does not wait, and what it opened is looked at again: the path may have
// become a FIFO since it was looked at. Reads of the file wait as usual.
int open_regular_file(const char* path);
// The same as a stdio stream ("rb"); null when refused or not opened.
FILE* fopen_regular_file(const char* path);
// The whole regular file read into `bytes` from the one descriptor opened
// above, so what was looked at is what is read: a name given to a FIFO
// between a look and a second open never holds the reader. False (bytes
// empty) when it is no regular file, cannot be read, or holds more than
// max_bytes.
bool read_regular_file(const char* path, size_t max_bytes, std::vector<uint8_t>* bytes);

// A regular file opened for writing where it is (a stream written as it
// comes: a dump, an appended log, a file the caller fills and closes), with
// `flags` added to O_WRONLY (O_CREAT, O_TRUNC, O_APPEND). -1 when the name is
// a link (never written through), no regular file, or cannot be opened; the
// open never waits (a FIFO without a reader).
int open_regular_file_to_write(const char* path, int flags);
// The same as a stdio stream; null when refused or not opened.
FILE* fopen_regular_file_to_write(const char* path, int flags);

// A new regular file made at `path` and opened with `flags` added to O_CREAT
// | O_EXCL (O_WRONLY or O_RDWR): a name taken by anything, a link included,
// refuses it, and no part of the path is followed as a link, so a folder
// swapped for a link after it was looked at never carries the file out of
// it. Paths built from a mount point are fit: the kernel reports mount
// points resolved. -1 when refused or not made (errno says why).
int create_new_regular_file(const char* path, int flags);
