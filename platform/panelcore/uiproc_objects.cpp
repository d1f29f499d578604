#include "uiproc_objects.h"

#include <algorithm>

#include "castkit_api.h"
#include "uiproc_image_show.h"

namespace {

constexpr int kFeedIntervalMs = 80;  // the multiview capture's frame pace: the feeds never go faster

// The largest picture a feed pops: the whole multiview, RGB.
constexpr size_t kMaxFrameBytes = size_t(1920) * 1080 * 3;

// Pops the newest waiting picture of feed `provider` into `buffer`: 1
// preset, 2 programme, 3-7 thumbnails 1-5. Returns its byte count, 0 when
// none waits.
int popNewest(int provider, std::unique_ptr<unsigned char[]>& buffer, int& width, int& height) {
  if (!buffer) buffer.reset(new unsigned char[kMaxFrameBytes]);  // pages are touched only as pictures fill them
  char* out = reinterpret_cast<char*>(buffer.get());
  int bytes = 0, fourcc = 0;
  for (;;) {
    int w = 0, h = 0, n = 0;
    if (provider == 1)
      n = castkit_qt_display_pop_pst_image(out, &w, &h, &fourcc);
    else if (provider == 2)
      n = castkit_qt_display_pop_pgm_image(out, &w, &h, &fourcc);
    else
      n = castkit_qt_display_pop_one_channel_pvw_image(provider - 3, out, &w, &h, &fourcc);
    if (n <= 0) break;
    // An older picture still waiting is dropped: the screen shows the newest.
    bytes = n;
    width = w;
    height = h;
  }
  return bytes;
}

// The whole multiview goes from the engine's ring slot straight into its
// picture, without a copy in between. Each waiting picture is stored over
// the one before, and the screens are told once.
void deliverWholeMultiview(UiprocImageShow* show) {
  bool stored = false;
  for (;;) {
    char* data = nullptr;
    int width = 0, height = 0, fourcc = 0;
    const int bytes = castkit_qt_display_pop_all_pvw_image_start(&data, &width, &height, &fourcc);
    if (bytes <= 0) break;
    if (data && int64_t(width) * height * 3 <= bytes) {
      show->storeFrame(0, reinterpret_cast<const unsigned char*>(data), width, height);
      stored = true;
    }
    castkit_qt_display_pop_all_pvw_image_end();
  }
  if (stored) show->refresh(0);
}

}  // namespace

void CUiproGetImageShareData_Desktop::startFeed(const char* member, int provider) {
  call(member);
  feeds_ |= 1u << provider;
  if (!timer_.isActive()) {
    connect(&timer_, &QTimer::timeout, this, &CUiproGetImageShareData_Desktop::deliver, Qt::UniqueConnection);
    timer_.start(interval_);
  }
}

void CUiproGetImageShareData_Desktop::stopShareImageData() {
  call("stopShareImageData");
  feeds_ = 0;
  timer_.stop();
}

void CUiproGetImageShareData_Desktop::deliver() {
  UiprocImageShow* show = UiprocImageShow::current();
  if (!show) return;
  if (feeds_ & 1u) deliverWholeMultiview(show);
  for (int i = 1; i < kFeeds; ++i) {
    if (!(feeds_ & (1u << i))) continue;
    int width = 0, height = 0;
    const int bytes = popNewest(i, pictures_[i], width, height);
    if (bytes > 0 && int64_t(width) * height * 3 <= bytes) show->showFrame(i, pictures_[i].get(), width, height);
  }
}

void CUiproGetImageShareData_Desktop::setSpeed(int microseconds) {
  call("setSpeed", {microseconds});
  interval_ = std::max(kFeedIntervalMs, microseconds / 1000);
  if (timer_.isActive()) timer_.start(interval_);
}

void CUiproGetImageShareData_Desktop::setZarkenoPopMode(int mode) {
  call("setZarkenoPopMode", {mode});
  castkit_qt_display_set_mode_crop_pvw_image(mode);
}
