// The two video layers of the programme and the preset channel: their pages
// by the bank rule, placement with crop and scaler, switching on and off with
// or without a fade, input sources, signal and format changes of the inputs,
// and the edge feather of the preset's upper layer. Main-loop thread only.
#pragma once
#include <cstdint>

#include "settings_records.h"

constexpr int kAlphaFull = 256;

// Primitives on a page.
void Layer_SetAlpha(int page, uint32_t alpha);
void Layer_FadeAlpha(int page, int from, int to);     // steps of 3, 1 ms apart, the target last
int Layer_SetOnOffFade(int layer, int on, int fade);  // page 8 + layer mod 6; 0 when already so
void Layer_Place(int page, LayerRecord* record);      // cuts an oversize crop in the record itself
void Layer_PlaceSimple(int page, const LayerRecord* record);
void Layer_ProgramScaler(int page, const LayerRecord* record);
void Layer_ProgramVideoScaler(int page, const LayerRecord* record);
void Layer_ClearBorders(int n);
void Layer_CheckCrop(LayerRecord* record, int keep);

// Channel operations, n = layer 0 or 1. Each page choice reads the bank bit
// from the FPGA and keeps it in layerPageSwap.
int PstLayer_Page(int n);
int PgmLayer_Page(int n);
uint8_t PstLayer_GetSource(int n);
uint8_t PgmLayer_GetSource(int n);
uint8_t PstLayer_IsOn(int n);
uint8_t PgmLayer_IsOn(int n);
void PstLayer_SetOnOff(int n, int on, int fade);
int setFpgaLayerOnOff_PST(int n, int on, int fade);
int PgmLayer_SetFpgaOnOff(int n, int on, int fade);
int PstLayer_Fade(int n, int on, int fade);  // page from the kept bank bit
int PgmLayer_Fade(int n, int on, int fade);
void PstLayer_SetFpgaSource(int n, int input);
void PgmLayer_SetFpgaSource(int n, int input, int fade);
void PstLayer_SetFreeze(int n, int on);
void PgmLayer_SetFreeze(int n, int on);
void PstLayer_Place(int n);
void PgmLayer_Place(int n);
void PstLayer_Refresh(int n, int keep);
void PgmLayer_Refresh(int n, int keep);
void PstLayer_RefreshAll(void);
void Layer_ApplyWindow(int toProgramme, int n);
void Layer_ReplaceForInput(int programme, int n);
void PstLayer_SetSource(int n, int input);

// Inputs 0-4. Input n of 0-3 is carried by HDMI receiver port n, or by port
// n + 5 when its alternative (SDI) source is selected; input 4 by port 4.
inline int Input_PortOf(const UserSetting& u, int n) {
  if (n < 0 || n > 3) return 4;
  return u.inputCfg[n].sourceSelect == 1 ? n + 5 : n;
}
int Input_GetSignalPort(int n);
// The format index of the port carrying input n.
uint8_t GetWindowInputFormat(int n);
uint16_t Input_GetWidth(int n);
uint16_t Input_GetHeight(int n);       // per field for an interlaced input
uint16_t Input_GetFrameHeight(int n);  // whole frame: crops are kept in frame lines
uint8_t Input_GetRate(int n);
uint8_t Input_GetSource(int n);
uint8_t Input_GetSourceType(int n);
void Input_SetSource(int n, int alternative);
void Input_ApplySignalOnOff(int input, int on);
void resetInputFormat(int input);

// Feather of the preset's (channel 0) or programme's (1) layer 1.
void Feather_Program(int channel);
void Feather_SetOnOff(int on);
void Feather_Apply(int on);
void Feather_SetMode(int mode);
void Feather_SetWidth(int width);
void Feather_SetPosition(int percent);
uint8_t Feather_GetOnOff(void);
uint8_t Feather_GetMode(void);
uint16_t Feather_GetWidth(void);
uint16_t Feather_GetPosition(void);
