// Shared inside the picture-layer sources: the description of each kind, the
// channel settings in the overlay blocks, and the run-time state.
#pragma once
#include <cstdint>

#include "fpga_regmap.h"
#include "picture_layers.h"
#include "settings_records.h"

namespace pictures {

constexpr int kChannels = 2;

struct KindInfo {
  const char* name;    // in log lines: "logo", "still", "bg", "txt"
  const char* prefix;  // file name prefix under "/usr/sddata/"
  FpgaLayer layer;
  int memIdA, memIdB;        // memory ids of the bank A and bank B layers
  uint32_t ramA, ramB;       // frame-memory bases of the bank A and bank B layers
  uint32_t ramLow, ramHigh;  // picture memory of indexes 1-4 and 5-8 (text: none)
  uint8_t OverlayBlock::*index;
  uint8_t OverlayBlock::*on;
  uint16_t OverlayBlock::*x;
  uint16_t OverlayBlock::*y;
};
const KindInfo& kind(int k);

// Run-time state, lost at restart.
struct State {
  bool uploaded[4][kMediaIndexes];  // the picture is in FPGA memory
  int lastLoaded[4][kChannels];     // index last loaded into the channel's layer
  uint16_t fileMask[3];             // picture files found (logo, still, background)
  uint16_t logoWidth, logoHeight;
  struct Clip {
    uint32_t pos, size;
    int source;  // 0 layer A, 1 layer B, 4 none
  } clip[kChannels];
};
State& state();

bool validChannel(int n, const char* who);
bool validIndex(int index, const char* who);
bool directMode();

// The channel's overlay block; channel 0's setters write both copies.
OverlayBlock& overlay(int n);
void storeIndex(int k, int n, uint8_t index);
void storeOn(int k, int n, uint8_t on);
void storeX(int k, int n, uint16_t x);
void storeY(int k, int n, uint16_t y);

int layerPage(int k, int n);
MediaLayerDesc layerDesc(int k, int n);
void setLayerOnFaded(int page, int on);  // enable bit and opacity ramp; nothing when already so
void fastTake(void);                     // the fast take after a channel-0 change in direct mode

// "/usr/sddata/" + prefix + "%03d.bin"; the name under "/usr/sddata/" for the
// file layer in name.
void pictureName(int k, int index, char* path, int path_size, char* name, int name_size);

}  // namespace pictures
