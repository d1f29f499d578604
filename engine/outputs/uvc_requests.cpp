/*
 * Answers USB video class requests from a node's request state and keeps what the host sets. A
 * SETUP goes by interface to the streaming or the control handler, which fills the answer and
 * notes the selector the next data stage belongs to. The data stage carries bare bytes, so it must
 * follow its own SETUP on the same state. It then either stores a control value or negotiates
 * probe or commit against the format table. Nothing here locks, so the caller must serialise calls
 * on one state.
 */
#include "uvc_requests.h"

#include <cerrno>
#include <cstring>

#include "avlog.h"
#include "fourcc.h"

namespace {

constexpr uint32_t FOURCC_MJPG = kv_fourcc('M', 'J', 'P', 'G');

// Intervals are in 100 ns units: 333333 gives 10000000 / 333333 = 30 fps, and 166666 below gives
// 60. The zero-width entry ends each list, and the unset intervals are zero, which ends those.
const UvcFrameInfo kMjpegFrames[] = {{1920, 1080, {333333, 0}}, {0, 0, {0}}};
const UvcFrameInfo kH264Frames[] = {{1920, 1080, {166666, 0}}, {0, 0, {0}}};

// Entities and selectors of the controls the node answers.
constexpr uint8_t kEntityInterface = 0, kEntityCamera = 1, kEntityProcessing = 2, kEntityExtension = 6;
// Stored when a control request stalls, for the host to fetch through the interface's error code
// control.
constexpr uint8_t kErrorInvalidControl = 6, kErrorInvalidRequest = 7;

// Relies on the zero-width entry; a table without it would be read past its end.
int frame_count(const UvcFormatInfo& format) {
  int n = 0;
  while (format.frames[n].width) ++n;
  return n;
}

// Two bytes per pixel, also used as the size limit for compressed pictures: 1920 x 1080 gives
// 4147200.
uint32_t image_bytes(uint32_t width, uint32_t height) { return width * height * 2; }

// Selector 5 is left out because it holds a single byte with answers of its own. The upper limit
// of 16 also keeps indexing of pu[17] in range.
bool processing_number_control(uint8_t cs) { return (cs >= 2 && cs <= 4) || (cs >= 6 && cs <= 10) || cs == 16; }

// Only picks the error code after a stall, so it must list the same controls as control_answer.
// Processing selector 5 with GET_MIN is known and yields 7; processing selector 11 is unknown and
// yields 6.
bool known_control(uint8_t entity, uint8_t cs) {
  switch (entity) {
    case kEntityInterface:
      return cs == UVC_VC_REQUEST_ERROR_CODE_CONTROL;
    case kEntityCamera:
      return cs == 2 || cs == 4 || cs == 9;
    case kEntityProcessing:
      return processing_number_control(cs) || cs == 5;
    case kEntityExtension:
      return cs >= 1 && cs <= 3;
    default:
      return false;
  }
}

// USB fields are little-endian; writing byte by byte gives that order on any CPU.
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Answer of n bytes, zeroed, with value as its first little-endian bytes.
void answer_value(uvc_request_data* a, int n, uint32_t value, int value_bytes) {
  if (n > UVC_ANSWER_MAX) n = UVC_ANSWER_MAX;
  memset(a->data, 0, sizeof a->data);
  // Bytes beyond value_bytes stay zero: n = 4, value 100 and one value byte give 64 00 00 00 in
  // hex. With value_bytes 0 the answer is all zeros.
  for (int k = 0; k < value_bytes && k < n; ++k) a->data[k] = uint8_t(value >> (8 * k));
  a->length = n;
}

void answer_bytes(uvc_request_data* a, int n, const uint8_t* bytes, int available) {
  if (n > UVC_ANSWER_MAX) n = UVC_ANSWER_MAX;
  memset(a->data, 0, sizeof a->data);
  // Copies no more than the source holds, yet the answer still reports n bytes, the remainder
  // being zeros.
  memcpy(a->data, bytes, size_t(n < available ? n : available));
  a->length = n;
}

// True when answered; false leaves the stall.
bool control_answer(UvcNodeState* st, uint8_t req, uint8_t entity, uint8_t cs, int wlength, uvc_request_data* a) {
  const UvcControlValues& v = st->controls;
  if (entity == kEntityInterface) {
    if (cs != UVC_VC_REQUEST_ERROR_CODE_CONTROL) return false;
    // Built before control_request clears the code, so a failure is reported once: after a stall
    // that stored 7, the first read answers 7 and the next one 0.
    answer_value(a, st->error_length, st->error_code, 1);
    return true;
  }
  if (entity == kEntityCamera && cs == 2) {  // auto-exposure mode
    switch (req) {
      // For SET_CUR the answer carries no value; its length says how many bytes the data stage may
      // bring.
      case UVC_SET_CUR: answer_value(a, 1, 0, 0); return true;
      case UVC_GET_CUR: case UVC_GET_RES: case UVC_GET_DEF: answer_value(a, 1, 2, 1); return true;
      case UVC_GET_INFO: answer_value(a, 1, 3, 1); return true;
      default: return false;
    }
  }
  if (entity == kEntityCamera && (cs == 4 || cs == 9)) {  // exposure time, iris
    const uint32_t value = cs == 4 ? 100 : 10;
    switch (req) {
      case UVC_GET_CUR: case UVC_GET_MIN: case UVC_GET_MAX: case UVC_GET_RES: case UVC_GET_DEF:
        answer_value(a, wlength, value, 1);
        return true;
      case UVC_GET_INFO: answer_value(a, 1, value, 1); return true;
      default: return false;
    }
  }
  if (entity == kEntityProcessing && processing_number_control(cs)) {
    switch (req) {
      case UVC_SET_CUR: answer_value(a, wlength, 0, 0); return true;
      // Four bytes are stored per selector, but the host reads back the first two.
      case UVC_GET_CUR: answer_bytes(a, 2, v.pu[cs], 4); return true;
      case UVC_GET_MIN: answer_value(a, 2, 0, 2); return true;
      // Contrast, selector 3, has the full 16-bit range; the other numeric controls stop at 255.
      case UVC_GET_MAX: answer_value(a, 2, cs == 3 ? 65535 : 255, 2); return true;
      case UVC_GET_RES: answer_value(a, 2, 1, 2); return true;
      case UVC_GET_INFO: answer_value(a, 1, 3, 1); return true;
      case UVC_GET_DEF: answer_value(a, 2, 127, 2); return true;
      default: return false;
    }
  }
  if (entity == kEntityProcessing && cs == 5) {  // power line frequency
    switch (req) {
      case UVC_SET_CUR: answer_value(a, wlength, 0, 0); return true;
      case UVC_GET_CUR: answer_value(a, 1, v.pu[5][0], 1); return true;
      case UVC_GET_INFO: answer_value(a, 1, 3, 1); return true;
      case UVC_GET_DEF: answer_value(a, 1, 1, 1); return true;
      default: return false;
    }
  }
  if (entity == kEntityExtension && cs == 1) {
    switch (req) {
      case UVC_SET_CUR: answer_value(a, wlength, 0, 0); return true;
      case UVC_GET_CUR: answer_bytes(a, wlength < 32 ? wlength : 32, v.ext1, 32); return true;
      case UVC_GET_MIN: case UVC_GET_DEF: answer_value(a, 4, 0, 0); return true;
      case UVC_GET_MAX: answer_value(a, 4, 0xFFFFFFFFu, 4); return true;
      case UVC_GET_RES: answer_value(a, 4, 1, 1); return true;
      case UVC_GET_LEN: answer_value(a, wlength, 4, 1); return true;
      case UVC_GET_INFO: answer_value(a, 1, 3, 1); return true;
      default: return false;
    }
  }
  if (entity == kEntityExtension && (cs == 2 || cs == 3)) {
    switch (req) {
      case UVC_SET_CUR: case UVC_GET_MIN: case UVC_GET_DEF: answer_value(a, wlength, 0, 0); return true;
      case UVC_GET_CUR:
        if (cs == 2 && wlength <= 16)
          answer_bytes(a, wlength, v.ext2, 16);
        else
          answer_value(a, wlength, 0, 0);
        return true;
      case UVC_GET_MAX: answer_value(a, wlength, 0xFF, 1); return true;
      case UVC_GET_RES: answer_value(a, wlength, 1, 1); return true;
      case UVC_GET_LEN:
        if (cs == 2) {
          answer_value(a, 2, 16, 2);
        } else if (v.ext2[1] || v.ext2[2]) {
          // Selector 3 takes its length from bytes 1 and 2 last written to selector 2, low byte
          // first. After a write of 01 3c 00 the answer is 3c 00, so 60 bytes; while both are zero
          // the length is 2.
          answer_bytes(a, 2, v.ext2 + 1, 2);
        } else {
          answer_value(a, 2, 2, 2);
        }
        return true;
      case UVC_GET_INFO: answer_value(a, 1, 3, 1); return true;
      default: return false;
    }
  }
  return false;
}

void streaming_request(UvcNodeState* st, uint8_t req, uint8_t cs, uvc_request_data* a) {
  avPrintf("streaming request (req %02x cs %02x)\n", req, cs);
  // Returning without touching the answer leaves the stall in place.
  if (cs != UVC_VS_PROBE_CONTROL && cs != UVC_VS_COMMIT_CONTROL) return;
  memset(a->data, 0, sizeof a->data);
  a->length = sizeof(uvc_streaming_control);
  auto* ctrl = reinterpret_cast<uvc_streaming_control*>(a->data);
  switch (req) {
    case UVC_SET_CUR:
      // Routes the coming data stage to probe or commit; the other requests leave pending_cs at 0.
      st->pending_cs = cs;
      break;
    case UVC_GET_CUR:
      *ctrl = cs == UVC_VS_PROBE_CONTROL ? st->probe : st->commit;
      break;
    case UVC_GET_MIN:
    case UVC_GET_DEF:
      uvc_fill_streaming_control(st, ctrl, 0, 0);
      break;
    case UVC_GET_MAX:
      // Position -1 means the last format and its last frame, here H264 at 1920x1080; GET_MIN and
      // GET_DEF use the first, MJPG.
      uvc_fill_streaming_control(st, ctrl, -1, -1);
      break;
    case UVC_GET_LEN:
      a->length = 2;
      put16(a->data, sizeof(uvc_streaming_control));
      break;
    case UVC_GET_INFO:
      a->length = 1;
      a->data[0] = 3;
      break;
    default:  // GET_RES included: zeros
      break;
  }
}

void control_request(UvcNodeState* st, uint8_t req, uint8_t entity, uint8_t cs, int wlength, uvc_request_data* a) {
  avPrintf("req = %d cs = %d entity_id =%d len = %d \n", req, cs, entity, wlength);
  // Kept because the data stage brings neither selector nor entity, and store_control needs both
  // to find the target.
  st->control_cs = cs;
  st->control_entity = entity;
  // The error code's own answer has the length from before this request:
  // empty until a first control request was made.
  if (control_answer(st, req, entity, cs, wlength, a)) {
    st->error_code = 0;
  } else {
    st->error_code = known_control(entity, cs) ? kErrorInvalidRequest : kErrorInvalidControl;
    avPrintf("unsupported: req=%02x, cs=%d, entity_id=%d, len=%d\n", req, cs, entity, wlength);
  }
  st->error_length = 1;
  avPrintf("control request (req %02x cs %02x)\n", req, cs);
}

// Size of one frame of a format at a size.
uint32_t frame_bytes(UvcNodeState* st, uint32_t fourcc, uint32_t width, uint32_t height) {
  if (fourcc == FOURCC_YUYV) return image_bytes(width, height);
  // Compressed formats also record the size in the node state, so a probe or a GET_MAX already
  // changes width, height and imgsize, while fcc and fps wait for a commit.
  if (fourcc == FOURCC_MJPG || fourcc == FOURCC_H264) {
    st->width = width;
    st->height = height;
    st->imgsize = image_bytes(width, height);
    return st->imgsize;
  }
  return 0;
}

// Lengths that do not fit the control are ignored without an error. The caller has already limited
// the length to 0..60, the size of the data array.
void store_control(UvcNodeState* st, const uvc_request_data* d) {
  const int n = d->length;
  UvcControlValues& v = st->controls;
  avPrintf("setting unknown control, length = %d\n", n);
  avPrintf("cs: %u, entity_id: %u\n", st->control_cs, st->control_entity);
  const uint8_t cs = st->control_cs;
  if (st->control_entity == kEntityProcessing) {
    if (cs == 3) {
      avPrintf("UVC_PU_CONTRAST_CONTROL receive\n");
      if (n >= 1 && n <= 2) {
        // Clearing first keeps a short write from leaving old bytes behind: 34 12 followed by a
        // one-byte write of 05 reads back as 05 00.
        memset(v.pu[3], 0, 4);
        memcpy(v.pu[3], d->data, size_t(n));
        avPrintf("UVC_PU_CONTRAST_CONTROL: 0x%02x 0x%02x\n", d->data[0], n > 1 ? d->data[1] : 0);
      }
    } else if (cs == 5) {
      if (n == 1) v.pu[5][0] = d->data[0];
    } else if (processing_number_control(cs) && n >= 1 && n <= 4) {
      memset(v.pu[cs], 0, 4);
      memcpy(v.pu[cs], d->data, size_t(n));
    }
  } else if (st->control_entity == kEntityExtension && n >= 1) {
    if (cs == 1 && n <= 32) {
      memset(v.ext1, 0, sizeof v.ext1);
      memcpy(v.ext1, d->data, size_t(n));
      avPrintf("extension ctrl 1 set cur data: 0x%02x\n", d->data[0]);
    } else if (cs == 2 && n <= 16) {
      memset(v.ext2, 0, sizeof v.ext2);
      memcpy(v.ext2, d->data, size_t(n));
      avPrintf("extension control: 0x%02x 0x%02x 0x%02x\n", d->data[0], d->data[1], d->data[2]);
    } else if (cs == 3 && n <= 60) {
      memset(v.ext3, 0, sizeof v.ext3);
      memcpy(v.ext3, d->data, size_t(n));
      avPrintf("extension data: 0x%02x 0x%02x\n", d->data[0], d->data[1]);
    }
  }
  avPrintf("Control Request data phase (cs %02x  data %d entity %02x)\n", cs, n, st->control_entity);
}

}  // namespace

// The order is visible to the host: format index 1 is MJPG and 2 is H264.
const UvcFormatInfo uvc_formats[UVC_FORMAT_COUNT] = {{FOURCC_MJPG, kMjpegFrames}, {FOURCC_H264, kH264Frames}};

void uvc_node_state_init(UvcNodeState* st, int streaming_intf) {
  memset(st, 0, sizeof *st);
  // These start values must agree with the GET_DEF answers: 127 for the numeric controls and 1 for
  // the power line frequency.
  for (int cs = 0; cs < 17; ++cs)
    if (processing_number_control(uint8_t(cs))) st->controls.pu[cs][0] = 127;
  st->controls.pu[5][0] = 1;
  st->fcc = FOURCC_MJPG;
  st->width = 1280;
  st->height = 720;
  st->imgsize = image_bytes(1280, 720);
  st->bulk = false;
  st->max_packet = 1024;
  st->mult = 0;
  st->burst = 0;
  st->streaming_intf = streaming_intf;
  // Must follow the transfer parameters, which give the payload size 1024 * 1 * 1 = 1024. The
  // fills also set the node's size to the first frame's, 1920x1080.
  uvc_fill_streaming_control(st, &st->probe, 0, 0);
  uvc_fill_streaming_control(st, &st->commit, 0, 0);
}

void uvc_fill_streaming_control(UvcNodeState* st, uvc_streaming_control* ctrl, int f, int i) {
  // With two formats -1 becomes 1, the last one, while -3 becomes -1 and is rejected by the next
  // check.
  if (f < 0) f += UVC_FORMAT_COUNT;
  if (f < 0 || f >= UVC_FORMAT_COUNT) return;
  const UvcFormatInfo& format = uvc_formats[f];
  const int frames = frame_count(format);
  if (i < 0) i += frames;
  if (i < 0 || i >= frames) return;
  const UvcFrameInfo& frame = format.frames[i];
  memset(ctrl, 0, sizeof *ctrl);
  ctrl->bmHint = 1;
  ctrl->bFormatIndex = uint8_t(f + 1);
  ctrl->bFrameIndex = uint8_t(i + 1);
  ctrl->dwFrameInterval = frame.intervals[0];
  ctrl->dwMaxVideoFrameSize = frame_bytes(st, format.fourcc, frame.width, frame.height);
  ctrl->dwMaxPayloadTransferSize =
      st->bulk ? ctrl->dwMaxVideoFrameSize : st->max_packet * (st->mult + 1) * (st->burst + 1);
  ctrl->bmFramingInfo = 3;
  ctrl->bPreferedVersion = 1;
  ctrl->bMinVersion = 0;
  ctrl->bMaxVersion = 1;
}

void uvc_events_process_setup(UvcNodeState* st, const usb_ctrlrequest* req, uvc_request_data* answer) {
  // Cleared for every SETUP, so an earlier probe or commit cannot claim the data stage of a later
  // control request.
  st->pending_cs = 0;
  const uint8_t type = req->bRequestType & USB_TYPE_MASK;
  if (type == USB_TYPE_STANDARD) avPrintf("standard request\n");
  if (type != USB_TYPE_CLASS) return;
  if ((req->bRequestType & USB_RECIP_MASK) != USB_RECIP_INTERFACE) return;
  const uint16_t value = req->wValue, index = req->wIndex;
  // The high byte of wValue is the selector and the high byte of wIndex the entity: 0x0300 with
  // 0x0200 means selector 3 of entity 2.
  const uint8_t cs = uint8_t(value >> 8);
  // Only the lowest bit of the interface number is compared: with streaming interface 1, wIndex 1
  // is streaming and 0x0200 is control. An unread interface of -1 gives -1 % 2 = -1, which matches
  // neither, so every request goes to control_request.
  if (int(index & 1) == st->streaming_intf % 2)
    streaming_request(st, req->bRequest, cs, answer);
  else
    control_request(st, req->bRequest, uint8_t(index >> 8), cs, req->wLength & 0xff, answer);
}

int uvc_events_process_data(UvcNodeState* st, const uvc_request_data* data, bool process_flag, UvcCommit* commit) {
  // Cleared before the length check, so a refused data stage also reports no commit.
  if (commit) commit->requested = false;
  if (data->length < 0 || data->length > UVC_ANSWER_MAX) return -1;
  if (st->pending_cs == 0) {
    store_control(st, data);
    return 0;
  }
  const bool is_commit = st->pending_cs == UVC_VS_COMMIT_CONTROL;
  avPrintf(is_commit ? "setting commit control, length = %d\n" : "setting probe control, length = %d\n",
           data->length);
  uvc_streaming_control host;
  // A short data stage leaves the missing fields zero, and zero indexes are read as 1 below.
  memset(&host, 0, sizeof host);
  memcpy(&host, data->data, size_t(data->length) < sizeof host ? size_t(data->length) : sizeof host);
  uvc_streaming_control* target = is_commit ? &st->commit : &st->probe;

  // Out-of-range choices are pulled into the table instead of refused: format 0 becomes 1 and 5
  // becomes 2. The frame index is treated the same way.
  int f = host.bFormatIndex ? host.bFormatIndex : 1;
  if (f > UVC_FORMAT_COUNT) f = UVC_FORMAT_COUNT;
  const UvcFormatInfo& format = uvc_formats[f - 1];
  const int frames = frame_count(format);
  int i = host.bFrameIndex ? host.bFrameIndex : 1;
  if (i > frames) i = frames;
  const UvcFrameInfo& frame = format.frames[i - 1];
  // Takes the first interval at least as long as the host's, else the last, so lists must ascend.
  // H264 has only 166666, which also answers a request for 333333.
  const uint32_t* interval = frame.intervals;
  while (interval[0] && interval[1] && interval[0] < host.dwFrameInterval) ++interval;

  // The host's record is not copied; only the negotiated fields change, and the rest, such as the
  // payload size, keep their values from initialisation.
  target->bFormatIndex = uint8_t(f);
  target->bFrameIndex = uint8_t(i);
  target->dwFrameInterval = interval[0];
  target->dwMaxVideoFrameSize = frame_bytes(st, format.fourcc, frame.width, frame.height);
  if (format.fourcc == FOURCC_MJPG || format.fourcc == FOURCC_H264)
    avPrintf("==wyl uvc_events_process_data:format->fcc:%c%c%c%c,dev->width:%d,dev->height:%d,dev->imgsize:%d\n",
             char(format.fourcc), char(format.fourcc >> 8), char(format.fourcc >> 16), char(format.fourcc >> 24),
             int(st->width), int(st->height), int(st->imgsize));
  // A probe ends here, and so does a commit while picture buffers exist, leaving fcc and fps
  // unchanged.
  if (!is_commit || process_flag) return 0;

  st->fcc = format.fourcc;
  st->width = frame.width;
  st->height = frame.height;
  // Whole frames per second: 10000000 / 166666 gives 60.
  st->fps = interval[0] ? 10000000 / interval[0] : 0;
  if (commit) *commit = {true, st->fcc, st->width, st->height, st->fps};
  return 0;
}
