/*
 * Tests how the camera module picks a format, finds a USB node, thins out frames by time and turns
 * a frame into a 1920x1080 NV12 picture. No camera is needed: device folders are built under a
 * temporary root, and frames are handed straight to the capture callback. The pictures end up in
 * output_double(), which is shared between tests, so it is reset before counting and locked while
 * its pictures are read. The gate test moves a virtual clock, while the picture tests wait in real
 * time.
 */
#include "uvc_camera.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/picture_fixture.h"
#include "device_root.h"
#include "fourcc.h"
#include "media_output_double.h"
#include "systick.h"
#include "systick_clock.h"

namespace {

constexpr uint32_t MJPG = kv_fourcc('M', 'J', 'P', 'G');

// The list has to fit the message's formats array; the longest one used here has three entries.
_Zarkeno_Video_Dev_Msg camera(std::vector<_Zarkeno_Video_Format_Enum> formats) {
  _Zarkeno_Video_Dev_Msg d{};
  d.format_count = int(formats.size());
  for (size_t i = 0; i < formats.size(); ++i) d.formats[i] = formats[i];
  return d;
}

TEST(UvcCameraFormat, ChoiceByKindAndPixelRate) {
  struct Case {
    const char* what;
    std::vector<_Zarkeno_Video_Format_Enum> formats;
    int index;
  };
  // The index is the position in the list, and the rate is width x height x fps. On a tie MJPEG
  // wins over H.264. In the "small YUYV" case 1920x1080 at 10 has the highest rate, 20736000, but
  // is passed over; of the other two, 800x600 at 20 gives 9600000 and beats 640x480 at 30 with
  // 9216000.
  const Case cases[] = {
      {"MJPEG and H.264 at equal rate", {{FOURCC_H264, 1920, 1080, 30}, {MJPG, 1920, 1080, 30}}, 1},
      {"H.264 strictly higher", {{MJPG, 1920, 1080, 30}, {FOURCC_H264, 1920, 1080, 60}}, 1},
      {"the best MJPEG", {{MJPG, 640, 480, 30}, {MJPG, 1280, 720, 30}, {MJPG, 1280, 720, 15}}, 1},
      {"only above 1080p, no small YUYV", {{MJPG, 3840, 2160, 30}, {FOURCC_YUYV, 1920, 1080, 10}}, 0},
      {"small YUYV", {{FOURCC_YUYV, 1920, 1080, 10}, {FOURCC_YUYV, 800, 600, 20}, {FOURCC_YUYV, 640, 480, 30}}, 1},
      {"no entries", {}, -1},
  };
  for (const Case& c : cases) {
    const _Zarkeno_Video_Dev_Msg d = camera(c.formats);
    EXPECT_EQ(kovavesk_uvc_camera_get_adjust_fmt(&d), c.index) << c.what;
  }
}

// A USB device folder with a video node and the class link to it.
void plug(const TempDeviceRoot& root, const std::string& port, int video, const std::string& controller) {
  std::filesystem::create_directories(
      root.prepare("/sys/bus/usb/devices/" + port + "/video4linux/video" + std::to_string(video)));
  const std::string link = root.prepare("/sys/class/video4linux/video" + std::to_string(video));
  // The target is never created, so the link dangles and the controller can be learned only from
  // its text.
  std::filesystem::create_directory_symlink("../../devices/platform/" + controller + "/xhci-hcd.0.auto/usb1/" + port +
                                                "/video4linux/video" + std::to_string(video),
                                            link);
}

void unplug(const TempDeviceRoot& root, const std::string& port, int video) {
  std::filesystem::remove_all(root.prepare("/sys/bus/usb/devices/" + port));
  // Removes the link itself, not its target. It has to go before the same video number can be
  // plugged again, as creating a link that exists fails.
  std::filesystem::remove(root.prepare("/sys/class/video4linux/video" + std::to_string(video)));
}

TEST(UvcCameraDetect, OnlyTheDevicesControllerLowestNode) {
  TempDeviceRoot root;
  uvc_camera_detect_scan();
  EXPECT_EQ(uvc_camera_detect_get_found_devs()->count, 0);
  plug(root, "3-1", 1, "fe900000.dwc3");  // another controller
  uvc_camera_detect_scan();
  EXPECT_EQ(uvc_camera_detect_get_found_devs()->count, 0);
  // The higher number is plugged first, so video2 is found for its number and not for its order of
  // arrival.
  plug(root, "1-1", 4, "fd000000.dwc3");
  plug(root, "1-2", 2, "fd000000.dwc3");
  uvc_camera_detect_scan();
  ASSERT_EQ(uvc_camera_detect_get_found_devs()->count, 1);
  EXPECT_STREQ(uvc_camera_detect_get_found_devs()->dev.node, "/dev/video2");
  EXPECT_EQ(uvc_camera_detect_get_found_devs()->dev.signal, 1);
  unplug(root, "1-1", 4);
  unplug(root, "1-2", 2);
  uvc_camera_detect_scan();
  EXPECT_EQ(uvc_camera_detect_get_found_devs()->count, 0);
  // An earlier find must not linger once the node is gone.
  EXPECT_EQ(uvc_camera_detect_get_found_devs()->dev.signal, 0);
}

// Frames at a camera's rate through the gate; the module is off, so a
// passing frame does no work.
TEST(UvcCameraGate, ThirtyAndSixtyFramesASecond) {
  struct Case {
    int fps;
    int handled;
  };
  // At 30 fps frames are 33333 us apart and every third one passes, 30 / 3 = 10. At 60 fps they
  // are 16666 us apart and every fifth one passes, 60 / 5 = 12. A frame about 66.7 ms after the
  // last handled one is therefore still held back.
  for (const Case c : {Case{30, 10}, Case{60, 12}}) {
    VirtualClock clock(uint32_t(c.fps) * 1000000u);  // later than the last case: no step back
    int handled = 0;
    for (int k = 0; k < c.fps; ++k) {
      if (k > 0) systick_delayUs(1000000 / uint32_t(c.fps));  // the virtual clock moves by the frame time
      char byte = 0;
      handled += kovavesk_uvc_camera_capture_callback(&byte, 1, {MJPG, 1920, 1080, float(c.fps)}) == 1;
    }
    EXPECT_EQ(handled, c.handled) << c.fps;
  }
}

class UvcCameraFrames : public testing::Test {
 protected:
  TempDeviceRoot root;  // no camera: the module's threads stay idle
  ScratchDir dir;
  void SetUp() override {
    output_double().reset();
    kovavesk_uvc_camera_enable(true);
  }
  // Switches the module off before the temporary root and folder are destroyed, also after a
  // failed ASSERT.
  void TearDown() override { kovavesk_uvc_camera_enable(false); }
  std::vector<uint8_t> jpeg(int w, int h) {
    const std::string path = dir.file("f" + std::to_string(w) + ".jpg");
    EXPECT_TRUE(run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=" + std::to_string(w) + "x" +
                         std::to_string(h) + " -frames:v 1 -pix_fmt yuvj422p -f image2 " + path));
    return read_bytes(path);
  }
  std::vector<uint8_t> reference(int w) {
    // The file is found by its width alone, so jpeg() must have run with the same width before.
    const std::string path = dir.file("f" + std::to_string(w) + ".jpg");
    EXPECT_TRUE(run_tool("ffmpeg -hide_banner -y -i " + path +
                         " -vf scale=1920:1080:flags=bilinear:in_range=full:out_range=full -pix_fmt nv12 -f rawvideo " +
                         path + ".nv12"));
    return read_bytes(path + ".nv12");
  }
  // A result of 1 means that the frame passed the gate, not that a good picture came out: the
  // oversized JPEG below returns 1 too.
  int feed(std::vector<uint8_t>& frame, _Zarkeno_Video_Format_Enum f) {
    std::this_thread::sleep_for(std::chrono::milliseconds(70));  // past the rate gate
    return kovavesk_uvc_camera_capture_callback(frame.data(), int(frame.size()), f);
  }
};

TEST_F(UvcCameraFrames, MjpegIntoTheSlotOrScaled) {
  for (const auto& size : {std::pair<int, int>{1920, 1080}, {1280, 720}}) {
    std::vector<uint8_t> frame = jpeg(size.first, size.second);
    // Clears the picture of the previous size, so that entry 0 belongs to this one.
    output_double().reset();
    ASSERT_EQ(feed(frame, {MJPG, uint32_t(size.first), uint32_t(size.second), 30}), 1);
    ASSERT_EQ(output_double().pictureCount(), 1u) << size.first;
    const std::vector<uint8_t> ref = reference(size.first);
    std::lock_guard<std::mutex> l(output_double().lock);
    const ShownPicture& shown = output_double().pictures[0];
    ASSERT_EQ(shown.nv12.size(), ref.size());
    // At 1920 nothing is scaled; 1280x720 passes through two different scalers, so its limit is
    // lower.
    EXPECT_GT(psnr(shown.nv12.data(), ref.data(), ref.size()), size.first == 1920 ? 35.0 : 30.0) << size.first;
  }
}

TEST_F(UvcCameraFrames, AJpegLargerThanAdvertisedIsDropped) {
  // The camera says 1280x720; the frame is 4K: it cannot fit the scratch.
  std::vector<uint8_t> frame = jpeg(3840, 2160);
  ASSERT_EQ(feed(frame, {MJPG, 1280, 720, 30}), 1);
  std::lock_guard<std::mutex> l(output_double().lock);
  // The reserved slot is committed untouched (the double fills it with 0xEE).
  ASSERT_LE(output_double().pictures.size(), 1u);
  // Both outcomes are accepted, no picture or an untouched slot; what must not appear is decoded
  // data.
  if (!output_double().pictures.empty()) {
    EXPECT_EQ(output_double().pictures[0].nv12[0], 0xEE);
  }
}

TEST_F(UvcCameraFrames, YuyvIsConvertedAndScaled) {
  const std::string raw = dir.file("f.yuyv");
  ASSERT_TRUE(
      run_tool("ffmpeg -hide_banner -y -f lavfi -i testsrc2=size=640x480 -frames:v 1 -pix_fmt yuyv422 "
               "-f rawvideo " +
               raw));
  // Raw YUYV takes two bytes a pixel, 614400 here, and has no header, which is why ffmpeg is told
  // the format and size when it reads the file back.
  std::vector<uint8_t> frame = read_bytes(raw);
  ASSERT_EQ(feed(frame, {FOURCC_YUYV, 640, 480, 30}), 1);
  ASSERT_TRUE(run_tool("ffmpeg -hide_banner -y -f rawvideo -pix_fmt yuyv422 -s 640x480 -i " + raw +
                       " -vf scale=1920:1080:flags=bilinear -pix_fmt nv12 -f rawvideo " + raw + ".nv12"));
  const std::vector<uint8_t> ref = read_bytes(raw + ".nv12");
  std::lock_guard<std::mutex> l(output_double().lock);
  ASSERT_EQ(output_double().pictures.size(), 1u);
  ASSERT_EQ(output_double().pictures[0].nv12.size(), ref.size());
  EXPECT_GT(psnr(output_double().pictures[0].nv12.data(), ref.data(), ref.size()), 30.0);
}

}  // namespace
