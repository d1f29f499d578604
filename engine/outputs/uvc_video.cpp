/*
 * Keeps the list of gadget nodes and the life of each node's thread. Adding a node lists its
 * record, then starts a thread that runs the node loop; shutdown clears the run state, joins the
 * thread and frees the record, one node at a time. Other threads reach a node by its number
 * through accessors that take the list mutex first and the node's user_mutex second. Keep that
 * order, or two threads can deadlock.
 */
#include "uvc_video.h"

#include <sched.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <list>

#include "avlog.h"
#include "uvc_buffer.h"

namespace {

pthread_mutex_t g_list_mutex = PTHREAD_MUTEX_INITIALIZER;
std::list<uvc_video*> g_nodes;

// The mutex is not recursive, so functions that take it themselves must not be called while a
// ListLock is alive.
struct ListLock {
  ListLock() { pthread_mutex_lock(&g_list_mutex); }
  ~ListLock() { pthread_mutex_unlock(&g_list_mutex); }
};

void* node_thread(void* arg) {
  prctl(PR_SET_NAME, "uvc_gadget_pthread");
  const int id = static_cast<uvc_video*>(arg)->id;
  uvc_gadget_main(id);
  // Comes before the ListLock because it takes the list mutex itself. The state goes to 1 since
  // that value also covers an ended loop.
  uvc_set_user_run_state(true, id);
  ListLock lock;
  if (uvc_video* node = uvc_video_find_locked(id)) node->thread_ended = true;
  return nullptr;
}

}  // namespace

pthread_mutex_t* uvc_video_list_mutex(void) { return &g_list_mutex; }

// The pointer holds only while the list mutex is held, as removal frees the record.
uvc_video* uvc_video_find_locked(int id) {
  for (uvc_video* v : g_nodes)
    if (v->id == id) return v;
  return nullptr;
}

int uvc_video_id_add(int id) {
  avPrintf("add uvc video id: %d\n", id);
  uvc_video* node = nullptr;
  {
    ListLock lock;
    if (uvc_video_find_locked(id)) {
      avPrintf("%s: %d: %d already exist.\n", __func__, __LINE__, id);
      return -1;
    }
    // Zeroed memory gives the flags and pointers their start values.
    node = static_cast<uvc_video*>(calloc(1, sizeof(uvc_video)));
    if (!node) {
      avPrintf("%s: %d: memory alloc fail.\n", __func__, __LINE__);
      return -1;
    }
    node->id = id;
    pthread_mutex_init(&node->buffer_mutex, nullptr);
    pthread_mutex_init(&node->user_mutex, nullptr);
    g_nodes.push_back(node);
  }
  // Runs after the list lock is released, since it takes that mutex. If it fails the node stays
  // listed with thread_started false, and shutdown skips the join.
  if (uvc_gadget_pthread_create(node) != 0) avPrintf("create uvc_gadget_pthread fail!\n");
  return 0;
}

void uvc_video_id_remove(int id) {
  uvc_buffer_deinit(id);  // a node whose loop never ran may still hold them
  ListLock lock;
  uvc_video* node = uvc_video_find_locked(id);
  if (!node) return;
  // The thread must have been joined by now, because its record is freed below.
  g_nodes.remove(node);
  pthread_mutex_destroy(&node->buffer_mutex);
  pthread_mutex_destroy(&node->user_mutex);
  free(node);
}

int uvc_video_id_check(int id) {
  ListLock lock;
  return uvc_video_find_locked(id) ? -1 : 0;
}

int uvc_video_id_get(int position) {
  ListLock lock;
  // Counts from 0 in the order added: with nodes 3 and 5, position 1 gives 5.
  for (uvc_video* v : g_nodes)
    if (position-- == 0) return v->id;
  return -1;
}

void uvc_video_id_exit_all(void) {
  for (;;) {
    int id = -1;
    bool started = false;
    {
      ListLock lock;
      if (g_nodes.empty()) return;
      // Takes the front node on each pass, and the lock is dropped before waiting because the
      // ending thread needs it.
      id = g_nodes.front()->id;
      started = g_nodes.front()->thread_started;
    }
    // Wait until the loop has begun or the thread has ended; a node whose
    // thread never started counts as ended.
    auto begun_or_ended = [id] {
      ListLock lock;
      uvc_video* node = uvc_video_find_locked(id);
      if (!node || node->thread_ended) return true;
      pthread_mutex_lock(&node->user_mutex);
      const bool running = node->user_run_state == 1;
      pthread_mutex_unlock(&node->user_mutex);
      return running;
    };
    while (started && !begun_or_ended()) sched_yield();
    // Clearing the state before the loop has begun could be undone when the loop sets it to 1, and
    // the join would then wait on a loop nobody stopped.
    uvc_set_user_run_state(false, id);
    if (started) uvc_video_join_uvc_pid(id);
    uvc_video_id_remove(id);
  }
}

pthread_t uvc_video_get_uvc_pid(int id) {
  ListLock lock;
  uvc_video* node = uvc_video_find_locked(id);
  return node ? node->thread : pthread_t();
}

void uvc_video_join_uvc_pid(int id) {
  pthread_t thread;
  {
    ListLock lock;
    uvc_video* node = uvc_video_find_locked(id);
    if (!node || !node->thread_started) return;
    thread = node->thread;
    // Claims the join under the lock, so a second caller returns early instead of joining the same
    // thread twice.
    node->thread_started = false;
  }
  // Joined without the list mutex, which node_thread takes on its way out.
  pthread_join(thread, nullptr);
}

bool uvc_video_get_uvc_process(int id) {
  ListLock lock;
  uvc_video* node = uvc_video_find_locked(id);
  return node && node->process;
}

void uvc_video_set_uvc_process(int id, bool process) {
  ListLock lock;
  if (uvc_video* node = uvc_video_find_locked(id)) node->process = process;
}

void uvc_set_user_resolution(uint32_t width, uint32_t height, int id) {
  ListLock lock;
  uvc_video* node = uvc_video_find_locked(id);
  if (!node) return;
  pthread_mutex_lock(&node->user_mutex);
  node->user_width = width;
  node->user_height = height;
  avPrintf("uvc_user.width = %u, uvc_user.height = %u\n", width, height);
  pthread_mutex_unlock(&node->user_mutex);
}

void uvc_get_user_resolution(uint32_t* width, uint32_t* height, int id) {
  ListLock lock;
  uvc_video* node = uvc_video_find_locked(id);
  // For an unknown node the outputs keep the caller's values.
  if (!node) return;
  pthread_mutex_lock(&node->user_mutex);
  if (width) *width = node->user_width;
  if (height) *height = node->user_height;
  pthread_mutex_unlock(&node->user_mutex);
}

void uvc_set_user_run_state(bool state, int id) {
  ListLock lock;
  uvc_video* node = uvc_video_find_locked(id);
  if (!node) return;
  pthread_mutex_lock(&node->user_mutex);
  node->user_run_state = state ? 1 : 0;
  pthread_mutex_unlock(&node->user_mutex);
}

bool uvc_get_user_run_state(int id) {
  ListLock lock;
  uvc_video* node = uvc_video_find_locked(id);
  if (!node) return false;
  pthread_mutex_lock(&node->user_mutex);
  const bool state = node->user_run_state == 1;
  pthread_mutex_unlock(&node->user_mutex);
  return state;
}

void uvc_set_user_fcc(uint32_t fcc, int id) {
  ListLock lock;
  uvc_video* node = uvc_video_find_locked(id);
  if (!node) return;
  pthread_mutex_lock(&node->user_mutex);
  node->user_fcc = fcc;
  pthread_mutex_unlock(&node->user_mutex);
}

uint32_t uvc_get_user_fcc(int id) {
  ListLock lock;
  uvc_video* node = uvc_video_find_locked(id);
  if (!node) return 0;
  pthread_mutex_lock(&node->user_mutex);
  const uint32_t fcc = node->user_fcc;
  pthread_mutex_unlock(&node->user_mutex);
  return fcc;
}

void uvc_memset_uvc_user(int id) {
  ListLock lock;
  uvc_video* node = uvc_video_find_locked(id);
  if (!node) return;
  pthread_mutex_lock(&node->user_mutex);
  node->user_width = node->user_height = 0;
  node->user_run_state = 0;
  node->user_fcc = 0;
  pthread_mutex_unlock(&node->user_mutex);
}

int uvc_gadget_pthread_create(uvc_video* node) {
  // Done before the thread exists, so the reset cannot wipe a run state the loop has set.
  uvc_memset_uvc_user(node->id);
  // Held across creation, so whoever looks the node up sees the handle and thread_started set
  // together.
  ListLock lock;
  if (pthread_create(&node->thread, nullptr, node_thread, node) != 0) return -1;
  node->thread_started = true;
  return 0;
}
