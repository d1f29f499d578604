// Colour conversion: one libyuv call for every pair it converts directly, and
// a shortest chain of such calls through intermediate pictures otherwise.
#include <libyuv.h>

#include <memory>
#include <queue>
#include <vector>

#include "ops.h"

namespace rga {
namespace {

using Step = int (*)(const Surface& s, const Surface& d);

// One direct conversion, seen as an arrow in a graph whose nodes are formats. The step reads a
// picture in format from and fills one of the same size in format to, and its result is 0 on
// success. Being a plain function pointer, it can hold only lambdas that capture nothing.
struct Edge {
  int from;
  int to;
  Step step;
};

// Expands to two arguments, a plane's address and its row stride, which is how libyuv takes a
// plane.
#define P(s, i) (s).plane[i], (s).stride[i]
// Expands to two arguments as well. One size serves both pictures of a step, because
// convert_surface has dealt with differing sizes before it runs a chain.
#define W(s) (s).width, (s).height

// 4:2:2 chroma has half the width but all the rows, so a 640x480 picture splits into two chroma
// planes of 320x480. The libyuv plane helpers used here give no status to pass on, hence the fixed
// 0.
int split_uv(const Surface& s, const Surface& d) {  // NV16 -> I422
  libyuv::CopyPlane(P(s, 0), P(d, 0), W(s));
  libyuv::SplitUVPlane(P(s, 1), P(d, 1), P(d, 2), s.width / 2, s.height);
  return 0;
}
// The reverse of split_uv: plane 1 supplies the first byte of each pair and plane 2 the second. No
// sample is filtered, so going from one layout to the other and back loses nothing.
int merge_uv(const Surface& s, const Surface& d) {  // I422 -> NV16
  libyuv::CopyPlane(P(s, 0), P(d, 0), W(s));
  libyuv::MergeUVPlane(P(s, 1), P(s, 2), P(d, 1), s.width / 2, s.height);
  return 0;
}
// Exchanging the first and third byte is its own inverse, so the BGR to RGB and the RGB to BGR
// edge share this function.
int swap_rb(const Surface& s, const Surface& d) {  // R,G,B <-> B,G,R
  return libyuv::RAWToRGB24(P(s, 0), P(d, 0), W(s));
}

// Libyuv names packed RGB by the order of a little-endian word: its "RGB24"
// is B, G, R in memory, "RAW" is R, G, B, "ARGB" is B, G, R, A and "ABGR" is
// R, G, B, A.
constexpr int NV12 = RGA_FORMAT_YCbCr_420_SP, I420 = RGA_FORMAT_YCbCr_420_P, NV16 = RGA_FORMAT_YCbCr_422_SP,
              I422 = RGA_FORMAT_YCbCr_422_P, YUYV = RGA_FORMAT_YUYV_422, UYVY = RGA_FORMAT_UYVY_422,
              RGB = RGA_FORMAT_RGB_888, BGR = RGA_FORMAT_BGR_888, RGBA = RGA_FORMAT_RGBA_8888,
              RGBX = RGA_FORMAT_RGBX_8888, BGRA = RGA_FORMAT_BGRA_8888;

// Order matters: the search takes the first edge it meets, so YUV steps come
// before steps through RGB.
const Edge kEdges[] = {
    {NV12, I420,
     [](const Surface& s, const Surface& d) {
       // Both sides are 4:2:0, so the chroma pairs are only separated into two planes and no
       // sample changes value.
       return libyuv::NV12ToI420(P(s, 0), P(s, 1), P(d, 0), P(d, 1), P(d, 2), W(s));
     }},
    {I420, NV12,
     [](const Surface& s, const Surface& d) {
       // Only interleaves the two chroma planes. Chains that reach I420 first, such as BGR to I420
       // to NV12, end with this step.
       return libyuv::I420ToNV12(P(s, 0), P(s, 1), P(s, 2), P(d, 0), P(d, 1), W(s));
     }},
    {I420, YUYV,
     [](const Surface& s, const Surface& d) { return libyuv::I420ToYUY2(P(s, 0), P(s, 1), P(s, 2), P(d, 0), W(s)); }},
    {I420, UYVY,
     [](const Surface& s, const Surface& d) { return libyuv::I420ToUYVY(P(s, 0), P(s, 1), P(s, 2), P(d, 0), W(s)); }},
    {I420, I422,
     [](const Surface& s, const Surface& d) {
       // The chroma rows double here: for 640x480 each chroma plane grows from 320x240 to 320x480.
       // This is the link from the 4:2:0 formats to NV16, which can be reached only from I422.
       return libyuv::I420ToI422(P(s, 0), P(s, 1), P(s, 2), P(d, 0), P(d, 1), P(d, 2), W(s));
     }},
    {NV16, I422, split_uv},
    {I422, NV16, merge_uv},
    {I422, I420,
     [](const Surface& s, const Surface& d) {
       // Halves the chroma rows, so vertical chroma detail is lost and a later step back to I422
       // cannot restore it.
       return libyuv::I422ToI420(P(s, 0), P(s, 1), P(s, 2), P(d, 0), P(d, 1), P(d, 2), W(s));
     }},
    {I422, YUYV,
     [](const Surface& s, const Surface& d) { return libyuv::I422ToYUY2(P(s, 0), P(s, 1), P(s, 2), P(d, 0), W(s)); }},
    {I422, UYVY,
     [](const Surface& s, const Surface& d) { return libyuv::I422ToUYVY(P(s, 0), P(s, 1), P(s, 2), P(d, 0), W(s)); }},
    {YUYV, NV12,
     [](const Surface& s, const Surface& d) { return libyuv::YUY2ToNV12(P(s, 0), P(d, 0), P(d, 1), W(s)); }},
    {YUYV, I422,
     [](const Surface& s, const Surface& d) { return libyuv::YUY2ToI422(P(s, 0), P(d, 0), P(d, 1), P(d, 2), W(s)); }},
    {YUYV, I420,
     [](const Surface& s, const Surface& d) { return libyuv::YUY2ToI420(P(s, 0), P(d, 0), P(d, 1), P(d, 2), W(s)); }},
    {UYVY, NV12,
     [](const Surface& s, const Surface& d) { return libyuv::UYVYToNV12(P(s, 0), P(d, 0), P(d, 1), W(s)); }},
    {UYVY, I422,
     [](const Surface& s, const Surface& d) { return libyuv::UYVYToI422(P(s, 0), P(d, 0), P(d, 1), P(d, 2), W(s)); }},
    {UYVY, I420,
     [](const Surface& s, const Surface& d) { return libyuv::UYVYToI420(P(s, 0), P(d, 0), P(d, 1), P(d, 2), W(s)); }},
    // YUV to RGB.
    {NV12, BGR,
     [](const Surface& s, const Surface& d) { return libyuv::NV12ToRGB24(P(s, 0), P(s, 1), P(d, 0), W(s)); }},
    {NV12, RGB, [](const Surface& s, const Surface& d) { return libyuv::NV12ToRAW(P(s, 0), P(s, 1), P(d, 0), W(s)); }},
    {NV12, BGRA,
     [](const Surface& s, const Surface& d) { return libyuv::NV12ToARGB(P(s, 0), P(s, 1), P(d, 0), W(s)); }},
    {I420, BGR,
     [](const Surface& s, const Surface& d) { return libyuv::I420ToRGB24(P(s, 0), P(s, 1), P(s, 2), P(d, 0), W(s)); }},
    {I420, RGB,
     [](const Surface& s, const Surface& d) { return libyuv::I420ToRAW(P(s, 0), P(s, 1), P(s, 2), P(d, 0), W(s)); }},
    {I420, BGRA,
     [](const Surface& s, const Surface& d) { return libyuv::I420ToARGB(P(s, 0), P(s, 1), P(s, 2), P(d, 0), W(s)); }},
    {I420, RGBA,
     [](const Surface& s, const Surface& d) { return libyuv::I420ToABGR(P(s, 0), P(s, 1), P(s, 2), P(d, 0), W(s)); }},
    {I422, BGR,
     [](const Surface& s, const Surface& d) { return libyuv::I422ToRGB24(P(s, 0), P(s, 1), P(s, 2), P(d, 0), W(s)); }},
    {I422, RGB,
     [](const Surface& s, const Surface& d) { return libyuv::I422ToRAW(P(s, 0), P(s, 1), P(s, 2), P(d, 0), W(s)); }},
    {I422, BGRA,
     [](const Surface& s, const Surface& d) { return libyuv::I422ToARGB(P(s, 0), P(s, 1), P(s, 2), P(d, 0), W(s)); }},
    {YUYV, BGRA, [](const Surface& s, const Surface& d) { return libyuv::YUY2ToARGB(P(s, 0), P(d, 0), W(s)); }},
    {UYVY, BGRA, [](const Surface& s, const Surface& d) { return libyuv::UYVYToARGB(P(s, 0), P(d, 0), W(s)); }},
    // RGB to YUV and RGB to RGB.
    {BGR, I420,
     [](const Surface& s, const Surface& d) { return libyuv::RGB24ToI420(P(s, 0), P(d, 0), P(d, 1), P(d, 2), W(s)); }},
    {RGB, I420,
     [](const Surface& s, const Surface& d) { return libyuv::RAWToI420(P(s, 0), P(d, 0), P(d, 1), P(d, 2), W(s)); }},
    {BGR, RGB, swap_rb},
    {RGB, BGR, swap_rb},
    {BGR, BGRA, [](const Surface& s, const Surface& d) { return libyuv::RGB24ToARGB(P(s, 0), P(d, 0), W(s)); }},
    {RGB, BGRA, [](const Surface& s, const Surface& d) { return libyuv::RAWToARGB(P(s, 0), P(d, 0), W(s)); }},
    {RGBA, NV12,
     [](const Surface& s, const Surface& d) { return libyuv::ABGRToNV12(P(s, 0), P(d, 0), P(d, 1), W(s)); }},
    {RGBA, I420,
     [](const Surface& s, const Surface& d) { return libyuv::ABGRToI420(P(s, 0), P(d, 0), P(d, 1), P(d, 2), W(s)); }},
    {RGBA, BGRA, [](const Surface& s, const Surface& d) { return libyuv::ABGRToARGB(P(s, 0), P(d, 0), W(s)); }},
    {RGBX, NV12,
     [](const Surface& s, const Surface& d) { return libyuv::ABGRToNV12(P(s, 0), P(d, 0), P(d, 1), W(s)); }},
    {RGBX, I420,
     [](const Surface& s, const Surface& d) { return libyuv::ABGRToI420(P(s, 0), P(d, 0), P(d, 1), P(d, 2), W(s)); }},
    {RGBX, BGRA, [](const Surface& s, const Surface& d) { return libyuv::ABGRToARGB(P(s, 0), P(d, 0), W(s)); }},
    {BGRA, NV12,
     [](const Surface& s, const Surface& d) { return libyuv::ARGBToNV12(P(s, 0), P(d, 0), P(d, 1), W(s)); }},
    {BGRA, I420,
     [](const Surface& s, const Surface& d) { return libyuv::ARGBToI420(P(s, 0), P(d, 0), P(d, 1), P(d, 2), W(s)); }},
    {BGRA, YUYV, [](const Surface& s, const Surface& d) { return libyuv::ARGBToYUY2(P(s, 0), P(d, 0), W(s)); }},
    {BGRA, UYVY, [](const Surface& s, const Surface& d) { return libyuv::ARGBToUYVY(P(s, 0), P(d, 0), W(s)); }},
    {BGRA, BGR, [](const Surface& s, const Surface& d) { return libyuv::ARGBToRGB24(P(s, 0), P(d, 0), W(s)); }},
    {BGRA, RGB, [](const Surface& s, const Surface& d) { return libyuv::ARGBToRAW(P(s, 0), P(d, 0), W(s)); }},
    {BGRA, RGBA, [](const Surface& s, const Surface& d) { return libyuv::ARGBToABGR(P(s, 0), P(d, 0), W(s)); }},
};
#undef P
#undef W

// Shortest chain of steps from one format to another (breadth first). A
// conversion between two YUV formats never passes through RGB.
std::vector<const Edge*> find_chain(int from, int to) {
  // Both formats must be known to format_info, since its result is used without a null test.
  // convert_surface meets this by passing formats taken from surfaces that already carry their
  // info.
  const bool yuv_only = format_info(from)->yuv && format_info(to)->yuv;
  struct Node {
    int format;
    std::vector<const Edge*> path;
  };
  // First in, first out: chains of one step are all examined before chains of two, which makes the
  // first hit a shortest one. Every entry carries its own path, so nothing has to be traced back
  // at the end.
  std::queue<Node> open;
  // Holds the start and every format already queued. A format enters the queue once at most, so
  // the search ends although the graph has cycles such as NV12 to I420 and back.
  std::vector<int> seen{from};
  open.push({from, {}});
  while (!open.empty()) {
    Node n = open.front();
    open.pop();
    for (const Edge& e : kEdges) {
      if (e.from != n.format) continue;
      bool known = false;
      for (int f : seen) known |= f == e.to;
      if (known) continue;
      // NV12 to YUYV could take two steps through I420 or two through BGRA. With YUV at both ends
      // BGRA is not even queued, which spares the picture a rounding trip through RGB.
      if (e.to != to && yuv_only && !format_info(e.to)->yuv) continue;
      std::vector<const Edge*> path = n.path;
      path.push_back(&e);
      // Testing the target when it is found, not when it leaves the queue, makes table order
      // decide between chains of equal length. NV12 to RGBA therefore goes through I420, queued
      // before BGRA.
      if (e.to == to) return path;
      seen.push_back(e.to);
      open.push({e.to, path});
    }
  }
  // No edge leads to the target. RGBX, for example, is the source of edges but the target of none.
  return {};
}

}  // namespace

// Settles differing sizes first, then equal formats, then runs the chain. The calls it makes to
// itself have equal sizes on both sides, so they skip the scaling branch and the recursion ends.
IM_STATUS convert_surface(const Surface& src, const Surface& dst, int interpolation) {
  // Tested before the equal-format copy below, so a format not marked convertible is refused here
  // even when source and destination match.
  if (!src.info->convertible || !dst.info->convertible) return IM_STATUS_NOT_SUPPORTED;
  if (src.width != dst.width || src.height != dst.height) {
    // Scale on the YUV side of the job, where chroma is filtered at its own
    // resolution: before converting a YUV source, after converting to YUV.
    OwnedSurface tmp;
    // Turning 1920x1080 NV12 into 640x360 BGR makes a 640x360 NV12 picture first, and the
    // conversion then handles only the small picture.
    if (src.info->yuv) {
      if (!tmp.init(src.info->format, dst.width, dst.height)) return IM_STATUS_INVALID_PARAM;
      IM_STATUS st = scale_surface(src, tmp.surface, interpolation);
      return st == IM_STATUS_SUCCESS ? convert_surface(tmp.surface, dst, interpolation) : st;
    }
    // Any other source is converted at its own size and then scaled in the destination's format:
    // 1280x720 BGRA to 640x360 NV12 passes through 1280x720 NV12. RGB to RGB takes this way too.
    if (!tmp.init(dst.info->format, src.width, src.height)) return IM_STATUS_INVALID_PARAM;
    IM_STATUS st = convert_surface(src, tmp.surface, interpolation);
    return st == IM_STATUS_SUCCESS ? scale_surface(tmp.surface, dst, interpolation) : st;
  }
  // Formats are compared by the address of their description, which relies on one FormatInfo
  // object per format.
  if (src.info == dst.info) return copy_surface(src, dst);
  std::vector<const Edge*> chain = find_chain(src.info->format, dst.info->format);
  if (chain.empty()) return IM_STATUS_NOT_SUPPORTED;
  Surface from = src;
  // Two intermediate pictures are enough, because a step reads only the one written just before
  // it. NV12 to NV16 puts I420 in slot 0 and I422 in slot 1, then writes dst. They must live until
  // the chain is done, as from and to merely point into them.
  std::unique_ptr<OwnedSurface> held[2];
  for (size_t i = 0; i < chain.size(); ++i) {
    // Only the last step writes to dst, so a failure in an earlier one leaves it untouched.
    Surface to = dst;
    if (i + 1 < chain.size()) {
      // Frees the picture of two steps ago, which no later step reads. The one in from sits in the
      // other slot.
      held[i % 2] = std::make_unique<OwnedSurface>();
      if (!held[i % 2]->init(chain[i]->to, src.width, src.height)) return IM_STATUS_INVALID_PARAM;
      to = held[i % 2]->surface;
    }
    if (chain[i]->step(from, to) != 0) return IM_STATUS_FAILED;
    from = to;
  }
  return IM_STATUS_SUCCESS;
}

}  // namespace rga
