/*
 * Tests a simulated DRM card through the calls a display program makes: open the node, create or
 * import a buffer, wrap it in a framebuffer, then show it with setCrtc, setPlane or pageFlip. Card
 * opens the node under a temporary device root, and its nv12 helper gives a framebuffer of one
 * colour. What the sim shows is read back through screen, the event list or a dumped PNG and
 * compared with colours worked out from the YUV values. Refused calls are told by their results,
 * and after them nothing may be on screen.
 */
#include "kms_sim.h"

#include <drm_fourcc.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "device_root.h"
#include "picture_codecs.h"

namespace {

// The node file has to exist before open, so the constructor writes it first. The destructor
// closes the descriptor while sim and root are still alive, because members are destroyed after
// its body.
struct Card {
  KmsSim sim;
  TempDeviceRoot root;
  std::string node;
  int fd = -1;
  Card() {
    root.writeFile("/dev/dri/card0", "");
    node = root.prepare("/dev/dri/card0");
    fd = sim.open(node.c_str());
  }
  ~Card() {
    if (fd >= 0) sim.close(fd);
  }
  // An NV12 framebuffer of w x h filled with one colour; its mapping.
  uint8_t* nv12(uint32_t w, uint32_t h, uint8_t y, uint8_t u, uint8_t v, uint32_t* fb) {
    drm_mode_create_dumb create{};
    create.width = w;
    // One 8-bit buffer holds both planes: h rows of luma, then h / 2 rows of chroma. For 64 x 32
    // that makes 48 rows.
    create.height = h * 3 / 2;
    create.bpp = 8;
    EXPECT_EQ(sim.createDumb(fd, &create), 0);
    // Both planes name the same buffer and only the offset tells them apart. With a pitch of 64
    // and h of 32 the chroma begins at byte 2048.
    const uint32_t handles[4] = {create.handle, create.handle, 0, 0};
    const uint32_t pitches[4] = {create.pitch, create.pitch, 0, 0};
    const uint32_t offsets[4] = {0, create.pitch * h, 0, 0};
    EXPECT_EQ(sim.addFB2(fd, w, h, DRM_FORMAT_NV12, handles, pitches, offsets, fb, 0), 0);
    drm_mode_map_dumb map{};
    map.handle = create.handle;
    EXPECT_EQ(sim.mapDumb(fd, &map), 0);
    auto* bytes = static_cast<uint8_t*>(sim.mmap(create.size, fd, off_t(map.offset)));
    EXPECT_NE(bytes, MAP_FAILED);
    std::memset(bytes, y, size_t(create.pitch) * h);
    // Chroma takes half as many bytes as luma, U and V in turn: 512 pairs for a pitch of 64 and 32
    // rows. The count uses the pitch and not w, so row padding is filled too.
    for (uint32_t i = 0; i < create.pitch * h / 2; i += 2) {
      bytes[create.pitch * h + i] = u;
      bytes[create.pitch * h + i + 1] = v;
    }
    return bytes;
  }
};

}  // namespace

TEST(KmsSim, OpensOnlyWhileTheNodeExists) {
  KmsSim sim;
  TempDeviceRoot root;
  const std::string node = root.prepare("/dev/dri/card0");
  EXPECT_FALSE(sim.exists(node.c_str()));
  // The same path fails here and opens once the file is written, so a failed open must not be
  // remembered.
  EXPECT_EQ(sim.open(node.c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  root.writeFile("/dev/dri/card0", "");
  const int fd = sim.open(node.c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sim.openDescriptors(), 1);
  EXPECT_EQ(sim.close(fd), 0);
  EXPECT_EQ(sim.close(fd), -1);
  EXPECT_EQ(sim.getResources(fd), nullptr);  // a closed descriptor answers nothing
}

TEST(KmsSim, AnswersWithTheBoardsObjects) {
  Card card;
  drmModeResPtr res = card.sim.getResources(card.fd);
  ASSERT_NE(res, nullptr);
  ASSERT_EQ(res->count_connectors, 1);
  EXPECT_EQ(res->connectors[0], 152u);
  EXPECT_EQ(res->crtcs[0], 85u);
  card.sim.freeResources(res);
  drmModeEncoderPtr enc = card.sim.getEncoder(card.fd, 71);
  ASSERT_NE(enc, nullptr);
  // possible_crtcs is a bit mask over positions in the resource list, not over ids: bit 0 stands
  // for crtcs[0], which is 85.
  EXPECT_EQ(enc->possible_crtcs, 1u);
  card.sim.freeEncoder(enc);

  // A settable mode list; a disconnected monitor lists none.
  card.sim.setModes({KmsSim::mode(1280, 720, 50), KmsSim::mode(1920, 1080, 60)});
  drmModeConnectorPtr c = card.sim.getConnector(card.fd, 152);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->connection, DRM_MODE_CONNECTED);
  ASSERT_EQ(c->count_modes, 2);
  EXPECT_EQ(c->modes[0].hdisplay, 1280);
  EXPECT_EQ(c->modes[0].vrefresh, 50u);
  card.sim.freeConnector(c);
  // A connector is a snapshot that its caller frees, so it is fetched again to see the change.
  card.sim.setConnected(false);
  c = card.sim.getConnector(card.fd, 152);
  EXPECT_EQ(c->connection, DRM_MODE_DISCONNECTED);
  EXPECT_EQ(c->count_modes, 0);
  card.sim.freeConnector(c);

  // The first plane offers NV12, the others only RGB.
  drmModePlanePtr p = card.sim.getPlane(card.fd, KmsSim::kPlanes[0]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->formats[0], uint32_t(DRM_FORMAT_NV12));
  card.sim.freePlane(p);

  drmModeObjectPropertiesPtr props = card.sim.objectGetProperties(card.fd, 152, DRM_MODE_OBJECT_CONNECTOR);
  ASSERT_EQ(props->count_props, 2u);
  drmModePropertyPtr prop = card.sim.getProperty(card.fd, props->props[0]);
  EXPECT_STREQ(prop->name, "hdmi_output_format");
  EXPECT_EQ(card.sim.objectSetProperty(card.fd, 152, DRM_MODE_OBJECT_CONNECTOR, prop->prop_id, 1), 0);
  EXPECT_EQ(card.sim.propertyValue(KmsSim::kOutputFormatProp), 1u);
  // The property belongs to the connector; the same id set on the CRTC has to be refused.
  EXPECT_NE(card.sim.objectSetProperty(card.fd, 85, DRM_MODE_OBJECT_CRTC, prop->prop_id, 1), 0);
  card.sim.freeProperty(prop);
  card.sim.freeObjectProperties(props);
}

TEST(KmsSim, MappingAndExportReachTheSameBytes) {
  Card card;
  uint32_t fb = 0;
  uint8_t* bytes = card.nv12(64, 32, 10, 128, 128, &fb);
  int prime = -1;
  // Handle 1 is the buffer nv12 just made: the test counts on a new card numbering its buffers
  // from 1.
  ASSERT_EQ(card.sim.primeHandleToFD(card.fd, 1, DRM_CLOEXEC | DRM_RDWR, &prime), 0);
  // 64 * 48 bytes cover 32 luma rows and 16 chroma rows at a pitch of 64.
  auto* exported = static_cast<uint8_t*>(mmap(nullptr, 64 * 48, PROT_READ | PROT_WRITE, MAP_SHARED, prime, 0));
  ASSERT_NE(exported, MAP_FAILED);
  exported[5] = 77;
  EXPECT_EQ(bytes[5], 77);
  munmap(exported, 64 * 48);
  close(prime);
  EXPECT_NE(card.sim.primeHandleToFD(card.fd, 99, 0, &prime), 0);
}

TEST(KmsSim, ShowsAnImportedBufferAtItsOwnStrides) {
  Card card;
  // A codec's 64 x 48 NV12 picture of 64 x 64 strides in its own memory:
  // luma 200, chroma from row 64 on; the importer closes its descriptor.
  constexpr uint32_t kPitch = 64, kRows = 64;
  int mem = memfd_create("picture", MFD_CLOEXEC);
  ASSERT_GE(mem, 0);
  ASSERT_EQ(ftruncate(mem, kPitch * kRows * 3 / 2), 0);
  auto* pic = static_cast<uint8_t*>(mmap(nullptr, kPitch * kRows * 3 / 2, PROT_READ | PROT_WRITE, MAP_SHARED, mem, 0));
  ASSERT_NE(pic, MAP_FAILED);
  std::memset(pic, 200, kPitch * kRows);
  std::memset(pic + kPitch * kRows, 128, kPitch * kRows / 2);
  uint32_t handle = 0;
  ASSERT_EQ(card.sim.primeFDToHandle(card.fd, mem, &handle), 0);
  // From here on the sim has to reach the memory through what the import kept, because this
  // descriptor is gone.
  close(mem);
  const uint32_t handles[4] = {handle, handle, 0, 0};
  const uint32_t pitches[4] = {kPitch, kPitch, 0, 0};
  // The chroma starts after 64 rows, at byte 4096, though only 48 rows are shown. Taking 64 * 48 =
  // 3072 instead would read luma 200 as chroma and tint the picture.
  const uint32_t offsets[4] = {0, kPitch * kRows, 0, 0};
  uint32_t fb = 0;
  ASSERT_EQ(card.sim.addFB2(card.fd, 64, 48, DRM_FORMAT_NV12, handles, pitches, offsets, &fb, 0), 0);
  // Source sizes are 16.16 fixed point, hence the shifts; the target size is in whole pixels. The
  // screen checked below is 64 x 48, the source rectangle and not the 1920 x 1080 target.
  ASSERT_EQ(card.sim.setPlane(card.fd, KmsSim::kPlanes[0], 85, fb, 0, 0, 0, 1920, 1080, 0, 0, 64 << 16, 48 << 16), 0);
  KmsScreen shot;
  ASSERT_TRUE(card.sim.screen(&shot));
  ASSERT_EQ(shot.width, 64u);
  ASSERT_EQ(shot.height, 48u);
  // Luma 200 with neutral chroma: a light grey, the same in the last row.
  EXPECT_NEAR(shot.rgb[0], 214, 3);
  EXPECT_EQ(shot.rgb.back(), shot.rgb[0]);
  EXPECT_EQ(card.sim.rmFB(card.fd, fb), 0);
  EXPECT_EQ(card.sim.destroyDumb(card.fd, handle), 0);
  munmap(pic, kPitch * kRows * 3 / 2);
  uint32_t none = 0;
  EXPECT_NE(card.sim.primeFDToHandle(card.fd, -1, &none), 0);
}

TEST(KmsSim, RefusesWhatDoesNotFit) {
  Card card;
  uint32_t fb = 0;
  card.nv12(64, 32, 10, 128, 128, &fb);
  // Source rectangle larger than the framebuffer; wrong plane; unknown framebuffer.
  EXPECT_NE(card.sim.setPlane(card.fd, KmsSim::kPlanes[0], 85, fb, 0, 0, 0, 64, 32, 0, 0, 65 << 16, 32 << 16), 0);
  EXPECT_NE(card.sim.setPlane(card.fd, KmsSim::kPlanes[1], 85, fb, 0, 0, 0, 64, 32, 0, 0, 64 << 16, 32 << 16), 0);
  EXPECT_NE(card.sim.setPlane(card.fd, KmsSim::kPlanes[0], 85, fb + 1, 0, 0, 0, 64, 32, 0, 0, 64 << 16, 32 << 16), 0);
  // A chroma plane that starts past the buffer.
  drm_mode_create_dumb create{};
  create.width = 64;
  create.height = 48;
  create.bpp = 8;
  ASSERT_EQ(card.sim.createDumb(card.fd, &create), 0);
  const uint32_t handles[4] = {create.handle, create.handle, 0, 0};
  const uint32_t pitches[4] = {create.pitch, create.pitch, 0, 0};
  // 64 rows into a buffer of 48: the chroma would begin 16 rows past the end.
  const uint32_t offsets[4] = {0, create.pitch * 64, 0, 0};
  uint32_t bad = 0;
  EXPECT_NE(card.sim.addFB2(card.fd, 64, 32, DRM_FORMAT_NV12, handles, pitches, offsets, &bad, 0), 0);
  KmsScreen shot;
  EXPECT_FALSE(card.sim.screen(&shot));  // nothing shown yet
}

TEST(KmsSim, DumpsThePlanesSourceRectangleAsRgb) {
  Card card;
  uint32_t crtc_fb = 0, plane_fb = 0;
  card.nv12(128, 64, 16, 128, 128, &crtc_fb);  // black
  card.nv12(128, 64, 81, 90, 240, &plane_fb);  // BT.601 red
  uint32_t conn = 152;
  drmModeModeInfo mode = KmsSim::mode(1920, 1080, 60);
  ASSERT_EQ(card.sim.setCrtc(card.fd, 85, crtc_fb, 0, 0, &conn, 1, &mode), 0);
  ASSERT_EQ(
      card.sim.setPlane(card.fd, KmsSim::kPlanes[0], 85, plane_fb, 0, 0, 0, 1920, 1080, 0, 0, 100 << 16, 40 << 16), 0);
  // At least one event precedes the two of interest, so they are counted from the end of the list.
  const auto events = card.sim.events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[events.size() - 2].kind, KmsEvent::SetCrtc);
  EXPECT_EQ(events.back().kind, KmsEvent::SetPlane);
  // Events hold whole pixels: 100 << 16 went in and 100 is recorded.
  EXPECT_EQ(events.back().src_w, 100u);
  EXPECT_GE(events.back().us, events[events.size() - 2].us);

  // Creating this file asks for a dump. The sim removes it again, and the picture is then found in
  // card0.png beside it.
  card.root.writeFile("/dev/dri/card0.dump", "");
  const std::string png = card.root.prepare("/dev/dri/card0.png");
  const auto start = std::chrono::steady_clock::now();
  // Two seconds bound the wait if no dump comes; the check after the loop holds a normal dump to
  // 100 ms.
  while (card.root.exists("/dev/dri/card0.dump") && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  ASSERT_FALSE(card.root.exists("/dev/dri/card0.dump"));
  int w = 0, h = 0;
  std::vector<uint8_t> rgba(100 * 40 * 4);
  ASSERT_EQ(get_png_rgba_data(png.c_str(), rgba.data(), &w, &h), 0);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 40);
  // By BT.601, red is 1.164 * (81 - 16) + 1.596 * (240 - 128), about 254. Green and blue come out
  // just below 0 and are clamped.
  EXPECT_NEAR(rgba[0], 255, 3);
  EXPECT_NEAR(rgba[1], 0, 3);
  EXPECT_NEAR(rgba[2], 0, 3);
}

TEST(KmsSim, PageFlipCompletesOnTheNextEvent) {
  Card card;
  uint32_t a = 0, b = 0;
  card.nv12(64, 32, 16, 128, 128, &a);
  // Luma 16 is black and 235 white in limited range, so one byte of the screen tells which buffer
  // is shown.
  card.nv12(64, 32, 235, 128, 128, &b);
  uint32_t conn = 152;
  drmModeModeInfo mode = KmsSim::mode(64, 32, 60);
  ASSERT_EQ(card.sim.setCrtc(card.fd, 85, a, 0, 0, &conn, 1, &mode), 0);
  int flips = 0;
  ASSERT_EQ(card.sim.pageFlip(card.fd, 85, b, DRM_MODE_PAGE_FLIP_EVENT, &flips), 0);
  // Only one flip can be pending until its event is handled; the error is the return value itself,
  // not errno.
  EXPECT_EQ(card.sim.pageFlip(card.fd, 85, a, DRM_MODE_PAGE_FLIP_EVENT, &flips), -EBUSY);
  drmEventContext ctx{};
  ctx.version = 4;
  // data is the &flips handed to pageFlip, so the handler counts completions without a capture and
  // stays convertible to a plain function pointer.
  ctx.page_flip_handler = [](int, unsigned, unsigned, unsigned, void* data) { ++*static_cast<int*>(data); };
  ASSERT_EQ(card.sim.handleEvent(card.fd, &ctx), 0);
  // One and not two: the refused flip leaves no event behind.
  EXPECT_EQ(flips, 1);
  KmsScreen shot;
  ASSERT_TRUE(card.sim.screen(&shot));
  EXPECT_EQ(shot.rgb[0], 255);  // white: the flipped-to buffer
}
