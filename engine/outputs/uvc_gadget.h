// Gadget nodes: discovery of the UVC gadget's video-output nodes (sysfs scan,
// kernel uevents), one thread per node running its loop (UVC events, V4L2
// buffers while the host streams), and the committed stream state the
// feeding layer reads.
#pragma once
#include <cstddef>
#include <cstdint>

struct uvc_device;
// Stream start on a node: V4L2 buffers queued, streaming on, encoder open.
int uvc_handle_streamon_event(uvc_device* dev);

// Committed stream state (all zero while no stream runs).
bool uvc_gadget_is_streamon(void);
void uvc_gadget_get_width_height_fps_format(int* width, int* height, int* fps, uint32_t* fourcc);
bool uvc_gadget_is_need_to_recon(void);
void uvc_gadget_clear_recon_flag(void);

// Discovery (mode 1): starts the uevent monitor and the discovery thread and
// waits until the nodes are added (or discovery is stopped); 0 or -1.
int uvc_control_run(int mode);
// Stops discovery and every node thread.
void uvc_control_join(int mode);
// Ends a discovery that still waits for a node (the webcam is stopping).
void uvc_control_stop_waiting(void);
void uvc_control_signal(void);
void uvc_added_signal(void);
int check_uvc_video_id(void);
void add_uvc_video(void);
int get_uvc_streaming_intf(void);
// The uevent monitor: run starts it (after stopping one still running);
// strat_monitor(false) stops it and waits for its thread.
void uevent_monitor_run(int mode);
void uevent_strat_monitor(bool on);

// One kernel uevent as the monitor reads it.
struct UvcUevent {
  int considered;  // 1 when it is a video4linux event with an action
  int add;         // action "add"
  int video_id;    // from DEVNAME=video<N>, -1 when absent or not a number
};
// Parses a raw message of length bytes (any bytes; no terminator needed).
// -1 for an invalid length (below 32 or above 512), else 0.
int uvc_uevent_parse(const char* message, size_t length, UvcUevent* out);

// The isochronous wait: a streaming node that gets neither an event nor a
// free buffer for this long ends.
constexpr int UVC_SELECT_TIMEOUT_MS = 500;
