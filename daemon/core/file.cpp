/*
 * Gives the daemon stdio-backed file access at two levels. The handle calls work on a FILE* that
 * the caller holds and return numeric results. The whole-file operations put the settings folder
 * before a bare name, map the path through device_path(), and then use the handle calls or, for a
 * full save, FileReplacement. Loads and size queries share one static handle and positioned writes
 * use another, so each operation closes its handle before it returns.
 */
#include "file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "devroot.h"
#include "replace_file.h"

namespace {

FileHandle g_wholeFile = nullptr;  // shared by the whole-file operations
FileHandle g_writeAtFile = nullptr;

// "/usr/sddata/" + name into out; false when the device path would not fit.
bool composePath(const char* name, char* out) {
  // snprintf returns the length it wanted, so 256 or more means the name was cut. The folder takes
  // 12 characters, which leaves 243 for the name: 12 + 243 = 255, plus the terminator.
  int n = std::snprintf(out, kMaxPath, "%s%s", kSdDataDir, name ? name : "");
  return n >= 0 && static_cast<size_t>(n) < kMaxPath;
}

bool hostExists(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0;
}

// Works depth first: a call empties one folder, and the loop of the call above then removes it.
// The topmost folder has no such loop above it and therefore stays.
int deleteTreeHost(const std::string& host) {
  struct stat st;
  // lstat() looks at the name itself, so a link to a folder is not entered and its target keeps
  // its contents. A missing path counts as done.
  if (::lstat(host.c_str(), &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) {
    ::unlink(host.c_str());
    return 0;
  }
  if (!S_ISDIR(st.st_mode)) return 0;
  DIR* dir = ::opendir(host.c_str());
  if (!dir) return 1;
  while (struct dirent* entry = ::readdir(dir)) {
    if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
    char child[4096];
    if (!File_JoinPath(host.c_str(), entry->d_name, child, sizeof child)) continue;
    deleteTreeHost(child);
    ::rmdir(child);  // fails harmlessly for what was a file
  }
  ::closedir(dir);
  return 0;
}

// f_open_abs and f_open, with the failure line printed only when report is set.
int openAbsolute(FileHandle& fp, const char* path, int mode, bool report) {
  const char* how;
  int flags;
  // The order of the tests decides when several bits are set: FA_READ | FA_WRITE is 0x03 and opens
  // read-only, while FA_CREATE_NEW | FA_WRITE is 0x06 and truncates.
  if (mode & (FA_CREATE_ALWAYS | FA_CREATE_NEW)) {
    how = "wb";
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  } else if (mode & FA_READ) {
    how = "rb";
    flags = O_RDONLY;
  } else if (mode & FA_OPEN_EXISTING_RW) {
    how = "r+b";
    flags = O_RDWR;
  } else if (mode & FA_WRITE) {
    how = "wb";
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  } else {
    return FR_INVALID_PARAMETER;
  }
  fp = nullptr;
  // Opened without blocking and kept only when it is a regular file: a FIFO
  // or a device at a settings path would otherwise hold the caller in open()
  // or feed it endless bytes. A write never goes through a link at the name.
  if (flags != O_RDONLY) flags |= O_NOFOLLOW;
  int fd = ::open(device_path(path).c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    if (report) std::printf("open file %s error: not a regular file\n", path);
    return FR_NO_FILE;
  }
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // On success fp owns the descriptor and fclose() releases it; when fdopen() fails it has to be
  // closed here or it leaks.
  if (fd >= 0 && !(fp = ::fdopen(fd, how))) ::close(fd);
  if (!fp) {
    if (report) std::printf("open file %s error\n", path);
    return FR_NO_FILE;
  }
  return FR_OK;
}

int openRelative(FileHandle& fp, const char* name, int mode, bool report) {
  char path[kMaxPath];
  if (!composePath(name, path)) {
    fp = nullptr;
    return FR_NO_FILE;  // refused rather than opening a truncated name
  }
  if (mode & FA_READ) {
    // A missing file is answered here without a printed line, even with report set.
    if (!hostExists(device_path(path))) {
      fp = nullptr;
      return FR_NO_FILE;
    }
  }
  if (mode & FA_CREATE_ALWAYS) {
    if (openAbsolute(fp, path, FA_CREATE_NEW | FA_WRITE, report) == FR_OK) return FR_OK;
    return openAbsolute(fp, path, FA_WRITE, report);
  }
  return openAbsolute(fp, path, mode, report);
}

}  // namespace

int f_open_abs(FileHandle& fp, const char* path, int mode) { return openAbsolute(fp, path, mode, true); }
int f_open(FileHandle& fp, const char* name, int mode) { return openRelative(fp, name, mode, true); }

int f_close(FileHandle& fp) {
  if (!fp) return FR_NO_FILE;
  int rc = std::fclose(fp);
  fp = nullptr;
  return rc == 0 ? FR_OK : FR_DISK_ERR;
}

int f_read(FileHandle& fp, void* buffer, uint32_t count, uint32_t* read) {
  if (!fp) return FR_NO_FILE;
  // A short count still gives FR_OK, at the end of the file for example, so the caller has to
  // compare the count itself.
  size_t n = std::fread(buffer, 1, count, fp);
  if (read) *read = static_cast<uint32_t>(n);
  return FR_OK;
}

int f_write(FileHandle& fp, const void* buffer, uint32_t count, uint32_t* written) {
  if (!fp) return FR_NO_FILE;
  size_t n = std::fwrite(buffer, 1, count, fp);
  if (written) *written = static_cast<uint32_t>(n);
  return FR_OK;
}

int f_lseek(FileHandle& fp, uint32_t offset) {
  if (!fp) return FR_NO_FILE;
  return std::fseek(fp, static_cast<long>(offset), SEEK_SET) == 0 ? FR_OK : FR_DISK_ERR;
}

// Measures by seeking to the end and leaves the position at 0, so File_Load can read on from the
// start; a caller in mid-file loses its place.
uint32_t f_size(FileHandle& fp) {
  if (!fp) return 0;
  std::fseek(fp, 0, SEEK_END);
  long size = std::ftell(fp);
  std::fseek(fp, 0, SEEK_SET);
  return size < 0 ? 0 : static_cast<uint32_t>(size);
}

int f_unlink_abs(const char* path) {
  std::string host = device_path(path);
  if (::unlink(host.c_str()) == 0) return FR_OK;
  // Linux reports EISDIR when unlink() meets a directory; rmdir() then removes it only if it is
  // empty.
  if (errno == EISDIR && ::rmdir(host.c_str()) == 0) return FR_OK;
  return FR_NO_FILE;
}

int f_unlink(const char* name) {
  char path[kMaxPath];
  if (!composePath(name, path)) return FR_NO_FILE;
  return f_unlink_abs(path);
}

int File_Load(const char* name, void* buffer, uint32_t maximum) {
  if (f_open(g_wholeFile, name, FA_READ) != FR_OK) return 0;
  uint32_t wanted = f_size(g_wholeFile);
  // A file longer than the buffer is cut without a message: 300 bytes with a maximum of 256 make
  // wanted 256, and only a read of fewer than 256 is reported.
  if (wanted > maximum) wanted = maximum;
  uint32_t got = 0;
  f_read(g_wholeFile, buffer, wanted, &got);
  f_close(g_wholeFile);
  if (got < wanted) std::printf("read file %s size error: fileSize=%d, readSize=%d\r\n", name, (int)wanted, (int)got);
  return static_cast<int>(got);
}

int File_Save(const char* name, const void* buffer, uint32_t count, bool report) {
  char path[kMaxPath];
  if (!composePath(name, path)) {
    if (report) std::printf("open file %s fail\r\n", name);
    return 0;
  }
  FileReplacement file(device_path(path).c_str());
  // A name that holds no regular file is a write refused, not an open.
  const bool refused = file.error() == ELOOP || file.error() == EISDIR || file.error() == EEXIST;
  if (!file.ok() && !refused) {
    if (report) std::printf("open file %s fail\r\n", name);
    return 0;
  }
  file.write(buffer, count);
  if (!file.commit()) {
    if (report) std::printf("wirte file %s fail\r\n", name);
    return 0;
  }
  return 1;
}

void File_SetDurable(bool on) { replace_file_set_durable(on); }

int File_WriteAt(const char* name, const void* buffer, uint32_t offset, uint32_t count) {
  // This mode neither creates nor truncates, so the bytes outside the written range survive.
  if (f_open(g_writeAtFile, name, FA_OPEN_EXISTING_RW) != FR_OK) {
    std::printf("open file %s fail\r\n", name);
    return 0;
  }
  if (f_lseek(g_writeAtFile, offset) != FR_OK) {
    f_close(g_writeAtFile);
    std::printf("find file %s fail\r\n", name);
    return 0;
  }
  uint32_t written = 0;
  bool ok = f_write(g_writeAtFile, buffer, count, &written) == FR_OK && written == count;
  // fflush() has to come first: it hands the stdio buffer to the kernel, and fsync() covers only
  // what the kernel already has.
  ok = ok && std::fflush(g_writeAtFile) == 0 && ::fsync(::fileno(g_writeAtFile)) == 0;
  // f_close() stands first so that it runs after a failure too; the other order would leave the
  // file open.
  ok = f_close(g_writeAtFile) == FR_OK && ok;
  if (!ok) {
    std::printf("wirte file %s fail\r\n", name);
    return 0;
  }
  return 1;
}

uint32_t File_GetSize(const char* name) {
  if (f_open(g_wholeFile, name, FA_READ) != FR_OK) return 0;
  uint32_t size = f_size(g_wholeFile);
  f_close(g_wholeFile);
  return size;
}

int File_MakeDirs(const char* path) {
  if (!path || !*path) return 0;
  std::string host = device_path(path);
  // Only the components of the device path are ours to create; the root's own
  // folders exist already.
  size_t from = host.size() - std::strlen(path) + 1;  // skip the leading character
  for (size_t slash = host.find('/', from); slash != std::string::npos; slash = host.find('/', slash + 1)) {
    std::string dir = host.substr(0, slash);
    if (hostExists(dir)) continue;
    if (::mkdir(dir.c_str(), 0755) != 0) {
      std::printf("mkdir   error\n");
      return -1;
    }
  }
  return 0;
}

void SdData_MakeDir() { File_MakeDirs(kSdDataDir); }

bool File_JoinPath(const char* dir, const char* name, char* out, size_t outSize) {
  size_t d = std::strlen(dir);
  bool slash = d > 0 && dir[d - 1] == '/';
  int n = std::snprintf(out, outSize, "%s%s%s", dir, slash ? "" : "/", name);
  if (n < 0 || static_cast<size_t>(n) >= outSize) {
    if (outSize) out[0] = '\0';
    return false;
  }
  return true;
}

int File_DeleteTree(const char* path) { return deleteTreeHost(device_path(path)); }

int SdData_Clear() { return File_DeleteTree(kSdDataDir); }
