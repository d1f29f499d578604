// The image-show object, its providers and their lifetimes.
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QTest>
#include <memory>

#include "panelcore_probe.h"
#include "test_app.h"
#include "uiproc_image_show.h"
#include "uiproc_objects.h"

namespace {

// Pushes synthetic pictures into UiprocImageShow and reads them back through the image providers
// it creates. A picture is packed RGB, three bytes a pixel with no row padding, and its provider
// index decides which provider serves it and which refresh signal, if one exists, is emitted. The
// tests own the providers they create, except where a QQmlEngine takes them over, and both orders
// of destruction are covered. The last test takes its pictures from the engine's multiview instead
// and has to run the event loop for them.
std::vector<unsigned char> frame(int w, int h, unsigned char seed) {
  std::vector<unsigned char> rgb(size_t(w) * h * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(seed + i * 7);
  return rgb;
}

TEST(ImageShowTest, ProvidersAreNamedInRegistrationOrder) {
  const char* ids[] = {"MyAllMainCodeImg", "MyMainCodeImg", "MySubCodeImg",  "MySub1CodeImg", "MySub2CodeImg",
                       "MySub3CodeImg",    "MySub4CodeImg", "MySub5CodeImg", "MySub6CodeImg"};
  // The bound comes from the class and the names from this test, so ids has to grow together with
  // kProviders.
  for (int i = 0; i < UiprocImageShow::kProviders; ++i) EXPECT_STREQ(UiprocImageShow::providerId(i), ids[i]);
  EXPECT_EQ(UiprocImageShow::providerId(9), nullptr);
}

TEST(ImageShowTest, BlackPictureOfItsSizeBeforeTheFirstFrame) {
  UiprocImageShow show;
  std::unique_ptr<QQuickImageProvider> pgm(show.createProvider(2));
  QSize size;
  // The invalid QSize asks for no scaling. The id does not pick the picture: these tests pass 42,
  // 1 and x and expect whatever the provider's index holds.
  QImage image = pgm->requestImage("42", &size, QSize());
  EXPECT_EQ(size, QSize(744, 420));
  EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 0));
}

TEST(ImageShowTest, FrameReachesItsProviderAndEmitsItsRefresh) {
  UiprocImageShow show;
  int allMain = 0, sub5 = 0;
  QObject::connect(&show, &UiprocImageShow::callRefreshAllMainImg, [&] { ++allMain; });
  QObject::connect(&show, &UiprocImageShow::callRefreshSub5Img, [&] { ++sub5; });
  std::unique_ptr<QQuickImageProvider> all(show.createProvider(0));
  std::unique_ptr<QQuickImageProvider> other(show.createProvider(7));
  auto rgb = frame(33, 5, 1);  // odd width: rows are not 4-byte aligned in a QImage
  show.showFrame(0, rgb.data(), 33, 5);
  // No event loop has run since showFrame, so the signal has to be emitted within that call.
  EXPECT_EQ(allMain, 1);
  EXPECT_EQ(sub5, 0);
  QSize size;
  QImage image = all->requestImage("1", &size, QSize());
  ASSERT_EQ(size, QSize(33, 5));
  // Rows are compared one by one because the strides differ: a source row is 33 * 3 = 99 bytes,
  // while QImage pads its row to 100. Row 2 starts at byte 198 in rgb but at 200 in the image.
  for (int y = 0; y < 5; ++y)
    ASSERT_EQ(0, memcmp(image.constScanLine(y), rgb.data() + y * 33 * 3, 33 * 3)) << "row " << y;
  EXPECT_EQ(other->requestImage("1", &size, QSize()).size(), QSize(364, 204));  // untouched
}

TEST(ImageShowTest, ProviderWithoutRefreshSignalStillServesFrames) {
  UiprocImageShow show;
  std::unique_ptr<QQuickImageProvider> sixth(show.createProvider(8));
  auto rgb = frame(4, 4, 9);
  show.showFrame(8, rgb.data(), 4, 4);
  QSize size;
  EXPECT_EQ(sixth->requestImage("x", &size, QSize()).pixel(0, 0), qRgb(rgb[0], rgb[1], rgb[2]));
}

TEST(ImageShowTest, RejectsBadFrames) {
  UiprocImageShow show;
  int refreshes = 0;
  QObject::connect(&show, &UiprocImageShow::callRefreshMainImg, [&] { ++refreshes; });
  auto rgb = frame(2, 2, 0);
  show.showFrame(1, nullptr, 2, 2);
  show.showFrame(1, rgb.data(), 0, 2);
  // Index 9 is one past the last provider. The two calls before it use a valid index, whose signal
  // is the one counted, so only the null data and the zero width can keep them from refreshing.
  show.showFrame(9, rgb.data(), 2, 2);
  EXPECT_EQ(refreshes, 0);
}

TEST(ImageShowTest, ProviderOutlivesTheImageShowObject) {
  std::unique_ptr<QQuickImageProvider> provider;
  auto rgb = frame(8, 2, 3);
  {
    UiprocImageShow show;
    provider.reset(show.createProvider(1));
    show.showFrame(1, rgb.data(), 8, 2);
  }
  QSize size;
  // The size of the shown frame, not that of the black default, proves that the provider keeps the
  // picture alive without the object that made it.
  EXPECT_EQ(provider->requestImage("1", &size, QSize()).size(), QSize(8, 2));
}

TEST(ImageShowTest, ImageShowObjectOutlivesTheEngineThatOwnsItsProviders) {
  ensureTestApp();
  UiprocImageShow show;
  {
    QQmlEngine engine;
    // addImageProvider hands ownership to the engine, which deletes the providers at the end of
    // this block. The showFrame call below must therefore not depend on any of them still
    // existing.
    for (int i = 0; i < UiprocImageShow::kProviders; ++i)
      engine.addImageProvider(UiprocImageShow::providerId(i), show.createProvider(i));
  }
  auto rgb = frame(2, 2, 5);
  int refreshes = 0;
  QObject::connect(&show, &UiprocImageShow::callRefreshSub1Img, [&] { ++refreshes; });
  show.showFrame(3, rgb.data(), 2, 2);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(UiprocImageShow::current(), &show);
}

// The feeds show what the engine's multiview rings hand out, cut by the pop
// mode: the whole picture in mode 2, the preset window in mode 1.
TEST(ImageShowTest, FeedsShowTheEnginePictures) {
  ensureTestApp();
  UiprocImageShow show;
  CUiproGetImageShareData_Desktop feeds;
  struct Case {
    int mode;
    int provider;
    QSize size;
    QRgb colour;
  };
  for (const Case& c : {Case{2, 0, {1920, 1080}, qRgb(200, 30, 30)}, Case{1, 1, {744, 420}, qRgb(30, 40, 220)}}) {
    SCOPED_TRACE(c.mode);
    int refreshes = 0;
    auto connection = QObject::connect(
        &show, c.mode == 2 ? &UiprocImageShow::callRefreshAllMainImg : &UiprocImageShow::callRefreshMainImg,
        [&] { ++refreshes; });
    feeds.setZarkenoPopMode(c.mode);
    if (c.mode == 2)
      feeds.getShareImageAllData();
    else
      feeds.getShareImageData();
    // Running the event loop before anything is fed shows that a refresh comes only with a new
    // picture, so the count below cannot stem from an old one.
    QTest::qWait(200);
    EXPECT_EQ(refreshes, 0) << "no picture waits in the engine";
    // Feeds a picture every 100 ms until the first refresh, for about four seconds at most.
    for (int i = 0; i < 40 && refreshes == 0; ++i) {
      PanelcoreProbe::instance().feedMultiviewFrame(qRed(c.colour), qGreen(c.colour), qBlue(c.colour));
      QTest::qWait(100);
    }
    ASSERT_GT(refreshes, 0);
    // Created only after the picture arrived, so a late provider must serve the current picture
    // too.
    std::unique_ptr<QQuickImageProvider> provider(show.createProvider(c.provider));
    QSize size;
    const QImage image = provider->requestImage("1", &size, QSize());
    EXPECT_EQ(size, c.size);
    const QRgb got = image.pixel(size.width() / 2, size.height() / 2);
    // The colour may shift on its way through the engine, so each channel has a margin: a red of
    // 200 passes from 188 to 212.
    EXPECT_NEAR(qRed(got), qRed(c.colour), 12);
    EXPECT_NEAR(qGreen(got), qGreen(c.colour), 12);
    EXPECT_NEAR(qBlue(got), qBlue(c.colour), 12);
    feeds.stopShareImageData();
    // The lambda refers to refreshes, which ends with this round, while show lives on; a
    // connection left in place would write to a dead variable.
    QObject::disconnect(connection);
  }
}

}  // namespace
