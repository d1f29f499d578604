/*
 * Drives one DRM connector from a ring of picture buffers. A hot-plug thread opens the device,
 * checks the connector, allocates the buffers and starts the display thread, which shows queued
 * slots in order through a plane (display mode 0) or page flips. Producers copy a picture in,
 * reserve a slot and fill it, or lend a dma-buf that is given back once replaced. Read and write
 * counts that only grow between resets locate the slots, busy flags admit one producer and one
 * consumer, and an epoch tells a waiting display of resets and pauses. Release stops both threads
 * and the producers before freeing buffers.
 */
#include "drm_display.h"

#include <drm_fourcc.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "avlog.h"
#include "devroot.h"
#include "fourcc.h"
#include "kms_port.h"
#include "rkrga.h"
#include "systick.h"
#include "video_buf_fifo.h"

namespace {

struct ModeRow {
  int width, height, refresh;
};
// Rows 1 to 4 can be chosen. validRow() refuses 0, for which the size getters return 0 and the
// drawing code falls back to row 1.
constexpr ModeRow kModeTable[5] = {
    {1920, 1080, 60}, {1920, 1080, 60}, {1920, 1080, 50}, {1280, 720, 60}, {1280, 720, 50}};

bool validRow(int index) { return index >= 1 && index <= 4; }

constexpr uint64_t kPreFillUs = 1501000;  // the paced start's longest wait for the ring to fill

// The hot-plug thread waits ms on the time seam, ending early once the
// release clears its run flag (and wakes it).
void sleepWhile(_DrmDisplayStruct* d, uint32_t ms) {
  const uint64_t until = systick_monotonic_us() + uint64_t(ms) * 1000u;
  for (uint64_t now = systick_monotonic_us(); d->hotplug_run.load() && now < until; now = systick_monotonic_us())
    systick_waitUs(&d->hotplug_wake, until - now);
}

// Allocates a buffer, wraps it in a frame buffer and maps it. Returns 0, or -1 with everything
// undone, so the caller has nothing to free for a failed buffer.
int createBuffer(int fd, DrmDisplayBuffer* buf) {
  KmsPort& kms = kms_port();
  drm_mode_create_dumb create{};
  create.width = buf->width;
  if (buf->fourcc == FOURCC_NV12) {
    // NV12 is allocated as one 8-bit surface with half as many rows again for chroma: 1080 lines
    // need 1620 rows.
    create.height = buf->height * 3 / 2;
    create.bpp = 8;
  } else {
    create.height = buf->height;
    create.bpp = 32;
  }
  if (kms.createDumb(fd, &create) != 0) return -1;
  buf->pitch = create.pitch;
  buf->handle = create.handle;
  buf->size = uint32_t(create.size);
  uint32_t handles[4] = {create.handle, create.handle, 0, 0};
  uint32_t pitches[4] = {create.pitch, create.pitch, 0, 0};
  // Both planes live in the same handle; chroma begins after the luma rows, at 1920 x 1080 =
  // 2,073,600 when the pitch is 1920.
  uint32_t offsets[4] = {0, create.pitch * buf->height, 0, 0};
  const uint32_t format = buf->fourcc == FOURCC_NV12 ? DRM_FORMAT_NV12 : DRM_FORMAT_XRGB8888;
  if (buf->fourcc != FOURCC_NV12) handles[1] = pitches[1] = offsets[1] = 0;
  drm_mode_map_dumb map{};
  map.handle = create.handle;
  void* bytes = MAP_FAILED;
  if (kms.addFB2(fd, buf->width, buf->height, format, handles, pitches, offsets, &buf->fb_id, 0) == 0 &&
      kms.mapDumb(fd, &map) == 0)
    bytes = kms.mmap(buf->size, fd, off_t(map.offset));
  // One exit for a failure of the frame buffer, the map request or the mapping; fb_id is non-zero
  // here only if the frame buffer was made.
  if (bytes == MAP_FAILED) {
    if (buf->fb_id) kms.rmFB(fd, buf->fb_id);
    kms.destroyDumb(fd, create.handle);
    buf->fb_id = buf->handle = 0;
    return -1;
  }
  buf->map = static_cast<uint8_t*>(bytes);
  buf->map_size = buf->size;
  return 0;
}

// Clears what it frees, so a second call on the same buffer does nothing.
void destroyBuffer(int fd, DrmDisplayBuffer* buf) {
  KmsPort& kms = kms_port();
  if (buf->fb_id) kms.rmFB(fd, buf->fb_id);
  if (buf->map) kms.munmap(buf->map, buf->map_size);
  if (buf->handle) kms.destroyDumb(fd, buf->handle);
  buf->fb_id = buf->handle = 0;
  buf->map = nullptr;
  buf->map_size = 0;
}

// Writes NV12 black, luma 0 then chroma 128: at 1920 x 1080 that is 2,073,600 bytes and then
// 1,036,800. An unmapped or too small buffer is left alone.
void fillBlack(DrmDisplayBuffer* buf) {
  const size_t luma = size_t(buf->width) * buf->height;
  if (!buf->map || luma * 3 / 2 > buf->map_size) return;
  std::memset(buf->map, 0, luma);
  std::memset(buf->map + luma, 128, luma / 2);
}

// The property is found by name because its id is assigned by the driver. A connector without it
// stays as it is.
void setOutputFormat(_DrmDisplayStruct* d) {
  KmsPort& kms = kms_port();
  drmModeObjectPropertiesPtr props = kms.objectGetProperties(d->fd, d->conn_id, DRM_MODE_OBJECT_CONNECTOR);
  if (!props) return;
  for (uint32_t i = 0; i < props->count_props; ++i) {
    drmModePropertyPtr prop = kms.getProperty(d->fd, props->props[i]);
    if (!prop) continue;
    if (std::strcmp(prop->name, "hdmi_output_format") == 0)
      kms.objectSetProperty(d->fd, d->conn_id, DRM_MODE_OBJECT_CONNECTOR, prop->prop_id, 1);
    avPrintf("id:%d,name:%s,value:%d\n", int(prop->prop_id), prop->name, int(props->prop_values[i]));
    kms.freeProperty(prop);
  }
  kms.freeObjectProperties(props);
}

// Stores the first four plane ids at most; the plane calls in this code use entry 0. The second
// loop just logs which planes take NV12.
void listPlanes(_DrmDisplayStruct* d) {
  KmsPort& kms = kms_port();
  drmModePlaneResPtr planes = kms.getPlaneResources(d->fd);
  if (!planes) return;
  for (uint32_t i = 0; i < planes->count_planes && i < 4; ++i) {
    d->plane_id[i] = planes->planes[i];
    avPrintf("plane_id = %d\n", int(planes->planes[i]));
  }
  for (uint32_t i = 0; i < planes->count_planes; ++i) {
    drmModePlanePtr plane = kms.getPlane(d->fd, planes->planes[i]);
    if (!plane) continue;
    for (uint32_t f = 0; f < plane->count_formats; ++f)
      if (plane->formats[f] == DRM_FORMAT_NV12) avPrintf("plane_id_target = %d\n", int(plane->plane_id));
    kms.freePlane(plane);
  }
  kms.freePlaneResources(planes);
}

// A lent picture takes precedence over the slot's own buffer, so a slot that is written again must
// first lose its import.
uint32_t scanoutFb(const DrmDisplayBuffer& b) { return b.import_fb ? b.import_fb : b.fb_id; }

// Gives an imported picture back to its producer. Under import_mutex.
void releaseImportLocked(_DrmDisplayStruct* d, DrmDisplayBuffer& b) {
  if (!b.import_fb) return;
  KmsPort& kms = kms_port();
  kms.rmFB(d->fd, b.import_fb);
  kms.destroyDumb(d->fd, b.import_handle);  // closes the imported handle
  // Callback and argument are saved before the fields are cleared, so the slot no longer refers to
  // the picture when its producer gets it back.
  void (*release)(void*) = b.import_release;
  void* opaque = b.import_opaque;
  b.import_fb = b.import_handle = 0;
  b.import_map = nullptr;
  b.import_release = nullptr;
  b.import_opaque = nullptr;
  if (d->screen_import == &b - d->ring) d->screen_import = -1;
  // Runs with import_mutex held, so the callback must not call anything here that takes that lock,
  // such as a push.
  release(opaque);
}

// A producer writes the slot: an imported picture left there goes.
void dropImport(_DrmDisplayStruct* d, DrmDisplayBuffer& b) {
  std::lock_guard<std::mutex> lock(d->import_mutex);
  releaseImportLocked(d, b);
}

// The slot is on screen (before its pop ends, so no producer writes the one
// it replaces): an imported picture it replaces is let go.
void markShown(_DrmDisplayStruct* d, int slot) {
  d->last_shown = uint32_t(slot);
  std::lock_guard<std::mutex> lock(d->import_mutex);
  const int previous = d->screen_import;
  // Example: slot 3 shows a lent picture and slot 4 comes next. screen_import becomes 4, or -1 if
  // slot 4 holds a copy, and slot 3's picture goes back. Showing the same slot again releases
  // nothing.
  d->screen_import = d->ring[slot].import_fb ? slot : -1;
  if (previous >= 0 && previous != slot) releaseImportLocked(d, d->ring[previous]);
}

// Each flip event queues the next flip, which keeps the events coming in page-flip mode. It shows
// whatever slot displayLoop() last put in flip_slot; a stopped display or slot -1 breaks the
// chain.
void pageFlipHandler(int fd, unsigned int, unsigned int, unsigned int, void* data) {
  auto* d = static_cast<_DrmDisplayStruct*>(data);
  if (!d || d->running.load() != 1) return;  // released: the record is forgotten
  const int slot = d->flip_slot;
  if (slot < 0 || slot >= kDrmRingSlots) return;
  kms_port().pageFlip(fd, d->crtc_id, scanoutFb(d->ring[slot]), DRM_MODE_PAGE_FLIP_EVENT, d);
}

// Claims the push side for a picture; the slot or -1.
int pushClaim(_DrmDisplayStruct* d, int size, int width, int height, int fourcc) {
  if (!d || size <= 0 || width <= 0 || height <= 0 || fourcc <= 0) return -1;
  // A slot holds one 1920 x 1080 picture: anything larger would be written past its buffer.
  if (uint32_t(width) > kDrmSlotWidth || uint32_t(height) > kDrmSlotHeight) return -1;
  // Buffers exist only while both flags are 1, so they are tested before a slot is touched.
  if (d->connected.load() != 1 || d->running.load() != 1) return -1;
  uint8_t idle = 0;
  // A second producer is turned away at once rather than made to wait. On success the claim stays
  // until commitPush(), and every failure after this point must put it back to 0.
  if (!d->push_busy.compare_exchange_strong(idle, 1)) return -1;
  const int64_t wc = d->write_count.load();
  const int slot = int(wc % kDrmRingSlots);
  // Full when one slot is left: that slot is the one before the read position, which is the
  // picture on screen. Filling it would overwrite what is being shown. In a ring of 8, counts 12
  // written and 5 read are 7 waiting, so the push is refused.
  if (wc != 0 && (wc + 1) % kDrmRingSlots == d->read_count.load() % kDrmRingSlots) {
    d->push_busy.store(0);
    return -1;
  }
  DrmDisplayBuffer& buf = d->ring[slot];
  if (!buf.map || uint32_t(size) > buf.map_size || uint64_t(width) * height * 3 / 2 > buf.map_size) {
    d->push_busy.store(0);
    return -1;
  }
  return slot;
}

void fillSlot(_DrmDisplayStruct* d, DrmDisplayBuffer& buf, int size, int width, int height, uint64_t dts) {
  // Comes first, or scanoutFb() would go on choosing the old lent picture over the new one.
  dropImport(d, buf);
  buf.frame_width = uint32_t(width);
  buf.frame_height = uint32_t(height);
  buf.size = uint32_t(size);
  buf.dts = dts;
}

void commitPush(_DrmDisplayStruct* d) {
  // The count moves before the claim is dropped, so the next producer gets the following slot and
  // not this one again.
  d->write_count.fetch_add(1);
  d->push_busy.store(0);
  systick_wake(&d->frame_wake);
}

int showStill(_DrmDisplayStruct* d) {
  const DrmDisplayBuffer& s = d->still;
  // Source sizes are 16.16 fixed point, hence the shift by 16: a width of 1920 is passed as
  // 125,829,120.
  const int rc = kms_port().setPlane(d->fd, d->plane_id[0], d->crtc_id, s.fb_id, 0, 0, 0, s.width, s.height, 0, 0,
                                     s.frame_width << 16, s.frame_height << 16);
  return rc == 0 ? 1 : -1;
}

// A producer may be copying into a slot, or hold a reservation open while it
// converts a picture into one: the buffers go only once it has let go. The
// push side then stays claimed, so no push starts on buffers being released
// (the ring's next init opens it again). A producer that never lets go is
// waited for two seconds.
void closePushSide(_DrmDisplayStruct* d) {
  for (int waited = 0; waited < 2000; ++waited) {
    uint8_t idle = 0;
    // A producer's claim is 1, so with 2 pushClaim() finds the side busy and a stray push_end
    // finds nothing to commit.
    if (d->push_busy.compare_exchange_strong(idle, 2)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  avPrintf("drm display: a push held its slot through the release\n");
}

void releaseResources(_DrmDisplayStruct* d) {
  // Freeing buffers and frame buffers needs the open descriptor, so the close comes after.
  drmdisplay_uninitDevRes(d);
  if (d->fd >= 0) kms_port().close(d->fd);
  d->fd = -1;
}

// Gives the popped slot back unshown: it is popped again once the display
// goes on. Nothing to give back after a reset, which emptied the ring.
void popCancel(_DrmDisplayStruct* d) {
  if (d->pop_busy.load() != 1) return;
  // pop_start refuses a read count equal to last_popped. With frame 12 popped, stepping back to 11
  // lets 12 be popped again.
  d->last_popped = d->read_count.load() - 1;
  d->pop_busy.store(0);
}

// Paced display: waits until the popped frame is due, or after a restart of
// the pacing (a frame stamped 0, a reset, a resume) until more than 1.4 s of
// frames wait, at most about 1.5 s. The ring lock is let go meanwhile, so a
// source's stop or start, which resets the ring, and a pause never wait for
// these sleeps; either ends the wait, the frame is given up (false) and the
// next step starts afresh, as does the release.
bool waitUntilDue(_DrmDisplayStruct* d, const DrmDisplayBuffer& buf, std::unique_lock<std::mutex>& lock) {
  const double fps = d->input_fps.load() > 0 ? d->input_fps.load() : 60.0;
  if (buf.dts == 0) {
    avPrintf("dts is zero\n");
    d->paced_count.store(0);
  }
  const bool prefill = d->paced_count.load() == 0;
  // At 60 frames a second this is 84, so the pre-fill ends once 85 frames are waiting; the popped
  // one counts, as its read count has not moved yet.
  const double threshold = fps * 1.4;
  uint64_t now = systick_monotonic_us();
  uint64_t until = now + kPreFillUs;
  if (!prefill) {
    // Monotonic microseconds in 64 bits: neither a long run nor a clock
    // set forward makes frames rush or the display sleep for minutes.
    const uint64_t due = uint64_t(double(d->paced_count.load()) * (1000000.0 / fps));
    const uint64_t elapsed = now - d->pacing_start_us;
    // Example at 60 a second: 90 frames shown make the next due at 1,500,000 us; with 1,490,000
    // elapsed the wait is 10,000 us. A late frame does not wait, and no wait exceeds one second.
    until = now + (due > elapsed ? std::min<uint64_t>(due - elapsed, 1000000u) : 0);
  }
  // Noted while ring_mutex is still held, so a reset or pause that slips in during the wait shows
  // as a changed epoch.
  const uint64_t epoch = d->ring_epoch.load();
  auto moved = [&] { return d->ring_epoch.load() != epoch || d->running.load() != 1; };
  lock.unlock();
  // Each commit wakes the wait, so the pre-fill counts again.
  for (; now < until && !moved() && !(prefill && drmdisplay_drm_buf_fifo_total(d) > threshold);
       now = systick_monotonic_us())
    systick_waitUs(&d->frame_wake, until - now);
  lock.lock();
  // Tested with the lock held again: a pause or a ring reset takes the same lock to move the
  // epoch, so the answer holds for the rest of the pass.
  if (moved()) {
    popCancel(d);
    return false;
  }
  if (prefill) {
    // The clock starts after the pre-fill, not before. The caller then counts this frame as 1,
    // which makes the next one due one frame time later, 16,666 us at 60 a second.
    d->pacing_start_us = systick_monotonic_us();
    avPrintf("fifo_total:%d wait_frame:%lf\n", drmdisplay_drm_buf_fifo_total(d), threshold);
  }
  return true;
}

// The display thread waits this long at most for a commit, a resume or the
// release, each of which wakes it at once.
constexpr uint64_t kIdleWaitUs = 100000;

// Runs on its own thread until the release clears running. Mode 0 leaves the whole step to
// drmdisplay_updateImage(); the other mode pops a slot and lets the flip handler put it up.
void displayLoop(_DrmDisplayStruct* d) {
  while (d->running.load() == 1) {
    // A read count still unchanged after the pass means nothing was shown.
    const int64_t shown = d->read_count.load();
    if (d->display_mode == 0) {
      drmdisplay_updateImage(d);
    } else {
      const uint32_t start = systick_getTick();
      const int slot = drmdisplay_drm_buf_fifo_pop_start(d);
      if (slot >= 0) {
        // Must be set before events are handled, because pageFlipHandler() reads it to choose the
        // picture.
        d->flip_slot = slot;
        kms_port().handleEvent(d->fd, &d->event_context);
        markShown(d, slot);
        drmdisplay_drm_buf_fifo_pop_end(d);
      }
      const uint32_t took = systick_getElapseMS(start);
      if (took > 18) avPrintf("display pass %u ms\n", took);
    }
    // A pass that showed a frame looks again at once; one that found nothing
    // (or is paused) waits for the next wake-up.
    if (d->read_count.load() == shown) systick_waitUs(&d->frame_wake, kIdleWaitUs);
  }
}

// Polls for the device, then for the connector. A failed set-up is tried again after 500 ms with
// the device still open.
void hotplugLoop(_DrmDisplayStruct* d) {
  KmsPort& kms = kms_port();
  sleepWhile(d, 3000);
  const std::string path = device_path(d->dev_path);
  while (d->hotplug_run.load()) {
    // Tries every 800 ms until the device node exists and opens, or the release ends the thread.
    while (d->fd < 0 && d->hotplug_run.load()) {
      if (kms.exists(path.c_str())) d->fd = kms.open(path.c_str());
      sleepWhile(d, 800);
    }
    if (!d->hotplug_run.load()) break;
    // assume_present skips the connector check altogether, so with it set a lost connector goes
    // unnoticed here.
    if (d->assume_present || drmdisplay_findDrmDevice(d)) {
      if (d->connected.load() != 1 && drmdisplay_initDevRes(d) == 1) {
        // drmdisplay_initDevRes() has set running by now, without which the new thread would end
        // at once. No earlier display thread can be left, as the release joins it.
        d->display_thread = std::thread(displayLoop, d);
        // Last, because producers are let in by this flag and need the buffers in place.
        d->connected.store(1);
      }
    } else if (d->connected.load() == 1) {
      // Producers are shut out before the buffers go. Clearing the run flag then ends this thread,
      // and the display comes back only through another drmdisplay_initDev().
      d->connected.store(0);
      d->hotplug_run.store(false);
      releaseResources(d);
    } else {
      kms.close(d->fd);
      d->fd = -1;
    }
    sleepWhile(d, 500);
  }
}

}  // namespace

// Returns at once; set-up happens on the hot-plug thread, and drmdisplay_is_connected() tells when
// it is done. A call while that thread runs does nothing.
void drmdisplay_initDev(_DrmDisplayStruct* d) {
  if (!d) return;
  if (d->hotplug_thread.joinable()) {
    if (d->hotplug_run.load()) return;
    d->hotplug_thread.join();  // ended by itself on a lost connector
  }
  d->hotplug_run.store(true);
  d->hotplug_thread = std::thread(hotplugLoop, d);
}

void drmdisplay_uninitDev(_DrmDisplayStruct* d) {
  if (!d) return;
  // The hot-plug thread is woken and joined first, so a restart never finds
  // a second one setting up the same record.
  d->hotplug_run.store(false);
  systick_wake(&d->hotplug_wake);
  // A thread that joined itself would never return, hence the id check.
  if (d->hotplug_thread.joinable() && d->hotplug_thread.get_id() != std::this_thread::get_id())
    d->hotplug_thread.join();
  d->connected.store(0);
  releaseResources(d);
  systick_delayMs(1);
}

bool drmdisplay_is_connected(_DrmDisplayStruct* d) { return d && d->connected.load() == 1; }

// Returns the first mode with this size and refresh rate. No match also gives 0, so callers then
// end up with the connector's first mode.
int drmdisplay_find_mode_index(drmModeConnector* c, int width, int height, int refresh) {
  if (!c || c->connection != DRM_MODE_CONNECTED) return 0;
  for (int i = 0; i < c->count_modes; ++i) {
    const drmModeModeInfo& m = c->modes[i];
    if (m.hdisplay == width && m.vdisplay == height && (m.vrefresh & 0xFF) == uint32_t(refresh & 0xFF)) return i;
  }
  return 0;
}

// True only if the configured connector is plugged in, is tied to the configured encoder, and that
// encoder can drive just the first CRTC (possible_crtcs is a bit mask, 1 being bit 0).
bool drmdisplay_findDrmDevice(_DrmDisplayStruct* d) {
  KmsPort& kms = kms_port();
  drmModeResPtr res = kms.getResources(d->fd);
  if (!res) return false;
  bool found = false;
  for (int i = 0; i < res->count_connectors && !found; ++i) {
    if (res->connectors[i] != d->conn_id) continue;
    drmModeConnectorPtr c = kms.getConnector(d->fd, d->conn_id);
    if (c && c->connection == DRM_MODE_CONNECTED && c->encoder_id == d->enc_id) {
      drmModeEncoderPtr e = kms.getEncoder(d->fd, d->enc_id);
      found = e && e->possible_crtcs == 1;
      kms.freeEncoder(e);
    }
    kms.freeConnector(c);
  }
  kms.freeResources(res);
  return found;
}

// Chooses the mode, allocates the ring and the still picture and sets the mode; 1 on success, -1
// without a device, a usable connector or memory. Called with no display thread running.
int drmdisplay_initDevRes(_DrmDisplayStruct* d) {
  if (!d || d->fd < 0) return -1;
  KmsPort& kms = kms_port();
  if (d->display_mode == 1) {
    d->event_context.version = 4;
    d->event_context.page_flip_handler = pageFlipHandler;
  }
  drmModeResPtr res = kms.getResources(d->fd);
  drmModeConnectorPtr conn = res ? kms.getConnector(d->fd, d->conn_id) : nullptr;
  if (!conn || conn->count_modes <= 0) {
    kms.freeConnector(conn);
    kms.freeResources(res);
    return -1;
  }
  // A valid row is looked up in the connector's list. Otherwise mode 0 takes the first entry,
  // while page-flip mode keeps the index already in realFmtIndex.
  if (validRow(d->fmtIndex)) {
    const ModeRow& row = kModeTable[d->fmtIndex];
    d->realFmtIndex = uint8_t(drmdisplay_find_mode_index(conn, row.width, row.height, row.refresh));
  } else if (d->display_mode == 0) {
    d->realFmtIndex = 0;
  }
  // An index kept from earlier may lie beyond this connector's list.
  if (d->realFmtIndex >= conn->count_modes) d->realFmtIndex = 0;
  d->mode = conn->modes[d->realFmtIndex];
  kms.freeConnector(conn);
  kms.freeResources(res);

  for (DrmDisplayBuffer& b : d->ring) {
    b = DrmDisplayBuffer{};
    b.width = kDrmSlotWidth;
    b.height = kDrmSlotHeight;
    b.fourcc = d->pixel_format;
  }
  d->still = DrmDisplayBuffer{};
  // The still picture has the size of the display mode, whereas ring slots have the fixed slot
  // size.
  d->still.width = d->still.frame_width = d->mode.hdisplay;
  d->still.height = d->still.frame_height = d->mode.vdisplay;
  d->still.fourcc = d->pixel_format;
  avPrintf("mode index %d, conn %u enc %u crtc %u, buffer %ux%u\n", int(d->realFmtIndex), d->conn_id, d->enc_id,
           d->crtc_id, d->ring[0].width, d->ring[0].height);

  setOutputFormat(d);
  if (d->display_mode == 0) listPlanes(d);

  // All buffers or none: a failed set-up leaves nothing allocated.
  int made = 0;
  bool ok = true;
  for (; made < kDrmRingSlots && ok; ++made) ok = createBuffer(d->fd, &d->ring[made]) == 0;
  // The loop counts the failed buffer too. If the fourth fails, made is 4 and becomes 3, so
  // buffers 0 to 2 are freed; the failed one has cleaned up after itself.
  if (!ok) --made;
  ok = ok && createBuffer(d->fd, &d->still) == 0;
  if (!ok) {
    for (int i = 0; i < made; ++i) destroyBuffer(d->fd, &d->ring[i]);
    return -1;
  }
  drmdisplay_drm_buf_fifo_init(d);
  fillBlack(&d->still);

  uint32_t connector = d->conn_id;
  rkrga_api_hw_lock();
  int rc;
  if (d->display_mode == 0) {
    // The black still picture sits on the CRTC, and the frames go on a plane.
    rc = kms.setCrtc(d->fd, d->crtc_id, d->still.fb_id, 0, 0, &connector, 1, &d->mode);
  } else {
    rc = kms.setCrtc(d->fd, d->crtc_id, d->ring[0].fb_id, 0, 0, &connector, 1, &d->mode);
    // The first flip starts the chain of events that pageFlipHandler() carries on.
    if (rc == 0) rc = kms.pageFlip(d->fd, d->crtc_id, d->ring[0].fb_id, DRM_MODE_PAGE_FLIP_EVENT, d);
  }
  rkrga_api_hw_unlock();
  if (rc != 0) avPrintf("mode set failed: %d\n", rc);

  // Producers and the display loop go by this flag, so it is raised only once the buffers exist.
  d->running.store(1);
  d->last_shown = 0;
  d->paused.store(0);
  d->paced_count.store(0);
  d->input_fps.store(60.0);
  d->last_display_tick = systick_getTick();
  d->second_window_us = systick_monotonic_us();
  return 1;
}

// The order matters: the display thread ends first, then the producers are shut out, then lent
// pictures go back, and the buffers are freed last. Freed fields are cleared, so it can be called
// again.
void drmdisplay_uninitDevRes(_DrmDisplayStruct* d) {
  if (!d) return;
  d->running.store(0);
  systick_wake(&d->frame_wake);
  d->flip_slot = -1;
  if (d->display_thread.joinable()) d->display_thread.join();
  closePushSide(d);
  if (d->fd >= 0) {
    {
      // destroyBuffer() knows nothing of lent pictures, so they are returned before it runs.
      std::lock_guard<std::mutex> lock(d->import_mutex);
      for (DrmDisplayBuffer& b : d->ring) releaseImportLocked(d, b);
    }
    for (DrmDisplayBuffer& b : d->ring) destroyBuffer(d->fd, &b);
    destroyBuffer(d->fd, &d->still);
  }
  drmdisplay_drm_buf_fifo_uninit(d);
}

void drmdisplay_drm_buf_set_pause_display(_DrmDisplayStruct* d, bool pause) {
  if (!d) return;
  d->paused.store(pause ? 1 : 0);
  {
    std::lock_guard<std::mutex> lock(d->ring_mutex);
    // Pacing starts afresh, otherwise the time spent paused would count as lateness and the
    // waiting frames would rush out on resume.
    d->paced_count.store(0);
    // Ends a running waitUntilDue(), which hands its frame back unshown; the queued frames stay.
    d->ring_epoch.fetch_add(1);
  }
  systick_wake(&d->frame_wake);
}

bool drmdisplay_drm_buf_get_pause_display(_DrmDisplayStruct* d) { return d && d->paused.load(); }

// Drops all waiting frames, lets 100 ms pass and then also lifts any pause.
void drmdisplay_drm_buf_reinit_params(_DrmDisplayStruct* d) {
  if (!d) return;
  {
    std::lock_guard<std::mutex> lock(d->ring_mutex);
    drmdisplay_drm_buf_fifo_init(d);
  }
  systick_delayMs(100);
  drmdisplay_drm_buf_set_pause_display(d, false);
}

void drmdisplay_drm_buf_set_input_fps(_DrmDisplayStruct* d, double fps) {
  if (d) d->input_fps.store(fps);
}
// Frames shown since the pacing last restarted, not since start-up: a pause, a reinit or a frame
// stamped 0 sets it back.
uint32_t drmdisplay_drm_buf_get_input_frame_total(_DrmDisplayStruct* d) { return d ? d->paced_count.load() : 0; }
void drmdisplay_drm_enable_wait_according_input(_DrmDisplayStruct* d, bool on) {
  if (d) d->wait_according_input.store(on ? 1 : 0);
}
bool drmdisplay_drm_is_enable_wait_according_input(_DrmDisplayStruct* d) { return d && d->wait_according_input.load(); }
int drmdisplay_get_show_width(_DrmDisplayStruct* d) {
  return d && validRow(d->fmtIndex) ? kModeTable[d->fmtIndex].width : 0;
}
int drmdisplay_get_show_height(_DrmDisplayStruct* d) {
  return d && validRow(d->fmtIndex) ? kModeTable[d->fmtIndex].height : 0;
}

int drmdisplay_drm_buf_fifo_push_with_dts(_DrmDisplayStruct* d, char* data, int size, int width, int height, int fourcc,
                                          uint64_t dts) {
  if (!data) return -1;
  const int slot = pushClaim(d, size, width, height, fourcc);
  if (slot < 0) return -1;
  DrmDisplayBuffer& buf = d->ring[slot];
  // The picture's own bytes must fit both the caller's data and the slot.
  const uint64_t bytes = video_picture_bytes(uint32_t(fourcc), width, height);
  if (bytes == 0 || bytes > uint64_t(size) || bytes > buf.map_size ||
      rkrga_simple_copy_image(data, buf.map, width, height, uint32_t(fourcc)) != 1) {
    d->push_busy.store(0);
    return -1;
  }
  // Done after the copy has succeeded, so a failed push leaves the slot's record untouched.
  fillSlot(d, buf, size, width, height, dts);
  commitPush(d);
  return slot;
}

int drmdisplay_drm_buf_fifo_push(_DrmDisplayStruct* d, char* data, int size, int width, int height, int fourcc) {
  // A stamp of 0 makes waitUntilDue() restart the pacing, so with paced display on, each frame
  // pushed this way goes through the pre-fill wait.
  return drmdisplay_drm_buf_fifo_push_with_dts(d, data, size, width, height, fourcc, 0);
}

// Reserves a slot and gives out its memory for the caller to fill. The push side stays claimed
// until push_end, and other pushes get -1 until then.
int drmdisplay_drm_buf_fifo_push_start_with_dts(_DrmDisplayStruct* d, char** out, int size, int width, int height,
                                                int fourcc, uint64_t dts) {
  if (!out) return -1;
  const int slot = pushClaim(d, size, width, height, fourcc);
  if (slot < 0) return -1;
  fillSlot(d, d->ring[slot], size, width, height, dts);
  *out = reinterpret_cast<char*>(d->ring[slot].map);
  return slot;
}

// Lends a dma-buf picture to the ring without copying it. On -1 the release callback is not called
// and the caller keeps the picture. On success it is called once, when another picture replaces it
// on screen, its slot is written again or the buffers are freed, so picture and map must stay
// valid until then.
int drmdisplay_drm_buf_fifo_push_prime(_DrmDisplayStruct* d, int prime_fd, const uint8_t* map, int width, int height,
                                       int hor_stride, int ver_stride, void (*release)(void*), void* opaque,
                                       uint64_t dts) {
  if (prime_fd < 0 || !map || !release || hor_stride < width || ver_stride < height) return -1;
  const int size = width * height * 3 / 2;
  const int slot = pushClaim(d, size, width, height, int(FOURCC_NV12));
  if (slot < 0) return -1;
  DrmDisplayBuffer& buf = d->ring[slot];
  fillSlot(d, buf, size, width, height, dts);
  KmsPort& kms = kms_port();
  uint32_t handle = 0, fb = 0;
  if (kms.primeFDToHandle(d->fd, prime_fd, &handle) != 0) {
    d->push_busy.store(0);
    return -1;
  }
  const uint32_t pitch = uint32_t(hor_stride);
  const uint32_t handles[4] = {handle, handle, 0, 0}, pitches[4] = {pitch, pitch, 0, 0};
  // Chroma follows the padded rows, not the visible ones: 1080 lines stored as 1088 at a pitch of
  // 1920 put it at 2,088,960.
  const uint32_t offsets[4] = {0, pitch * uint32_t(ver_stride), 0, 0};
  if (kms.addFB2(d->fd, uint32_t(width), uint32_t(height), DRM_FORMAT_NV12, handles, pitches, offsets, &fb, 0) != 0) {
    kms.destroyDumb(d->fd, handle);
    d->push_busy.store(0);
    return -1;
  }
  {
    // The whole set of fields changes under the lock and before the commit, so the display never
    // meets a half-recorded import.
    std::lock_guard<std::mutex> lock(d->import_mutex);
    buf.import_fb = fb;
    buf.import_handle = handle;
    buf.import_map = map;
    buf.import_pitch = pitch;
    buf.import_rows = uint32_t(ver_stride);
    buf.import_release = release;
    buf.import_opaque = opaque;
  }
  commitPush(d);
  return slot;
}

int drmdisplay_drm_buf_fifo_push_start(_DrmDisplayStruct* d, char** out, int size, int width, int height, int fourcc) {
  return drmdisplay_drm_buf_fifo_push_start_with_dts(d, out, size, width, height, fourcc, 0);
}

void drmdisplay_drm_buf_fifo_push_end(_DrmDisplayStruct* d) {
  // Just a claim of 1 is an open reservation; without one the call does nothing, which keeps the
  // write count right.
  if (d && d->push_busy.load() == 1) commitPush(d);
}

// Returns the oldest waiting slot, or -1. On success the pop side stays claimed until pop_end or
// popCancel().
int drmdisplay_drm_buf_fifo_pop_start(_DrmDisplayStruct* d) {
  if (!d) return -1;
  uint8_t idle = 0;
  if (!d->pop_busy.compare_exchange_strong(idle, 1)) return -1;
  const int64_t wc = d->write_count.load(), rc = d->read_count.load();
  // Nothing written yet, everything already shown, or this very frame popped before.
  if (wc < 1 || rc >= wc || rc == d->last_popped) {
    d->pop_busy.store(0);
    return -1;
  }
  d->last_popped = rc;
  return int(rc % kDrmRingSlots);
}

void drmdisplay_drm_buf_fifo_pop_end(_DrmDisplayStruct* d) {
  // A reset between start and end clears pop_busy. Returning here keeps the read count from
  // passing the write count, which is back at 0.
  if (!d || d->pop_busy.load() != 1) return;
  d->read_count.fetch_add(1);
  d->pop_busy.store(0);
}

int drmdisplay_drm_buf_fifo_total(_DrmDisplayStruct* d) {
  return d ? int(d->write_count.load() - d->read_count.load()) : 0;
}

// Empties the ring by zeroing the counts. Lent pictures stay in their slots until these are
// written again, replaced on screen or freed. The reinit call holds ring_mutex around it, while
// set-up and release use it with no display thread running.
int drmdisplay_drm_buf_fifo_init(_DrmDisplayStruct* d) {
  if (!d) return 0;
  d->write_count.store(0);
  d->read_count.store(0);
  // Any value other than 0 would do: it must differ from the read count of the first pop.
  d->last_popped = kDrmRingSlots;
  d->push_busy.store(0);
  d->pop_busy.store(0);
  d->ring_epoch.fetch_add(1);
  systick_wake(&d->frame_wake);
  return 1;
}

int drmdisplay_drm_buf_fifo_uninit(_DrmDisplayStruct* d) { return drmdisplay_drm_buf_fifo_init(d); }

void drmdisplay_updateImage(_DrmDisplayStruct* d) {
  if (d->paused.load()) {
    // Keeps the logging window current, so the first figure after a resume is not spread over the
    // pause.
    d->second_window_us = systick_monotonic_us();
    return;
  }
  // A unique_lock, because waitUntilDue() lets it go while it sleeps and takes it again.
  std::unique_lock<std::mutex> lock(d->ring_mutex);
  const int slot = drmdisplay_drm_buf_fifo_pop_start(d);
  if (slot < 0) return;
  DrmDisplayBuffer& buf = d->ring[slot];
  // False means the wait was cut short and the pop already given back, so there is nothing to end
  // here.
  if (d->wait_according_input.load() && !waitUntilDue(d, buf, lock)) return;
  d->paced_count.fetch_add(1);
  const ModeRow& row = kModeTable[validRow(d->fmtIndex) ? d->fmtIndex : 1];
  // The plane scales the picture to the chosen row's size: a 1280 x 720 frame fills 1920 x 1080.
  kms_port().setPlane(d->fd, d->plane_id[0], d->crtc_id, scanoutFb(buf), 0, 0, 0, uint32_t(row.width),
                      uint32_t(row.height), 0, 0, buf.frame_width << 16, buf.frame_height << 16);
  markShown(d, slot);
  drmdisplay_drm_buf_fifo_pop_end(d);
  ++d->frames_this_second;
  d->last_display_tick = systick_getTick();
  const uint64_t now = systick_monotonic_us();
  if (now - d->second_window_us > 1000000) {
    avPrintf("display %d/s\n", int(d->frames_this_second));
    d->frames_this_second = 0;
    d->second_window_us = now;
  }
}

// Copies the last shown picture into the still buffer and puts that on screen, so the display no
// longer depends on a ring slot. Mode 0 only; returns 1, or -1 on failure.
int drmdisplay_drm_buf_show_pre_img(_DrmDisplayStruct* d) {
  if (!d || d->display_mode != 0 || d->running.load() != 1) return -1;
  DrmDisplayBuffer& last = d->ring[d->last_shown.load() % kDrmRingSlots];
  if (!last.map || !d->still.map) return -1;
  {
    // An imported picture is cut out of its strides; it stays held meanwhile.
    std::lock_guard<std::mutex> lock(d->import_mutex);
    if (last.import_fb) {
      // The crop packs the rows tightly, so the width must equal the still buffer's, while fewer
      // lines still fit.
      if (last.frame_width != d->still.width || last.frame_height > d->still.height ||
          rkrga_simple_crop_image(const_cast<uint8_t*>(last.import_map), d->still.map, int(last.import_pitch),
                                  int(last.import_rows), 0, 0, int(last.frame_width), int(last.frame_height),
                                  FOURCC_NV12) != 1)
        return -1;
      return showStill(d);
    }
  }
  std::memcpy(d->still.map, last.map, std::min(last.size, d->still.map_size));
  return showStill(d);
}

// Puts the caller's picture on screen through the still buffer. Height comes before width in the
// parameters, and both must equal the chosen row exactly, for example 1080 and 1920.
int drmdisplay_drm_buf_show_custom(_DrmDisplayStruct* d, unsigned char* data, int size, int height, int width) {
  if (!d || d->display_mode != 0 || d->running.load() != 1 || !data || size <= 0) return -1;
  const ModeRow& row = kModeTable[validRow(d->fmtIndex) ? d->fmtIndex : 1];
  if (height != row.height || width != row.width || !d->still.map) return -1;
  // At most the still buffer: a larger size would write past it.
  std::memcpy(d->still.map, data, std::min<size_t>(size_t(size), d->still.map_size));
  return showStill(d);
}
