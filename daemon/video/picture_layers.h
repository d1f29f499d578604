// Picture layers of the two mixing channels (0 preset, 1 programme): a logo,
// a still, a background and a text picture each, streamed line by line from
// files under "/usr/sddata" into FPGA frame memory and shown by pointing the
// channel's layer at them. Channel 0's selection lives in the live view's
// preset overlay block (mirrored into the view image inside UserSetting),
// channel 1's in pgmOverlay; in direct work mode a change on channel 0 also
// reaches channel 1. Channels above 1 and picture indexes above 8 are refused
// with a log line and change nothing. Main-loop thread only; uploads hold the
// device mutex.
#pragma once
#include <cstdint>

#include "settings_records.h"

enum MediaKind : int { kMediaLogo = 0, kMediaStill = 1, kMediaBkg = 2, kMediaTxt = 3 };
constexpr int kMediaIndexes = 9;  // picture indexes 0-8
constexpr int kPictureHeaderBytes = 20;
constexpr int kPictureMaxWidth = 2560;

// A layer's place in the FPGA: memory bank (0-3), memory id, page, register
// base (page x 256) and frame-memory base.
struct MediaLayerDesc {
  int bank;
  int memId;
  int page;
  uint32_t regBase;
  uint32_t ramBase;
};

// Loading (modes: 0 fade out and upload, 1 fade out only, 2 registers only,
// 3 still only: upload without fading out). 1 loaded, 0 refused or missing.
int Logo_LoadFile(int n, int index, int mode);
int Still_LoadFile(int n, int index, int mode);
int Bkg_LoadFile(int n, int index, int mode);
int Txt_LoadFile(int n, int index, int mode);  // mode 0 registers only, else upload

// Selection.
int Logo_SetIndex(int n, int index);
int Still_SetIndex(int n, int index);
int Bkg_SetIndex(int n, int index);
int Logo_Refresh(int n, int index);
int Still_Refresh(int n, int index);
int Bkg_Refresh(int n, int index);
int Logo_Apply(int n, int index);
int Still_Apply(int n, int index);
int Bkg_Apply(int n, int index);
void Txt_Apply(int n);
int Txt_Select(int n, int index);
int Still_LoadToBoth(int n, int index);
void Logo_ApplyAll(void);
void Still_ApplyAll(void);
void Bkg_ApplyAll(void);

// On/off.
void Logo_SetOnOff(int n, int value);
void Still_SetOnOff(int n, int value);
void Bkg_SetOnOff(int n, int value);
void Txt_SetOnOff(int n, int value);
void Logo_SetLayerOn(int n, int on);
void Still_SetLayerOn(int n, int on);
void Bkg_SetLayerOn(int n, int on);
void Txt_SetLayerOn(int n, int on);

// Positions.
void Logo_SetPosX(int n, int value);
void Logo_SetPosY(int n, int value);
void Still_SetPosX(int n, int value);
void Still_SetPosY(int n, int value);
void Bkg_SetPosX(int n, int value);
void Bkg_SetPosY(int n, int value);
void Txt_SetPosX(int n, int value);
void Txt_SetPosY(int n, int value);

// Stored values (0 for a channel above 1).
uint8_t Logo_GetIndex(int n);
uint8_t Logo_GetOnOff(int n);
uint16_t Logo_GetPosX(int n);
uint16_t Logo_GetPosY(int n);
uint8_t Still_GetIndex(int n);
uint8_t Still_GetOnOff(int n);
uint16_t Still_GetPosX(int n);
uint16_t Still_GetPosY(int n);
uint8_t Bkg_GetIndex(int n);
uint8_t Bkg_GetOnOff(int n);
uint16_t Bkg_GetPosX(int n);
uint16_t Bkg_GetPosY(int n);
uint8_t Txt_GetIndex(int n);
uint8_t Txt_GetOnOff(int n);
uint16_t Txt_GetPosX(int n);
uint16_t Txt_GetPosY(int n);
void Txt_SetParam(int n, uint16_t value);
uint16_t Txt_GetParam(int n);

// Logo files and the last logo loaded.
int Logo_OpenFileForWrite(int index);  // creates or truncates it (closed again); 1 or 0
void Logo_DeleteFile(int index);
uint16_t Logo_GetLoadedWidth(void);
uint16_t Logo_GetLoadedHeight(void);

// Pages and descriptors by the bank rule (re-reads the bank bit into
// layerPageSwap).
int Logo_GetLayerPage(int n);
int Still_GetLayerPage(int n);
int Bkg_GetLayerPage(int n);
int Txt_GetLayerPage(int n);
MediaLayerDesc Logo_GetLayerDesc(int n);
MediaLayerDesc Still_GetLayerDesc(int n);
MediaLayerDesc Bkg_GetLayerDesc(int n);
MediaLayerDesc Txt_GetLayerDesc(int n);

// Background clip window and the background taken from a layer window.
void Bkg_UpdateClipWindow(int n, int force);
void Bkg_SetFromLayer(int n, int mode);
void MediaLayer_Program(const LayerRecord& record, const MediaLayerDesc& desc, int mode);

// Channel bookkeeping at takes, power-on state, factory queries.
void Media_SwapChannels(void);
void Bkg_SwapClipState(void);
void Bkg_CopyClipState(void);
void Media_ResetAll(void);
int Media_GetIndex(int n, int type);  // -1 for other types
uint8_t Media_GetOnOff(int n, int type);
uint64_t Media_GetWindow(int n, int type);  // X | Y << 16 | width << 32 | height << 48

// Run-time state for tests and the factory query.
bool Media_IsUploaded(int kind, int index);
int Media_GetLastLoaded(int kind, int n);  // -1 after reset
uint16_t Media_GetFileMask(int kind);      // bit per picture file found (logo, still, background)

// 3D LUT files "/usr/sddata/lutfiles/lutfile_%03d.bin": 1 when the file holds
// its 3 x N^3 values.
int LUT_LoadFile(int slot);
int LUT_GetSize(int slot);  // N of the last file read for the slot, 0 before
