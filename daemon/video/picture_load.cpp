// Picture layers: loading picture and text-picture files into FPGA memory,
// the logo file operations and the power-on state.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "devroot.h"
#include "file.h"
#include "fpga_link.h"
#include "fpga_regs.h"
#include "main_loop.h"
#include "picture_layers.h"
#include "picture_state.h"
#include "systick.h"

using namespace pictures;

namespace {

constexpr int kFileHeaderSkip = 16;
constexpr uint32_t kFadeWaitMs = 25;
constexpr int kTextScrollStep = 109226;  // speed 10 in the scroll formula
constexpr int kTextMode = 2;

// The one file object every picture loader uses; it is never left open.
FileHandle g_pictureFile = nullptr;

bool fileExists(const char* path) { return ::access(device_path(path).c_str(), F_OK) == 0; }

// Picture memory of logo, still and background is organised by index:
// indexes 1-4 and 5-8 in two areas, four banks each; index 0 shares bank 3 of
// the first area with index 4.
void pictureMemory(int k, int index, uint32_t* ram, int* bank) {
  // Adding 4 before the modulo keeps index 0 from going negative: (0 - 1 + 4) % 4 = 3, the same
  // bank as index 4. Index 6 lies in the second area, in bank (6 - 5 + 4) % 4 = 1.
  const KindInfo& info = kind(k);
  *ram = index >= 5 ? info.ramHigh : info.ramLow;
  *bank = ((index >= 5 ? index - 5 : index - 1) + 4) % 4;
}

// Each index other than 4 and 5 has the size 504 x 30. Loader and Media_GetWindow both use this
// function, so the size reported is the one programmed.
void textSize(int index, int* w, int* h) {
  if (index == 4) {
    *w = 640, *h = 51;
  } else if (index == 5) {
    *w = 1024, *h = 100;
  } else {
    *w = 504, *h = 30;
  }
}

// The low half is masked so that it cannot spill into the high one. 1920 x 1080 packs to 1920 x
// 65536 + 1080 = 125830200.
uint32_t pack(int hi, int lo) { return uint32_t(hi) << 16 | (uint32_t(lo) & 0xFFFF); }

// Opens the picture file under the device lock. False (lock released,
// reported) when it cannot be opened.
bool openLocked(const char* path, const char* name) {
  // On success the lock stays held with the file open, and the caller must end every path, errors
  // included, with closeUnlock.
  Device_Lock();
  const int rc = f_open(g_pictureFile, name, FA_READ);
  if (rc == FR_OK) return true;
  printf("can't open file:%s, error=%d\r\n", path, rc);
  Device_Unlock();
  return false;
}

void closeUnlock() {
  // Closed before the lock is released, because the file object is shared by all loaders.
  f_close(g_pictureFile);
  Device_Unlock();
}

// Streams height lines of 3 x width bytes, one memory frame a line; the last
// frame carries the 63 padding bytes. A short file ends the loop early and
// the last frame is still sent, zero-filled where the file ran out.
void uploadPicture(int width, int height, int bank, int mem_id, bool bkg_message, uint8_t* frame) {
  // The frame buffer must hold the header, 3 x width bytes and the padding, and height must be at
  // least 1, since the closing frame is sent unconditionally. loadPicture sees to both.
  const uint32_t line_bytes = 3u * uint32_t(width);
  uint8_t* data = frame + kFpgaMemHeaderBytes;
  uint32_t got = 0;
  int line = 0;
  // Stops one line short because the last one needs the longer frame: with 1080 lines, 0-1078 go
  // out here and 1079 below.
  for (; line < height - 1; ++line) {
    f_read(g_pictureFile, data, line_bytes, &got);
    if (got != line_bytes) {
      printf(bkg_message ? "readSize err=%d,readSize= %d\r\n" : "readSize err= %d,readsize=%d\r\n", int(line_bytes),
             int(got));
      break;
    }
    FPGA_PutMemHeader(frame, bank, mem_id, width, line);
    FPGA_WriteBulk(frame, int(kFpgaMemHeaderBytes + line_bytes));
  }
  f_read(g_pictureFile, data, line_bytes, &got);
  if (got != line_bytes) {
    printf(bkg_message ? "readSize err=%d,readSize= %d\r\n" : "readSize err= %d,readsize=%d\r\n", int(line_bytes),
           int(got));
    // The buffer still holds the previous line, so the part that was not read has to be cleared or
    // old pixels would be sent again.
    std::memset(data + got, 0, line_bytes - got);
  }
  FPGA_PutMemHeader(frame, bank, mem_id, width, line);
  FPGA_WriteBulk(frame, int(kFpgaMemHeaderBytes + line_bytes + kFpgaLastLinePadding));
}

int loadPicture(int k, int n, int index, int mode) {
  const char* who = k == kMediaLogo ? "Logo_LoadFile" : k == kMediaStill ? "Still_LoadFile" : "Bkg_LoadFile";
  if (!validChannel(n, who) || !validIndex(index, who)) return 0;
  const KindInfo& info = kind(k);
  char path[kMaxPath], name[kMaxPath];
  pictureName(k, index, path, sizeof path, name, sizeof name);
  // Checked before anything is changed, so a missing file leaves the stored index, the layer and
  // the registers alone.
  if (!fileExists(path)) {
    printf("no file:%s\r\n", path);
    return 0;
  }
  if (!openLocked(path, name)) return 0;
  State& s = state();
  s.fileMask[k] |= uint16_t(1u << index);

  if (k != kMediaBkg) {
    storeIndex(k, n, uint8_t(index));
    // Modes 2 and 3 skip the fade and leave the layer as it is.
    if (mode == 0 || mode == 1) {
      k == kMediaLogo ? Logo_SetLayerOn(n, 0) : Still_SetLayerOn(n, 0);
      // The stored flag, which fading out does not alter, tells whether the picture was meant to
      // be on; the wait is skipped if not.
      if (overlay(n).*info.on) systick_delayMs(kFadeWaitMs);
    }
    // Storing X unchanged looks idle, but it writes the position register of the page the channel
    // uses now, and in direct mode it also carries X over to channel 1.
    if (k == kMediaStill) Still_SetPosX(n, overlay(n).*info.x);
  }

  uint8_t header[kPictureHeaderBytes] = {};
  uint32_t got = 0;
  f_read(g_pictureFile, header, kPictureHeaderBytes, &got);
  // Width and height are 16-bit values, low byte first, at bytes 16-19 of the header: 0x80 0x07
  // gives 1920.
  const int width = header[kFileHeaderSkip] | header[kFileHeaderSkip + 1] << 8;
  const int height = header[kFileHeaderSkip + 2] | header[kFileHeaderSkip + 3] << 8;
  if (got != kPictureHeaderBytes) {
    printf("readSize err= %d,readsize=%d\r\n", kPictureHeaderBytes, int(got));
    closeUnlock();
    return 0;
  }
  // The limit bounds the line buffer allocated below to 3 x 2560 = 7680 picture bytes plus header
  // and padding.
  if (width > kPictureMaxWidth) {
    printf("%s width size too large\r\n", info.name);
    closeUnlock();
    return 0;
  }
  if (k == kMediaLogo) {
    s.logoWidth = uint16_t(width);
    s.logoHeight = uint16_t(height);
  }
  // A background's index is stored only now that the header has passed, so a refused file leaves
  // the previous index in place.
  if (k == kMediaBkg) storeIndex(k, n, uint8_t(index));

  MediaLayerDesc desc = layerDesc(k, n);
  // The descriptor's base and bank follow the channel's side, but these pictures are stored by
  // index, so both are replaced; page and memory id are kept.
  pictureMemory(k, index, &desc.ramBase, &desc.bank);
  // The bank takes the top two bits of the address: bank 3 adds 0xC0000000 to the base.
  const uint32_t mem_base = desc.ramBase + (uint32_t(desc.bank) << 30);
  const uint32_t size = pack(width, height);
  if (k == kMediaLogo) Logo_SetPosX(n, overlay(n).logoX);
  if (k == kMediaBkg) {
    // The background starts at 0, 0 until a position is set again.
    LayerRecord r{};
    // Crop and window are both set to the picture's own size, so it is shown unscaled, like the
    // equal source and destination sizes of the other branch.
    r.cropWidth = r.windowWidth = uint16_t(width);
    r.cropHeight = r.windowHeight = uint16_t(height);
    r.on = 1;
    MediaLayer_Program(r, desc, 0);
  } else {
    FPGA_SetWinSize(desc.page, size);
    FPGA_WriteField(desc.page, FpgaWhole(P_SCL_SRC_SIZE), size);
    FPGA_WriteField(desc.page, FpgaWhole(P_SCL_DST_SIZE), size);
    FPGA_WriteField(desc.page, FpgaWhole(P_MEM_BASE), mem_base);
  }
  // Width divided by 21, rounded up: 1920 gives (1920 + 20) / 21 = 92.
  FPGA_WriteField(desc.page, FpgaWhole(P_SCL_TAPS), uint32_t((width + 20) / 21));

  // For the other modes the work ends with the registers, and the picture must already be in frame
  // memory.
  const bool upload = mode == 0 || (k == kMediaStill && mode == 3);
  if (upload && height > 0) {
    const size_t frame_bytes = size_t(kFpgaMemHeaderBytes + 3 * width + kFpgaLastLinePadding);
    // The nothrow form returns null on failure, which leaves a chance to close the file and
    // release the lock. The trailing parentheses zero the buffer, so the padding behind the last
    // line goes out as zeros.
    std::unique_ptr<uint8_t[]> frame(new (std::nothrow) uint8_t[frame_bytes]());
    if (!frame) {
      printf("buffer ram == null\r\n");
      closeUnlock();
      return 0;
    }
    printf("start write ram = %ld\r\n", long(systick_getTick()));
    uploadPicture(width, height, desc.bank, desc.memId, k == kMediaBkg, frame.get());
    if (k != kMediaBkg) s.uploaded[k][index] = true;
  }
  closeUnlock();
  // Reached only by loads that succeeded; every error return above keeps the channel's previous
  // record.
  s.lastLoaded[k][n] = index;
  if (k == kMediaBkg) s.uploaded[k][index] = true;
  printf("end write ram = %ld\r\n", long(systick_getTick()));
  return 1;
}

}  // namespace

int Logo_LoadFile(int n, int index, int mode) { return loadPicture(kMediaLogo, n, index, mode); }
int Still_LoadFile(int n, int index, int mode) { return loadPicture(kMediaStill, n, index, mode); }
int Bkg_LoadFile(int n, int index, int mode) { return loadPicture(kMediaBkg, n, index, mode); }

int Txt_LoadFile(int n, int index, int mode) {
  if (!validChannel(n, "Txt_LoadFile") || !validIndex(index, "Txt_LoadFile")) return 0;
  char path[kMaxPath], name[kMaxPath];
  pictureName(kMediaTxt, index, path, sizeof path, name, sizeof name);
  printf("load text= %s\r\n", path);
  if (!fileExists(path)) {
    printf("no file:%s\r\n", path);
    return 0;
  }
  if (!openLocked(path, name)) return 0;
  Txt_SetLayerOn(n, 0);
  storeIndex(kMediaTxt, n, uint8_t(index));
  if (overlay(n).txtOn) systick_delayMs(kFadeWaitMs);
  // Every text load starts at X 0, replacing the stored position, and in direct mode channel 1's
  // too.
  Txt_SetPosX(n, 0);

  int width, height;
  textSize(index, &width, &height);
  const MediaLayerDesc desc = Txt_GetLayerDesc(n);
  const uint32_t size = pack(width, height);
  FPGA_SetWinSize(desc.page, size);
  FPGA_WriteField(desc.page, FpgaWhole(P_SCL_SRC_SIZE), size);
  FPGA_WriteField(desc.page, FpgaWhole(T_BITMAP_SIZE), size);
  // Text memory is chosen by the channel's side and not by index, so uploading a text overwrites
  // the one loaded before on that side.
  FPGA_WriteField(desc.page, FpgaWhole(P_MEM_BASE), desc.ramBase);
  // Blocks of 504 pixels, rounded up: widths 504, 640 and 1024 need 1, 2 and 3.
  FPGA_WriteField(desc.page, FpgaWhole(T_BLOCKS), uint32_t((width + 503) / 504));
  FPGA_WriteField(desc.page, FpgaWhole(T_COLOR_A), 0xFFFFFFFFu);
  FPGA_WriteField(desc.page, FpgaWhole(T_COLOR_B), 0x80000000u);

  if (mode != 0) {
    // Text has one bit per pixel, so 504, 640 and 1024 pixels take 63, 80 and 128 bytes a line.
    const uint32_t line_bytes = uint32_t((width + 7) / 8);
    // Rounded up to a multiple of 63, giving 63, 126 or 189 bytes. The part beyond the line's data
    // stays zero from the allocation.
    const int payload = int((line_bytes + 62) / 63 * 63);
    std::unique_ptr<uint8_t[]> frame(new (std::nothrow) uint8_t[size_t(kFpgaMemHeaderBytes + payload)]());
    if (!frame) {
      printf("buffer ram == null\r\n");
      closeUnlock();
      return 0;
    }
    int line = 0;
    for (; line < height; ++line) {
      uint32_t got = 0;
      f_read(g_pictureFile, frame.get() + kFpgaMemHeaderBytes, line_bytes, &got);
      if (got != line_bytes) {
        printf("readSize err= %d,readsize=%d\r\n", int(line_bytes), int(got));
        break;
      }
      // The header counts in units of three bytes, as for the 3-byte pixels of the other pictures,
      // so 126 bytes are announced as 42.
      FPGA_PutMemHeader(frame.get(), 0, desc.memId, payload / 3, line);
      FPGA_WriteBulk(frame.get(), kFpgaMemHeaderBytes + payload);
    }
    printf("line number=%d\r\n", line);
    state().uploaded[kMediaTxt][index] = true;
  }
  closeUnlock();
  storeIndex(kMediaTxt, n, uint8_t(index));
  state().lastLoaded[kMediaTxt][n] = index;
  FPGA_WriteField(desc.page, FpgaWhole(T_SCROLL_STEP), kTextScrollStep);
  FPGA_WriteField(desc.page, FpgaWhole(T_MODE), kTextMode);
  FPGA_WriteField(desc.page, FpgaWhole(T_SCROLL_ON), 0);
  // The three writes form a pulse, given last so that size, memory base, scroll and mode are
  // already in place.
  FPGA_WriteField(desc.page, FpgaWhole(T_LOAD), 0);
  FPGA_WriteField(desc.page, FpgaWhole(T_LOAD), 1);
  FPGA_WriteField(desc.page, FpgaWhole(T_LOAD), 0);
  return 1;
}

int Logo_OpenFileForWrite(int index) {
  if (!validIndex(index, "Logo_OpenFileForWrite")) return 0;
  char path[kMaxPath], name[kMaxPath];
  pictureName(kMediaLogo, index, path, sizeof path, name, sizeof name);
  // The directory has to exist before f_open can create a file in it.
  File_MakeDirs("/usr/sddata/LOGO/");
  const int rc = f_open(g_pictureFile, name, FA_CREATE_ALWAYS | FA_WRITE);
  if (rc != FR_OK) {
    printf("can't open file:%s, error=%d\r\n", path, rc);
    return 0;
  }
  // Created or truncated; nobody writes through the shared object, so it is
  // closed at once instead of being left to leak on the next open.
  f_close(g_pictureFile);
  state().fileMask[kMediaLogo] |= uint16_t(1u << index);
  return 1;
}

void Logo_DeleteFile(int index) {
  if (!validIndex(index, "Logo_DeleteFile")) return;
  char path[kMaxPath], name[kMaxPath];
  pictureName(kMediaLogo, index, path, sizeof path, name, sizeof name);
  f_unlink(name);
  // Clears this index's bit alone: with files 2 and 3 present the mask is 0x0C, and deleting index
  // 2 leaves 0x08.
  state().fileMask[kMediaLogo] &= uint16_t(~(1u << index));
  // Whatever is saved under this index later must not pass for a picture already in frame memory.
  state().uploaded[kMediaLogo][index] = false;
}

void Media_ResetAll(void) {
  State& s = state();
  for (int k = 0; k < 4; ++k) {
    s.lastLoaded[k][0] = s.lastLoaded[k][1] = -1;
    for (bool& u : s.uploaded[k]) u = false;
  }
  // Text is left out because it has no file mask. Nine indexes of three kinds, with 1 ms after
  // each, make the scan last at least 27 ms.
  for (int k = kMediaLogo; k <= kMediaBkg; ++k) {
    s.fileMask[k] = 0;
    for (int index = 0; index < kMediaIndexes; ++index) {
      char path[kMaxPath], name[kMaxPath];
      pictureName(k, index, path, sizeof path, name, sizeof name);
      printf("check %s exist= %s\r\n", k == kMediaLogo ? "logo" : k == kMediaStill ? "still" : "bg", path);
      if (fileExists(path)) s.fileMask[k] |= uint16_t(1u << index);
      systick_delayMs(1);
    }
  }
}

uint64_t Media_GetWindow(int n, int type) {
  if (type < 0 || type > 3 || (n != 0 && n != 1)) return 0;
  const OverlayBlock& o = overlay(n);
  const int index = o.*kind(type).index;
  // These stay 0 when the index is out of range or the file is missing, unreadable or too short;
  // the position is still returned.
  uint64_t width = 0, height = 0;
  if (type == kMediaTxt) {
    // Text pictures have no header: their size follows from the index.
    int w, h;
    textSize(index, &w, &h);
    width = uint64_t(w), height = uint64_t(h);
  } else if (index < kMediaIndexes) {
    char path[kMaxPath], name[kMaxPath];
    pictureName(type, index, path, sizeof path, name, sizeof name);
    int rc;
    if (!fileExists(path)) {
      printf("no file:%s\r\n", path);
    } else if ((rc = f_open(g_pictureFile, name, FA_READ)) != FR_OK) {
      printf("can't open file:%s, error=%d\r\n", path, rc);
    } else {
      uint8_t header[kPictureHeaderBytes];
      uint32_t got = 0;
      f_read(g_pictureFile, header, kPictureHeaderBytes, &got);
      f_close(g_pictureFile);
      if (got == kPictureHeaderBytes) {
        width = uint64_t(header[16] | header[17] << 8);
        height = uint64_t(header[18] | header[19] << 8);
      }
    }
  }
  // Width and height are 64 bits wide before shifting, as a 32-bit value cannot be shifted by 32
  // or more. X 100, Y 50 and 504 x 30 give 0x001E01F800320064.
  return uint64_t(o.*kind(type).x) | uint64_t(o.*kind(type).y) << 16 | width << 32 | height << 48;
}
