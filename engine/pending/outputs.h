// Entry points of NDI and the USB video gadget that the engine API, its
// start-up and the video modules call. Until a module lands, outputs.cpp holds
// a weak stand-in for each with the module's idle result.
#pragma once
#include <cstdint>

#include "ndi_sources.h"

// USB video gadget: init and uninit return 0.
int uvc_gadget_ctrl_init(void);
int uvc_gadget_ctrl_uninit(void);
int uvc_gethv(void);
void uvc_sethv(int value);
// Stores the programme's output-format code (the out_format.sav code).
void uvc_setframe(uint32_t code);

// NDI discovery: fills the engine's table (at most NDI_SOURCES_MAX rows),
// points *list at it and returns how many were found.
unsigned mykova_vesk_ndi_find_source(_ndi_sources_t** list, unsigned* count, unsigned timeout_s);
// The receive side's discovery with format probes; the list's length.
int ndi_find_source(unsigned timeout_s, unsigned probe_attempts);
int kovavesk_ndi_rx_ctrl_connect_source(char* name);  // 1 connected, 0 not found
void kovavesk_ndi_rx_ctrl_disconnect_source(void);
// NDI HX sender; a NULL name gives the default sender name. 0 started,
// non-zero when it runs already.
int ndi_hx_tx_ctrl_init(const char* name, unsigned short width, unsigned short height, float fps, int unused,
                        int audio_channels, unsigned sample_rate, unsigned samples_per_frame);
void ndi_hx_tx_ctrl_uninit(void);
bool ndi_hx_tx_ctrl_is_enable(void);

// AAC frames of the programme audio: the NDI sender's queue takes a copy.
void ndi_hx_tx_ctrl_push_audio_data(const uint8_t* frame, uint32_t size);
