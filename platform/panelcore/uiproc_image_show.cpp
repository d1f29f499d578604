/*
 * Carries RGB frames from the feeds to the QML screens. storeFrame copies a frame into the slot of
 * its index, refresh emits the signal kInfo lists for that index, and a screen that then asks its
 * provider gets a fresh QImage built from the slot. One index from 0 to 8 ties slot, provider id
 * and signal together, and calls with an index outside that range do nothing. Each slot's mutex
 * guards its pixels, size and request count.
 */
#include "uiproc_image_show.h"

#include <cstring>

namespace {

struct ProviderInfo {
  const char* id;
  void (UiprocImageShow::*refresh)();
  QSize nominal;
};

const ProviderInfo kInfo[UiprocImageShow::kProviders] = {
    {"MyAllMainCodeImg", &UiprocImageShow::callRefreshAllMainImg, {1920, 1080}},
    {"MyMainCodeImg", &UiprocImageShow::callRefreshMainImg, {744, 420}},
    {"MySubCodeImg", &UiprocImageShow::callRefreshSubImg, {744, 420}},
    {"MySub1CodeImg", &UiprocImageShow::callRefreshSub1Img, {364, 204}},
    {"MySub2CodeImg", &UiprocImageShow::callRefreshSub2Img, {364, 204}},
    {"MySub3CodeImg", &UiprocImageShow::callRefreshSub3Img, {364, 204}},
    {"MySub4CodeImg", &UiprocImageShow::callRefreshSub4Img, {364, 204}},
    {"MySub5CodeImg", &UiprocImageShow::callRefreshSub5Img, {364, 204}},
    {"MySub6CodeImg", nullptr, {364, 204}},
};

// A QPointer turns null when the object is destroyed, so current() then returns null instead of a
// stale pointer. A later object takes the place of an earlier one.
QPointer<UiprocImageShow> g_current;

}  // namespace

UiprocImageProvider::UiprocImageProvider(std::shared_ptr<ImageSlot> slot)
    : QQuickImageProvider(QQuickImageProvider::Image), slot_(std::move(slot)) {}

QImage UiprocImageProvider::requestImage(const QString&, QSize* size, const QSize&) {
  // Qt may call this from an image loading thread, so the pixels are copied out while a new frame
  // cannot replace them.
  std::lock_guard<std::mutex> lock(slot_->mutex);
  ++slot_->requests;
  QImage image;
  if (slot_->rgb.empty()) {
    image = QImage(slot_->nominal, QImage::Format_RGB888);
    image.fill(Qt::black);
  } else {
    image = QImage(slot_->width, slot_->height, QImage::Format_RGB888);
    const int row = slot_->width * 3;
    // QImage pads rows to a multiple of 4 bytes, while slot rows are packed. A width of 364 gives
    // 1092 bytes and one copy will do; 365 gives 1095, padded to 1096, and needs a copy per row.
    if (image.bytesPerLine() == row) {
      std::memcpy(image.bits(), slot_->rgb.data(), slot_->rgb.size());
    } else {
      for (int y = 0; y < slot_->height; ++y) std::memcpy(image.scanLine(y), slot_->rgb.data() + y * row, row);
    }
  }
  if (size) *size = image.size();
  return image;
}

int UiprocImageShow::requests(int index) const {
  if (index < 0 || index >= kProviders) return 0;
  std::lock_guard<std::mutex> lock(slots_[index]->mutex);
  return slots_[index]->requests;
}

const char* UiprocImageShow::providerId(int index) {
  return index >= 0 && index < kProviders ? kInfo[index].id : nullptr;
}

UiprocImageShow::UiprocImageShow(QObject* parent) : UiprocObject("UiprocImageShow", parent) {
  for (int i = 0; i < kProviders; ++i) {
    slots_[i] = std::make_shared<ImageSlot>();
    slots_[i]->nominal = kInfo[i].nominal;
  }
  g_current = this;
}

UiprocImageShow::~UiprocImageShow() = default;

UiprocImageShow* UiprocImageShow::current() { return g_current.data(); }

QQuickImageProvider* UiprocImageShow::createProvider(int index) const {
  if (index < 0 || index >= kProviders) return nullptr;
  return new UiprocImageProvider(slots_[index]);
}

void UiprocImageShow::showFrame(int index, const unsigned char* rgb, int width, int height) {
  if (index < 0 || index >= kProviders || !rgb || width <= 0 || height <= 0) return;
  // storeFrame has released the slot's mutex by the time the signal goes out. Emitting under the
  // lock would deadlock if a directly connected receiver asked for the picture at once.
  storeFrame(index, rgb, width, height);
  refresh(index);
}

void UiprocImageShow::storeFrame(int index, const unsigned char* rgb, int width, int height) {
  if (index < 0 || index >= kProviders || !rgb || width <= 0 || height <= 0) return;
  std::lock_guard<std::mutex> lock(slots_[index]->mutex);
  slots_[index]->rgb.assign(rgb, rgb + size_t(width) * height * 3);
  slots_[index]->width = width;
  slots_[index]->height = height;
}

void UiprocImageShow::refresh(int index) {
  if (index >= 0 && index < kProviders && kInfo[index].refresh) emit(this->*kInfo[index].refresh)();
}

void UiprocImageShow::setScreenCount(int count) {
  if (count == screenCount_) return;
  screenCount_ = count;
  emit screenCountChanged();
}
