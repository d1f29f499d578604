// Buffer groups and buffers: plain heap memory, or a mapping of an imported
// descriptor. A group lives until its handle is put and its last buffer is
// released.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace mpp {

// Hands out reference-counted buffers whose memory comes from the heap, from a caller's pointer or
// from a mapped descriptor, and accounts for them in groups. A heap block goes back to its group's
// idle list on release and is reused for a later request of exactly the same size. Descriptor
// mappings are kept in one process-wide list, apart from the groups, with its own mutex. Each
// buffer in a group holds a reference on it, so putting the group handle first is allowed. The
// mpp_ functions at the end check their arguments and work through these helpers.
uint8_t* picture_memory(size_t size) {
  constexpr size_t kAlign = 64;
  auto* p = static_cast<uint8_t*>(aligned_alloc(kAlign, (size + kAlign - 1) / kAlign * kAlign));
  if (p) memset(p, 0, size);
  return p;
}

// The caller owns the result and gives it back with shared_memory_free, which undoes both the
// mapping and the descriptor.
SharedMemory* shared_memory(size_t size) {
  const int fd = memfd_create("mpp-picture", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  // A new memfd is empty, so it needs its length before the mapping is touched. A failed ftruncate
  // is turned into MAP_FAILED so that both failures close the descriptor in one place.
  void* p =
      ftruncate(fd, off_t(size)) == 0 ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (p == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  return new SharedMemory{static_cast<uint8_t*>(p), size, fd};
}

void shared_memory_free(SharedMemory* m) {
  if (!m) return;
  munmap(m->ptr, m->size);
  close(m->fd);
  delete m;
}

// Only idle blocks can be left here, because every live buffer of the group still holds a
// reference. That is also why no lock is taken.
Group::~Group() {
  for (auto& block : idle) free(block.second);
}

namespace {

// fetch_sub returns the count before the subtraction, so 1 means this caller dropped the last
// reference.
void group_unref(Group* g) {
  if (g && g->refs.fetch_sub(1) == 1) delete g;
}

// A mapping is known by its file (device and inode) and size, not by the
// descriptor's number: a number closed and reused for another buffer names
// another file. The mapping holds its file open, so no other file can take
// that inode while the mapping is kept.
struct Mapping {
  dev_t dev;
  ino_t ino;
  size_t size;
  uint8_t* ptr;
  int users;
};

constexpr size_t kIdleMappings = 4;  // kept after release, least recently used first out

std::mutex g_mappings_mutex;
std::vector<Mapping> g_mappings;  // least recently used first

// Call with g_mappings_mutex held. Walks from the front and skips mappings in use, so with six
// idle and keep at 4 the two idle ones nearest the front are unmapped.
void unmap_idle_beyond(size_t keep) {
  size_t idle = 0;
  for (const Mapping& m : g_mappings) idle += m.users == 0;
  for (auto it = g_mappings.begin(); idle > keep && it != g_mappings.end();) {
    if (it->users == 0) {
      munmap(it->ptr, it->size);
      it = g_mappings.erase(it);
      --idle;
    } else {
      ++it;
    }
  }
}

uint8_t* map_descriptor(int fd, size_t size) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return nullptr;
  std::lock_guard<std::mutex> lock(g_mappings_mutex);
  auto it = std::find_if(g_mappings.begin(), g_mappings.end(),
                         [&](const Mapping& m) { return m.dev == st.st_dev && m.ino == st.st_ino && m.size == size; });
  if (it != g_mappings.end()) {
    // Copied before the erase, which invalidates the iterator, then put at the back as the most
    // recently used.
    Mapping m = *it;
    ++m.users;
    g_mappings.erase(it);
    g_mappings.push_back(m);
    return m.ptr;
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // A descriptor opened only for reading refuses a writable shared mapping, so a read-only one is
  // tried; writing through that pointer would fault.
  if (p == MAP_FAILED) p = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  g_mappings.push_back(Mapping{st.st_dev, st.st_ino, size, static_cast<uint8_t*>(p), 1});
  return static_cast<uint8_t*>(p);
}

// The last user leaving does not unmap by itself: the entry stays with zero users, ready for the
// next import of the same file and size, until more than kIdleMappings are idle.
void unmap_descriptor(uint8_t* ptr) {
  std::lock_guard<std::mutex> lock(g_mappings_mutex);
  for (Mapping& m : g_mappings)
    if (m.ptr == ptr && m.users > 0) {
      --m.users;
      break;
    }
  unmap_idle_beyond(kIdleMappings);
}

}  // namespace

void drop_idle_mappings() {
  std::lock_guard<std::mutex> lock(g_mappings_mutex);
  unmap_idle_beyond(0);
}

namespace {

// Counts a new buffer of the group, or refuses it (false) when the group's
// limits do not allow it. Under the group's mutex.
bool admit(Group* g, size_t size) {
  // A limit of 0 means no limit. The count limit is on live buffers, while the size limit is on
  // this one buffer, not on the group's total: with limit_count 4 and four live, a fifth is
  // refused whatever its size.
  if ((g->limit_count > 0 && g->live >= g->limit_count) || (g->limit_size > 0 && size > g->limit_size)) return false;
  ++g->live;
  g->used += size;
  return true;
}

}  // namespace

// The place is counted under the lock before any memory is allocated, so concurrent callers cannot
// pass the limit together. Allocation, and the zeroing of a fresh block, then run outside the
// lock.
Buffer* buffer_new(Group* g, size_t size) {
  if (!g || size == 0) return nullptr;
  uint8_t* reused = nullptr;
  {
    std::lock_guard<std::mutex> lock(g->mutex);
    if (!admit(g, size)) return nullptr;
    auto it = std::find_if(g->idle.begin(), g->idle.end(), [size](const auto& block) { return block.first == size; });
    if (it != g->idle.end()) {
      reused = it->second;
      g->idle.erase(it);
    }
  }
  auto* b = new Buffer;
  // A kept block holds what its last user left.
  b->ptr = reused ? reused : picture_memory(size);
  if (!b->ptr) {
    delete b;
    std::lock_guard<std::mutex> lock(g->mutex);
    // Gives back what admit counted, or the failed request would use up the limit for good.
    --g->live;
    g->used -= size;
    return nullptr;
  }
  b->size = size;
  b->group = g;
  g->refs.fetch_add(1);
  return b;
}

// On a null return the release callback has not been called, so the memory is still the caller's.
Buffer* buffer_wrap(Group* g, uint8_t* ptr, size_t size, void (*release)(void*), void* opaque) {
  if (!g || !ptr || size == 0) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g->mutex);
    if (!admit(g, size)) return nullptr;
  }
  auto* b = new Buffer;
  b->ptr = ptr;
  b->size = size;
  b->foreign = true;
  b->release = release;
  b->release_opaque = opaque;
  b->group = g;
  g->refs.fetch_add(1);
  return b;
}

void buffer_ref(Buffer* b) {
  if (b) b->refs.fetch_add(1);
}

void buffer_unref(Buffer* b) {
  // Only the caller that takes the count from 1 to 0 goes on to the teardown.
  if (!b || b->refs.fetch_sub(1) != 1) return;
  Group* g = b->group;
  // Heap blocks alone are kept or freed here; mapped memory goes to unmap_descriptor and foreign
  // memory is left to its release callback, if there is one.
  const bool own = !b->mapped && !b->foreign;
  if (b->release) b->release(b->release_opaque);
  if (b->mapped) unmap_descriptor(b->ptr);
  if (own && !g) free(b->ptr);
  if (g) {
    {
      std::lock_guard<std::mutex> lock(g->mutex);
      --g->live;
      g->used -= b->size;
      if (own) g->idle.emplace_back(b->size, b->ptr);
    }
    // Comes after the lock's scope has closed, since this may delete the group and its mutex with
    // it.
    group_unref(g);
  }
  delete b;
}

}  // namespace mpp

using namespace mpp;

MPP_RET mpp_buffer_group_get_internal(MppBufferGroup* group, MppBufferType type) {
  if (!group) return MPP_ERR_NULL_PTR;
  auto* g = new Group;
  g->type = type;
  *group = g;
  return MPP_OK;
}

MPP_RET mpp_buffer_group_get_external(MppBufferGroup* group, MppBufferType type) {
  return mpp_buffer_group_get_internal(group, type);
}

MPP_RET mpp_buffer_group_put(MppBufferGroup group) {
  if (!group) return MPP_ERR_NULL_PTR;
  group_unref(static_cast<Group*>(group));
  return MPP_OK;
}

// Frees idle blocks only. Buffers still in use are untouched, and their blocks join the idle list
// again when released.
MPP_RET mpp_buffer_group_clear(MppBufferGroup group) {
  if (!group) return MPP_ERR_NULL_PTR;
  auto* g = static_cast<Group*>(group);
  std::vector<std::pair<size_t, uint8_t*>> idle;
  {
    std::lock_guard<std::mutex> lock(g->mutex);
    // Swapped out under the lock so that the frees do not hold up other users of the group.
    idle.swap(g->idle);
  }
  for (auto& block : idle) free(block.second);
  return MPP_OK;
}

MPP_RET mpp_buffer_group_limit_config(MppBufferGroup group, size_t size, int count) {
  if (!group || count < 0) return MPP_ERR_VALUE;
  auto* g = static_cast<Group*>(group);
  std::lock_guard<std::mutex> lock(g->mutex);
  g->limit_size = size;
  g->limit_count = count;
  return MPP_OK;
}

size_t mpp_buffer_group_usage(MppBufferGroup group) {
  if (!group) return 0;
  auto* g = static_cast<Group*>(group);
  std::lock_guard<std::mutex> lock(g->mutex);
  // Bytes of live buffers, imported ones included; idle blocks kept for reuse are not counted.
  return g->used;
}

MPP_RET mpp_buffer_get(MppBufferGroup group, MppBuffer* buffer, size_t size) {
  if (!group || !buffer) return MPP_ERR_NULL_PTR;
  *buffer = buffer_new(static_cast<Group*>(group), size);
  // A zero size, a group limit and a failed allocation all come back as MPP_ERR_MALLOC.
  return *buffer ? MPP_OK : MPP_ERR_MALLOC;
}

// A descriptor of 0 or above takes precedence over info->ptr, which is used only when fd is
// negative. The group may be null, and then the buffer is counted nowhere.
MPP_RET mpp_buffer_import_with_tag(MppBufferGroup group, MppBufferInfo* info, MppBuffer* buffer, const char*,
                                   const char*) {
  if (!info || !buffer || info->size == 0) return MPP_ERR_NULL_PTR;
  *buffer = nullptr;
  auto* b = new Buffer;
  b->size = info->size;
  b->fd = info->fd;
  if (info->fd >= 0) {
    b->ptr = map_descriptor(info->fd, info->size);
    if (!b->ptr) {
      delete b;
      return MPP_NOK;
    }
    b->mapped = true;
  } else if (info->ptr) {
    b->ptr = static_cast<uint8_t*>(info->ptr);
    b->foreign = true;
  } else {
    delete b;
    return MPP_ERR_NULL_PTR;
  }
  if (auto* g = static_cast<Group*>(group)) {
    // Counted directly rather than through admit, so the group's limits do not refuse an import,
    // though it does use up room for later buffer_new calls.
    std::lock_guard<std::mutex> lock(g->mutex);
    ++g->live;
    g->used += b->size;
    g->refs.fetch_add(1);
    b->group = g;
  }
  *buffer = b;
  return MPP_OK;
}

MPP_RET mpp_buffer_put(MppBuffer buffer) {
  if (!buffer) return MPP_ERR_NULL_PTR;
  buffer_unref(static_cast<Buffer*>(buffer));
  return MPP_OK;
}

MPP_RET mpp_buffer_put_with_caller(MppBuffer buffer, const char*) { return mpp_buffer_put(buffer); }

MPP_RET mpp_buffer_inc_ref(MppBuffer buffer) {
  if (!buffer) return MPP_ERR_NULL_PTR;
  buffer_ref(static_cast<Buffer*>(buffer));
  return MPP_OK;
}

void* mpp_buffer_get_ptr(MppBuffer buffer) { return buffer ? static_cast<Buffer*>(buffer)->ptr : nullptr; }
size_t mpp_buffer_get_size(MppBuffer buffer) { return buffer ? static_cast<Buffer*>(buffer)->size : 0; }
int mpp_buffer_get_fd(MppBuffer buffer) { return buffer ? static_cast<Buffer*>(buffer)->fd : -1; }
