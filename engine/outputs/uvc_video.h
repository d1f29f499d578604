// The gadget nodes the webcam serves: one uvc_video record per node in an
// ordered list under one list mutex, each with its thread, its picture
// buffers and the user fields (committed size, fourcc, run state).
#pragma once
#include <pthread.h>

#include <cstdint>

struct video_uvc;
struct uvc_buffer;

struct uvc_video {
  int id;  // node number
  bool process;  // picture buffers exist
  pthread_t thread;
  bool thread_started;
  bool thread_ended;
  video_uvc* buffers;  // owned; guarded by buffer_mutex
  pthread_mutex_t buffer_mutex;
  pthread_mutex_t user_mutex;
  uint32_t user_width, user_height;
  uint8_t user_run_state;  // 0 before the loop, 1 running or ended, set 0 to stop
  uint32_t user_fcc;
  uvc_buffer* held;  // last picture sent to the host
};

// The list mutex; node-keyed operations take it themselves.
pthread_mutex_t* uvc_video_list_mutex(void);
// The node's record, or nullptr; the caller holds the list mutex.
uvc_video* uvc_video_find_locked(int id);

int uvc_video_id_add(int id);
void uvc_video_id_remove(int id);
int uvc_video_id_check(int id);  // -1 when listed, 0 when not
int uvc_video_id_get(int position);  // node number or -1
void uvc_video_id_exit_all(void);
pthread_t uvc_video_get_uvc_pid(int id);
void uvc_video_join_uvc_pid(int id);
bool uvc_video_get_uvc_process(int id);
void uvc_video_set_uvc_process(int id, bool process);
void uvc_set_user_resolution(uint32_t width, uint32_t height, int id);
void uvc_get_user_resolution(uint32_t* width, uint32_t* height, int id);
void uvc_set_user_run_state(bool state, int id);
bool uvc_get_user_run_state(int id);
void uvc_set_user_fcc(uint32_t fcc, int id);
uint32_t uvc_get_user_fcc(int id);
void uvc_memset_uvc_user(int id);
int uvc_gadget_pthread_create(uvc_video* node);

// The node loop (uvc_gadget.cpp); returns when the node is stopped.
void uvc_gadget_main(int id);
