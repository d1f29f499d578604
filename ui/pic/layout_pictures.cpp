/*
 * Hands the caller's `add` function a series of named pictures, each with a pixel size and a
 * closure that paints it. The builder functions in the unnamed namespace paint nothing themselves:
 * they return closures that hold copies of their arguments, so the painting can happen whenever
 * `add` chooses. A closure gets a painter and the picture's rectangle and measures its shapes from
 * that rectangle. Many insets are fixed pixel counts, so they suit the size passed beside them and
 * don't grow with a larger picture. The closures change pen and brush without restoring them.
 */
#include "layout_pictures.h"

#include <QPainterPath>
#include <QString>
#include <cmath>

namespace {

using Draw = std::function<void(QPainter&, const QRectF&)>;

const QColor kLight(255, 255, 255);
const QColor kDim(0x60, 0x64, 0x68);
const QColor kShade(0x30, 0x34, 0x37);

QPen line(const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A transition icon: the outgoing picture dark, the incoming one light,
// in the shape `shape` gives for the frame `f`.
Draw transition(std::function<QPainterPath(const QRectF&)> shape) {
  // `shape` is captured by value because the closure outlives this call. It runs at paint time and
  // gets the inset frame, not the whole picture: 104 x 72 for a picture of 120 x 100.
  return [shape](QPainter& p, const QRectF& r) {
    const QRectF f = r.adjusted(8, 14, -8, -14);
    p.setPen(Qt::NoPen);
    p.setBrush(kShade);
    p.drawRoundedRect(f, 6, 6);
    p.setBrush(QColor(0x00, 0xB5, 0x78));
    // Clipping holds the shape within the frame's bounds. It must be off again before the outline
    // is drawn, since half of the 3 pixel pen lies outside `f` and would be cut away.
    p.setClipRect(f);
    p.drawPath(shape(f));
    p.setClipping(false);
    p.setPen(line(kLight, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(f, 6, 6);
  };
}

QPainterPath rect(const QRectF& r) {
  QPainterPath path;
  path.addRect(r);
  return path;
}

QPainterPath cross(const QRectF& f, double arm) {
  QPainterPath path;
  path.addRect(QRectF(f.center().x() - arm, f.top(), 2 * arm, f.height()));
  path.addRect(QRectF(f.left(), f.center().y() - arm, f.width(), 2 * arm));
  // A painter path fills by the odd-even rule by default, so the square where the two bars overlap
  // would stay empty. Merging them into one outline fills it.
  return path.simplified();
}

// A layout icon: the output frame and the layer window at `w` (fractions of the frame).
Draw layout(QRectF w, bool disabled) {
  return [w, disabled](QPainter& p, const QRectF& r) {
    const QColor c = disabled ? kDim : kLight;
    const QRectF f = r.adjusted(10, 18, -10, -18);
    p.setPen(line(c, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(f, 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(disabled ? kDim : QColor(0x51, 0x93, 0xED));
    // For the window {0.6, 0.6, 0.4, 0.4} on a 120 x 100 picture, `f` is 100 x 64, so the
    // rectangle starts 60 right and 38.4 down, measures 40 x 25.6 and ends exactly in the frame's
    // bottom right corner.
    p.drawRect(QRectF(f.left() + w.x() * f.width(), f.top() + w.y() * f.height(), w.width() * f.width(),
                      w.height() * f.height()));
  };
}

Draw scaleIcon(bool disabled) {
  return [disabled](QPainter& p, const QRectF& r) {
    const QColor c = disabled ? kDim : kLight;
    p.setPen(line(c, 4));
    const QRectF f = r.adjusted(16, 16, -16, -16);
    // The box fills the lower left quarter of `f`, so its top right corner is the centre, where
    // the arrow starts.
    p.drawRect(QRectF(f.left(), f.center().y(), f.width() / 2, f.height() / 2));
    p.drawLine(f.center(), f.topRight());
    p.drawLine(f.topRight(), f.topRight() + QPointF(-f.width() / 4, 0));
    p.drawLine(f.topRight(), f.topRight() + QPointF(0, f.height() / 4));
  };
}

Draw cropIcon(bool disabled) {
  return [disabled](QPainter& p, const QRectF& r) {
    const QColor c = disabled ? kDim : kLight;
    p.setPen(line(c, 4));
    const QRectF f = r.adjusted(18, 18, -18, -18);
    // The two L shapes cross 10 pixels in from the edges of `f`. On a 100 x 100 picture they
    // enclose a 44 pixel square, with their ends sticking out past it.
    p.drawLine(QPointF(f.left() + 10, f.top()), QPointF(f.left() + 10, f.bottom() - 10));
    p.drawLine(QPointF(f.left() + 10, f.bottom() - 10), QPointF(f.right(), f.bottom() - 10));
    p.drawLine(QPointF(f.left(), f.top() + 10), QPointF(f.right() - 10, f.top() + 10));
    p.drawLine(QPointF(f.right() - 10, f.top() + 10), QPointF(f.right() - 10, f.bottom()));
  };
}

Draw power() {
  return [](QPainter& p, const QRectF& r) {
    p.setPen(line(kLight, 6));
    p.setBrush(Qt::NoBrush);
    const QRectF f = r.adjusted(14, 14, -14, -14);
    p.drawArc(f, 120 * 16, -240 * 16);
    p.drawLine(QPointF(f.center().x(), f.top() - 4), f.center());
  };
}

}  // namespace

void addLayoutPictures(const std::function<void(const QString&, int, int, Draw)>& add) {
  // Transition icons.
  add(QStringLiteral("effect_cut.png"), 120, 100, [](QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(kShade);
    p.drawRoundedRect(QRectF(r.left() + 6, r.top() + 20, 48, 60), 6, 6);
    p.setBrush(QColor(0x00, 0xB5, 0x78));
    p.drawRoundedRect(QRectF(r.right() - 54, r.top() + 20, 48, 60), 6, 6);
  });
  add(QStringLiteral("effect_fadeIn.png"), 120, 100, transition([](const QRectF& f) {
        QPainterPath path;
        // Bars and gaps are equally wide: on the 104 pixel frame a bar of about 8.7 pixels starts
        // every 17.3.
        for (int i = 0; i < 6; ++i)
          path.addRect(QRectF(f.left() + i * f.width() / 6, f.top(), f.width() / 12, f.height()));
        return path;
      }));
  // Taking the cross out of the frame leaves four corner blocks of 44 x 28. The next picture fills
  // the cross itself.
  add(QStringLiteral("effect_tenIn.png"), 120, 100,
      transition([](const QRectF& f) { return rect(f).subtracted(cross(f, 8)); }));
  add(QStringLiteral("effect_tenOut.png"), 120, 100, transition([](const QRectF& f) { return cross(f, 8); }));
  add(QStringLiteral("effect_allIn.png"), 120, 100,
      transition([](const QRectF& f) { return rect(f).subtracted(rect(f.adjusted(18, 14, -18, -14))); }));
  add(QStringLiteral("effect_allOut.png"), 120, 100,
      transition([](const QRectF& f) { return rect(f.adjusted(18, 14, -18, -14)); }));
  add(QStringLiteral("effect_circleOut.png"), 120, 100, transition([](const QRectF& f) {
        QPainterPath path;
        path.addEllipse(f.center(), f.height() / 3, f.height() / 3);
        return path;
      }));
  // `adjusted` moves single edges, so pushing only the left edge in by half the width keeps the
  // right half. The next three pictures do the same with the other edges.
  add(QStringLiteral("effect_RightToLeft.png"), 120, 100,
      transition([](const QRectF& f) { return rect(f.adjusted(f.width() / 2, 0, 0, 0)); }));
  add(QStringLiteral("effect_LeftToRight.png"), 120, 100,
      transition([](const QRectF& f) { return rect(f.adjusted(0, 0, -f.width() / 2, 0)); }));
  add(QStringLiteral("effect_BottomToTop.png"), 120, 100,
      transition([](const QRectF& f) { return rect(f.adjusted(0, f.height() / 2, 0, 0)); }));
  add(QStringLiteral("effect_TopToBottom.png"), 120, 100,
      transition([](const QRectF& f) { return rect(f.adjusted(0, 0, 0, -f.height() / 2)); }));
  add(QStringLiteral("effect_Opposite.png"), 120, 100, transition([](const QRectF& f) {
        QPainterPath path;
        // The polygon isn't closed explicitly, but filling joins the last point to the first,
        // which gives the upper left triangle.
        path.addPolygon(QPolygonF({f.topLeft(), f.topRight(), f.bottomLeft()}));
        return path;
      }));
  add(QStringLiteral("effect_CenterVOut.png"), 120, 100,
      transition([](const QRectF& f) { return rect(f.adjusted(f.width() / 3, 0, -f.width() / 3, 0)); }));
  add(QStringLiteral("effect_CenterHOut.png"), 120, 100,
      transition([](const QRectF& f) { return rect(f.adjusted(0, f.height() / 3, 0, -f.height() / 3)); }));
  add(QStringLiteral("effect_IIIright.png"), 120, 100, transition([](const QRectF& f) {
        QPainterPath path;
        // The bands are 30, 50 and 70 percent of the frame's width. The 3 pixels taken off each
        // height separate them.
        for (int i = 0; i < 3; ++i)
          path.addRect(QRectF(f.left(), f.top() + i * f.height() / 3, f.width() * (0.3 + 0.2 * i), f.height() / 3 - 3));
        return path;
      }));

  // Layout tiles and their disabled forms.
  struct Tile {
    // Base name only; a suffix from `kForms` completes it.
    const char* name;
    QRectF window;
  };
  static const Tile kTiles[] = {{"pip_left_top", {0, 0, 0.4, 0.4}},      {"pip_right_top", {0.6, 0, 0.4, 0.4}},
                                {"pip_left_bottom", {0, 0.6, 0.4, 0.4}}, {"pip_right_bottom", {0.6, 0.6, 0.4, 0.4}},
                                {"pip_center", {0.3, 0.3, 0.4, 0.4}},    {"pip_replace", {0, 0, 1, 1}},
                                {"pip_double", {0.05, 0.25, 0.42, 0.5}}};
  static const char* const kForms[2] = {".png", "_dis.png"};
  // `d` picks both the suffix and the greyed drawing, so the order of `kForms` must match the `d
  // == 1` test.
  for (const Tile& tile : kTiles)
    for (int d = 0; d < 2; ++d)
      add(QLatin1String(tile.name) + QLatin1String(kForms[d]), 120, 100, layout(tile.window, d == 1));
  add(QStringLiteral("pip_scale.png"), 100, 100, scaleIcon(false));
  add(QStringLiteral("pip_scale_dis.png"), 100, 100, scaleIcon(true));
  add(QStringLiteral("pip_crop.png"), 100, 100, cropIcon(false));
  add(QStringLiteral("pip_crop_dis.png"), 100, 100, cropIcon(true));

  add(QStringLiteral("cutout_power.png"), 80, 80, power());
  add(QStringLiteral("menu_general_current.png"), 40, 40, [](QPainter& p, const QRectF& r) {
    p.setPen(line(QColor(0x00, 0xB5, 0x78), 6));
    p.drawLine(QPointF(r.left() + 8, r.center().y()), QPointF(r.center().x() - 2, r.bottom() - 10));
    p.drawLine(QPointF(r.center().x() - 2, r.bottom() - 10), QPointF(r.right() - 6, r.top() + 8));
  });

  // The panel drawing of the key-colour page.
  add(QStringLiteral("colorKeyBack.png"), 900, 420, [](QPainter& p, const QRectF& r) {
    p.setPen(line(kDim, 3));
    p.setBrush(QColor(0x1C, 0x1E, 0x20));
    p.drawRoundedRect(r.adjusted(4, 4, -4, -4), 24, 24);
  });
  add(QStringLiteral("colorKeyHDMI.png"), 60, 60, [](QPainter& p, const QRectF& r) {
    p.setPen(line(kLight, 4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(10, 18, -10, -18), 4, 4);
  });
}
