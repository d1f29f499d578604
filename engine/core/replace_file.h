// Replacing a file of the device or of a USB disk whole. The new bytes go to
// a new hidden file beside the name and become the file by a rename only once
// all of them are on the storage: a write the storage cuts (full, pulled,
// power gone) leaves the old file as it was, and the caller is told. A name
// that is a link is never written through nor replaced: whatever it leads to
// (a file, a device node) stays as it is, and the write is refused.
#pragma once
#include <cstddef>

// The new content of one file, built by writes and made the file by commit().
// Without a commit (or after a failed one) the old file stays and nothing of
// the new one is left.
class FileReplacement {
 public:
  // Whether the new bytes wait for the storage device before they become the
  // file. A file of the RAM disk (/tmp), which a power cut empties anyway,
  // is replaced without: the wait would only hold its writer (the preview
  // JPEG's, several times a second), never keep a byte.
  enum Sync { kSynced, kRamDisk };
  // The file `name` (a plain name) of the open folder `folder`, which stays
  // the caller's.
  FileReplacement(int folder, const char* name, Sync sync = kSynced);
  // The file at `path`; its folder is opened here (a link among the folders
  // above the name is the device's own and is followed).
  explicit FileReplacement(const char* path, Sync sync = kSynced);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Whether the new file is open and has taken every write so far. A name
  // that holds something other than a regular file fails at once.
  bool ok() const { return error_ == 0; }
  // The errno of the first failure; 0 while ok.
  int error() const { return error_; }
  // The new file, for writers that need a descriptor; -1 once failed or done.
  int fd() const { return error_ ? -1 : fd_; }
  bool write(const void* data, size_t size);
  // Makes the bytes written the file: synced, then renamed over the name.
  // False, with errno set and the old file kept, when any step failed or the
  // name is no regular file: ELOOP for a link, EISDIR for a folder, EEXIST
  // for anything else (a FIFO, a device node).
  bool commit();

 private:
  void begin(const char* name);
  // Whether the name holds a regular file or nothing; fails otherwise.
  bool replaceable();
  void fail(int error);
  void discard();

  int folder_ = -1;
  bool own_folder_ = false;
  bool synced_ = true;
  int fd_ = -1;
  int error_ = 0;
  bool done_ = false;
  char name_[256] = {};
  char temp_[256] = {};
};

// The file at `path` (or `name` of the open folder `folder`) replaced by
// `size` bytes; false, with errno set and the old file kept, on failure.
bool replace_file(const char* path, const void* data, size_t size,
                  FileReplacement::Sync sync = FileReplacement::kSynced);
bool replace_file_at(int folder, const char* name, const void* data, size_t size);

// Whether replacements wait for the storage device (on by default). Only
// tests and fuzz targets whose files are thrown away turn it off.
void replace_file_set_durable(bool on);
