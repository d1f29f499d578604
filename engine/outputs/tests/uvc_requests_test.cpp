// Class requests of a gadget node: answers byte for byte, stalls and error
// codes, stored controls and probe/commit negotiation.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "fourcc.h"
#include "uvc_requests.h"

namespace {

constexpr int kStreamingIntf = 1;
// The direction bit is left out here; callers add it per request.
constexpr uint8_t kClassToInterface = USB_TYPE_CLASS | USB_RECIP_INTERFACE;

// Plays the host against one request state. Most tests build a fresh Node, or one per table row,
// so stored values and error codes cannot leak between cases. A write takes two steps in order:
// setup() with SET_CUR selects the target, then data() delivers its bytes.
struct Node {
  UvcNodeState st;
  Node() { uvc_node_state_init(&st, kStreamingIntf); }

  uvc_request_data setup(uint8_t type, uint8_t req, uint16_t value, uint16_t index, uint16_t length) {
    usb_ctrlrequest r{};
    r.bRequestType = type;
    r.bRequest = req;
    r.wValue = value;
    r.wIndex = index;
    r.wLength = length;
    uvc_request_data a;
    memset(&a, 0, sizeof a);
    // Starting from a negative length lets a request that the handler leaves unanswered show up as
    // a stall, which tests detect with length < 0.
    a.length = -EL2HLT;
    uvc_events_process_setup(&st, &r, &a);
    return a;
  }
  // A control request to entity/selector on the control interface 0.
  uvc_request_data control(uint8_t req, uint8_t entity, uint8_t cs, uint16_t length) {
    // GET codes carry the 0x80 bit and SET_CUR does not, so the direction follows from the request
    // code. Entity 2, selector 2 gives wValue 0x0200 and wIndex 0x0200, whose low byte 0 is the
    // control interface.
    return setup(kClassToInterface | (req & USB_DIR_IN), req, uint16_t(cs << 8), uint16_t(entity << 8), length);
  }
  uvc_request_data streaming(uint8_t req, uint8_t cs) {
    return setup(kClassToInterface | (req & USB_DIR_IN), req, uint16_t(cs << 8), kStreamingIntf, 34);
  }
  // n is both the announced length and the number of bytes copied, so it must be non-negative and
  // fit d.data. A test of bad lengths has to fill the struct itself.
  int data(const void* bytes, int n, bool process = false, UvcCommit* commit = nullptr) {
    uvc_request_data d;
    memset(&d, 0, sizeof d);
    d.length = n;
    memcpy(d.data, bytes, size_t(n));
    return uvc_events_process_data(&st, &d, process, commit);
  }
  // SET_CUR on a control followed by its data stage.
  void set_control(uint8_t entity, uint8_t cs, std::vector<uint8_t> bytes) {
    control(UVC_SET_CUR, entity, cs, uint16_t(bytes.size()));
    // A zero result does not prove the value was stored: oversized control data also returns 0 and
    // is noticed only on reading back. A failed ASSERT leaves this helper, not the calling test.
    ASSERT_EQ(0, data(bytes.data(), int(bytes.size())));
  }
  // Returns the record as stored after negotiation, not the one sent. Fields other than format,
  // frame and interval go out as zero.
  uvc_streaming_control probe_with(uint8_t format, uint8_t frame, uint32_t interval, uint8_t cs = 1,
                                   UvcCommit* commit = nullptr, bool process = false) {
    streaming(UVC_SET_CUR, cs);
    uvc_streaming_control c{};
    c.bFormatIndex = format;
    c.bFrameIndex = frame;
    c.dwFrameInterval = interval;
    EXPECT_EQ(0, data(&c, sizeof c, process, commit));
    return cs == 1 ? st.probe : st.commit;
  }
};

// A stall and a zero-length answer both become an empty vector, so a test that must tell them
// apart checks length itself.
std::vector<uint8_t> bytes(const uvc_request_data& a) {
  if (a.length < 0) return {};
  return std::vector<uint8_t>(a.data, a.data + a.length);
}

// Reading the code is itself a control request, to entity 0 selector 2. An answer with no bytes
// reads as 0 because setup() clears the buffer.
uint8_t error_code(Node& n) { return n.control(UVC_GET_CUR, 0, 2, 1).data[0]; }

TEST(UvcRequests, GetMaxOnProbeOffersTheLastFormat) {
  Node n;
  auto a = n.streaming(UVC_GET_MAX, UVC_VS_PROBE_CONTROL);
  ASSERT_EQ(34, a.length);
  uvc_streaming_control c;
  memcpy(&c, a.data, sizeof c);
  // The braces copy the field out of the packed struct, since EXPECT_EQ takes references and those
  // cannot bind to a packed member.
  EXPECT_EQ(1, uint16_t{c.bmHint});
  EXPECT_EQ(2, c.bFormatIndex);
  EXPECT_EQ(1, c.bFrameIndex);
  // Intervals count 100 ns units, so 166666 is about 60 frames per second and 333333 about 30.
  EXPECT_EQ(166666u, uint32_t{c.dwFrameInterval});
  // 1920 * 1080 * 2 bytes.
  EXPECT_EQ(4147200u, uint32_t{c.dwMaxVideoFrameSize});
  EXPECT_EQ(1024u, uint32_t{c.dwMaxPayloadTransferSize});
  EXPECT_EQ(3, c.bmFramingInfo);
  EXPECT_EQ(1, c.bPreferedVersion);
  EXPECT_EQ(0, c.bMinVersion);
  EXPECT_EQ(1, c.bMaxVersion);
}

TEST(UvcRequests, StreamingAnswersByRequest) {
  struct Case {
    uint8_t req;
    // Multi-byte values are little-endian, so 34 is {34, 0}. The answer may be shorter than the 34
    // bytes asked for.
    std::vector<uint8_t> want;
  } cases[] = {
      {UVC_GET_LEN, {34, 0}},
      {UVC_GET_INFO, {3}},
      {UVC_GET_RES, std::vector<uint8_t>(34, 0)},
  };
  for (const Case& c : cases) {
    Node n;
    EXPECT_EQ(c.want, bytes(n.streaming(c.req, UVC_VS_PROBE_CONTROL))) << std::hex << int(c.req);
  }
}

TEST(UvcRequests, StreamingSelectorOtherThanProbeOrCommitStalls) {
  Node n;
  EXPECT_LT(n.streaming(UVC_GET_CUR, 3).length, 0);
  EXPECT_LT(n.streaming(UVC_SET_CUR, 3).length, 0);
}

// Each request is a valid probe read except for one part, its type or its recipient, so a stall
// can only come from that part.
TEST(UvcRequests, NonClassAndNonInterfaceRequestsStall) {
  Node n;
  EXPECT_LT(n.setup(USB_DIR_IN | USB_TYPE_STANDARD | USB_RECIP_INTERFACE, UVC_GET_CUR, 0x0100, 1, 34).length, 0);
  EXPECT_LT(n.setup(USB_DIR_IN | USB_TYPE_VENDOR | USB_RECIP_INTERFACE, UVC_GET_CUR, 0x0100, 1, 34).length, 0);
  EXPECT_LT(n.setup(USB_DIR_IN | USB_TYPE_CLASS | USB_RECIP_ENDPOINT, UVC_GET_CUR, 0x0100, 1, 34).length, 0);
}

TEST(UvcRequests, ProbeNegotiationClampsFormatFrameAndInterval) {
  struct Case {
    uint8_t format, frame;
    uint32_t interval;
    uint8_t want_format;
    uint32_t want_interval;
  } cases[] = {
      {0, 0, 0, 1, 333333},       // zeros are the first format and frame
      {9, 1, 0, 2, 166666},       // past the table: the last format
      {1, 1, 200000, 1, 333333},  // between offered intervals: raised
      {1, 1, 400000, 1, 333333},  // above all: the last one
      {2, 5, 1, 2, 166666},
  };
  // In the last row, frame 5 falls back to 1 and interval 1 is raised to 166666, the value offered
  // for format 2.
  for (const Case& c : cases) {
    Node n;
    uvc_streaming_control p = n.probe_with(c.format, c.frame, c.interval);
    EXPECT_EQ(c.want_format, p.bFormatIndex) << int(c.format);
    EXPECT_EQ(1, p.bFrameIndex);
    EXPECT_EQ(c.want_interval, uint32_t{p.dwFrameInterval}) << c.interval;
    EXPECT_EQ(4147200u, uint32_t{p.dwMaxVideoFrameSize});
  }
}

TEST(UvcRequests, ProbeReadsBackAndLeavesOtherFieldsAlone) {
  Node n;
  // This sends a zero payload size, so finding 1024 below shows that negotiation does not copy
  // that field from the host.
  n.probe_with(2, 1, 0);
  auto a = n.streaming(UVC_GET_CUR, UVC_VS_PROBE_CONTROL);
  uvc_streaming_control c;
  memcpy(&c, a.data, sizeof c);
  EXPECT_EQ(2, c.bFormatIndex);
  EXPECT_EQ(1024u, uint32_t{c.dwMaxPayloadTransferSize});  // from the fill at start-up
  EXPECT_EQ(3, c.bmFramingInfo);
  // The commit record is untouched by a probe.
  memcpy(&c, n.streaming(UVC_GET_CUR, UVC_VS_COMMIT_CONTROL).data, sizeof c);
  EXPECT_EQ(1, c.bFormatIndex);
}

TEST(UvcRequests, CommitFixesTheFormatOnlyWithoutPictureBuffers) {
  Node n;
  UvcCommit commit{};
  n.probe_with(1, 1, 333333, UVC_VS_COMMIT_CONTROL, &commit, false);
  ASSERT_TRUE(commit.requested);
  EXPECT_EQ(kv_fourcc('M', 'J', 'P', 'G'), commit.fourcc);
  EXPECT_EQ(1920u, commit.width);
  EXPECT_EQ(1080u, commit.height);
  // 10000000 / 333333 gives 30.
  EXPECT_EQ(30u, commit.fps);

  // A second commit while the buffers exist changes the record only.
  n.probe_with(2, 1, 166666, UVC_VS_COMMIT_CONTROL, &commit, true);
  // The same commit object still held true from the first call, so this also shows that the call
  // clears it.
  EXPECT_FALSE(commit.requested);
  EXPECT_EQ(2, n.st.commit.bFormatIndex);
  // The active format and the commit record may differ from here on: the record says format 2
  // while the state keeps the first choice.
  EXPECT_EQ(kv_fourcc('M', 'J', 'P', 'G'), n.st.fcc);
  EXPECT_EQ(30u, n.st.fps);
}

TEST(UvcRequests, ProbeNeverCommits) {
  Node n;
  UvcCommit commit{};
  n.probe_with(2, 1, 0, UVC_VS_PROBE_CONTROL, &commit, false);
  EXPECT_FALSE(commit.requested);
  // This is the value set at start-up, before any commit.
  EXPECT_EQ(kv_fourcc('M', 'J', 'P', 'G'), n.st.fcc);
}

TEST(UvcRequests, SetupClearsAPendingDataStage) {
  Node n;
  // Leaves a probe write waiting for data that never comes; the next setup packet must replace it
  // as the target.
  n.streaming(UVC_SET_CUR, UVC_VS_PROBE_CONTROL);
  n.control(UVC_SET_CUR, 2, 2, 2);  // brightness
  const uint8_t v[2] = {0x40, 0x00};
  ASSERT_EQ(0, n.data(v, 2));
  EXPECT_EQ(1, n.st.probe.bFormatIndex);  // the data went to the control
  EXPECT_EQ((std::vector<uint8_t>{0x40, 0x00}), bytes(n.control(UVC_GET_CUR, 2, 2, 2)));
}

TEST(UvcRequests, ControlTableAnswers) {
  struct Case {
    uint8_t req, entity, cs;
    // Values are zero-padded up to this length: GET_LEN on entity 6 selector 1 with 3 gives {4, 0,
    // 0}.
    uint16_t wlength;
    std::vector<uint8_t> want;  // empty: stall
  } cases[] = {
      {UVC_GET_CUR, 1, 2, 1, {2}},
      {UVC_GET_MIN, 1, 2, 1, {}},
      {UVC_GET_INFO, 1, 2, 1, {3}},
      {UVC_GET_CUR, 1, 4, 4, {100, 0, 0, 0}},
      {UVC_GET_INFO, 1, 4, 1, {100}},
      {UVC_SET_CUR, 1, 4, 4, {}},
      {UVC_GET_DEF, 1, 9, 2, {10, 0}},
      {UVC_GET_LEN, 1, 9, 2, {}},
      {UVC_GET_CUR, 2, 2, 2, {127, 0}},
      {UVC_GET_MAX, 2, 2, 2, {255, 0}},
      {UVC_GET_MAX, 2, 3, 2, {255, 255}},
      {UVC_GET_RES, 2, 7, 2, {1, 0}},
      {UVC_GET_INFO, 2, 16, 1, {3}},
      {UVC_GET_LEN, 2, 2, 2, {}},
      {UVC_GET_CUR, 2, 5, 1, {1}},
      {UVC_GET_MIN, 2, 5, 1, {}},
      {UVC_GET_MAX, 6, 1, 4, {0xFF, 0xFF, 0xFF, 0xFF}},
      {UVC_GET_LEN, 6, 1, 3, {4, 0, 0}},
      {UVC_GET_LEN, 6, 2, 2, {16, 0}},
      {UVC_GET_LEN, 6, 3, 2, {2, 0}},
      {UVC_GET_MAX, 6, 3, 3, {0xFF, 0, 0}},
      {UVC_GET_CUR, 6, 2, 20, std::vector<uint8_t>(20, 0)},
      {UVC_GET_CUR, 3, 2, 2, {}},  // no such entity
      {UVC_GET_CUR, 2, 11, 2, {}},
  };
  for (const Case& c : cases) {
    Node n;
    auto a = n.control(c.req, c.entity, c.cs, c.wlength);
    // Stalls are checked by sign, because comparing through bytes() would also accept an empty
    // answer.
    if (c.want.empty())
      EXPECT_LT(a.length, 0) << std::hex << int(c.req) << " " << int(c.entity) << "," << int(c.cs);
    else
      EXPECT_EQ(c.want, bytes(a)) << std::hex << int(c.req) << " " << int(c.entity) << "," << int(c.cs);
  }
}

TEST(UvcRequests, ErrorCodeTellsWhyTheLastRequestStalled) {
  Node n;
  // Before any control request the code answers an empty value.
  EXPECT_EQ(0, n.control(UVC_GET_CUR, 0, 2, 1).length);
  n.control(UVC_GET_MIN, 2, 5, 1);  // known control, request not offered
  EXPECT_EQ(7, error_code(n));
  n.control(UVC_GET_CUR, 9, 1, 1);  // unknown entity
  EXPECT_EQ(6, error_code(n));
  // A request that succeeds resets the code to 0.
  n.control(UVC_GET_CUR, 2, 2, 2);
  EXPECT_EQ(0, error_code(n));
  EXPECT_LT(n.control(UVC_GET_CUR, 0, 3, 1).length, 0);
}

TEST(UvcRequests, StoredControlsRoundTripAndRejectOversizedData) {
  Node n;
  n.set_control(2, 2, {0x40, 0x00});
  EXPECT_EQ((std::vector<uint8_t>{0x40, 0x00}), bytes(n.control(UVC_GET_CUR, 2, 2, 2)));
  n.set_control(2, 3, {1, 2, 3});  // contrast holds at most two bytes
  // Data that is too long is dropped whole, not cut to two bytes, so the start-up value 127
  // remains.
  EXPECT_EQ((std::vector<uint8_t>{127, 0}), bytes(n.control(UVC_GET_CUR, 2, 3, 2)));
  n.set_control(2, 3, {0x22, 0x01});
  EXPECT_EQ((std::vector<uint8_t>{0x22, 0x01}), bytes(n.control(UVC_GET_CUR, 2, 3, 2)));
  n.set_control(2, 5, {2});
  EXPECT_EQ((std::vector<uint8_t>{2}), bytes(n.control(UVC_GET_CUR, 2, 5, 1)));
  // Bytes 1 and 2 of this value set the length that selector 3 then reports: 0x12, 0x00 reads back
  // as 18.
  n.set_control(6, 2, {0, 0x12, 0x00, 9});
  EXPECT_EQ((std::vector<uint8_t>{0x12, 0x00}), bytes(n.control(UVC_GET_LEN, 6, 3, 2)));
  std::vector<uint8_t> ext(32, 0x5a);
  n.set_control(6, 1, ext);
  // Asking for 40 bytes returns just the 32 stored.
  EXPECT_EQ(ext, bytes(n.control(UVC_GET_CUR, 6, 1, 40)));
}

TEST(UvcRequests, AnswersNeverExceedTheAnswerBuffer) {
  Node n;
  // wLength's low byte can reach 255; the answer holds 60 bytes.
  for (auto [req, entity, cs] : {std::tuple{UVC_GET_CUR, 1, 4}, {UVC_GET_MAX, 6, 2}, {UVC_GET_LEN, 6, 1},
                                 {UVC_GET_DEF, 6, 3}, {UVC_SET_CUR, 2, 2}}) {
    // SET_CUR is included because its answer length is the size of the data stage to accept, which
    // needs the same limit.
    auto a = n.control(uint8_t(req), uint8_t(entity), uint8_t(cs), 255);
    EXPECT_EQ(UVC_ANSWER_MAX, a.length) << req << " " << entity << "," << cs;
  }
}

// The same GET_LEN gets {34, 0} when the streaming interface is known. Node always passes a valid
// number, so the state is built by hand.
TEST(UvcRequests, UnreadInterfaceNumberSendsEverythingToControls) {
  UvcNodeState st;
  uvc_node_state_init(&st, -1);
  usb_ctrlrequest r{};
  r.bRequestType = USB_DIR_IN | kClassToInterface;
  r.bRequest = UVC_GET_LEN;
  r.wValue = UVC_VS_PROBE_CONTROL << 8;
  r.wIndex = 1;
  r.wLength = 2;
  uvc_request_data a{};
  a.length = -EL2HLT;
  uvc_events_process_setup(&st, &r, &a);
  EXPECT_LT(a.length, 0);  // entity 0 selector 1: no such control
  EXPECT_EQ(6, st.error_code);
}

TEST(UvcRequests, BadDataStageLengthIsRefused) {
  Node n;
  uvc_request_data d{};
  // One more than the 60 bytes the buffer holds; the negative length below covers the other end.
  d.length = 61;
  EXPECT_EQ(-1, uvc_events_process_data(&n.st, &d, false, nullptr));
  d.length = -1;
  EXPECT_EQ(-1, uvc_events_process_data(&n.st, &d, false, nullptr));
}

}  // namespace
