// The QR-code provider: a real QR symbol of the text, scaled to the request.
#include <gtest/gtest.h>
#include <qrencode.h>

#include "qrcode_maker.h"

namespace {

// True when the 7x7 finder pattern (dark ring, light ring, dark 3x3 core) sits at
// module (mx, my) of an image with `scale` pixels a module.
bool finderAt(const QImage& image, int mx, int my, int scale) {
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) {
      const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
      const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      const bool dark = qGray(image.pixel((mx + x) * scale + scale / 2, (my + y) * scale + scale / 2)) < 128;
      if (dark != (ring || core)) return false;
    }
  }
  return true;
}

struct Case {
  const char* text;
  int requestedWidth;
};

class QRCodeTest : public ::testing::TestWithParam<Case> {};

TEST_P(QRCodeTest, DrawsTheSymbolWithQuietZoneAtTheRequestedScale) {
  QRCodeMaker maker;
  QSize size;
  QImage image = maker.requestImage(GetParam().text, &size, QSize(GetParam().requestedWidth, 0));
  ASSERT_FALSE(image.isNull());
  QRcode* code = QRcode_encodeString(GetParam().text, 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  ASSERT_NE(code, nullptr);
  const int modules = code->width + 2 * QRCodeMaker::kQuietModules;
  const int wanted = GetParam().requestedWidth > 0 ? GetParam().requestedWidth : QRCodeMaker::kDefaultWidth;
  const int scale = std::max(1, wanted / modules);
  EXPECT_EQ(size, QSize(modules * scale, modules * scale));
  EXPECT_LE(size.width(), std::max(wanted, modules));
  const int q = QRCodeMaker::kQuietModules, far = code->width - 7 + q;
  EXPECT_TRUE(finderAt(image, q, q, scale));
  EXPECT_TRUE(finderAt(image, far, q, scale));
  EXPECT_TRUE(finderAt(image, q, far, scale));
  EXPECT_FALSE(finderAt(image, far, far, scale));  // QR has no fourth finder
  for (int x = 0; x < image.width(); ++x) ASSERT_EQ(qGray(image.pixel(x, 0)), 255) << "quiet zone at " << x;
  QRcode_free(code);
}

INSTANTIATE_TEST_SUITE_P(Texts, QRCodeTest,
                         ::testing::Values(Case{"rtmp://127.0.0.1/live/stream", 260}, Case{"a", 0},
                                           Case{"http://127.0.0.1:8080/watch?id=12345&x=y", 520},
                                           Case{"small request", 10}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return "text" + std::to_string(info.index);
                         });

TEST(QRCodeMakerTest, EmptyTextGivesNullImage) {
  QRCodeMaker maker;
  QSize size(1, 1);
  EXPECT_TRUE(maker.requestImage("", &size, QSize()).isNull());
  EXPECT_TRUE(size.isEmpty());
}

// A screen's sourceSize far beyond any screen must not make the provider ask
// for gigabytes: the drawing is capped and still a whole symbol.
TEST(QRCodeMakerTest, HugeRequestIsCapped) {
  QRCodeMaker maker;
  QSize size;
  QImage image = maker.requestImage("rtmp://a", &size, QSize(200000, 200000));
  ASSERT_FALSE(image.isNull());
  EXPECT_LE(size.width(), QRCodeMaker::kMaxWidth);
  EXPECT_EQ(size.width(), size.height());
  EXPECT_GT(size.width(), QRCodeMaker::kMaxWidth / 2);
}

TEST(QRCodeMakerTest, DifferentTextsGiveDifferentSymbols) {
  QRCodeMaker maker;
  QSize size;
  EXPECT_NE(maker.requestImage("rtmp://a", &size, QSize()), maker.requestImage("rtmp://b", &size, QSize()));
}

}  // namespace
