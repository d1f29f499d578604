// NDI PTZ control: while a source is shown, a probe thread opens a second
// receiver to it and asks whether it takes PTZ commands; sources that do
// enter the PTZ list, and control values go to a list entry by position.
#pragma once
#include "ndi/ndi_runtime.h"

struct _ndi_ptz_obj_t {
  NDIlib_recv_instance_t recv;
  char name[1024];
};

// on: starts a probe for the name, 1 (-1 for a null name). off: cancels and
// waits for that name's probes, destroys its entries; 1.
int ndi_ptz_ctrl_connect(const char* name, bool on);
// The probe itself (on the caller's thread): appends an entry when the
// source takes PTZ; 0.
int ndi_ptz_ctrl_connect_try_ptz_is_support(const char* name);
// Commands 1-12 on the entry at that position; anything else does nothing.
void ndi_ptz_ctrl_set_val(int position, int command, float value);
// Cancels every probe, waits for them and empties the list.
void ndi_ptz_ctrl_uninit(void);

int ndi_ctrl_api_startup(void);
bool ndi_ctrl_api_is_startup(void);
void ndi_ctrl_api_release(void);

// Inspection for tests.
int ndi_ptz_ctrl_entry_count(void);
const char* ndi_ptz_ctrl_entry_name(int position);  // null outside the list
float ndi_ptz_ctrl_get_focus(void);
