// The two HDMI-derived captures: the multiview on the parallel camera port
// ("/dev/video0", size from "/usr/sddata/pvw_format.sav" read once) and the
// programme behind the image signal processor ("/dev/video5", size and rate
// following "/usr/sddata/out_format.sav"). Each has a device record stating
// the expected format and a supervisor thread that starts, restarts and
// stops its capture object; the programme also has a format thread that
// rewrites its record when the output format changes.
#pragma once
#include <cstdint>

#include "v4l2_capture.h"

// A copy of the device record (index must be 0): 1, or -1 for another index.
// The programme record is published whole, so a copy never mixes two formats.
int rk3568_dvp_dev_probe_format(int index, _Zarkeno_Video_Dev_Msg* record);
int rk3568_csi_dev_probe_format(int index, _Zarkeno_Video_Dev_Msg* record);

// Multiview record from the preview format file.
void rk3568_dvp_dev_detect_init(void);
void rk3568_dvp_dev_detect_uninit(void);
// Programme record: node and kind now, the rest from the format thread.
void rk3568_csi_dev_detect_init(void);
void rk3568_csi_dev_detect_uninit(void);

// Supervisors: start returns the thread-creation result (0 started); stop
// joins, and the thread closes its capture object on its way out.
int dvp_dev_ctrl_init(_InputVideoDevStruct* dev);
void dvp_dev_ctrl_uninit(_InputVideoDevStruct* dev);
int csi_dev_ctrl_init(_InputVideoDevStruct* dev);
void csi_dev_ctrl_uninit(_InputVideoDevStruct* dev);

void* dvp_dev_process_thread(void* dev);
void* csi_dev_process_thread(void* dev);
void* rk3568_csi_dev_format_thread(void* arg);

// The preview format code: the file opened for reading and writing (one that
// cannot be opened so counts as missing); 2 when missing or holding no number.
int rk3568_read_preview_format_code(void);
// The programme record of an output format code: a usable NV12 format, NV12
// of size 0 (whatever the capture bridge delivers) for a three-digit code
// the table lacks, or signal 0 and an empty format for the other codes the
// capture does not take.
void rk3568_csi_record_for_code(int code, _Zarkeno_Video_Dev_Msg* record);
// The format the programme capture runs at: true while it runs.
bool rk3568_csi_dev_delivered_format(_Zarkeno_Video_Format_Enum* format);
