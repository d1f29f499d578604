/*
 * Keeps a record for each of two text windows in memory and turns it into register writes for that
 * window's layer. Callers change a record through the pointer from OSD_GetWindow, and
 * OSD_ApplyWindow then programs the layer from it. Bitmap lines pass through OSD_WriteBuffer,
 * which appends them to a file if one was opened by OSD_OpenBitmapFile and sends them to layer
 * memory. Restoring runs the other way: the record is read first, since its bitmap width and
 * height tell how to cut the bitmap file into lines. The windows share one frame buffer and one
 * timer that closes their files.
 */
#include "text_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "file.h"
#include "fpga_link.h"
#include "fpga_regs.h"
#include "label_glyphs.h"
#include "main_loop.h"
#include "picture_layers.h"
#include "settings.h"
#include "timer.h"

namespace {

constexpr int kWindows = 2;
constexpr int kSlots = 10;  // record files of slots 0-9 are deleted
constexpr int kSlot = 0;    // the slot in use
// The widest accepted bitmap, 32704 pixels, has lines of 4088 bytes, which sendLines pads to 65 x
// 63 = 4095. Raising kTextMaxBitmapWidth needs a larger frame buffer.
constexpr int kFramePayloadMax = 4095;
constexpr int kDefaultHeight = 80;
constexpr uint8_t kDefaultSpeed = 1;
constexpr uint8_t kColourFlag = 128;
constexpr int kScrollMode = 2;  // what the layer runs for every scrolling mode

struct Window {
  TextWindowRecord record;
  MediaLayerDesc desc;  // kept from the last apply, bitmap open or load
  bool hasDesc;
  FileHandle writer;  // the bitmap file while lines arrive
};
Window g_windows[kWindows];
bool g_fetched = false;

bool isWindow(uint8_t w) { return w < kWindows; }

// The windows an operation covers: one, both for 255, none otherwise.
int windowsOf(uint8_t w, int* first) {
  *first = w == kTextWindowsBoth ? 0 : w;
  // A count of 0 makes the callers' loops run no pass, so an unknown window number needs no check
  // of its own there.
  return w == kTextWindowsBoth ? kWindows : isWindow(w) ? 1 : 0;
}

void recordName(int n, int slot, char* out, size_t size) { snprintf(out, size, "text/_osd%d_%d.sav", n, slot); }
void bitmapName(int n, char* out, size_t size) { snprintf(out, size, "text/dat%x_%d.sav", n, kSlot); }

// Clearing the record first leaves the window off, still and at position 0, 0. The width is the
// output width at this moment and does not follow later output changes.
void setDefaults(TextWindowRecord& r) {
  r = TextWindowRecord{};
  r.magic = kTextWindowMagic;
  r.scrollSpeed = kDefaultSpeed;
  r.windowWidth = r.bitmapWidth = GetOutputWidth();
  r.windowHeight = r.bitmapHeight = kDefaultHeight;
  const uint8_t a[4] = {255, 255, 255, kColourFlag}, b[4] = {0, 0, 0, kColourFlag};
  std::memcpy(r.colourA, a, 4);
  std::memcpy(r.colourB, b, 4);
}

// Builds flag, red, green, blue from the top byte down. Any nonzero flag becomes bit 24, so {0,
// 255, 0, 255} gives 0x0100FF00 and a flag of 128 gives the same top byte.
uint32_t colourWord(const uint8_t* c) {
  return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2] | (c[3] ? 1u << 24 : 0u);
}

// Masking the low half keeps it from spilling into the high one; pack(504, 30) is 0x01F8001E.
uint32_t pack(int hi, int lo) { return uint32_t(hi) << 16 | (uint32_t(lo) & 0xFFFF); }

// Fetches the descriptor only if none is kept, so a run of bitmap lines does not ask for it again
// on each call. The answer can be older than the layer's present state until keepDesc refreshes
// it.
const MediaLayerDesc& keptDesc(int n) {
  Window& win = g_windows[n];
  if (!win.hasDesc) {
    win.desc = Txt_GetLayerDesc(n);
    win.hasDesc = true;
  }
  return win.desc;
}

void keepDesc(int n) {
  g_windows[n].desc = Txt_GetLayerDesc(n);
  g_windows[n].hasDesc = true;
}

void writeReg(int page, int reg, uint32_t value) { FPGA_WriteReg(FpgaAddr(page, reg), value); }

// Mode 1 runs as mode 2; a still window keeps its scroll switch as it was.
void programScroll(int page, const TextWindowRecord& r) {
  // The step is sixths of the speed in units of 1/65536: speed 10 gives 655360 / 6 = 109226, about
  // 1.67. The cast comes before the shift so that the arithmetic is unsigned 32-bit.
  const uint32_t step = r.scrollMode ? (uint32_t(r.scrollSpeed) << 16) / 6 : 0;
  writeReg(page, T_SCROLL_STEP, step);
  writeReg(page, T_MODE, kScrollMode);
  if (r.scrollMode)
    writeReg(page, T_SCROLL_ON, 1);
  else
    writeReg(page, T_SCROLL_STEP, 0);
  // The low, high, low sequence gives a rising edge on every call whatever value the register
  // held, and it comes after the step and mode are written.
  writeReg(page, T_LOAD, 0);
  writeReg(page, T_LOAD, 1);
  writeReg(page, T_LOAD, 0);
}

void closeWriter(int n) {
  if (g_windows[n].writer) f_close(g_windows[n].writer);
}

// Also the timer callback. It may run when no file is open, as closeWriter skips an empty handle.
void closeWriters(void) {
  for (int n = 0; n < kWindows; ++n) closeWriter(n);
}

bool saveRecord(int n) {
  // Saving a record therefore also ends a bitmap recording in progress on that window.
  closeWriter(n);
  File_MakeDirs("/usr/sddata/text/");
  char name[64];
  recordName(n, kSlot, name, sizeof name);
  return File_Save(name, &g_windows[n].record, sizeof(TextWindowRecord)) == 1;
}

// A missing, short or foreign record file gives the defaults.
void loadRecord(int n) {
  TextWindowRecord& r = *OSD_GetWindow(uint8_t(n));
  char name[64];
  recordName(n, kSlot, name, sizeof name);
  FileHandle f = nullptr;
  if (f_open(f, name, FA_READ) != FR_OK) {
    printf("open file %s fail\r\n", name);
    setDefaults(r);
    return;
  }
  // Reading into a local keeps a short or foreign file from leaving the live record half
  // overwritten. As got starts at 0, a read that delivers nothing fails the length test too.
  TextWindowRecord loaded{};
  uint32_t got = 0;
  f_read(f, &loaded, sizeof loaded, &got);
  f_close(f);
  if (got != sizeof loaded) printf("read file %s fail\r\n", name);
  if (got != sizeof loaded || loaded.magic != kTextWindowMagic)
    setDefaults(r);
  else
    r = loaded;
}

void loadBitmap(int n) {
  // A writer still open on this file would append to what is read here.
  closeWriter(n);
  keepDesc(n);
  const TextWindowRecord& r = *OSD_GetWindow(uint8_t(n));
  char name[64];
  bitmapName(n, name, sizeof name);
  FileHandle f = nullptr;
  if (f_open(f, name, FA_READ) != FR_OK) {
    printf("open file %s fail\r\n", name);
    return;
  }
  // Rounds up to whole bytes: 504 pixels take 63 bytes, 505 take 64.
  const uint32_t line_bytes = (uint32_t(r.bitmapWidth) + 7) / 8;
  std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[std::max<uint32_t>(line_bytes, 1)]);
  if (!line) {
    printf("buffer malloc = null\r\n");
    f_close(f);
    return;
  }
  for (int i = 0; i < r.bitmapHeight; ++i) {
    uint32_t got = 0;
    f_read(f, line.get(), line_bytes, &got);
    // The file ended early; the lines sent before this one stay in layer memory.
    if (got != line_bytes) {
      printf("read file osd data fail, i=%d, width=%d, readSize=%d\r\n", i, r.bitmapWidth, int(got));
      break;
    }
    // Goes through the public call so that restored lines take the same path as a client's. The
    // writer is closed by now, so nothing is written back to the file.
    OSD_WriteBuffer(uint8_t(n), 0, uint16_t(i), r.bitmapWidth, 1, line.get(), line_bytes);
  }
  f_close(f);
}

// Sends count lines to window n's layer memory, one frame a line padded to a
// multiple of 63 bytes. Under the device mutex.
void sendLines(int n, uint16_t y, uint32_t line_bytes, int count, const uint8_t* data) {
  // Static and shared by both windows, which is one more reason for callers to hold the device
  // mutex.
  static uint8_t frame[kFpgaMemHeaderBytes + kFramePayloadMax];
  // A line of 63 bytes stays 63, one of 64 becomes 126. Multiples of 63 also divide evenly by 3
  // for the length passed in the header.
  const uint32_t payload = (line_bytes + 62) / 63 * 63;
  const MediaLayerDesc& desc = keptDesc(n);
  // Clearing the padding once is enough, because each pass copies only line_bytes bytes over the
  // front of the payload.
  std::memset(frame + kFpgaMemHeaderBytes + line_bytes, 0, payload - line_bytes);
  for (int i = 0; i < count; ++i) {
    FPGA_PutMemHeader(frame, desc.bank, desc.memId, int(payload / 3), y + i);
    std::memcpy(frame + kFpgaMemHeaderBytes, data + size_t(i) * line_bytes, line_bytes);
    FPGA_WriteBulk(frame, int(kFpgaMemHeaderBytes + payload));
  }
}

// The built-in test bitmap: 504 x 30, one line of text.
void testBitmap(uint8_t (&out)[30][63]) {
  std::memset(out, 0, sizeof out);
  const char text[] = " TEXT WINDOW TEST 0123456789 ";
  // The 29 characters take two bytes each, 58 of the 63 in a line; the rest stays blank. The
  // second condition stops a longer text at the line's end.
  for (int k = 0; k < int(sizeof text) - 1 && 2 * k + 1 < 63; ++k) {
    const uint8_t* g = kLabelFont16x24 + (text[k] - kLabelFirstChar) * kLabelFont16Bytes;
    for (int r = 0; r < 22; ++r) {
      out[4 + r][2 * k] = g[2 * r];
      out[4 + r][2 * k + 1] = g[2 * r + 1];
    }
  }
}

}  // namespace

// The pointer is to the live record: changes through it reach the hardware only when
// OSD_ApplyWindow runs and the file only when OSD_SaveWindow runs.
TextWindowRecord* OSD_GetWindow(uint8_t window) {
  if (!g_fetched) {
    g_fetched = true;
    for (Window& w : g_windows) setDefaults(w.record);
  }
  return &g_windows[isWindow(window) ? window : 0].record;
}

void OSD_SetScroll(uint8_t window, uint8_t mode, uint8_t speed) {
  int first;
  const int count = windowsOf(window, &first);
  for (int n = first; n < first + count; ++n) {
    TextWindowRecord& r = *OSD_GetWindow(uint8_t(n));
    r.scrollMode = mode;
    r.scrollSpeed = speed;
    // Writes the scroll registers at once, even for a window that is off, and leaves the rest of
    // the layer alone.
    programScroll(Txt_GetLayerPage(n), r);
  }
}

void OSD_GetScroll(uint8_t window, uint8_t* mode, uint8_t* speed) {
  const TextWindowRecord& r = *OSD_GetWindow(window);
  *mode = r.scrollMode;
  *speed = r.scrollSpeed;
}

int OSD_SaveWindow(uint8_t window) {
  int first;
  const int count = windowsOf(window, &first);
  int result = 1;
  for (int n = first; n < first + count; ++n) {
    // Fetching the record here also ensures that defaults are set before saveRecord reads
    // g_windows directly.
    OSD_GetWindow(uint8_t(n))->scope = window == kTextWindowsBoth ? kTextWindowsBoth : 0;
    if (!saveRecord(n)) result = 0;
  }
  return result;
}

// The order matters: applying and reading the bitmap both use the record just loaded. A window
// stored as off still gets its bitmap lines sent.
void OSD_LoadWindow(uint8_t window) {
  int first;
  const int count = windowsOf(window, &first);
  for (int n = first; n < first + count; ++n) {
    loadRecord(n);
    OSD_ApplyWindow(uint8_t(n));
    loadBitmap(n);
  }
}

void OSD_DeleteSavedWindows(uint8_t window) {
  int first;
  const int count = windowsOf(window, &first);
  for (int n = first; n < first + count; ++n) {
    for (int slot = 0; slot < kSlots; ++slot) {
      char name[64];
      recordName(n, slot, name, sizeof name);
      // Slots without a file are simply passed over, as the result is not looked at. Bitmap files
      // are kept.
      f_unlink(name);
    }
  }
}

void OSD_SelectSlot(uint8_t) {}

int OSD_SetEnable(uint8_t window, uint8_t on) {
  if (!isWindow(window)) return 0;
  TextWindowRecord& r = *OSD_GetWindow(window);
  const uint8_t value = on ? 1 : 0;
  // The registers are touched only on a change, but the record is saved on every call.
  if (r.enable != value) {
    r.enable = value;
    OSD_ApplyWindow(window);
  }
  OSD_SaveWindow(window);
  return 1;
}

uint8_t OSD_IsEnabled(uint8_t window) { return isWindow(window) ? OSD_GetWindow(window)->enable : 0; }

void OSD_ResetAllWindows(void) {
  for (int n = 0; n < kWindows; ++n) setDefaults(*OSD_GetWindow(uint8_t(n)));
  OSD_DeleteSavedWindows(kTextWindowsBoth);
  // The defaults have enable at 0, so this turns both layers off.
  for (int n = 0; n < kWindows; ++n) OSD_ApplyWindow(uint8_t(n));
}

void OSD_ApplyWindow(uint8_t window) {
  if (!isWindow(window)) return;
  const int n = window;
  const TextWindowRecord& r = *OSD_GetWindow(window);
  if (!r.enable) return Txt_SetLayerOn(n, 0);
  // Refreshed on every apply, and sendLines then uses the same descriptor for its memory target.
  keepDesc(n);
  const MediaLayerDesc& desc = g_windows[n].desc;
  const int page = desc.page;
  // The shown size ends inside the output; the source keeps the whole width.
  const int out_w = GetOutputWidth(), out_h = GetOutputHeight();
  // With an output 1920 wide, a 504 wide window at x = 1800 shows 120 pixels; from x = 1920 on it
  // shows 0.
  const int shown_w = r.x + r.windowWidth > out_w ? std::max(out_w - r.x, 0) : r.windowWidth;
  const int shown_h = r.y + r.windowHeight > out_h ? std::max(out_h - r.y, 0) : r.windowHeight;
  writeReg(page, P_SCL_SRC_SIZE, pack(r.windowWidth, r.windowHeight));
  writeReg(page, P_WIN_POS, pack(r.x, r.y));
  writeReg(page, P_WIN_SIZE, pack(shown_w, shown_h));
  // The bank sits in the top two bits of the address: bank 1 adds 0x40000000.
  writeReg(page, P_MEM_BASE, desc.ramBase + (uint32_t(desc.bank) << 30));
  programScroll(page, r);
  writeReg(page, T_COLOR_A, colourWord(r.colourA));
  writeReg(page, T_COLOR_B, colourWord(r.colourB));
  // Blocks of 504 pixels, rounded up, match the 63-byte padding in sendLines: 504 gives 1, 505
  // gives 2, 1920 gives 4.
  writeReg(page, T_BLOCKS, uint32_t((r.bitmapWidth + 503) / 504));
  writeReg(page, T_BITMAP_SIZE, pack(r.bitmapWidth, r.bitmapHeight));
  // Switched on last, so the layer starts with its registers already written.
  Txt_SetLayerOn(n, 1);
}

void OSD_LoadBitmap(uint8_t window) {
  int first;
  const int count = windowsOf(window, &first);
  for (int n = first; n < first + count; ++n) loadBitmap(n);
}

// Starts an empty file per window. No timer starts here; the first OSD_WriteBuffer call does that.
void OSD_OpenBitmapFile(uint8_t window) {
  int first;
  const int count = windowsOf(window, &first);
  for (int n = first; n < first + count; ++n) {
    keepDesc(n);
    closeWriter(n);
    char name[64];
    bitmapName(n, name, sizeof name);
    f_unlink(name);
    File_MakeDirs("/usr/sddata/text/");
    if (f_open(g_windows[n].writer, name, FA_CREATE_ALWAYS | FA_WRITE) != FR_OK) printf("open file %s fail\r\n", name);
  }
}

int OSD_WriteBuffer(uint8_t window, uint16_t, uint16_t y, uint16_t width, uint16_t count, const uint8_t* data,
                    uint32_t length) {
  if (width == 0 || width > kTextMaxBitmapWidth || !data) {
    printf("OSD_WriteBuffer: width %d refused\r\n", width);
    return 0;
  }
  const uint32_t line_bytes = (uint32_t(width) + 7) / 8;
  // Only whole lines that the data holds.
  const int lines = int(std::min<uint32_t>(count, length / line_bytes));
  int first;
  const int windows = windowsOf(window, &first);
  for (int n = first; n < first + windows; ++n) {
    FileHandle& f = g_windows[n].writer;
    if (!f) continue;
    uint32_t written = 0;
    const uint32_t bytes = uint32_t(lines) * line_bytes;
    f_write(f, data, bytes, &written);
    if (written != bytes) {
      printf("OSD_WriteBuffer file error, y=%d, len=%d, bw=%d\r\n", y, int(bytes), int(written));
      // Closing stops the recording, so later lines are not appended behind a gap.
      f_close(f);
    }
  }
  Device_Lock();
  for (int n = first; n < first + windows; ++n) {
    OSD_GetWindow(uint8_t(n))->scope = window == kTextWindowsBoth ? kTextWindowsBoth : 0;
    sendLines(n, y, line_bytes, lines, data);
  }
  Device_Unlock();
  Timer_Start(closeWriters, kTextBitmapCloseMs);
  return 1;
}

void OSD_ShowTestPattern(uint8_t window) {
  if (!isWindow(window)) return;
  TextWindowRecord& r = *OSD_GetWindow(window);
  r.enable = 1;
  r.scrollMode = 1;
  r.scrollSpeed = 10;
  r.windowWidth = r.bitmapWidth = 504;
  r.windowHeight = r.bitmapHeight = 30;
  r.x = r.y = 100;
  const uint8_t green[4] = {0, 255, 0, 255}, red[4] = {255, 0, 0, 255};
  std::memcpy(r.colourA, green, 4);
  std::memcpy(r.colourB, red, 4);
  // Applied before the lines are sent so that the descriptor is fresh. The record is not saved, so
  // the stored settings stay as they were.
  OSD_ApplyWindow(window);
  static uint8_t bitmap[30][63];
  testBitmap(bitmap);
  OSD_WriteBuffer(window, 0, 0, 504, 30, &bitmap[0][0], sizeof bitmap);
}

void OSD_HideWindow(uint8_t window) {
  if (!isWindow(window)) return;
  // Unlike OSD_SetEnable, this leaves the saved record unchanged.
  OSD_GetWindow(window)->enable = 0;
  OSD_ApplyWindow(window);
}

void OSD_ResetForTests(void) {
  closeWriters();
  Timer_Stop(closeWriters);
  g_fetched = false;
  for (Window& w : g_windows) w.hasDesc = false;
}
