#include "output_formats.h"

#include "video_format.h"

namespace panelcore {

QString outputFormatText(int index) {
  if (index < 0 || index >= kVideoFormatRows) return {};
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
