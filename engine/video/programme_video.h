// The programme module: the programme capture's frame callback feeds the
// encoder (only while some consumer needs encoded video) and the webcam
// gadget's raw YUYV and MJPEG paths; the encoder's packet callback hands
// every access unit to the consumers in a fixed order: RTMP, USB webcam
// (H.264), recorder, delayed replay, NDI HX.
#pragma once
#include <cstdint>

#include "v4l2_capture.h"

// Module init: scratch buffer, encoder monitor, programme record, capture
// supervisor; the supervisor start's result. Shut-down undoes them.
int kovavesk_csi_video_init(void);
void kovavesk_csi_video_uninit(void);
// The module's scratch buffer for webcam conversions (its init's first step).
void kovavesk_csi_video_scratch_init(void);

// Programme capture on and off: 1 done, 0 a failed step, -1 no capture object.
int kovavesk_start_csi_capture_vdieo(void);
int kovavesk_stop_csi_capture_vdieo(void);

// On the programme capture thread; always -1.
int kovavesk_csi_video_frame_callback(void* data, int length, _Zarkeno_Video_Format_Enum format);
// On the encoder thread: 1 passed on, -1 dropped (its size is not the
// output format's).
int kovavesk_csi_h26x_packet_callback(unsigned char* data, int length, int codec, int width, int height);

// Whether some consumer needs encoded video now (RTMP, recording, an H.264
// webcam host at the encoder's size, delayed replay, NDI HX).
bool kovavesk_csi_encoding_needed(void);
