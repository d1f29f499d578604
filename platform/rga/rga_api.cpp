// The library calls: pictures by address or dma-buf descriptor, checked and
// turned into surfaces, then one job run to its end on the calling thread.
#include "rga/rga_api.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>

#include "ops.h"

using namespace rga;

namespace {

// One picture bound for the length of a job; a descriptor is mapped.
class Bound {
 public:
  Bound() = default;
  // A copy would unmap the same memory a second time, so copying is ruled out.
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;
  ~Bound() {
    // Only a mapping made by bind is released; memory passed by address stays the caller's.
    if (map_) munmap(map_, map_len_);
  }

  // The rectangle (whole picture when rect is null) of b in the given format.
  IM_STATUS bind(const rga_buffer_t& b, int format, const im_rect* rect) {
    // The format comes as its own argument, not from b.format, so that imcvtcolor_t can override
    // what the buffer says.
    const FormatInfo* info = format_info(format);
    if (!info) return IM_STATUS_NOT_SUPPORTED;
    // With strides no smaller than the sizes, a rectangle inside the picture is inside the buffer
    // as well.
    if (b.width < kMinSide || b.height < kMinSide || b.wstride < b.width || b.hstride < b.height)
      return IM_STATUS_INVALID_PARAM;
    // An address takes precedence; the descriptor is looked at only when the address is null.
    uint8_t* base = static_cast<uint8_t*>(b.vir_addr);
    if (!base) {
      if (b.fd < 0) return IM_STATUS_INVALID_PARAM;
      // Counted from the strides, not the visible size, because the padding is part of the buffer
      // and hstride decides where the later planes begin.
      const size_t need = frame_bytes(*info, b.wstride, b.hstride);
      struct stat st;
      // Touching mapped pages past the end of a file raises a signal instead of returning an
      // error, so a buffer that is too short is refused beforehand.
      if (fstat(b.fd, &st) != 0 || size_t(st.st_size) < need) return IM_STATUS_INVALID_PARAM;
      // Shared, so that what a job writes reaches the buffer behind the descriptor. Sources are
      // mapped writable too, since one bind serves both roles.
      void* m = mmap(nullptr, need, PROT_READ | PROT_WRITE, MAP_SHARED, b.fd, 0);
      if (m == MAP_FAILED) return IM_STATUS_FAILED;
      // Stored before the rectangle is checked, so the destructor also unmaps when a later test
      // refuses the job.
      map_ = m;
      map_len_ = need;
      base = static_cast<uint8_t*>(m);
    }
    im_rect r = rect ? *rect : im_rect{0, 0, b.width, b.height};
    // Subtracting avoids the overflow that x + width could cause with huge values, and is sound
    // because negative offsets are refused first. In a picture 640 wide, x = 100 leaves room for
    // 540.
    if (r.x < 0 || r.y < 0 || r.width > b.width - r.x || r.height > b.height - r.y) return IM_STATUS_INVALID_PARAM;
    if (!make_surface(*info, base, b.wstride, b.hstride, r.x, r.y, r.width, r.height, &surface))
      return IM_STATUS_INVALID_PARAM;
    return IM_STATUS_SUCCESS;
  }

  // Filled once bind succeeds, and valid only as long as this object lives, since its planes may
  // point into the mapping.
  Surface surface;

 private:
  void* map_ = nullptr;
  size_t map_len_ = 0;
};

rga_buffer_t make_buffer(void* vir, int fd, int width, int height, int wstride, int hstride, int format) {
  rga_buffer_t b;
  // Clears color_space_mode, the one field not set below.
  std::memset(&b, 0, sizeof b);
  b.vir_addr = vir;
  b.fd = fd;
  b.width = width;
  b.height = height;
  b.wstride = wstride;
  b.hstride = hstride;
  b.format = format;
  return b;
}

}  // namespace

rga_buffer_t wrapbuffer_virtualaddr_t(void* vir_addr, int width, int height, int wstride, int hstride, int format) {
  return make_buffer(vir_addr, -1, width, height, wstride, hstride, format);
}

rga_buffer_t wrapbuffer_fd_t(int fd, int width, int height, int wstride, int hstride, int format) {
  return make_buffer(nullptr, fd, width, height, wstride, hstride, format);
}

// The pattern of the calls below: bind each picture, stop at the first failure, run the job.
// Mappings are released on return, after the job has finished.
IM_STATUS imcopy_t(rga_buffer_t src, rga_buffer_t dst, int) {
  Bound s, d;
  IM_STATUS st = s.bind(src, src.format, nullptr);
  if (st == IM_STATUS_SUCCESS) st = d.bind(dst, dst.format, nullptr);
  return st == IM_STATUS_SUCCESS ? copy_surface(s.surface, d.surface) : st;
}

IM_STATUS imresize_t(rga_buffer_t src, rga_buffer_t dst, double fx, double fy, int interpolation, int) {
  // Both factors must be positive to count; otherwise the sizes in dst stand.
  if (fx > 0 && fy > 0) {  // factors given: they set the destination size
    // Fractions are cut off: 1281 * 0.5 becomes 640. The strides stay as given, so bind refuses a
    // result wider than wstride.
    dst.width = int(src.width * fx);
    dst.height = int(src.height * fy);
  }
  Bound s, d;
  IM_STATUS st = s.bind(src, src.format, nullptr);
  if (st == IM_STATUS_SUCCESS) st = d.bind(dst, dst.format, nullptr);
  return st == IM_STATUS_SUCCESS ? scale_surface(s.surface, d.surface, interpolation) : st;
}

IM_STATUS imcrop_t(rga_buffer_t src, rga_buffer_t dst, im_rect rect, int) {
  Bound s, d;
  // The rectangle limits the source only; dst is always filled whole.
  IM_STATUS st = s.bind(src, src.format, &rect);
  if (st == IM_STATUS_SUCCESS) st = d.bind(dst, dst.format, nullptr);
  return st == IM_STATUS_SUCCESS ? scale_surface(s.surface, d.surface, INTER_LINEAR) : st;
}

IM_STATUS imrotate_t(rga_buffer_t src, rga_buffer_t dst, int rotation, int) {
  Bound s, d;
  IM_STATUS st = s.bind(src, src.format, nullptr);
  if (st == IM_STATUS_SUCCESS) st = d.bind(dst, dst.format, nullptr);
  return st == IM_STATUS_SUCCESS ? rotate_surface(s.surface, d.surface, rotation) : st;
}

IM_STATUS imcvtcolor_t(rga_buffer_t src, rga_buffer_t dst, int sfmt, int dfmt, int, int) {
  Bound s, d;
  IM_STATUS st = s.bind(src, sfmt, nullptr);
  if (st == IM_STATUS_SUCCESS) st = d.bind(dst, dfmt, nullptr);
  return st == IM_STATUS_SUCCESS ? convert_surface(s.surface, d.surface, INTER_LINEAR) : st;
}

IM_STATUS imblend_t(rga_buffer_t fg, rga_buffer_t bg, int usage, int) {
  Bound f, b;
  IM_STATUS st = f.bind(fg, fg.format, nullptr);
  if (st == IM_STATUS_SUCCESS) st = b.bind(bg, bg.format, nullptr);
  // bg is passed as background and destination, so blend_surface skips its copy and draws in
  // place.
  return st == IM_STATUS_SUCCESS ? blend_surface(f.surface, b.surface, b.surface, usage) : st;
}

IM_STATUS imcomposite_t(rga_buffer_t fg, rga_buffer_t bg, rga_buffer_t dst, int usage, int) {
  Bound f, b, d;
  IM_STATUS st = f.bind(fg, fg.format, nullptr);
  if (st == IM_STATUS_SUCCESS) st = b.bind(bg, bg.format, nullptr);
  if (st == IM_STATUS_SUCCESS) st = d.bind(dst, dst.format, nullptr);
  return st == IM_STATUS_SUCCESS ? blend_surface(f.surface, b.surface, d.surface, usage) : st;
}

const char* imStrError_t(IM_STATUS status) {
  switch (status) {
    case IM_STATUS_NOERROR:
    case IM_STATUS_SUCCESS:
      return "Success";
    case IM_STATUS_NOT_SUPPORTED:
      return "Not supported";
    case IM_STATUS_OUT_OF_MEMORY:
      return "Out of memory";
    case IM_STATUS_INVALID_PARAM:
      return "Invalid parameter";
    case IM_STATUS_ILLEGAL_PARAM:
      return "Illegal parameter";
    // Covers IM_STATUS_FAILED and any value outside the enum.
    default:
      return "Failed";
  }
}

const char* querystring(int name) {
  if (name != RGA_ALL) return "Invalid query";
  return "RGA host stand-in (libyuv)\n"
         "jobs: copy, resize, crop, rotate 90/180/270, colour conversion (BT.601 limited range), blend\n"
         "sizes: 2 to 8192 pixels a side, scale 1/16 to 16\n"
         "formats: RGBA8888 RGBX8888 RGB888 BGRA8888 BGR888 YCbCr422SP YCbCr422P YCbCr420SP YCbCr420P YUYV422 "
         "UYVY422\n";
}

int rga_set_rect(rga_rect_t* rect, int x, int y, int w, int h, int wstride, int hstride, int format) {
  if (!rect) return -1;
  *rect = rga_rect_t{x, y, w, h, wstride, hstride, format};
  return 0;
}

namespace {
// The legacy rectangle carries no picture size, so the strides stand in for it and the rectangle
// may lie anywhere within them.
IM_STATUS bind_info(const rga_info_t& info, Bound* out) {
  const rga_rect_t& r = info.rect;
  // The address is dropped when a descriptor is given, because bind would otherwise prefer it.
  rga_buffer_t b =
      make_buffer(info.fd < 0 ? info.virAddr : nullptr, info.fd, r.wstride, r.hstride, r.wstride, r.hstride, r.format);
  im_rect rect{r.xoffset, r.yoffset, r.width, r.height};
  return out->bind(b, r.format, &rect);
}
}  // namespace

// Every refusal or failure, whatever its status, comes back as -1.
int c_RkRgaBlit(rga_info_t* src, rga_info_t* dst, rga_info_t* src1) {
  if (!src || !dst) return -1;
  if (src->rotation != 0) return -1;
  Bound s, d;
  IM_STATUS st = bind_info(*src, &s);
  if (st == IM_STATUS_SUCCESS) st = bind_info(*dst, &d);
  if (st != IM_STATUS_SUCCESS) return -1;
  if (!src1) return convert_surface(s.surface, d.surface, INTER_LINEAR) == IM_STATUS_SUCCESS ? 0 : -1;
  Bound b;
  if (bind_info(*src1, &b) != IM_STATUS_SUCCESS) return -1;
  // src is the foreground and src1 the background. The blend field of src serves as the usage,
  // where 0 means replace.
  return blend_surface(s.surface, b.surface, d.surface, src->blend) == IM_STATUS_SUCCESS ? 0 : -1;
}
