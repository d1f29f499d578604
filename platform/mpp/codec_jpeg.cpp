// MJPEG both ways through libturbojpeg: NV12 pictures to baseline 4:2:0
// JPEG, and JPEG pictures to NV12.
#include <libyuv.h>
#include <turbojpeg.h>

#include <climits>
#include <cstring>
#include <vector>

#include "internal.h"

namespace mpp {
namespace {

// Converts pictures between NV12 and JPEG through a TurboJPEG handle that each object owns. On the
// way in, control() stores geometry and quality, then encode() splits the interleaved chroma into
// planes, because the library takes planar input, and compresses into the packet or a private
// buffer. On the way out, decode_into() reads the header, checks the frame's buffer against it,
// decodes luma in place and interleaves the chroma from scratch planes. The scratch memory is kept
// between pictures, so one object can serve only one call at a time. The factories at the end hand
// both classes out behind their interfaces.
class JpegEncoder : public Encoder {
 public:
  JpegEncoder() : tj_(tjInitCompress()) {}
  ~JpegEncoder() override {
    if (jpeg_) tjFree(jpeg_);
    if (tj_) tjDestroy(tj_);
  }

  MPP_RET control(MpiCmd cmd, MppParam param) override {
    switch (cmd) {
      case MPP_ENC_SET_PREP_CFG: {
        if (!param) return MPP_ERR_NULL_PTR;
        const auto& cfg = *static_cast<MppEncPrepCfg*>(param);
        // A refused configuration leaves the previous prep_ in force, because the copy comes after
        // this check.
        if (cfg.width <= 0 || cfg.height <= 0 || cfg.hor_stride < cfg.width || cfg.ver_stride < cfg.height ||
            cfg.format != MPP_FMT_YUV420SP)
          return MPP_ERR_VALUE;
        prep_ = cfg;
        return MPP_OK;
      }
      case MPP_ENC_SET_RC_CFG:
        return param ? MPP_OK : MPP_ERR_NULL_PTR;  // each picture stands alone at its quality
      case MPP_ENC_SET_CODEC_CFG: {
        if (!param) return MPP_ERR_NULL_PTR;
        const auto& cfg = *static_cast<MppEncCodecCfg*>(param);
        if (cfg.coding != MPP_VIDEO_CodingMJPEG) return MPP_ERR_VALUE;
        // Quantiser 0 (finest) to 10 as a JPEG quality.
        if (cfg.jpeg.change & MPP_ENC_JPEG_CFG_CHANGE_QP)
          quality_ = 100 - 6 * (cfg.jpeg.quant < 0 ? 0 : cfg.jpeg.quant > 10 ? 10 : cfg.jpeg.quant);
        return MPP_OK;
      }
      case MPP_ENC_SET_SEI_CFG:
        return MPP_OK;
      default:
        return MPP_NOK;
    }
  }

  MPP_RET encode(const Frame& frame, uint8_t* out, size_t capacity, size_t* length, bool* intra) override {
    *length = 0;
    *intra = true;
    // prep_ starts zeroed, so a width of 0 means no preparation config has been accepted yet.
    if (!tj_ || prep_.width <= 0) return MPP_NOK;
    const int w = prep_.width, h = prep_.height, hs = prep_.hor_stride, vs = prep_.ver_stride;
    // The size is judged by strides, not by the visible picture: 1920x1080 stored at 1920x1088
    // needs 3133440 bytes.
    if (!frame.buffer || frame.buffer->size < size_t(hs) * size_t(vs) * 3 / 2) return MPP_ERR_VALUE;
    const uint8_t* y = frame.buffer->ptr;
    // Chroma follows ver_stride rows of luma, not height rows; at 1920x1088 it starts at byte
    // 2088960.
    const uint8_t* uv = y + size_t(hs) * size_t(vs);
    // Rounded up so that an odd last column or row keeps its chroma: a width of 5 gives 3 samples.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    chroma_.resize(size_t(cw) * ch * 2);
    uint8_t* u = chroma_.data();
    uint8_t* v = u + size_t(cw) * ch;
    libyuv::SplitUVPlane(uv, hs, u, cw, v, cw, cw, ch);
    const unsigned char* planes[3] = {y, u, v};
    const int strides[3] = {hs, cw, cw};
    const unsigned long bound = tjBufSize(w, h, TJSAMP_420);
    // tjBufSize reports bad dimensions as -1, and tjAlloc takes an int, so both limits are checked
    // before the cast below.
    if (bound == static_cast<unsigned long>(-1) || bound > static_cast<unsigned long>(INT_MAX)) return MPP_NOK;
    // Straight into the packet when it can hold the worst case, as the
    // hardware writes its output; else into a buffer of the worst-case size
    // kept across pictures (letting the library grow one from nothing copies
    // it at every doubling), then copied.
    const bool direct = capacity >= bound;
    if (!direct && jpeg_size_ < bound) {
      if (jpeg_) tjFree(jpeg_);
      jpeg_ = tjAlloc(static_cast<int>(bound));
      // A failed allocation resets the size to 0, so the next picture allocates again instead of
      // relying on a null buffer.
      jpeg_size_ = jpeg_ ? bound : 0;
      if (!jpeg_) return MPP_NOK;
    }
    unsigned char* dst = direct ? out : jpeg_;
    unsigned long size = direct ? bound : jpeg_size_;
    // TJFLAG_NOREALLOC keeps the library from replacing dst, which may be the caller's packet
    // memory. It relies on size being at least the worst case, which both branches ensure. On
    // return size holds the bytes written.
    if (tjCompressFromYUVPlanes(tj_, planes, w, strides, h, TJSAMP_420, &dst, &size, quality_,
                                TJFLAG_FASTDCT | TJFLAG_NOREALLOC) != 0)
      return MPP_NOK;
    if (!direct) {
      // Only the finished JPEG has to fit, so a packet below the worst case still works for most
      // pictures that compress well.
      if (size > capacity) return MPP_ERR_BUFFER_FULL;
      memcpy(out, jpeg_, size);
    }
    *length = size;
    return MPP_OK;
  }

 private:
  tjhandle tj_;
  MppEncPrepCfg prep_{};
  // Same as quantiser 4 in control(): 100 - 6 * 4 = 76. The mapping runs from 100 at quantiser 0
  // down to 40 at 10.
  int quality_ = 76;
  std::vector<uint8_t> chroma_;
  unsigned char* jpeg_ = nullptr;
  unsigned long jpeg_size_ = 0;
};

// Task mode only: a whole picture in the input packet, NV12 into the output
// frame's buffer at 16-aligned strides.
class JpegDecoder : public Decoder {
 public:
  JpegDecoder() : tj_(tjInitDecompress()) {}
  ~JpegDecoder() override {
    if (tj_) tjDestroy(tj_);
  }
  // Split mode is accepted without effect, since mpp_init() sends it to whichever decoder it
  // creates and a packet here is one whole picture.
  MPP_RET control(MpiCmd cmd, MppParam) override { return cmd == MPP_DEC_SET_PARSER_SPLIT_MODE ? MPP_OK : MPP_NOK; }
  MPP_RET put_packet(const Packet&) override { return MPP_NOK; }
  MPP_RET get_frame(Frame** out) override {
    *out = nullptr;
    return MPP_NOK;
  }
  void reset() override {}

  MPP_RET decode_into(const Packet& packet, Frame* frame) override {
    const uint8_t* data = packet.pos ? packet.pos : packet.data;
    if (!tj_ || !data || packet.length == 0 || !frame->buffer) return MPP_ERR_NULL_PTR;
    int w = 0, h = 0, sub = 0, space = 0;
    if (tjDecompressHeader3(tj_, data, static_cast<unsigned long>(packet.length), &w, &h, &sub, &space) != 0)
      return MPP_NOK;
    const uint32_t hs = align_up(uint32_t(w), 16), vs = align_up(uint32_t(h), 16);
    // Checked against the header's size before a pixel is written; 1920x1080 needs room for
    // 1920x1088.
    if (frame->buffer->size < size_t(hs) * vs * 3 / 2) return MPP_ERR_VALUE;
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    planes_.resize(size_t(cw) * ch * 2);
    unsigned char* y = frame->buffer->ptr;
    unsigned char* uv = y + size_t(hs) * vs;
    // Luma goes straight to the frame at its stride; only the chroma passes through planes_, U
    // first and V right behind it.
    unsigned char* planes[3] = {y, planes_.data(), planes_.data() + size_t(cw) * ch};
    int strides[3] = {int(hs), cw, cw};
    // Any sampling of the source comes out as 4:2:0.
    std::vector<unsigned char> rgb;
    // Decompressing to planes keeps the sampling of the JPEG, so these planes, sized for 4:2:0,
    // fit only a 4:2:0 source.
    if (sub == TJSAMP_420) {
      if (tjDecompressToYUVPlanes(tj_, data, static_cast<unsigned long>(packet.length), planes, w, strides, h, 0) != 0)
        return MPP_NOK;
    } else {
      rgb.resize(size_t(w) * h * 3);
      if (tjDecompress2(tj_, data, static_cast<unsigned long>(packet.length), rgb.data(), w, 0, h, TJPF_RGB, 0) != 0)
        return MPP_NOK;
      if (tjEncodeYUVPlanes(tj_, rgb.data(), w, 0, h, TJPF_RGB, planes, strides, TJSAMP_420, 0) != 0) return MPP_NOK;
    }
    for (int r = 0; r < ch; ++r)
      for (int c = 0; c < cw; ++c) {
        // With hs = 16, row 1 and column 2 put U at byte 20 and V at byte 21.
        uv[size_t(r) * hs + 2 * c] = planes[1][r * cw + c];
        uv[size_t(r) * hs + 2 * c + 1] = planes[2][r * cw + c];
      }
    // The frame's description changes only after success; on failure api_enqueue() sets errinfo
    // instead.
    frame->width = uint32_t(w);
    frame->height = uint32_t(h);
    frame->hor_stride = hs;
    frame->ver_stride = vs;
    frame->fmt = MPP_FMT_YUV420SP;
    frame->buf_size = size_t(hs) * vs * 3 / 2;
    frame->errinfo = 0;
    return MPP_OK;
  }

 private:
  tjhandle tj_;
  std::vector<uint8_t> planes_;
};

}  // namespace

// A failed TurboJPEG start does not give null here; it shows as an error from encode() or
// decode_into().
std::unique_ptr<Encoder> make_jpeg_encoder() { return std::unique_ptr<Encoder>(new JpegEncoder); }
std::unique_ptr<Decoder> make_jpeg_decoder() { return std::unique_ptr<Decoder>(new JpegDecoder); }

}  // namespace mpp
