// The image-show object ("CodeImage" in QML): nine picture providers, one per
// engine picture, and a refresh signal per provider that tells the screens to
// ask their provider again. Providers share each picture slot with this object,
// so neither outliving the other leaves a dangling pointer; the engine owns the
// providers once they are registered.
#pragma once
#include <QImage>
#include <QPointer>
#include <QQuickImageProvider>
#include <memory>
#include <mutex>
#include <vector>

#include "uiproc_object.h"

// One picture: RGB bytes (3 per pixel, rows packed) of the last frame.
struct ImageSlot {
  std::mutex mutex;
  std::vector<unsigned char> rgb;
  int width = 0;
  int height = 0;
  QSize nominal;     // size shown until the first frame arrives (black)
  int requests = 0;  // pictures handed to the screens so far
};

class UiprocImageProvider : public QQuickImageProvider {
 public:
  explicit UiprocImageProvider(std::shared_ptr<ImageSlot> slot);
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

 private:
  std::shared_ptr<ImageSlot> slot_;
};

class UiprocImageShow : public UiprocObject {
  Q_OBJECT
  Q_PROPERTY(int screenCount READ screenCount WRITE setScreenCount NOTIFY screenCountChanged)
 public:
  static constexpr int kProviders = 9;
  // Providers in registration order: whole multiview, preset, programme,
  // thumbnails 1-5, and one no screen reads.
  static const char* providerId(int index);

  explicit UiprocImageShow(QObject* parent = nullptr);
  ~UiprocImageShow() override;
  // The image-show object of the program, while it lives (the feeds draw into it).
  static UiprocImageShow* current();

  // A new provider for picture `index`; the caller (the QML engine) owns it.
  QQuickImageProvider* createProvider(int index) const;
  // Stores a copy of one RGB frame for picture `index` and emits its refresh signal.
  void showFrame(int index, const unsigned char* rgb, int width, int height);
  // The two halves of showFrame: store without telling the screens, then tell them.
  void storeFrame(int index, const unsigned char* rgb, int width, int height);
  void refresh(int index);

  // How many pictures provider `index` has handed out (a covered screen asks none).
  Q_INVOKABLE int requests(int index) const;

  int screenCount() const { return screenCount_; }
  void setScreenCount(int count);

 signals:
  void callRefreshAllMainImg();
  void callRefreshMainImg();
  void callRefreshSubImg();
  void callRefreshSub1Img();
  void callRefreshSub2Img();
  void callRefreshSub3Img();
  void callRefreshSub4Img();
  void callRefreshSub5Img();
  void screenCountChanged();

 private:
  std::shared_ptr<ImageSlot> slots_[kProviders];
  int screenCount_ = 0;
};
