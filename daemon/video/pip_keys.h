// Picture-in-picture, the four-layer display and the two key switches: what
// the preset's two video layers show and where. The PIP mode lives in the
// preset overlay block; the mode in force when a key was switched on is kept
// so that switching the key off brings it back. Main-loop thread only.
#pragma once
#include <cstdint>

// PIP modes with a meaning of their own; 1-9 lay out windows, anything else
// shows both layers as they are.
constexpr uint8_t kPipLayer0Only = 0;
constexpr uint8_t kPipBoth = 18;
constexpr uint8_t kPipDefault = 16;  // layer 0 only, the start mode
constexpr uint8_t kPipLayer1Only = 17;
constexpr uint8_t kPipNone = 19;

void Live_SetPipMode(uint8_t mode);
void Pip_Apply(uint8_t mode);
void Pip_Layout(uint8_t mode);                 // writes the mode's windows into the preset layer records
int Pip_LayerAllowed(int channel, int layer);  // channel 0 preset, 1 programme
uint8_t Pip_GetMode(void);
void Pip_SetLayer(int n);
int Pip_GetLayer(void);
int Pip_IsLayer(int n);
void Pip_FitLayer(int n);  // preset layer n over the whole output, the whole input as crop

void FourLayer_SetOnOff(int on);
uint8_t FourLayer_GetOnOff(void);

// Keys of the preset channel.
void DSK_SetOnOff(int on);
void DSK_Apply(int on);
void DSK_Program(int channel, int page);
uint8_t DSK_GetOnOff(int channel);  // 1 programme, 0 preset
void ChromaKey_SetOnOff(int on);

// Tests: the process memory back to its start (remembered mode 16,
// four-layer off).
void PipKeys_ResetForTests(void);
