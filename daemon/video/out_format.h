// The output format of all HDMI outputs: custom timing, the clock generator's
// pixel clock, the FPGA output timing, the notification, the capture-bridge
// reset and the two format files the engine follows. Main-loop thread only;
// the video code is read by the HDMI chip monitor thread as one byte.
#pragma once
#include <cstdint>

#include "video_format.h"

constexpr const char* kClockGenNode = "/dev/idt5901";
constexpr const char* kOutFormatFile = "out_format.sav";
constexpr const char* kPvwFormatFile = "pvw_format.sav";
constexpr uint32_t kPanesBackMs = 3000;

// Formats 125 and above are no output format: they are refused (nothing is
// programmed or written) and the stored format stays.
void OutFmt_Apply(int unused, VideoFormatIndex format);
bool OutFmt_Refuses(VideoFormatIndex format, const char* who);  // says why when it does
void OutFmt_SetFormat(int unused, VideoFormatIndex format, int force);
void OutFmt_ProgramTiming(void);
VideoFormatIndex OutFmt_GetFormat(int n);
uint8_t OutFmt_GetVideoCode(void);
void OutFmt_SetPixelClock(VideoFormatIndex format);
// The pixel clock and video code a format is programmed with.
uint64_t OutFmt_PixelClockOf(VideoFormatIndex format, uint8_t* code);

// The clock generator node, open for the life of the daemon.
void ClockGen_Init(int flag);
int ClockGen_Open(void);
void ClockGen_Close(void);  // tests
void ClockGen_SetFrequencies(uint64_t out1_hz, uint64_t out2_hz);
