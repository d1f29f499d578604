// Draws the pictures of the screens (PNG files under "qrc:/pic/pic/") and the
// resource file that lists them: draw_pictures <output folder>.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cmath>
#include <functional>
#include <vector>

#include "layout_pictures.h"
#include "page_pictures.h"
#include "ptz_pictures.h"

namespace {

// Each picture is painted into its own transparent in-memory image, saved as a PNG under the
// output folder and entered in a resource list beside it. A table pairs a name and a pixel size
// with a paint function. main() walks that table with one drawing lambda and then hands the same
// lambda to the layout, PTZ and page modules, so their pictures go through the same steps into the
// same list. Since every image gets a fresh QPainter, the helpers may leave pen and brush changed
// behind them, and some rely on the painter starting without a brush.
const QColor kWhite(255, 255, 255);
const QColor kGreen(0x00, 0xB5, 0x78);
const QColor kGrey(0xA0, 0xA0, 0xA4);

// One row of the table. The name serves both as the file's place below pic/ and as its alias in
// the resource list. The std::function takes a plain helper whose signature already fits, such as
// house, or a lambda that fixes the extra arguments of a helper such as chevron.
struct Picture {
  const char* name;  // path under pic/pic
  int width, height;
  // Called with the rectangle (0, 0, width, height), on a cleared image and with antialiasing
  // switched on.
  std::function<void(QPainter&, const QRectF&)> draw;
};

// The width is in image pixels, because the drawing starts unscaled. The round cap matters beyond
// looks: drawPoint with this pen gives a round dot as wide as the pen, which the warning signs use
// under their stroke.
QPen pen(const QColor& c, double width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// The backgrounds are smooth gradients, drawn small: the window stretches
// them over the screen, and a small picture decodes in a fraction of the time.
void background(QPainter& p, const QRectF& r, bool home) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(0x1A, 0x1C, 0x1E));
  g.setColorAt(1, QColor(0x0F, 0x0F, 0x0F));
  p.fillRect(r, g);
  if (!home) return;
  // A lighter band behind the menu and the navigation buttons.
  QLinearGradient band(r.topLeft(), r.topRight());
  band.setColorAt(0, QColor(255, 255, 255, 0));
  // An alpha of 8 out of 255 is about 3 percent white, blended over the vertical gradient just
  // painted. At the top right corner the red value 26 becomes about 33, and it fades to no change
  // at the left edge.
  band.setColorAt(1, QColor(255, 255, 255, 8));
  p.fillRect(r, band);
}

// Draws the roof as an open line and the walls as a rectangle that starts a little above the eaves
// (45 against 50 percent of the height). No brush is set, so both stay outlines only while the
// painter still has its initial empty brush.
void house(QPainter& p, const QRectF& r) {
  p.setPen(pen(kWhite, r.width() / 14));
  QPainterPath path;
  const double w = r.width(), h = r.height();
  path.moveTo(r.left() + w * 0.15, r.top() + h * 0.5);
  path.lineTo(r.center().x(), r.top() + h * 0.15);
  path.lineTo(r.right() - w * 0.15, r.top() + h * 0.5);
  p.drawPath(path);
  p.drawRect(QRectF(r.left() + w * 0.27, r.top() + h * 0.45, w * 0.46, h * 0.4));
}

void tiles(QPainter& p, const QRectF& r) {
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  // The tile side and the gap both come from the width, which keeps the tiles square. At 80x80 the
  // side is 25.6 and the gap 6.4, so a row runs from 11.2 to 68.8 and leaves equal margins.
  const double s = r.width() * 0.32, gap = r.width() * 0.08, x0 = r.left() + r.width() * 0.14;
  // i % 2 picks the column and i / 2 the row, so the order is top left, top right, bottom left,
  // bottom right.
  for (int i = 0; i < 4; ++i)
    p.drawRoundedRect(QRectF(x0 + (i % 2) * (s + gap), r.top() + r.height() * 0.14 + (i / 2) * (s + gap), s, s), 4, 4);
}

// Joins 16 points, 22.5 degrees apart, that lie in turn on the outer and the inner radius. That
// gives a star with eight points; closing the path joins the last point to the first.
void gear(QPainter& p, const QRectF& r, const QColor& c = kWhite) {
  const QPointF c0 = r.center();
  const double outer = r.width() * 0.42, inner = r.width() * 0.3;
  QPainterPath path;
  for (int i = 0; i < 16; ++i) {
    const double a = i * M_PI / 8, rr = (i % 2) ? inner : outer;
    const QPointF pt(c0.x() + rr * std::cos(a), c0.y() + rr * std::sin(a));
    if (i == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
  }
  path.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(path);
  // The hub is an opaque dark disc laid over the star and not a hole, so it keeps this colour
  // whatever the icon is shown on.
  p.setBrush(QColor(0x30, 0x34, 0x37));
  p.drawEllipse(c0, r.width() * 0.13, r.width() * 0.13);
}

void chevron(QPainter& p, const QRectF& r, bool left) {
  p.setPen(pen(kWhite, r.width() / 12));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(r.adjusted(6, 6, -6, -6));
  // d is half the arrow's width and a quarter of its height. At 96 pixels d is 13.44: the left
  // arrow has its tip 13.44 left of the centre and its ends 13.44 right of it, 26.88 above and
  // below. The flag only swaps the signs of the x offsets.
  const double x = r.center().x(), y = r.center().y(), d = r.width() * 0.14;
  QPainterPath path;
  path.moveTo(x + (left ? d : -d), y - 2 * d);
  path.lineTo(x + (left ? -d : d), y);
  path.lineTo(x + (left ? d : -d), y + 2 * d);
  p.drawPath(path);
}

void moreDots(QPainter& p, const QRectF& r, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  // d is the diameter of a dot, and the centres stand 1.5 d apart, which leaves half a dot between
  // neighbours. At 48 pixels d is 9.6 and the centres fall at 9.6, 24 and 38.4.
  const double d = r.width() / 5;
  for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(r.center().x() + i * 1.5 * d, r.center().y()), d / 2, d / 2);
}

void padlock(QPainter& p, const QRectF& r) {
  p.setPen(pen(kWhite, r.width() / 14));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. From 0
  // over 180 * 16 is therefore the upper half of the ellipse, the shackle.
  p.drawArc(QRectF(r.left() + r.width() * 0.28, r.top() + r.height() * 0.1, r.width() * 0.44, r.height() * 0.5), 0,
            180 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawRoundedRect(QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.42, r.width() * 0.6, r.height() * 0.46),
                    10, 10);
  // The keyhole is painted in opaque black on the white body, so it has to come after the body.
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(r.center().x(), r.top() + r.height() * 0.62), r.width() * 0.06, r.width() * 0.06);
}

// The order gives the layers: the rail first, then the green handle across its middle, then the
// arrowheads over the rail's ends.
void tbar(QPainter& p, const QRectF& r) {
  p.setPen(pen(kWhite, r.width() / 20));
  const double x = r.center().x();
  p.drawLine(QPointF(x, r.top() + r.height() * 0.1), QPointF(x, r.bottom() - r.height() * 0.1));
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  p.drawRoundedRect(QRectF(x - r.width() * 0.3, r.center().y() - r.height() * 0.06, r.width() * 0.6, r.height() * 0.12),
                    8, 8);
  p.setBrush(kWhite);
  for (int dir : {-1, 1}) {
    // dir is -1 for the upper arrow and 1 for the lower, and the base always lies back towards the
    // centre. At 200 pixels the upper tip is at 16 with its base at 40, the lower tip at 184 with
    // its base at 160.
    const double tip = r.center().y() + dir * r.height() * 0.42, base = tip - dir * r.height() * 0.12;
    QPolygonF arrow({QPointF(x, tip), QPointF(x - r.width() * 0.12, base), QPointF(x + r.width() * 0.12, base)});
    p.drawPolygon(arrow);
  }
}

// A rounded body with a wedge at its right whose point touches the body at 65 percent of the
// width. It switches the pen off itself, so the thick pen that menuIcon sets beforehand does not
// fatten the shape.
void camera(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(r.left() + r.width() * 0.1, r.top() + r.height() * 0.3, r.width() * 0.55, r.height() * 0.4),
                    6, 6);
  QPolygonF lens({QPointF(r.left() + r.width() * 0.65, r.center().y()),
                  QPointF(r.right() - r.width() * 0.1, r.top() + r.height() * 0.3),
                  QPointF(r.right() - r.width() * 0.1, r.bottom() - r.height() * 0.3)});
  p.drawPolygon(lens);
}

// The table passes kinds 0 to 7 in the order of its menu rows. An outline pen and an empty brush
// are set before the switch, so a case has to set a brush only for the parts it wants filled.
void menuIcon(QPainter& p, const QRectF& r, int kind) {
  const QColor c = kWhite;
  p.setPen(pen(c, 6));
  p.setBrush(Qt::NoBrush);
  const double w = r.width(), h = r.height();
  switch (kind) {
    case 0:  // transitions: two overlapping pictures
      p.drawRect(QRectF(r.left() + w * 0.1, r.top() + h * 0.25, w * 0.5, h * 0.4));
      // The second frame is filled with white at alpha 120, a little under half, so the part of
      // the first frame that lies beneath it still shows through.
      p.setBrush(QColor(255, 255, 255, 120));
      p.drawRect(QRectF(r.left() + w * 0.4, r.top() + h * 0.4, w * 0.5, h * 0.4));
      break;
    case 1:  // picture in picture
      p.drawRect(QRectF(r.left() + w * 0.1, r.top() + h * 0.2, w * 0.8, h * 0.6));
      p.setBrush(c);
      p.drawRect(QRectF(r.left() + w * 0.52, r.top() + h * 0.28, w * 0.3, h * 0.22));
      break;
    case 2:  // PTZ camera
      camera(p, r, c);
      break;
    case 3:  // scenes: three frames
      // The left edges fall at 10, 38 and 66 percent of the width, and the last frame ends at 88.
      for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(r.left() + w * (0.1 + i * 0.28), r.top() + h * 0.3, w * 0.22, h * 0.4));
      break;
    // The braces are needed: without them the later case labels would jump over the initialisation
    // of the path, which C++ does not allow.
    case 4: {  // chroma key: a drop
      QPainterPath drop;
      // Two curves make the drop. The first runs from the tip down the left side to the bottom
      // middle, the second mirrors it up the right side and ends at the tip again, so the outline
      // is closed.
      drop.moveTo(r.center().x(), r.top() + h * 0.12);
      drop.cubicTo(r.left() + w * 0.1, r.top() + h * 0.55, r.left() + w * 0.25, r.bottom() - h * 0.1, r.center().x(),
                   r.bottom() - h * 0.1);
      drop.cubicTo(r.right() - w * 0.25, r.bottom() - h * 0.1, r.right() - w * 0.1, r.top() + h * 0.55, r.center().x(),
                   r.top() + h * 0.12);
      p.setBrush(c);
      p.drawPath(drop);
      break;
    }
    case 5:  // audio: a speaker and waves
      p.setBrush(c);
      p.drawPolygon(QPolygonF(
          {QPointF(r.left() + w * 0.15, r.top() + h * 0.4), QPointF(r.left() + w * 0.3, r.top() + h * 0.4),
           QPointF(r.left() + w * 0.5, r.top() + h * 0.22), QPointF(r.left() + w * 0.5, r.bottom() - h * 0.22),
           QPointF(r.left() + w * 0.3, r.bottom() - h * 0.4), QPointF(r.left() + w * 0.15, r.bottom() - h * 0.4)}));
      p.setBrush(Qt::NoBrush);
      // Both waves start 60 degrees below three o'clock and sweep 120 degrees counter-clockwise,
      // so they open evenly to the right of the cone.
      p.drawArc(QRectF(r.left() + w * 0.45, r.top() + h * 0.3, w * 0.2, h * 0.4), -60 * 16, 120 * 16);
      p.drawArc(QRectF(r.left() + w * 0.45, r.top() + h * 0.15, w * 0.4, h * 0.7), -60 * 16, 120 * 16);
      break;
    case 6:  // output: an arrow out of a box
      p.drawRect(QRectF(r.left() + w * 0.12, r.top() + h * 0.25, w * 0.45, h * 0.5));
      p.drawLine(QPointF(r.left() + w * 0.4, r.center().y()), QPointF(r.right() - w * 0.1, r.center().y()));
      p.drawLine(QPointF(r.right() - w * 0.1, r.center().y()), QPointF(r.right() - w * 0.25, r.top() + h * 0.35));
      p.drawLine(QPointF(r.right() - w * 0.1, r.center().y()), QPointF(r.right() - w * 0.25, r.bottom() - h * 0.35));
      break;
    // Kind 7, the settings button, ends here, and so would any other number not listed above.
    default:
      gear(p, r, c);
  }
}

// Draws twelve strokes like the marks of a clock, each brighter than the one before. It adds to
// the painter's current transform and does not reset it, which is what lets waitFrame turn the
// whole wheel first.
void spinner(QPainter& p, const QRectF& r) {
  for (int i = 0; i < 12; ++i) {
    // Saving and restoring for each stroke keeps the angles absolute. Without it, the shift and
    // the rotation of one stroke would add up with those of the next.
    p.save();
    p.translate(r.center());
    p.rotate(i * 30);
    // The alpha rises from 40 for the first stroke to 40 + 11 * 18 = 238 for the last, which stays
    // under the limit of 255. More strokes or a larger step would need new numbers here.
    p.setPen(pen(QColor(255, 255, 255, 40 + i * 18), r.width() / 12));
    p.drawLine(QPointF(0, -r.width() * 0.25), QPointF(0, -r.width() * 0.42));
    p.restore();
  }
}

void triangle(QPainter& p, const QRectF& r, bool up) {
  p.setPen(Qt::NoPen);
  p.setBrush(kGrey);
  // t is the height of the tip and b that of the base; pointing down only exchanges the two edges.
  // In a 14x14 picture the upward triangle has its tip at y = 3 and its base at y = 11, from x = 2
  // to 12.
  const double t = up ? r.top() + 3 : r.bottom() - 3, b = up ? r.bottom() - 3 : r.top() + 3;
  p.drawPolygon(QPolygonF({QPointF(r.center().x(), t), QPointF(r.left() + 2, b), QPointF(r.right() - 2, b)}));
}

// A five-cornered key shape pointing left, with a cross in its body. The cross stays between 45
// and 70 percent of the width, clear of the slanted left part that ends at 30 percent.
void backspace(QPainter& p, const QRectF& r) {
  p.setPen(pen(kWhite, 5));
  p.setBrush(Qt::NoBrush);
  const double w = r.width(), h = r.height();
  p.drawPolygon(
      QPolygonF({QPointF(r.left() + w * 0.1, r.center().y()), QPointF(r.left() + w * 0.3, r.top() + h * 0.25),
                 QPointF(r.right() - w * 0.1, r.top() + h * 0.25), QPointF(r.right() - w * 0.1, r.bottom() - h * 0.25),
                 QPointF(r.left() + w * 0.3, r.bottom() - h * 0.25)}));
  p.drawLine(QPointF(r.left() + w * 0.45, r.top() + h * 0.38), QPointF(r.left() + w * 0.7, r.bottom() - h * 0.38));
  p.drawLine(QPointF(r.left() + w * 0.7, r.top() + h * 0.38), QPointF(r.left() + w * 0.45, r.bottom() - h * 0.38));
}

void rebind(QPainter& p, const QRectF& r) {
  p.setPen(pen(kGreen, r.width() / 10));
  p.setBrush(Qt::NoBrush);
  const QRectF ring = r.adjusted(r.width() * 0.15, r.height() * 0.15, -r.width() * 0.15, -r.height() * 0.15);
  // The two arcs cover 30 to 180 and 210 to 360 degrees, so the ring is broken by two gaps of 30
  // degrees opposite each other.
  p.drawArc(ring, 30 * 16, 150 * 16);
  p.drawArc(ring, 210 * 16, 150 * 16);
}

// A layer button's icon: stacked frames, the layer's own one filled.
void layerIcon(QPainter& p, const QRectF& r, int filled) {
  p.setPen(pen(kWhite, 3));
  for (int i = 0; i < 3; ++i) {
    // Each frame lies 10 pixels further right and 8 further down than the last. At 60x50 a frame
    // is 24x20 and the third one ends at x = 50, y = 42. The offsets are fixed pixels, so a much
    // smaller picture would leave no room for the frames.
    const QRectF f(r.left() + 6 + i * 10, r.top() + 6 + i * 8, r.width() - 36, r.height() - 30);
    // An index outside 0 to 2 matches no frame and leaves all three as outlines; the table passes
    // -1 for that look.
    p.setBrush(i == filled ? QBrush(kWhite) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(f, 3, 3);
  }
}

// Only the colour differs between the temperature pictures; the shape shows no level. The bulb is
// filled and drawn after the tube, covering the tube's lower end: at 40 pixels the tube ends at
// 27.8 and the bulb begins at 23.
void thermometer(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(pen(c, 3));
  p.setBrush(Qt::NoBrush);
  const double cx = r.center().x();
  p.drawRoundedRect(QRectF(cx - 5, r.top() + 3, 10, r.height() * 0.62), 5, 5);
  p.setBrush(c);
  p.drawEllipse(QPointF(cx, r.bottom() - 9), 8, 8);
}

// A round status mark: filled in its colour, or a ring for "off".
void statusDot(QPainter& p, const QRectF& r, const QColor& c, bool filled) {
  p.setPen(pen(c, 3));
  p.setBrush(filled ? QBrush(c) : QBrush(Qt::NoBrush));
  // The same pen goes round both forms, so a filled mark and a ring have the same outer size and
  // do not jump when one replaces the other.
  p.drawEllipse(r.adjusted(6, 6, -6, -6));
}

// One frame of the turning progress picture: a bright arc at step * 60°.
// A warning sign: an amber triangle with an exclamation mark.
void warning(QPainter& p, const QRectF& r) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xF0, 0xA0, 0x00));
  p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top() + r.height() * 0.08),
                           QPointF(r.right() - r.width() * 0.05, r.bottom() - r.height() * 0.1),
                           QPointF(r.left() + r.width() * 0.05, r.bottom() - r.height() * 0.1)}));
  p.setPen(pen(QColor(0x20, 0x20, 0x20), r.width() * 0.09));
  p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.38),
             QPointF(r.center().x(), r.top() + r.height() * 0.62));
  // With the round cap the point becomes a dot as wide as the stroke above it, 14.4 pixels in the
  // 160 pixel picture.
  p.drawPoint(QPointF(r.center().x(), r.top() + r.height() * 0.76));
}

// Lays a quarter circle in green over a faint full ring. The steps 0 to 5 make one full turn, so
// step 6 would look like step 0 and the six pictures can repeat without a jump.
void progress(QPainter& p, const QRectF& r, int step) {
  const QRectF ring = r.adjusted(12, 12, -12, -12);
  p.setBrush(Qt::NoBrush);
  p.setPen(pen(QColor(255, 255, 255, 50), 10));
  p.drawEllipse(ring);
  p.setPen(pen(kGreen, 10));
  // The minus sign turns the arc clockwise from picture to picture, as Qt's angles grow
  // counter-clockwise. Step 1 starts at -60 degrees and ends at 30.
  p.drawArc(ring, -step * 60 * 16, 90 * 16);
}

// Media library pictures.
void waitFrame(QPainter& p, const QRectF& r, int step) {
  // Turns the coordinates about the picture's middle: points are first moved so that the centre is
  // the origin, then rotated, then moved back. A step of 30 degrees is the distance between two
  // strokes of the spinner, so each frame shows the same wheel one stroke further clockwise. Step
  // 0 would equal the plain spinner, which the table uses directly for wait_1.
  p.save();
  p.translate(r.center());
  p.rotate(step * 30);
  p.translate(-r.center());
  spinner(p, r);
  p.restore();
}

void playIcon(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // The margin is a quarter of the width. On the right only 0.8 of it is kept, so at 100 pixels
  // the corners are (25, 25), (25, 75) and (80, 50).
  const double m = r.width() * 0.25;
  p.drawPolygon(QPolygonF({QPointF(r.left() + m, r.top() + m), QPointF(r.left() + m, r.bottom() - m),
                           QPointF(r.right() - m * 0.8, r.center().y())}));
}

void pauseIcon(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // w is the width of a bar and also of the gap between the two. At 100 pixels the bars cover 26
  // to 42 and 58 to 74.
  const double w = r.width() * 0.16, m = r.width() * 0.25;
  p.drawRect(QRectF(r.center().x() - w * 1.5, r.top() + m, w, r.height() - 2 * m));
  p.drawRect(QRectF(r.center().x() + w * 0.5, r.top() + m, w, r.height() - 2 * m));
}

// Kind 0 is the plain loop in white, and kind 2 is the same loop in grey with a stroke across it.
// The colour is chosen once in the pen, so the stroke across is grey too.
void loopIcon(QPainter& p, const QRectF& r, int kind) {
  p.setPen(pen(kind == 2 ? kGrey : kWhite, r.width() / 14));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r.adjusted(r.width() * 0.2, r.height() * 0.3, -r.width() * 0.2, -r.height() * 0.3), 10, 10);
  if (kind == 1)  // repeat one: a single bar inside the loop
    p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.4),
               QPointF(r.center().x(), r.bottom() - r.height() * 0.4));
  if (kind == 2)
    p.drawLine(r.topLeft() + QPointF(r.width() * 0.2, r.height() * 0.2),
               r.bottomRight() - QPointF(r.width() * 0.2, r.height() * 0.2));
}

// The cone is the same in both states; muted adds a red cross to its right, otherwise one sound
// wave is drawn. The row for Material/icon_unmute.png passes true and so gets the cross.
void speaker(QPainter& p, const QRectF& r, bool muted) {
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  const double w = r.width(), h = r.height();
  p.drawPolygon(
      QPolygonF({QPointF(r.left() + w * 0.15, r.top() + h * 0.38), QPointF(r.left() + w * 0.3, r.top() + h * 0.38),
                 QPointF(r.left() + w * 0.5, r.top() + h * 0.2), QPointF(r.left() + w * 0.5, r.top() + h * 0.8),
                 QPointF(r.left() + w * 0.3, r.top() + h * 0.62), QPointF(r.left() + w * 0.15, r.top() + h * 0.62)}));
  p.setPen(pen(muted ? QColor(0xE0, 0x20, 0x20) : kWhite, w / 14));
  if (muted) {
    p.drawLine(QPointF(r.left() + w * 0.6, r.top() + h * 0.35), QPointF(r.left() + w * 0.85, r.top() + h * 0.65));
    p.drawLine(QPointF(r.left() + w * 0.85, r.top() + h * 0.35), QPointF(r.left() + w * 0.6, r.top() + h * 0.65));
  } else {
    p.drawArc(QRectF(r.left() + w * 0.35, r.top() + h * 0.3, w * 0.4, h * 0.4), -50 * 16, 100 * 16);
  }
}

void note(QPainter& p, const QRectF& r) {
  p.setPen(pen(kGreen, r.width() / 14));
  p.setBrush(kGreen);
  p.drawEllipse(QRectF(r.left() + r.width() * 0.2, r.bottom() - r.height() * 0.4, r.width() * 0.25, r.height() * 0.2));
  // The stem starts at the rightmost point of the head: 20 + 25 percent across, and 30 percent up
  // from the bottom, which is the middle of the head's height.
  p.drawLine(QPointF(r.left() + r.width() * 0.45, r.bottom() - r.height() * 0.3),
             QPointF(r.left() + r.width() * 0.45, r.top() + r.height() * 0.2));
  p.drawLine(QPointF(r.left() + r.width() * 0.45, r.top() + r.height() * 0.2),
             QPointF(r.left() + r.width() * 0.75, r.top() + r.height() * 0.3));
}

// A frame with the page's mark: 0 a filled picture (background), 1 a small
// corner block (logo), 2 a bar along the bottom (overlay), 3 three waves (NDI).
void pageIcon(QPainter& p, const QRectF& r, int kind) {
  p.setPen(pen(kWhite, 3));
  p.setBrush(Qt::NoBrush);
  // The larger inset above and below turns the square 60x60 picture into a 52x44 frame.
  const QRectF frame = r.adjusted(4, 8, -4, -8);
  p.drawRoundedRect(frame, 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  if (kind == 0) p.drawRect(frame.adjusted(6, 6, -6, -6));
  // The block is 13 wide and starts 18 from the right edge, which leaves 5 pixels there, the same
  // as at the top.
  if (kind == 1) p.drawRect(QRectF(frame.right() - 18, frame.top() + 5, 13, 10));
  if (kind == 2) p.drawRect(QRectF(frame.left() + 5, frame.bottom() - 14, frame.width() - 10, 9));
  if (kind == 3) {
    p.setPen(pen(kGreen, 3));
    p.setBrush(Qt::NoBrush);
    // The arcs have radii of 6, 12 and 18 pixels around one common point, 6 pixels below the
    // frame's middle. Each covers the quarter from 45 to 135 degrees, so they open upwards.
    for (int i = 1; i <= 3; ++i)
      p.drawArc(QRectF(frame.center().x() - 6 * i, frame.center().y() - 6 * i + 6, 12 * i, 12 * i), 45 * 16, 90 * 16);
  }
}

// Unlike warning(), this one keeps a fixed margin of 2 pixels to the edges and uses a black mark,
// for a picture of only 32 pixels.
void warningIcon(QPainter& p, const QRectF& r) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xF0, 0xB0, 0x00));
  p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top() + 2), QPointF(r.right() - 2, r.bottom() - 2),
                           QPointF(r.left() + 2, r.bottom() - 2)}));
  p.setPen(pen(Qt::black, r.width() / 10));
  p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.35),
             QPointF(r.center().x(), r.top() + r.height() * 0.65));
  p.drawPoint(QPointF(r.center().x(), r.top() + r.height() * 0.8));
}

// The rows are drawn and listed in this order. A name must occur only once, here and among the
// names the other modules add, or a later picture overwrites the earlier file and the alias is
// listed twice. Names go into the XML as they are, so they must not contain characters such as &
// or <, and they are read as Latin-1. Several rows share one drawing under different names, so a
// change to a helper can alter more than one picture.
const std::vector<Picture> kPictures = {
    {"backgroundNew.png", 192, 108, [](QPainter& p, const QRectF& r) { background(p, r, false); }},
    {"backgroundNew2.png", 192, 108, [](QPainter& p, const QRectF& r) { background(p, r, true); }},
    {"img_MenuBtn.png", 80, 80, house},
    {"img_EditBtn.png", 80, 80, tiles},
    {"img_MenuBtnSet.png", 80, 80, [](QPainter& p, const QRectF& r) { gear(p, r); }},
    {"imgBack_big.png", 96, 96, [](QPainter& p, const QRectF& r) { chevron(p, r, true); }},
    {"imgNext_big.png", 96, 96, [](QPainter& p, const QRectF& r) { chevron(p, r, false); }},
    {"img_Lock.png", 200, 200, padlock},
    {"img_LockTbar.png", 200, 200, tbar},
    // Shown stretched over the 744x420 views.
    {"mainform/main_pst_default.png", 372, 210,
     [](QPainter& p, const QRectF& r) {
       // Fills the whole picture, so it is opaque, unlike the icons. The camera keeps a fixed
       // 60x60 box in the middle, from (156, 75) to (216, 135).
       p.fillRect(r, QColor(0x1A, 0x1C, 0x1E));
       camera(p, QRectF(r.center().x() - 30, r.center().y() - 30, 60, 60), QColor(0x44, 0x48, 0x4C));
     }},
    {"mainform/menu_effect.png", 100, 100, [](QPainter& p, const QRectF& r) { menuIcon(p, r, 0); }},
    {"mainform/menu_pip.png", 100, 100, [](QPainter& p, const QRectF& r) { menuIcon(p, r, 1); }},
    {"mainform/menu_ptz.png", 100, 100, [](QPainter& p, const QRectF& r) { menuIcon(p, r, 2); }},
    {"mainform/menu_scene.png", 100, 100, [](QPainter& p, const QRectF& r) { menuIcon(p, r, 3); }},
    {"mainform/menu_chroma.png", 100, 100, [](QPainter& p, const QRectF& r) { menuIcon(p, r, 4); }},
    {"mainform/menu_audio.png", 100, 100, [](QPainter& p, const QRectF& r) { menuIcon(p, r, 5); }},
    {"mainform/menu_output.png", 100, 100, [](QPainter& p, const QRectF& r) { menuIcon(p, r, 6); }},
    {"mainform/menu_setting.png", 100, 100, [](QPainter& p, const QRectF& r) { menuIcon(p, r, 7); }},
    {"control/wait_1.png", 120, 120, spinner},
    {"control/arrow_up.png", 14, 14, [](QPainter& p, const QRectF& r) { triangle(p, r, true); }},
    {"control/arrow_down.png", 14, 14, [](QPainter& p, const QRectF& r) { triangle(p, r, false); }},
    {"keyboard/backspace.png", 80, 60, backspace},
    {"public/icon_rebind.png", 48, 48, rebind},
    {"keyboard/icon_1.png", 60, 50, [](QPainter& p, const QRectF& r) { layerIcon(p, r, 0); }},
    {"keyboard/icon_2.png", 60, 50, [](QPainter& p, const QRectF& r) { layerIcon(p, r, 1); }},
    {"keyboard/icon_3.png", 60, 50, [](QPainter& p, const QRectF& r) { layerIcon(p, r, 2); }},
    {"keyboard/icon_4.png", 60, 50, [](QPainter& p, const QRectF& r) { layerIcon(p, r, -1); }},
    {"keyboard/icon_5.png", 60, 50, tiles},
    {"keyboard/icon_6.png", 60, 50, house},
    // Shown centred on the multiview until its first picture (placed under
    // the device root by scripts/run).
    {"kova_logo.png", 480, 160,
     [](QPainter& p, const QRectF& r) {
       p.setPen(Qt::NoPen);
       p.setBrush(kGreen);
       p.drawRoundedRect(QRectF(r.left() + 10, r.top() + 30, 100, 100), 20, 20);
       p.setBrush(kWhite);
       p.drawPolygon(QPolygonF({QPointF(r.left() + 45, r.top() + 55), QPointF(r.left() + 45, r.top() + 105),
                                QPointF(r.left() + 90, r.top() + 80)}));
       p.setBrush(QColor(0x44, 0x48, 0x4C));
       // The blocks are 70 wide and 85 apart, starting at 140, 225, 310 and 395; the last ends at
       // 465, inside the 480 pixels.
       for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRectF(r.left() + 140 + i * 85, r.top() + 55, 70, 50), 8, 8);
     }},
    {"test_waring.png", 160, 160, warning},
    {"indeterminate1.png", 100, 100, [](QPainter& p, const QRectF& r) { progress(p, r, 0); }},
    {"indeterminate2.png", 100, 100, [](QPainter& p, const QRectF& r) { progress(p, r, 1); }},
    {"indeterminate3.png", 100, 100, [](QPainter& p, const QRectF& r) { progress(p, r, 2); }},
    {"indeterminate4.png", 100, 100, [](QPainter& p, const QRectF& r) { progress(p, r, 3); }},
    {"indeterminate5.png", 100, 100, [](QPainter& p, const QRectF& r) { progress(p, r, 4); }},
    {"indeterminate6.png", 100, 100, [](QPainter& p, const QRectF& r) { progress(p, r, 5); }},
    {"menu_view_add.png", 120, 120,
     [](QPainter& p, const QRectF& r) {
       // The arms stop 20 pixels from each edge, so at 120x120 the plus is 80 pixels across,
       // before the round caps.
       p.setPen(pen(kGrey, 8));
       p.drawLine(QPointF(r.center().x(), r.top() + 20), QPointF(r.center().x(), r.bottom() - 20));
       p.drawLine(QPointF(r.left() + 20, r.center().y()), QPointF(r.right() - 20, r.center().y()));
     }},
    // The view last taken: a green ring with a dot.
    {"menu_view_current.png", 48, 48,
     [](QPainter& p, const QRectF& r) {
       // The ring is drawn before a brush is set, so the space between it and the dot stays
       // transparent.
       p.setPen(pen(kGreen, 5));
       p.drawEllipse(r.adjusted(5, 5, -5, -5));
       p.setPen(Qt::NoPen);
       p.setBrush(kGreen);
       p.drawEllipse(r.center(), 8, 8);
     }},
    // A rule's switch in the video-follows-audio table: a checked and an empty box.
    {"control/list_item_sel.png", 40, 40,
     [](QPainter& p, const QRectF& r) {
       p.setPen(Qt::NoPen);
       p.setBrush(kGreen);
       p.drawRoundedRect(r.adjusted(4, 4, -4, -4), 6, 6);
       p.setPen(pen(kWhite, 4));
       // The tick goes through (11, 20), (17, 28) and (30, 12). As an open polyline it is only
       // stroked, so the green brush still set from the box does not fill it.
       p.drawPolyline(QPolygonF({QPointF(r.left() + 11, r.center().y()), QPointF(r.left() + 17, r.bottom() - 12),
                                 QPointF(r.right() - 10, r.top() + 12)}));
     }},
    {"control/list_item_normal.png", 40, 40,
     [](QPainter& p, const QRectF& r) {
       // No brush is set, so the inside of the empty box stays transparent.
       p.setPen(pen(kWhite, 3));
       p.drawRoundedRect(r.adjusted(5, 5, -5, -5), 6, 6);
     }},
    // The take (a triangle) and save (a disk) buttons of the scene save page.
    {"ptz_view_take.png", 64, 64,
     [](QPainter& p, const QRectF& r) {
       p.setPen(Qt::NoPen);
       p.setBrush(kGreen);
       p.drawPolygon(QPolygonF({QPointF(r.left() + 18, r.top() + 12), QPointF(r.right() - 12, r.center().y()),
                                QPointF(r.left() + 18, r.bottom() - 12)}));
     }},
    {"ptz_view_save.png", 64, 64,
     [](QPainter& p, const QRectF& r) {
       p.setPen(pen(kWhite, 5));
       p.drawRoundedRect(r.adjusted(10, 10, -10, -10), 6, 6);
       // Three strokes hang a label from the disk's upper edge: down at x = 22, across at y = 26
       // and up again at x = 42.
       p.drawLine(QPointF(r.left() + 22, r.top() + 12), QPointF(r.left() + 22, r.top() + 26));
       p.drawLine(QPointF(r.left() + 22, r.top() + 26), QPointF(r.right() - 22, r.top() + 26));
       p.drawLine(QPointF(r.right() - 22, r.top() + 26), QPointF(r.right() - 22, r.top() + 12));
     }},
    // Media library.
    {"control/wait_2.png", 120, 120, [](QPainter& p, const QRectF& r) { waitFrame(p, r, 1); }},
    {"control/wait_3.png", 120, 120, [](QPainter& p, const QRectF& r) { waitFrame(p, r, 2); }},
    {"control/wait_4.png", 120, 120, [](QPainter& p, const QRectF& r) { waitFrame(p, r, 3); }},
    {"control/wait_5.png", 120, 120, [](QPainter& p, const QRectF& r) { waitFrame(p, r, 4); }},
    {"control/wait_6.png", 120, 120, [](QPainter& p, const QRectF& r) { waitFrame(p, r, 5); }},
    {"control/wait_7.png", 120, 120, [](QPainter& p, const QRectF& r) { waitFrame(p, r, 6); }},
    {"control/wait_8.png", 120, 120, [](QPainter& p, const QRectF& r) { waitFrame(p, r, 7); }},
    {"control/wait_9.png", 120, 120, [](QPainter& p, const QRectF& r) { waitFrame(p, r, 8); }},
    {"control/wait_10.png", 120, 120, [](QPainter& p, const QRectF& r) { waitFrame(p, r, 9); }},
    {"control/wait_11.png", 120, 120, [](QPainter& p, const QRectF& r) { waitFrame(p, r, 10); }},
    {"Material/page_background.png", 60, 60, [](QPainter& p, const QRectF& r) { pageIcon(p, r, 0); }},
    {"Material/page_logo.png", 60, 60, [](QPainter& p, const QRectF& r) { pageIcon(p, r, 1); }},
    {"Material/page_overlay.png", 60, 60, [](QPainter& p, const QRectF& r) { pageIcon(p, r, 2); }},
    {"Material/page_audio.png", 60, 60, note},
    {"Material/page_video.png", 60, 60, [](QPainter& p, const QRectF& r) { playIcon(p, r, kWhite); }},
    {"Material/page_ndi.png", 60, 60, [](QPainter& p, const QRectF& r) { pageIcon(p, r, 3); }},
    {"Material/replay_pause.png", 100, 100, [](QPainter& p, const QRectF& r) { pauseIcon(p, r, kWhite); }},
    {"Material/replay_start.png", 100, 100, [](QPainter& p, const QRectF& r) { playIcon(p, r, kGreen); }},
    {"Material/replay_add.png", 100, 100,
     [](QPainter& p, const QRectF& r) {
       p.setPen(pen(kWhite, 8));
       p.drawLine(QPointF(r.center().x(), r.top() + 25), QPointF(r.center().x(), r.bottom() - 25));
       p.drawLine(QPointF(r.left() + 25, r.center().y()), QPointF(r.right() - 25, r.center().y()));
     }},
    {"Material/material_video_play.png", 100, 100, [](QPainter& p, const QRectF& r) { playIcon(p, r, kWhite); }},
    {"Material/material_video_pause.png", 100, 100, [](QPainter& p, const QRectF& r) { pauseIcon(p, r, kWhite); }},
    {"Material/play_loop.png", 100, 100, [](QPainter& p, const QRectF& r) { loopIcon(p, r, 0); }},
    {"Material/play_loop_1.png", 100, 100, [](QPainter& p, const QRectF& r) { loopIcon(p, r, 1); }},
    {"Material/play_no_loop.png", 100, 100, [](QPainter& p, const QRectF& r) { loopIcon(p, r, 2); }},
    {"Material/icon_volume.png", 48, 48, [](QPainter& p, const QRectF& r) { speaker(p, r, false); }},
    {"Material/icon_unmute.png", 48, 48, [](QPainter& p, const QRectF& r) { speaker(p, r, true); }},
    {"Material/icon_audio.png", 200, 200, note},
    {"Material/warning.png", 32, 32, warningIcon},
    {"public/item_left_arrow.png", 40, 40, [](QPainter& p, const QRectF& r) { chevron(p, r, true); }},
    // The "more" mark of an entry with actions: three dots, green on the entry being handled.
    {"public/itemMoreSel.png", 48, 48, [](QPainter& p, const QRectF& r) { moreDots(p, r, kGreen); }},
    {"public/itemMoreNormal.png", 48, 48, [](QPainter& p, const QRectF& r) { moreDots(p, r, kGrey); }},
    {"mainform/main_layer_text_dis.png", 60, 50, [](QPainter& p, const QRectF& r) { layerIcon(p, r, -1); }},
    {"mainform/main_layer_overlay.png", 60, 50, [](QPainter& p, const QRectF& r) { layerIcon(p, r, 2); }},
    {"mainform/main_layer_logo.png", 60, 50, [](QPainter& p, const QRectF& r) { layerIcon(p, r, 1); }},
    {"mainform/main_layer_b.png", 60, 50, [](QPainter& p, const QRectF& r) { layerIcon(p, r, 1); }},
    {"mainform/main_layer_a.png", 60, 50, [](QPainter& p, const QRectF& r) { layerIcon(p, r, 0); }},
    {"mainform/main_layer_bg.png", 60, 50, [](QPainter& p, const QRectF& r) { layerIcon(p, r, 0); }},
    {"temp_green.png", 40, 40, [](QPainter& p, const QRectF& r) { thermometer(p, r, QColor(0x00, 0xC0, 0x50)); }},
    {"temp_yellow.png", 40, 40, [](QPainter& p, const QRectF& r) { thermometer(p, r, QColor(0xF0, 0xD0, 0x00)); }},
    {"temp_orange.png", 40, 40, [](QPainter& p, const QRectF& r) { thermometer(p, r, QColor(0xF0, 0x80, 0x00)); }},
    {"temp_red.png", 40, 40, [](QPainter& p, const QRectF& r) { thermometer(p, r, QColor(0xE0, 0x20, 0x20)); }},
    {"mainform/main_sysinfo_ip.png", 40, 40, [](QPainter& p, const QRectF& r) { statusDot(p, r, kWhite, false); }},
    {"mainform/main_sysinfo_datetime.png", 40, 40, [](QPainter& p, const QRectF& r) { statusDot(p, r, kGrey, false); }},
    {"mainform/main_sysinfo_stream.png", 40, 40, [](QPainter& p, const QRectF& r) { statusDot(p, r, kGrey, false); }},
    {"mainform/main_sysinfo_streaming.png", 40, 40,
     [](QPainter& p, const QRectF& r) { statusDot(p, r, QColor(0xE0, 0x20, 0x20), true); }},
    {"mainform/main_sysinfo_record.png", 40, 40, [](QPainter& p, const QRectF& r) { statusDot(p, r, kGrey, false); }},
    {"mainform/main_sysinfo_recording.png", 40, 40,
     [](QPainter& p, const QRectF& r) { statusDot(p, r, QColor(0xE0, 0x20, 0x20), true); }},
    {"mainform/main_sysinfo_upload_red.png", 40, 40,
     [](QPainter& p, const QRectF& r) { statusDot(p, r, QColor(0xE0, 0x20, 0x20), true); }},
    {"mainform/main_sysinfo_upload_yellow.png", 40, 40,
     [](QPainter& p, const QRectF& r) { statusDot(p, r, QColor(0xF0, 0xD0, 0x00), true); }},
    {"mainform/main_sysinfo_upload_green.png", 40, 40,
     [](QPainter& p, const QRectF& r) { statusDot(p, r, QColor(0x00, 0xC0, 0x50), true); }},
    {"mainform/main_sysinfo_upload_off.png", 40, 40,
     [](QPainter& p, const QRectF& r) { statusDot(p, r, kGrey, false); }},
};

}  // namespace

// Exits with 2 for a wrong number of arguments, with 1 when the folder, the list or a picture
// could not be written, and with 0 otherwise. Without an application object the paint functions
// must keep to shapes, since Qt needs a QGuiApplication for fonts and text.
int main(int argc, char** argv) {
  // Plain raster drawing: no application object, no platform plugin.
  if (argc != 2) {
    fprintf(stderr, "usage: draw_pictures <output folder>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QFile qrc(out.filePath(QStringLiteral("pictures.qrc")));
  // The order matters: mkpath also creates the output folder itself if it is missing, and only
  // then can the list be opened inside it. Opening for writing empties a list left by an earlier
  // run.
  if (!out.mkpath(QStringLiteral("pic")) || !qrc.open(QIODevice::WriteOnly)) return 1;
  // The stream is declared after the file, so it is destroyed first and can flush its buffered
  // text while the file is still open.
  QTextStream list(&qrc);
  list << "<RCC>\n    <qresource prefix=\"/pic/pic\">\n";
  // Only ever changed to false. One failed picture therefore does not stop the others: every
  // failure is reported before the program exits with 1.
  bool written = true;
  // The single way a picture gets written, for the table and for the other modules alike. It
  // captures the folder, the list and the flag by reference, so it must not be kept beyond main().
  auto draw = [&](const QString& name, int width, int height,
                  const std::function<void(QPainter&, const QRectF&)>& paint) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before shapes are blended onto
    // it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(0, 0, width, height));
    // Ends the painting before the image is saved; otherwise the painter would stay active on it
    // until the lambda returns.
    painter.end();
    const QString path = QStringLiteral("pic/") + name;
    out.mkpath(QFileInfo(out.filePath(path)).path());
    if (!image.save(out.filePath(path), "PNG")) {
      fprintf(stderr, "draw_pictures: cannot write %s\n", qPrintable(path));
      written = false;
    }
    // The alias leaves out the leading pic/, because the resource prefix already supplies it:
    // mainform/menu_pip.png is found as :/pic/pic/mainform/menu_pip.png. The path itself is
    // relative to the folder of the list, which is how Qt's resource compiler looks it up.
    list << "        <file alias=\"" << name << "\">" << path << "</file>\n";
  };
  for (const Picture& picture : kPictures)
    draw(QLatin1String(picture.name), picture.width, picture.height, picture.draw);
  // These calls have to come before the closing tags are written, as each picture drawn through
  // the lambda adds its line to the open list.
  addLayoutPictures(draw);
  addPtzPictures(draw);
  addPagePictures(draw);
  // Returning here leaves the list without its closing tags, so the list of a failed run is not
  // well-formed XML and cannot pass for a complete one.
  if (!written) return 1;
  list << "    </qresource>\n</RCC>\n";
  return 0;
}
