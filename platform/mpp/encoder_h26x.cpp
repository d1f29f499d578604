// H.264 (libx264) and H.265 (libx265) through libavcodec, set up as the
// hardware encoder behaves: constant bit rate within the configured limits
// and QP range, one access unit out for every picture in (no B-frames, no
// look-ahead, no frame-threading delay), no SEI, the parameter sets in the
// header from GET_EXTRA_INFO and again ahead of every IDR picture.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}
#include <libyuv.h>

#include <cstring>
#include <string>

#include "internal.h"
#include "nal_units.h"

namespace mpp {
namespace {

void keepCallersMemory(void*, uint8_t*) {}

class H26xEncoder : public Encoder {
 public:
  explicit H26xEncoder(MppCodingType coding) : hevc_(coding == MPP_VIDEO_CodingHEVC) {}
  ~H26xEncoder() override { close(); }

  MPP_RET control(MpiCmd cmd, MppParam param) override {
    switch (cmd) {
      case MPP_ENC_SET_PREP_CFG:
        if (!param) return MPP_ERR_NULL_PTR;
        return setPrep(*static_cast<MppEncPrepCfg*>(param));
      case MPP_ENC_SET_RC_CFG:
        if (!param) return MPP_ERR_NULL_PTR;
        rc_ = *static_cast<MppEncRcCfg*>(param);
        have_rc_ = true;
        close();
        return MPP_OK;
      case MPP_ENC_SET_CODEC_CFG: {
        if (!param) return MPP_ERR_NULL_PTR;
        const auto& cfg = *static_cast<MppEncCodecCfg*>(param);
        if (cfg.coding != (hevc_ ? MPP_VIDEO_CodingHEVC : MPP_VIDEO_CodingAVC)) return MPP_ERR_VALUE;
        if (!hevc_) {
          const MppEncH264Cfg& h = cfg.h264;
          if (h.change & MPP_ENC_H264_CFG_CHANGE_PROFILE) {
            profile_ = h.profile;
            level_ = h.level;
          }
          if (h.change & MPP_ENC_H264_CFG_CHANGE_ENTROPY) cabac_ = h.entropy_coding_mode == 1;
          if (h.change & MPP_ENC_H264_CFG_CHANGE_TRANS_8x8) dct8x8_ = h.transform8x8_mode != 0;
        }
        close();
        return MPP_OK;
      }
      case MPP_ENC_SET_SEI_CFG:
        return MPP_OK;  // SEI is never written
      case MPP_ENC_GET_EXTRA_INFO: {
        if (!param) return MPP_ERR_NULL_PTR;
        *static_cast<MppPacket*>(param) = nullptr;
        if (!open()) return MPP_NOK;
        auto* p = new Packet;
        p->owned = header_;
        p->data = p->pos = p->owned.data();
        p->size = p->length = p->owned.size();
        header_packet_.reset(p);
        *static_cast<MppPacket*>(param) = p;  // stays the encoder's
        return MPP_OK;
      }
      case MPP_ENC_SET_IDR_FRAME:
        force_idr_ = true;
        return MPP_OK;
      default:
        return MPP_NOK;
    }
  }

  MPP_RET encode(const Frame& frame, uint8_t* out, size_t capacity, size_t* length, bool* intra) override {
    *length = 0;
    *intra = false;
    if (!open()) return MPP_NOK;
    const size_t need = size_t(prep_.hor_stride) * size_t(prep_.ver_stride) * 3 / 2;
    if (!frame.buffer || frame.buffer->size < need) return MPP_ERR_VALUE;
    const uint8_t* y = frame.buffer->ptr;
    const uint8_t* uv = y + size_t(prep_.hor_stride) * size_t(prep_.ver_stride);
    if (hevc_) {
      // libx265 takes planar input only.
      libyuv::NV12ToI420(y, prep_.hor_stride, uv, prep_.hor_stride, picture_->data[0], picture_->linesize[0],
                         picture_->data[1], picture_->linesize[1], picture_->data[2], picture_->linesize[2],
                         prep_.width, prep_.height);
    } else {
      // The encoder reads the caller's buffer in place. Given as a buffer
      // reference (that frees nothing), libavcodec takes the picture as it
      // is instead of copying it first; libx264 has taken what it needs by
      // the time the unit comes out below.
      picture_->buf[0] =
          av_buffer_create(const_cast<uint8_t*>(y), need, keepCallersMemory, nullptr, AV_BUFFER_FLAG_READONLY);
      if (!picture_->buf[0]) return MPP_NOK;
      picture_->data[0] = const_cast<uint8_t*>(y);
      picture_->data[1] = const_cast<uint8_t*>(uv);
      picture_->linesize[0] = picture_->linesize[1] = prep_.hor_stride;
    }
    // IDR pictures at every multiple of the GOP counted from the first
    // picture, so a requested one does not shift the cadence.
    const bool periodic = rc_.gop > 0 && pts_ % rc_.gop == 0;
    picture_->pts = pts_++;
    picture_->pict_type = (force_idr_ || periodic) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    force_idr_ = false;
    const int sent = avcodec_send_frame(codec_, picture_);
    if (!hevc_) av_buffer_unref(&picture_->buf[0]);
    if (sent < 0) return MPP_NOK;
    int ret = avcodec_receive_packet(codec_, packet_);
    if (ret < 0) return MPP_NOK;  // every picture gives its unit at once
    MPP_RET result = MPP_OK;
    const bool key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
    size_t written = 0;
    if (!strip_sei_into(packet_->data, size_t(packet_->size), key, out, capacity, &written)) {
      // Later pictures would refer to the lost one: start again with an IDR.
      result = MPP_ERR_BUFFER_FULL;
      force_idr_ = true;
    }
    av_packet_unref(packet_);
    if (result != MPP_OK) return result;
    *length = written;
    *intra = key;
    return MPP_OK;
  }

 private:
  MPP_RET setPrep(const MppEncPrepCfg& cfg) {
    if (cfg.width <= 0 || cfg.height <= 0 || cfg.hor_stride < cfg.width || cfg.ver_stride < cfg.height ||
        (cfg.width & 1) || (cfg.height & 1))
      return MPP_ERR_VALUE;
    if (cfg.format != MPP_FMT_YUV420SP || cfg.rotation != 0) return MPP_ERR_VALUE;  // what the host codec takes
    prep_ = cfg;
    have_prep_ = true;
    close();
    return MPP_OK;
  }

  // Copies the unit without SEI, with the header ahead of an IDR picture
  // that does not carry it; false (and nothing written) when it would not fit.
  bool strip_sei_into(const uint8_t* data, size_t size, bool key, uint8_t* out, size_t capacity, size_t* written) {
    std::vector<NalUnit> units = split_nal_units(data, size);
    bool has_header = false;
    size_t need = 0;
    for (const NalUnit& u : units) {
      has_header |= is_parameter_set(u.type(hevc_), hevc_);
      if (!is_sei(u.type(hevc_), hevc_)) need += u.size;
    }
    const bool add_header = key && !has_header;
    if (add_header) need += header_.size();
    if (need > capacity) return false;
    size_t n = 0;
    if (add_header) {
      memcpy(out, header_.data(), header_.size());
      n = header_.size();
    }
    for (const NalUnit& u : units) {
      if (is_sei(u.type(hevc_), hevc_)) continue;
      memcpy(out + n, u.start, u.size);
      n += u.size;
    }
    *written = n;
    return true;
  }

  bool open() {
    if (codec_) return true;
    if (!have_prep_ || !have_rc_) return false;
    const AVCodec* c = avcodec_find_encoder_by_name(hevc_ ? "libx265" : "libx264");
    if (!c) return false;
    codec_ = avcodec_alloc_context3(c);
    picture_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!codec_ || !picture_ || !packet_) return fail();
    const int fps = rc_.fps_out_num > 0 ? rc_.fps_out_num / (rc_.fps_out_denom > 0 ? rc_.fps_out_denom : 1) : 30;
    codec_->width = prep_.width;
    codec_->height = prep_.height;
    codec_->time_base = AVRational{1, fps > 0 ? fps : 30};
    codec_->framerate = AVRational{fps > 0 ? fps : 30, 1};
    codec_->pix_fmt = hevc_ ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_NV12;
    codec_->max_b_frames = 0;
    codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // the header for GET_EXTRA_INFO
    if (rc_.bps_target > 0) {
      codec_->bit_rate = rc_.bps_target;
      // Constant rate: the peak equals the target, inside the configured
      // limits, over a buffer of one second.
      codec_->rc_max_rate = rc_.bps_target;
      codec_->rc_buffer_size = int(rc_.bps_target);
    }
    if (rc_.qp_min > 0) codec_->qmin = rc_.qp_min;
    if (rc_.qp_max > 0) codec_->qmax = rc_.qp_max;
    if (rc_.qp_max_step > 0) codec_->max_qdiff = rc_.qp_max_step;
    codec_->thread_count = 0;
    av_opt_set(codec_->priv_data, "preset", "veryfast", 0);
    av_opt_set(codec_->priv_data, "tune", "zerolatency", 0);
    std::string params = encoder_params();
    if (hevc_) {
      av_opt_set(codec_->priv_data, "x265-params", params.c_str(), 0);
    } else {
      codec_->profile = profile_ == 66   ? FF_PROFILE_H264_BASELINE
                        : profile_ == 77 ? FF_PROFILE_H264_MAIN
                                         : FF_PROFILE_H264_HIGH;
      if (level_ > 0) codec_->level = level_;
      av_opt_set(codec_->priv_data, "forced-idr", "1", 0);
      av_opt_set(codec_->priv_data, "x264-params", params.c_str(), 0);
    }
    if (avcodec_open2(codec_, c, nullptr) < 0) return fail();
    header_.clear();
    for (const NalUnit& u : split_nal_units(codec_->extradata, size_t(codec_->extradata_size)))
      if (!is_sei(u.type(hevc_), hevc_)) header_.insert(header_.end(), u.start, u.start + u.size);
    if (header_.empty()) return fail();
    picture_->format = codec_->pix_fmt;
    picture_->width = prep_.width;
    picture_->height = prep_.height;
    if (hevc_ && av_frame_get_buffer(picture_, 0) < 0) return fail();
    pts_ = 0;
    return true;
  }

  // The settings the codec library itself takes, beside the generic ones.
  // Key frames come only where encode() asks for them.
  std::string encoder_params() const {
    if (hevc_) {
      std::string p =
          "log-level=error:repeat-headers=1:info=0:annexb=1:bframes=0:rc-lookahead=0:scenecut=0:frame-threads=1";
      p += ":keyint=-1";
      if (rc_.qp_min > 0) p += ":qpmin=" + std::to_string(rc_.qp_min);
      if (rc_.qp_max > 0) p += ":qpmax=" + std::to_string(rc_.qp_max);
      return p;
    }
    std::string p = "repeat-headers=1:bframes=0:rc-lookahead=0:sync-lookahead=0:scenecut=0:keyint=infinite";
    p += cabac_ ? ":cabac=1" : ":cabac=0";
    p += dct8x8_ ? ":8x8dct=1" : ":8x8dct=0";
    return p;
  }

  bool fail() {
    close();
    return false;
  }

  void close() {
    if (codec_) avcodec_free_context(&codec_);
    if (picture_) {
      if (!hevc_) picture_->data[0] = picture_->data[1] = nullptr;  // the caller's memory
      av_frame_free(&picture_);
    }
    if (packet_) av_packet_free(&packet_);
  }

  const bool hevc_;
  MppEncPrepCfg prep_{};
  MppEncRcCfg rc_{};
  bool have_prep_ = false, have_rc_ = false;
  int profile_ = 100, level_ = 40;
  bool cabac_ = true, dct8x8_ = true;
  bool force_idr_ = false;
  AVCodecContext* codec_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVPacket* packet_ = nullptr;
  int64_t pts_ = 0;
  std::vector<uint8_t> header_;
  struct PacketDeleter {
    void operator()(Packet* p) const { delete p; }
  };
  std::unique_ptr<Packet, PacketDeleter> header_packet_;
};

}  // namespace

std::unique_ptr<Encoder> make_h26x_encoder(MppCodingType coding) {
  return std::unique_ptr<Encoder>(new H26xEncoder(coding));
}

}  // namespace mpp
