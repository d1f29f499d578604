// Output-format monitor: follows "/usr/sddata/out_format.sav", which the
// control daemon writes, and keeps the programme's width, height and frame
// rate for the capture and the encoder. Also the start and stop order of the
// engine's video modules.
#pragma once

// Starts the video modules in order: output-format monitor, multiview
// capture, programme capture, HDMI output display, delayed replay, USB camera.
void kovavesk_video_ctrl_init(void);
// Stops delayed replay, USB camera, multiview capture, programme capture, HDMI
// output display and the output-format monitor, each waited for.
void kovavesk_video_ctrl_uninit(void);

// Starts the monitor thread, which reads the file every 100 ms (a call that
// finds it running returns 0); the thread-creation result otherwise. uninit
// stops it and waits for it to end; the last format read stays.
int kovavesk_monitor_output_format_init(void);
void kovavesk_monitor_output_format_uninit(void);
// The current format; 0 x 0 at 0 fps before the first pass and for codes the
// engine does not map.
void kovavesk_get_output_format(int* width, int* height, float* fps);
// The output format code; 10 when the file is missing or holds no number.
int kovavesk_read_output_format_file(void);

// Size and rate of an output format code; false (and zeros) for codes the
// engine does not map.
bool output_format_from_code(int code, int* width, int* height, float* fps);
// A three-digit output format (124, the custom timing, and every other index
// from 100 on) is one the engine has no size for: the programme is captured
// at the size and rate the capture bridge delivers, and the output format
// reads as that while the capture runs (0 x 0 at 0 until it does).
bool output_format_follows_capture(int code);
