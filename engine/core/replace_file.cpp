#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

std::atomic<bool> g_durable{true};
std::atomic<uint32_t> g_made{0};

bool plainName(const char* name) {
  return name && *name && !strchr(name, '/') && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 &&
         strlen(name) < 256;
}

// Six letters or digits that differ from call to call and process to process.
void uniqueTail(char* out) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t x = (uint64_t(getpid()) << 40) ^ (uint64_t(g_made.fetch_add(1)) << 20) ^ uint64_t(now.tv_nsec);
  // splitmix64's finaliser: every input bit reaches every letter.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  for (int i = 0; i < 6; ++i, x /= 62) out[i] = kDigits[x % 62];
  out[6] = '\0';
}

}  // namespace

FileReplacement::FileReplacement(int folder, const char* name, Sync sync)
    : folder_(folder), synced_(sync == kSynced) {
  begin(name);
}

FileReplacement::FileReplacement(const char* path, Sync sync) : own_folder_(true), synced_(sync == kSynced) {
  const char* slash = path ? strrchr(path, '/') : nullptr;
  if (!path || !*path || (slash && !slash[1])) {
    fail(EINVAL);
    return;
  }
  const std::string folder = !slash ? "." : slash == path ? "/" : std::string(path, slash);
  folder_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) {
    fail(errno);
    return;
  }
  begin(slash ? slash + 1 : path);
}

void FileReplacement::begin(const char* name) {
  if (folder_ < 0 || !plainName(name)) {
    fail(folder_ < 0 ? EBADF : EINVAL);
    return;
  }
  snprintf(name_, sizeof name_, "%s", name);
  if (!replaceable()) return;
  // Hidden, so that no list of the folder offers a half-written file; made
  // new (never a name that is there, a link included) under a name no other
  // writer of the same file uses at the same time.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[7];
    uniqueTail(tail);
    snprintf(temp_, sizeof temp_, ".%.240s.%s", name, tail);
    fd_ = openat(folder_, temp_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temp_[0] = '\0';
    fail(errno);
  }
}

FileReplacement::~FileReplacement() {
  discard();
  if (own_folder_ && folder_ >= 0) close(folder_);
}

bool FileReplacement::replaceable() {
  struct stat st;
  if (fstatat(folder_, name_, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
    fail(S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? EISDIR : EEXIST);
  return !error_;
}

void FileReplacement::fail(int error) {
  if (!error_) error_ = error ? error : EIO;
}

void FileReplacement::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (temp_[0] && !done_) unlinkat(folder_, temp_, 0);
  temp_[0] = '\0';
  done_ = true;
}

bool FileReplacement::write(const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (!error_ && !done_ && size > 0) {
    const ssize_t n = ::write(fd_, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(n < 0 ? errno : EIO);
      break;
    }
    at += n;
    size -= size_t(n);
  }
  return !error_ && !done_;
}

bool FileReplacement::commit() {
  if (done_) fail(EINVAL);
  // The bytes are on the storage before the rename makes them the file.
  const bool durable = synced_ && g_durable.load();
  if (!error_ && durable && fsync(fd_) != 0) fail(errno);
  if (fd_ >= 0 && close(fd_) != 0) fail(errno);
  fd_ = -1;
  // Looked at again: the name may have changed since the start.
  if (!error_) replaceable();
  if (!error_ && renameat(folder_, temp_, folder_, name_) != 0) fail(errno);
  if (error_) {
    discard();
    errno = error_;
    return false;
  }
  done_ = true;
  temp_[0] = '\0';
  // The rename itself reaches the storage with the folder.
  if (durable) fsync(folder_);
  return true;
}

bool replace_file(const char* path, const void* data, size_t size, FileReplacement::Sync sync) {
  FileReplacement file(path, sync);
  file.write(data, size);
  return file.commit();
}

bool replace_file_at(int folder, const char* name, const void* data, size_t size) {
  FileReplacement file(folder, name);
  file.write(data, size);
  return file.commit();
}

void replace_file_set_durable(bool on) { g_durable.store(on); }
