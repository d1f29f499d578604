#include "uiproc_objects.h"

#include <algorithm>

#include "castkit_api.h"
#include "uiproc_image_show.h"

namespace {

constexpr int kFeedIntervalMs = 80;  // the multiview capture's frame pace: the feeds never go faster

// The picture the stand-in feeds show: eight colour bars.
std::vector<unsigned char> testPicture(int width, int height) {
  static const unsigned char bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                           {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {16, 16, 16}};
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    unsigned char* line = rgb.data() + size_t(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const unsigned char* c = bars[x * 8 / width];
      line[x * 3] = c[0];
      line[x * 3 + 1] = c[1];
      line[x * 3 + 2] = c[2];
    }
  }
  return rgb;
}

const QSize kFeedSize[CUiproGetImageShareData_Desktop::kFeeds] = {{1920, 1080}, {744, 420}, {744, 420}, {364, 204},
                                                                  {364, 204},   {364, 204}, {364, 204}, {364, 204}};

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
  for (int i = 0; i < kFeeds; ++i) {
    if (!(feeds_ & (1u << i))) continue;
    if (pictures_[i].empty()) pictures_[i] = testPicture(kFeedSize[i].width(), kFeedSize[i].height());
    show->showFrame(i, pictures_[i].data(), kFeedSize[i].width(), kFeedSize[i].height());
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
