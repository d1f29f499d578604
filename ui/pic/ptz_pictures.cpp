/*
 * Supplies the pan and tilt control pictures as closures passed to the caller's `add` with a name
 * and size. One chevron, turned to a given angle, serves every direction in both colours, while
 * the other symbols are drawn upright. Stroke widths are mostly fractions of the picture's width,
 * so those shapes scale with it.
 */
#include "ptz_pictures.h"

#include <QPainterPath>
#include <cmath>

namespace {

const QColor kLight(255, 255, 255);
const QColor kBlue(0x2E, 0x8B, 0xFF);
const QColor kGrey(0x80, 0x84, 0x88);

QPen line(const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A chevron pointing at angle `degrees` (0 right, 90 down) about the centre.
void arrow(QPainter& p, const QRectF& r, double degrees, const QColor& c) {
  p.save();
  // The origin must move to the centre before the turn, or the chevron would swing round the
  // picture's corner. Positive angles turn clockwise because y grows downwards: 225 makes the
  // right-pointing chevron point up and left.
  p.translate(r.center());
  p.rotate(degrees);
  const double s = r.width() * 0.22;
  p.setPen(line(c, r.width() / 10));
  p.drawPolyline(QPolygonF({QPointF(-s * 0.6, -s), QPointF(s * 0.6, 0), QPointF(-s * 0.6, s)}));
  p.restore();
}

void magnifier(QPainter& p, const QRectF& r) {
  p.setPen(line(kLight, r.width() / 12));
  const double d = r.width() * 0.5;
  p.drawEllipse(QRectF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.15, d, d));
  // The handle starts on the rim: the lens centre is at 0.4 with radius 0.25, and the point at
  // 0.58, 0.58 is about 0.255 away.
  p.drawLine(QPointF(r.left() + r.width() * 0.58, r.top() + r.height() * 0.58),
             QPointF(r.right() - r.width() * 0.15, r.bottom() - r.height() * 0.15));
}

// An open ring, turned by the overlay while the search runs.
void spinner(QPainter& p, const QRectF& r) {
  p.setPen(line(kLight, r.width() / 10));
  // The ring shares the picture's centre, so it stays in place when turned about it.
  p.drawArc(r.adjusted(8, 8, -8, -8), 30 * 16, 300 * 16);
}

void plus(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(line(c, r.width() / 12));
  p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.25),
             QPointF(r.center().x(), r.bottom() - r.height() * 0.25));
  p.drawLine(QPointF(r.left() + r.width() * 0.25, r.center().y()),
             QPointF(r.right() - r.width() * 0.25, r.center().y()));
}

}  // namespace

void addPtzPictures(
    const std::function<void(const QString&, int, int, std::function<void(QPainter&, const QRectF&)>)>& add) {
  // The pad's arrows by name and direction, each with its pressed (blue) form.
  const struct {
    const char* name;
    double degrees;
  } arrows[] = {{"ptz_lt", 225}, {"ptz_t", 270},  {"ptz_rt", 315}, {"ptz_l", 180},
                {"ptz_r", 0},    {"ptz_lb", 135}, {"ptz_b", 90},   {"ptz_rb", 45}};
  for (const auto& a : arrows) {
    // Copied out so that the closures hold a plain number and not a reference into the local
    // table.
    const double degrees = a.degrees;
    add(QStringLiteral("%1.png").arg(QLatin1String(a.name)), 60, 60,
        [degrees](QPainter& p, const QRectF& r) { arrow(p, r, degrees, kLight); });
    add(QStringLiteral("%1_blue.png").arg(QLatin1String(a.name)), 60, 60,
        [degrees](QPainter& p, const QRectF& r) { arrow(p, r, degrees, kBlue); });
  }
  // Home: a ring with a dot.
  add(QStringLiteral("ptz_reset.png"), 60, 60, [](QPainter& p, const QRectF& r) {
    p.setPen(line(kLight, 5));
    p.drawEllipse(r.adjusted(14, 14, -14, -14));
    p.setPen(Qt::NoPen);
    p.setBrush(kLight);
    p.drawEllipse(r.center(), 5, 5);
  });
  add(QStringLiteral("ptz_search.png"), 60, 60, magnifier);
  add(QStringLiteral("ptz_searching.png"), 80, 80, spinner);
  // An empty preset tile.
  add(QStringLiteral("ptz_add_black.png"), 120, 120, [](QPainter& p, const QRectF& r) { plus(p, r, kGrey); });
}
