#include "output_formats.h"

#include "video_format.h"

namespace panelcore {
namespace {

// The screens offer "3840x1080@30", which the switcher has no row of: it
// runs that output as its 3840x1080 row at 60.
constexpr int kWideRow = 91;
const char* const kWideText = "3840x1080@30";

}  // namespace

QString outputFormatText(int index) {
  if (index < 0 || index >= kVideoFormatRows) return {};
  if (index == kWideRow) return QLatin1String(kWideText);
  QString name = QLatin1String(VideoFormatTable[index].name);  // "1920x1080x60"
  const int rate = name.lastIndexOf(QLatin1Char('x'));
  if (rate > 0) name[rate] = QLatin1Char('@');
  return name;
}

int outputFormatIndex(const QString& text) {
  for (int i = 0; i < kVideoFormatRows; ++i)
    if (outputFormatText(i) == text) return i;
  return -1;
}

}  // namespace panelcore
