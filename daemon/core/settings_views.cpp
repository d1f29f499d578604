// View files "view%d.sav" (read and written through the view file buffer) and
// the factory test's scratch file.
#include <cstdio>
#include <cstring>

#include "file.h"
#include "settings.h"

namespace {

// One handle serves all view loads; the helper closes it before judging the result, so a retry can
// open it again.
FileHandle g_viewFile = nullptr;

bool viewIndexOk(int n) { return n >= 0 && n < kViewCount; }

void viewName(int n, char* out, size_t size) { std::snprintf(out, size, "view%d.sav", n); }

}  // namespace

// True only for a complete record whose validity word is kViewValid. The data lands in the shared
// buffer even when that word is wrong; a failed open leaves the buffer alone.
bool _LoadViewSetting_help(int n) {
  if (!viewIndexOk(n)) return false;
  char name[32];
  viewName(n, name, sizeof name);
  if (f_open(g_viewFile, name, FA_READ) != FR_OK) {
    std::printf("open file %s fail\r\n", name);
    return false;
  }
  ViewSetting* buffer = GetViewFileBuffer();
  uint32_t got = 0;
  f_read(g_viewFile, buffer, sizeof *buffer, &got);
  f_close(g_viewFile);
  // A short file would leave the previous view's validity word in the buffer.
  if (got != sizeof *buffer) {
    std::printf("read file %s fail\r\n", name);
    return false;
  }
  return buffer->validity == kViewValid;
}

// A false result still leaves a usable view in the buffer: the live view if n is the current one,
// otherwise an empty one.
bool ViewSetting_Load(int n) {
  if (_LoadViewSetting_help(n)) return true;
  std::printf("try again _LoadViewSetting_help(%d)\r\n", n);
  if (_LoadViewSetting_help(n)) return true;
  if (n == GetUserSetting()->currentView)
    std::memcpy(GetViewFileBuffer(), GetViewSetting(), sizeof(ViewSetting));
  else
    ViewSetting_MakeEmpty();
  return false;
}

// Changes the buffer only, not a file. Layers are copied from the programme and six overlay
// switches are cleared; other fields keep what the buffer held.
void ViewSetting_MakeEmpty() {
  ViewSetting* buffer = GetViewFileBuffer();
  std::memcpy(buffer->pstLayer, GetUserSetting()->pgmLayer, sizeof buffer->pstLayer);
  OverlayBlock& ov = buffer->pstOverlay;
  ov.bkgOn = 0;
  ov.ovFlags[2] = 0;
  ov.stillOn = 0;
  ov.dskOn = 0;
  ov.logoOn = 0;
  ov.chromaOn = 0;
  buffer->validity = kViewValid;
}

// Writes whatever the buffer holds, so the caller must fill it first. An index out of range
// returns 0.
int ViewSetting_Save(int n) {
  if (!viewIndexOk(n)) return 0;
  ViewSetting* buffer = GetViewFileBuffer();
  buffer->validity = kViewValid;
  char name[32];
  viewName(n, name, sizeof name);
  return File_Save(name, buffer, sizeof *buffer);
}

void ViewSetting_DeleteAll() {
  // Without this the buffer would still pass for a valid view after its file is gone.
  GetViewFileBuffer()->validity = 0;
  char name[32];
  for (int n = 0; n < kViewCount; ++n) {
    viewName(n, name, sizeof name);
    f_unlink(name);
  }
}

// Overwrites the shared buffer as a side effect, because it really loads the file. Missing, short
// and invalid files count as empty.
int ViewSetting_IsEmpty(int n) {
  if (!viewIndexOk(n)) return 1;
  if (_LoadViewSetting_help(n)) return 0;
  std::printf("try again _LoadViewSetting_help(%d)\r\n", n);
  return _LoadViewSetting_help(n) ? 0 : 1;
}

// Bit b stands for view 8 * k + b, so k = 1 covers views 8 to 15. Indexes past the last view read
// as empty and leave their bits 0.
uint8_t ViewSetting_GetUsedMask(int k) {
  if (k < 0 || k > (kViewCount - 1) / 8) return 0;
  uint8_t mask = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (ViewSetting_IsEmpty(8 * k + bit) != 1) mask |= static_cast<uint8_t>(1u << bit);
  }
  return mask;
}

int TestFile_Write(const void* buffer, uint32_t length) { return File_Save("test_0.txt", buffer, length); }
int TestFile_Read(void* buffer, uint32_t length) { return File_Load("test_0.txt", buffer, length); }

int TestFile_WriteAt(const void* buffer, uint32_t offset, uint32_t length) {
  return File_WriteAt("test_0.txt", buffer, offset, length);
}
