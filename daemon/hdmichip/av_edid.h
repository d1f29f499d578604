// The driver's EDID library: the EDID every HDMI input offers its source
// (an EDID 1.3 base block and one CEA-861 extension), built from the board's
// capability profile, the lookup of CEA data blocks, and the write of an
// EDID into a receiver's EDID RAM.
#pragma once
#include <cstdint>

#include "av_types.h"

constexpr int kAvEdidBytes = 256;

struct AvEdidDetailedTiming {
  uint16_t pixelClock10kHz;
  uint16_t hActive, hBlank, hFront, hSync;
  uint16_t vActive, vBlank, vFront, vSync;
  uint16_t widthMm, heightMm;
  uint8_t flags;
};

struct AvEdidStandardTiming {
  uint16_t hActive;
  uint8_t aspect;  // 0 16:10, 1 4:3, 2 5:4, 3 16:9
  uint8_t hz;
};

// What the offered EDID says. Merging the capabilities of downstream sinks
// into it is not done: this board's outputs never read their sinks.
struct AvEdidProfile {
  char manufacturer[4];  // three letters
  uint16_t product;
  uint32_t serial;
  uint8_t week, year;  // year since 1990
  uint8_t widthCm, heightCm;
  uint8_t gamma;  // (gamma x 100) - 100
  uint8_t features;
  uint8_t chromaticity[10];
  uint8_t established[3];
  AvEdidStandardTiming standard[8];
  AvEdidDetailedTiming timings[2];
  uint8_t vMinHz, vMaxHz, hMinKHz, hMaxKHz;
  uint16_t maxPixelMHz;
  uint8_t rangeTail[8];  // the range descriptor's bytes after the pixel clock
  char name[14];         // up to 13 characters, the rest filled with 0
  // CEA-861 extension.
  uint8_t ceaFlags;  // underscan, basic audio, YCbCr 4:4:4 and 4:2:2 (bits 7-4)
  uint8_t nativeFormats;
  uint8_t vics[31];
  uint8_t vicCount;
  uint8_t nativeVic;
  uint8_t audio[8][3];  // short audio descriptors
  uint8_t audioCount;
  uint8_t speakers[3];
  uint16_t physicalAddress;
  uint8_t hdmiFlags;  // deep colour and AI support byte
  uint16_t hdmiMaxTmdsMHz;
  uint8_t hdmiVideo;  // HDMI video present, content types
  uint8_t imageSize;
  uint8_t hdmiVics[4];
  uint8_t hdmiVicCount;
  uint8_t forumVersion;
  uint16_t forumMaxTmdsMHz;
  uint8_t forumFlags;
  uint8_t videoCapability;
  uint8_t colorimetry[2];
  uint8_t hdrStatic[2];
};

// The board's fixed profile (monitor "ZARKENO", maker "JVK", 4K, HDR, 600 MHz).
const AvEdidProfile& AvEdidBoardProfile(void);

void AvEdidBuildBase(const AvEdidProfile& profile, uint8_t edid[kAvEdidBytes]);
void AvEdidBuildCea(const AvEdidProfile& profile, uint8_t edid[kAvEdidBytes]);
// Byte 127 and byte 255 make their blocks sum to 0.
void AvEdidChecksums(uint8_t edid[kAvEdidBytes]);

// A CEA data block of an EDID (256 bytes): tag 3 with kind 0 the HDMI vendor
// block, kind 1 the HDMI Forum one; tag 7 an extended tag (kind). Searched
// only in an EDID whose byte 1 is 0xFF and byte 128 is 2, from byte 132 up to
// the detailed timings and never past byte 253. position << 8 | length, or 0.
uint16_t AvEdidFindBlock(const uint8_t edid[kAvEdidBytes], uint8_t tag, uint8_t kind);

// Into the receiver's EDID RAM (256 bytes, 384 when byte 126 is 2, 512 when
// it is 3, from a buffer that long), then released to the DDC bus.
void AvEdidWriteInput(AvPort* rx, const uint8_t* edid);
// Event 12: builds the EDID, logs it and writes it into the input's RAM.
void AvCoreGenerateRxEdid(AvPort* rx);
