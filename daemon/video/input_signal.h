// Input signal state: the timing record of every signal port, the status of
// the SDI receivers inside the FPGA, and the signal-change detector that turns
// a port's signal coming and going into format changes of its input, with
// settle times and a deferred hot-plug pulse for HDMI ports that lost their
// source. Main-loop thread only; the receivers are read through the HDMI chip
// accessors (gsv.h), whose values the monitor thread keeps current.
#pragma once
#include <cstdint>

#include "video_format.h"

// Ports 0-4 are the HDMI receivers, ports 5-8 the SDI receivers of inputs 0-3.
constexpr int kSignalPorts = 9;
constexpr int kHdmiPorts = 5;
constexpr int kSdiInputs = 4;

// Measured values of a port's timing record (height per field).
uint16_t GetInputWidth(int port);
uint16_t GetInputHeight(int port);
uint8_t GetInputFrameRate(int port);

// Re-reads the format of the port carrying input n and applies it at once;
// the detector resumes in the steady (signal) or waiting (no signal) state.
void RefreshWindowInputFormat(int n);
// Fills the timing record of input n's port for the format, resets the input's
// crop when its measured size changed, and re-places what the input feeds.
void Input_SetFormat(int n, VideoFormatIndex format);
void Input_FillTiming(int port, VideoFormatIndex format);
void Input_ResetAllFormats(void);  // every port to 127 (no input)

void Input_InitStates(void);         // every port back to the 10 s start hold
void Input_CheckSignalChange(void);  // one detector pass over inputs 0-4
VideoFormatIndex Input_GetMeasuredFormat(int port);
uint8_t Input_GetColourCode(int port);  // AVI colour format on ports 0-3, 0 on port 4

// SDI receivers (inputs 0-3): the status word of P_SDI_STATUS decoded.
struct SdiStatus {
  uint8_t locked;
  uint8_t levelB;
  uint8_t interlaced;
  uint8_t transferMode;
  uint8_t audioCode;
  uint32_t sizeCode;
  uint16_t rate;
  VideoFormatIndex format;
};
VideoFormatIndex SDI_GetInputFormat(int n);  // re-reads the status; 127 for n above 3
void SDI_UpdateStatus(int n);
const SdiStatus& SDI_GetStatus(int n);  // n 0-3, as last updated
void SDI_DecodeSizeRate(uint32_t word, uint32_t* size_code, uint16_t* rate);
VideoFormatIndex SDI_DecodeFormat(uint32_t size_code, uint16_t rate, bool interlaced);
