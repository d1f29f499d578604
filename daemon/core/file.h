// File layer of controld: handle-level calls in the style of a small embedded
// file-system library (mode bits, byte counts through out-parameters, numeric
// results) over stdio, and whole-file operations under the settings folder.
// Every absolute path goes through device_path(). Main-loop thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

using FileHandle = FILE*;  // null when closed

// Results of the handle-level calls.
enum : int {
  FR_OK = 0,
  FR_DISK_ERR = 1,            // a flush or close reported an error
  FR_NO_FILE = 4,             // not open, cannot be opened or removed
  FR_INVALID_PARAMETER = 19,  // the open mode has no usable bit
};

// Open mode bits.
enum : int {
  FA_READ = 0x01,
  FA_WRITE = 0x02,
  FA_CREATE_NEW = 0x04,        // creates or truncates (never through a link)
  FA_CREATE_ALWAYS = 0x08,     // creates or truncates (never through a link)
  FA_OPEN_EXISTING_RW = 0x30,  // either bit: an existing file for reading and writing
};

constexpr const char* kSdDataDir = "/usr/sddata/";
constexpr size_t kMaxPath = 256;  // a composed path with its terminator

int f_open_abs(FileHandle& fp, const char* path, int mode);
int f_open(FileHandle& fp, const char* name, int mode);  // name under "/usr/sddata/"
int f_close(FileHandle& fp);
int f_read(FileHandle& fp, void* buffer, uint32_t count, uint32_t* read);
int f_write(FileHandle& fp, const void* buffer, uint32_t count, uint32_t* written);
int f_lseek(FileHandle& fp, uint32_t offset);
uint32_t f_size(FileHandle& fp);
int f_unlink_abs(const char* path);
int f_unlink(const char* name);

// Whole-file operations on names under "/usr/sddata/".
// Reads at most maximum bytes; returns the number of bytes read (0 when the
// file is missing or the name does not fit).
int File_Load(const char* name, void* buffer, uint32_t maximum);
// Replaces the file with count bytes: written to a new file beside it, synced
// and renamed over the old one, the folder synced after, so a power cut leaves
// the old or the new file whole. A name that is a link or no regular file is
// never written through nor replaced. 1 when every byte reached the file,
// else 0 (the old file stays); the failure is printed when report is set.
int File_Save(const char* name, const void* buffer, uint32_t count, bool report = true);
// Whether saves wait for the storage device (on by default). Only tests and
// the fuzz target, whose files are thrown away, turn it off.
void File_SetDurable(bool on);
// Writes count bytes at offset into an existing file, flushed and synced. 1 or 0.
int File_WriteAt(const char* name, const void* buffer, uint32_t offset, uint32_t count);
uint32_t File_GetSize(const char* name);  // 0 when it cannot be opened

// Creates every missing directory of path that ends in '/', from the root down.
int File_MakeDirs(const char* path);
void SdData_MakeDir();
// dir + '/' (unless dir ends with one) + name into out; false, with out empty,
// when it does not fit outSize.
bool File_JoinPath(const char* dir, const char* name, char* out, size_t outSize);
// Removes everything below path (the folder itself stays) or the file path.
// 1 when a directory cannot be opened, else 0.
int File_DeleteTree(const char* path);
int SdData_Clear();
