// Pictures of the audio, record, settings and update pages.
#pragma once
#include <QPainter>
#include <QString>
#include <functional>

// Calls `add` with the path under pic/pic, the size and the drawing of each.
void addPagePictures(
    const std::function<void(const QString&, int, int, std::function<void(QPainter&, const QRectF&)>)>& add);
