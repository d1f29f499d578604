// Text windows: the text layer of each mixing channel (window 0 preset,
// window 1 programme) shows a 1-bit bitmap in two colours, optionally
// scrolling. A client renders the text itself and sends the window record
// and the bitmap lines; both are kept on storage ("text/_osd%d_%d.sav",
// "text/dat%x_%d.sav" under "/usr/sddata", slot always 0) and restored on
// request. Window 255 means both where an operation allows it; other numbers
// above 1 fetch window 0's record and make the register and file operations
// do nothing. Main-loop thread only; bitmap lines go out under the device
// mutex.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
// The in-memory record is the file, little-endian.
struct TextWindowRecord {
  uint32_t magic;  // kTextWindowMagic
  uint8_t enable;
  uint8_t scrollMode;  // 0 still, else scrolling
  uint8_t scrollSpeed;
  uint8_t unused7;
  uint16_t windowWidth;
  uint16_t windowHeight;
  uint16_t x;
  uint16_t y;
  uint16_t bitmapWidth;
  uint16_t bitmapHeight;
  uint16_t stored20;
  uint16_t stored22;
  uint8_t colourA[4];  // red, green, blue, flag
  uint8_t colourB[4];
  uint8_t scope;  // 255 when last written or saved for both windows, else 0
  uint8_t unused33[3];
};
#pragma pack(pop)
static_assert(sizeof(TextWindowRecord) == 36, "TextWindowRecord size");

constexpr uint32_t kTextWindowMagic = 0x20150327;
constexpr uint8_t kTextWindowsBoth = 255;
constexpr uint32_t kTextBitmapCloseMs = 3000;  // the bitmap file closes after the last line
constexpr int kTextMaxBitmapWidth = 32704;     // one frame holds at most 4096 bytes

// The record of window w (0 for w above 1); the first call of the process
// sets both records to their defaults.
TextWindowRecord* OSD_GetWindow(uint8_t window);
void OSD_SetScroll(uint8_t window, uint8_t mode, uint8_t speed);
void OSD_GetScroll(uint8_t window, uint8_t* mode, uint8_t* speed);
int OSD_SaveWindow(uint8_t window);
void OSD_LoadWindow(uint8_t window);
void OSD_DeleteSavedWindows(uint8_t window);
void OSD_SelectSlot(uint8_t slot);
int OSD_SetEnable(uint8_t window, uint8_t on);
uint8_t OSD_IsEnabled(uint8_t window);
void OSD_ResetAllWindows(void);

void OSD_ApplyWindow(uint8_t window);
void OSD_LoadBitmap(uint8_t window);
void OSD_OpenBitmapFile(uint8_t window);
// Lines y, y + 1, ... of width pixels, ceil(width / 8) bytes each, from data
// of length bytes; as many lines as asked and the data holds. 0 for a width
// of 0 or above 32704 (nothing sent), else 1.
int OSD_WriteBuffer(uint8_t window, uint16_t x, uint16_t y, uint16_t width, uint16_t count, const uint8_t* data,
                    uint32_t length);

void OSD_ShowTestPattern(uint8_t window);
void OSD_HideWindow(uint8_t window);

// Tests: as at process start (records not fetched yet, no file open).
void OSD_ResetForTests(void);
