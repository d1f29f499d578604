// H.264/H.265 through libavcodec's software decoders, behaving as the
// hardware decoder: the unit is copied into a padded buffer (the decoder
// reads past its input), decoded in the put, and every picture comes out as
// NV12 with 16-aligned strides from the frame buffer group. The first picture
// of a new size is announced by an info-change frame and held back until the
// caller confirms with MPP_DEC_SET_INFO_CHANGE_READY.
//
// Once the caller has taken the first picture of a size, the luma of the
// next ones is decoded straight into NV12 picture memory, as the hardware
// writes its pictures; the chroma, which libavcodec keeps in planes of its
// own, is interleaved into it when the picture comes out, and the caller's
// group lends the memory a buffer, with the memory's descriptor (the display
// can show the picture where it was decoded). Other pictures are decoded into
// libavcodec's own memory and copied.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}
#include <libyuv.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "internal.h"
#include "nal_units.h"

namespace mpp {
namespace {

// Decoded pictures that wait for the caller; more refuse the next unit.
constexpr size_t kMaxWaiting = 4;
// The largest pictures the hardware decodes. libavcodec takes sizes far
// beyond (a damaged parameter set can declare 1024 x 163840) and allocates
// every picture, and its tables, at that size.
constexpr uint64_t kMaxSide = 4096, kMaxPixels = 4096 * 2304;

class H26xDecoder : public Decoder {
 public:
  explicit H26xDecoder(MppCodingType coding) : hevc_(coding == MPP_VIDEO_CodingHEVC) {
    const AVCodec* c = avcodec_find_decoder(hevc_ ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    if (!c) return;
    codec_ = avcodec_alloc_context3(c);
    if (!codec_) return;
    // One thread: a picture comes out of the put that completes it.
    codec_->thread_count = 1;
    codec_->thread_type = FF_THREAD_SLICE;  // our get_buffer2 serves one thread
    codec_->opaque = this;
    codec_->get_buffer2 = &H26xDecoder::getBuffer;
    codec_->max_pixels = int64_t(kMaxPixels);  // no picture beyond, whatever slips past refused()
    if (avcodec_open2(codec_, c, nullptr) < 0) avcodec_free_context(&codec_);
    packet_ = av_packet_alloc();
    picture_ = av_frame_alloc();
  }

  ~H26xDecoder() override {
    reset();
    av_frame_free(&picture_);
    av_packet_free(&packet_);
    // Gives back the pictures it still holds, before their group goes.
    if (codec_) avcodec_free_context(&codec_);
    // Pictures the caller still holds keep their memory until let go.
    av_buffer_pool_uninit(&picture_pool_);
    av_buffer_pool_uninit(&chroma_pool_);
    if (group_) mpp_buffer_group_put(group_);
    if (own_group_) mpp_buffer_group_put(own_group_);
  }

  bool ok() const { return codec_ && packet_ && picture_; }

  MPP_RET control(MpiCmd cmd, MppParam param) override {
    switch (cmd) {
      case MPP_DEC_SET_PARSER_SPLIT_MODE:
        split_ = param && *static_cast<uint32_t*>(param) != 0;
        return MPP_OK;
      case MPP_DEC_SET_EXT_BUF_GROUP:
        if (group_) mpp_buffer_group_put(group_);
        group_ = param;
        if (group_) static_cast<Group*>(group_)->refs.fetch_add(1);
        return MPP_OK;
      case MPP_DEC_SET_INFO_CHANGE_READY:
        if (!announced_) return MPP_NOK;
        confirmed_ = true;
        // As the hardware decodes the picture again into the new buffers,
        // it comes out once the next unit is offered, taken or not.
        settling_ = true;
        return MPP_OK;
      default:
        return MPP_NOK;
    }
  }

  MPP_RET put_packet(const Packet& packet) override {
    // A full input must not hold the picture back: the caller takes
    // pictures to make room, and would offer its unit for ever.
    settling_ = false;
    if (waiting_.size() >= kMaxWaiting) return MPP_ERR_BUFFER_FULL;
    const uint8_t* data = packet.pos ? packet.pos : packet.data;
    const size_t length = packet.length;
    if (!data || length == 0) return packet.eos ? drain() : MPP_OK;
    const std::vector<NalUnit> all = split_nal_units(data, length);
    if (all.empty()) {
      const NalUnit whole{data, length, data, length};
      return decode(&whole, &whole + 1, packet.pts);
    }
    std::vector<NalUnit> units;  // in order: a parameter set decides on the slices after it
    for (const NalUnit& u : all)
      if (!refused(u)) units.push_back(u);
    if (!split_) return decode(units.data(), units.data() + units.size(), packet.pts);
    // Split mode: pictures of one put are decoded one by one.
    const NalUnit* begin = units.data();
    bool picture_open = false;
    for (const NalUnit& u : units) {
      const int type = u.type(hevc_);
      const bool first_slice = is_slice(type, hevc_) && first_slice_of_picture(u);
      const bool prefix = is_parameter_set(type, hevc_) || is_sei(type, hevc_) || type == (hevc_ ? 35 : 9);
      if (picture_open && (first_slice || prefix)) {
        MPP_RET r = decode(begin, &u, packet.pts);
        if (r != MPP_OK) return r;
        begin = &u;
        picture_open = false;
      }
      if (is_slice(type, hevc_)) picture_open = true;
    }
    return decode(begin, units.data() + units.size(), packet.pts);
  }

  MPP_RET get_frame(Frame** out) override {
    *out = nullptr;
    if (waiting_.empty() || settling_) return MPP_OK;
    AVFrame* next = waiting_.front();
    const uint32_t w = uint32_t(next->width), h = uint32_t(next->height);
    if (w != width_ || h != height_) {
      if (!announced_) {
        announced_ = true;
        confirmed_ = false;
        auto* f = new Frame;
        f->info_change = 1;
        f->width = w;
        f->height = h;
        f->hor_stride = align_up(w, 16);
        f->ver_stride = align_up(h, 16);
        f->buf_size = size_t(f->hor_stride) * f->ver_stride * 3 / 2;
        *out = f;
        return MPP_OK;
      }
      if (!confirmed_) return MPP_OK;  // held until the caller is ready
      width_ = w;
      height_ = h;
      announced_ = false;
    }
    const uint32_t hs = align_up(w, 16), vs = align_up(h, 16);
    const size_t size = size_t(hs) * vs * 3 / 2;
    MppBufferGroup group = group_;
    if (!group) {
      if (!own_group_) mpp_buffer_group_get_internal(&own_group_, MPP_BUFFER_TYPE_ION);
      group = own_group_;
    }
    Buffer* b = nullptr;
    if (decodedInPlace(next, size)) {
      // The caller's buffer holds the picture's memory, libavcodec its own
      // reference while the picture is a reference for later ones.
      AVBufferRef* hold = av_buffer_ref(next->buf[0]);
      b = hold ? buffer_wrap(static_cast<Group*>(group), hold->data, size, &H26xDecoder::letGo, hold) : nullptr;
      if (!b) {
        av_buffer_unref(&hold);
        return MPP_OK;  // every buffer is held by the caller: try again later
      }
      b->fd = descriptorOf(hold->data);
      libyuv::MergeUVPlane(next->data[1], next->linesize[1], next->data[2], next->linesize[2], b->ptr + size_t(hs) * vs,
                           int(hs), int(w + 1) / 2, int(h + 1) / 2);
    } else {
      b = buffer_new(static_cast<Group*>(group), size);
      if (!b) return MPP_OK;  // every buffer is held by the caller: try again later
      uint8_t* y = b->ptr;
      uint8_t* uv = y + size_t(hs) * vs;
      if (next->format == AV_PIX_FMT_NV12) {
        libyuv::CopyPlane(next->data[0], next->linesize[0], y, int(hs), int(w), int(h));
        libyuv::CopyPlane(next->data[1], next->linesize[1], uv, int(hs), int(w), int(h + 1) / 2);
      } else {
        libyuv::I420ToNV12(next->data[0], next->linesize[0], next->data[1], next->linesize[1], next->data[2],
                           next->linesize[2], y, int(hs), uv, int(hs), int(w), int(h));
      }
    }
    auto* f = new Frame;
    f->width = w;
    f->height = h;
    f->hor_stride = hs;
    f->ver_stride = vs;
    f->buf_size = size;
    f->fmt = MPP_FMT_YUV420SP;
    f->pts = next->pts;
    f->errinfo = (next->decode_error_flags != 0 || (next->flags & AV_FRAME_FLAG_CORRUPT)) ? 1 : 0;
    f->buffer = b;
    waiting_.pop_front();
    av_frame_free(&next);
    *out = f;
    return MPP_OK;
  }

  MPP_RET decode_into(const Packet&, Frame*) override { return MPP_NOK; }

  void reset() override {
    for (AVFrame* f : waiting_) av_frame_free(&f);
    waiting_.clear();
    settling_ = false;
    if (codec_) avcodec_flush_buffers(codec_);
  }

 private:
  // libavcodec asks for a picture's memory. 4:2:0 pictures of the size the
  // caller takes get their luma at the start of an NV12 picture of the
  // decoder's strides and their chroma planes from chroma_pool_; anything
  // else libavcodec's own memory.
  static int getBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
    auto* self = static_cast<H26xDecoder*>(codec->opaque);
    if (self->lendPicture(frame)) return 0;
    return avcodec_default_get_buffer2(codec, frame, flags);
  }

  bool lendPicture(AVFrame* frame) {
    if (!confirmed_ || frame->format != AV_PIX_FMT_YUV420P || width_ == 0) return false;
    const uint32_t hs = align_up(width_, 16), vs = align_up(height_, 16);
    int aligned_w = frame->width, aligned_h = frame->height;
    int linesize_align[AV_NUM_DATA_POINTERS];
    avcodec_align_dimensions2(codec_, &aligned_w, &aligned_h, linesize_align);
    // The coded picture must fill the strides the caller was told; rows the
    // decoder reads past its last block fall into the chroma that follows.
    if (align_up(uint32_t(frame->width), 16) != hs || align_up(uint32_t(frame->height), 16) != vs) return false;
    // Motion compensation reads reference pictures at the current picture's
    // strides: only the strides libavcodec gives its own pictures will do.
    int lines[4] = {0, 0, 0, 0};
    for (int w = aligned_w;; w += w & ~(w - 1)) {
      if (av_image_fill_linesizes(lines, AV_PIX_FMT_YUV420P, w) < 0) return false;
      bool unaligned = false;
      for (int i = 0; i < 4; ++i) unaligned |= lines[i] % linesize_align[i] != 0;
      if (!unaligned) break;
    }
    if (uint32_t(lines[0]) != hs) return false;
    const size_t picture = size_t(hs) * vs * 3 / 2;
    if (picture_size_ != picture) {
      av_buffer_pool_uninit(&picture_pool_);
      picture_pool_ = av_buffer_pool_init2(picture, this, &H26xDecoder::newPicture, nullptr);
      picture_size_ = picture;
      pictures_.clear();
    }
    const int cs = lines[1];
    const size_t chroma_plane = size_t(cs) * size_t(aligned_h / 2);
    if (chroma_size_ != chroma_plane * 2) {
      av_buffer_pool_uninit(&chroma_pool_);
      chroma_pool_ = av_buffer_pool_init(chroma_plane * 2, nullptr);
      chroma_size_ = chroma_plane * 2;
    }
    AVBufferRef* luma = picture_pool_ ? av_buffer_pool_get(picture_pool_) : nullptr;
    AVBufferRef* chroma = chroma_pool_ ? av_buffer_pool_get(chroma_pool_) : nullptr;
    if (!luma || !chroma) {
      av_buffer_unref(&luma);
      av_buffer_unref(&chroma);
      return false;
    }
    frame->buf[0] = luma;
    frame->buf[1] = chroma;
    frame->data[0] = luma->data;
    frame->data[1] = chroma->data;
    frame->data[2] = chroma->data + chroma_plane;
    frame->linesize[0] = int(hs);
    frame->linesize[1] = frame->linesize[2] = cs;
    frame->extended_data = frame->data;
    return true;
  }

  // Picture memory as the hardware's: a shareable buffer with a descriptor,
  // so the display can scan the picture out where it was decoded.
  // The pool asks for it from lendPicture, on the decoding thread.
  static AVBufferRef* newPicture(void* opaque, size_t size) {
    SharedMemory* m = shared_memory(size);
    if (!m) return nullptr;
    AVBufferRef* ref = av_buffer_create(
        m->ptr, size, [](void* memory, uint8_t*) { shared_memory_free(static_cast<SharedMemory*>(memory)); }, m, 0);
    if (!ref) {
      shared_memory_free(m);
      return nullptr;
    }
    static_cast<H26xDecoder*>(opaque)->pictures_.emplace_back(m->ptr, m->fd);
    return ref;
  }

  // The descriptor of the pool's picture at data; -1 for other memory.
  int descriptorOf(const uint8_t* data) const {
    for (const auto& picture : pictures_)
      if (picture.first == data) return picture.second;
    return -1;
  }

  static void letGo(void* hold) {
    auto* ref = static_cast<AVBufferRef*>(hold);
    av_buffer_unref(&ref);
  }

  // Whether a picture was decoded into picture memory of the current size.
  bool decodedInPlace(const AVFrame* picture, size_t size) const {
    return size == picture_size_ && picture->buf[0] && picture->buf[0]->data == picture->data[0] &&
           descriptorOf(picture->data[0]) >= 0;
  }

  // The slice header starts with first_mb_in_slice (H.264, ue(v): its first
  // bit is 1 only for 0) or first_slice_segment_in_pic_flag (H.265).
  bool first_slice_of_picture(const NalUnit& u) const {
    const size_t header = hevc_ ? 2 : 1;
    if (u.payload_size <= header) return false;
    return (u.payload[header] & 0x80) != 0;
  }

  // A sequence of pictures larger than the hardware decodes is refused as
  // the hardware refuses it: its parameter set and every slice up to the next
  // sequence the decoder can take are dropped.
  bool refused(const NalUnit& u) {
    const int type = u.type(hevc_);
    if (is_sps(type, hevc_)) {
      uint64_t w = 0, h = 0;
      const bool read = sps_picture_size(u, hevc_, &w, &h);
      const bool fits = read && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
      if (!fits && !refusing_ && read)
        mpp_err("pictures of %llux%llu are larger than the decoder takes: dropped up to the next sequence",
                static_cast<unsigned long long>(w), static_cast<unsigned long long>(h));
      else if (!fits && !refusing_)
        mpp_err("sequence parameter set cut short: dropped up to the next sequence");
      refusing_ = !fits;
      return !fits;
    }
    return refusing_ && is_slice(type, hevc_);
  }

  MPP_RET decode(const NalUnit* first, const NalUnit* last, int64_t pts) {
    if (!ok()) return MPP_NOK;
    padded_.clear();
    for (const NalUnit* u = first; u != last; ++u) padded_.insert(padded_.end(), u->start, u->start + u->size);
    const size_t length = padded_.size();
    if (length == 0) return MPP_OK;
    padded_.resize(length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet_->data = padded_.data();
    packet_->size = int(length);
    packet_->pts = pts;
    int ret = avcodec_send_packet(codec_, packet_);
    packet_->data = nullptr;
    packet_->size = 0;
    // A damaged unit is dropped; the stream goes on with the next.
    if (ret < 0 && ret != AVERROR(EAGAIN)) return MPP_OK;
    return receive();
  }

  MPP_RET drain() {
    if (!ok()) return MPP_NOK;
    avcodec_send_packet(codec_, nullptr);
    MPP_RET r = receive();
    avcodec_flush_buffers(codec_);
    return r;
  }

  MPP_RET receive() {
    while (avcodec_receive_frame(codec_, picture_) == 0) {
      AVFrame* f = av_frame_alloc();
      if (!f) return MPP_ERR_MALLOC;
      av_frame_move_ref(f, picture_);
      waiting_.push_back(f);
    }
    return MPP_OK;
  }

  const bool hevc_;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* picture_ = nullptr;
  std::vector<uint8_t> padded_;
  bool split_ = false;
  std::deque<AVFrame*> waiting_;
  MppBufferGroup group_ = nullptr;      // the caller's frame buffer group (we hold a reference)
  MppBufferGroup own_group_ = nullptr;  // used until the caller gives one
  uint32_t width_ = 0, height_ = 0;     // size of the pictures handed out
  bool announced_ = false, confirmed_ = false, settling_ = false;
  bool refusing_ = false;                 // the last parameter set declared pictures too large
  AVBufferPool* picture_pool_ = nullptr;  // NV12 pictures whose luma libavcodec decodes in place
  size_t picture_size_ = 0;
  std::vector<std::pair<uint8_t*, int>> pictures_;  // the pool's pictures and descriptors, to know them
  AVBufferPool* chroma_pool_ = nullptr;             // libavcodec's chroma planes of those pictures
  size_t chroma_size_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> make_h26x_decoder(MppCodingType coding) {
  auto d = std::make_unique<H26xDecoder>(coding);
  if (!d->ok()) return nullptr;
  return d;
}

}  // namespace mpp
