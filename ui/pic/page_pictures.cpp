/*
 * Paints page icons with plain vector shapes and passes them to the caller's `add` as closures,
 * each with its path and pixel size. The glyph helpers take a painter, a rectangle and often a
 * colour, so one helper can serve several pictures: the microphone appears among the mixer strips
 * and among the input types, and the Bluetooth sign also in the settings list. Sizes are mostly
 * fractions of the rectangle, or of its shorter side where a shape must stay round. Tables in
 * `addPagePictures` tie file names to drawings, partly by index, so their order matters. Helpers
 * set the pen and brush they need but leave them changed.
 */
#include "page_pictures.h"

#include <QPainterPath>
#include <cmath>

namespace {

const QColor kLight(255, 255, 255);
const QColor kGreen(0x00, 0xB5, 0x78);
const QColor kGrey(0x80, 0x84, 0x88);
const QColor kRed(0xE0, 0x20, 0x20);

// The round caps matter to the callers: they close the corners between separately drawn lines and
// turn a single point into a round dot.
QPen line(const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A microphone: head, stand and foot; a condenser's head is banded.
void microphone(QPainter& p, const QRectF& r, const QColor& c, bool banded) {
  const double w = r.width(), h = r.height(), cx = r.center().x();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // The corner radius is half the head's width, so its ends become half circles.
  const QRectF head(cx - w * 0.14, r.top() + h * 0.1, w * 0.28, h * 0.45);
  p.drawRoundedRect(head, w * 0.14, w * 0.14);
  if (banded) {
    p.setPen(line(QColor(0x30, 0x34, 0x37), h * 0.04));
    // Three bands at a quarter, half and three quarters of the head's height; starting at 1 leaves
    // out its top edge. With a 44 pixel high picture they lie 9.35, 14.3 and 19.25 below the top.
    for (int i = 1; i <= 3; ++i)
      p.drawLine(QPointF(head.left(), head.top() + head.height() * i / 4),
                 QPointF(head.right(), head.top() + head.height() * i / 4));
  }
  p.setPen(line(c, h * 0.06));
  p.setBrush(Qt::NoBrush);
  // Arc angles are in sixteenths of a degree, counted counter-clockwise from three o'clock.
  // Starting at 180 and spanning 180 therefore gives the lower half, a cradle whose lowest point
  // is at 0.7 of the height, where the stand begins.
  p.drawArc(QRectF(cx - w * 0.22, r.top() + h * 0.25, w * 0.44, h * 0.45), 180 * 16, 180 * 16);
  p.drawLine(QPointF(cx, r.top() + h * 0.7), QPointF(cx, r.bottom() - h * 0.12));
  p.drawLine(QPointF(cx - w * 0.15, r.bottom() - h * 0.12), QPointF(cx + w * 0.15, r.bottom() - h * 0.12));
}

// A guitar: a round body and a neck.
void guitar(QPainter& p, const QRectF& r, const QColor& c) {
  const double w = r.width(), h = r.height();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // Two overlapping ellipses form the body. Their radii follow width and height separately, so
  // they are circles only in a square picture such as the 64 x 64 type icons.
  p.drawEllipse(QPointF(r.left() + w * 0.36, r.bottom() - h * 0.3), w * 0.2, h * 0.2);
  p.drawEllipse(QPointF(r.left() + w * 0.48, r.bottom() - h * 0.46), w * 0.14, h * 0.14);
  p.setPen(line(c, h * 0.08));
  // The neck starts inside the upper ellipse, where its rounded end disappears in the same colour.
  p.drawLine(QPointF(r.left() + w * 0.45, r.bottom() - h * 0.42), QPointF(r.right() - w * 0.15, r.top() + h * 0.15));
}

// A jack plug: sleeve, tip and cable.
void jack(QPainter& p, const QRectF& r, const QColor& c) {
  const double w = r.width(), h = r.height(), cy = r.center().y();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(r.left() + w * 0.35, cy - h * 0.12, w * 0.3, h * 0.24), 3, 3);
  p.drawRect(QRectF(r.left() + w * 0.65, cy - h * 0.05, w * 0.22, h * 0.1));
  // The round end overlaps the end of the tip, so the two read as one piece.
  p.drawEllipse(QPointF(r.right() - w * 0.1, cy), h * 0.07, h * 0.07);
  p.setPen(line(c, h * 0.06));
  p.drawLine(QPointF(r.left() + w * 0.1, cy), QPointF(r.left() + w * 0.35, cy));
}

// The strip pictures of the mixer: what the channel's sound comes from.
void hdmiPlug(QPainter& p, const QRectF& r, const QColor& c) {
  const double w = r.width(), h = r.height();
  QPainterPath path;
  path.moveTo(r.left() + w * 0.15, r.top() + h * 0.3);
  path.lineTo(r.right() - w * 0.15, r.top() + h * 0.3);
  path.lineTo(r.right() - w * 0.15, r.top() + h * 0.5);
  path.lineTo(r.right() - w * 0.28, r.bottom() - h * 0.25);
  path.lineTo(r.left() + w * 0.28, r.bottom() - h * 0.25);
  path.lineTo(r.left() + w * 0.15, r.top() + h * 0.5);
  // Closing the path draws the left side and joins it at the first corner; a final `lineTo` would
  // leave two separate line ends there.
  path.closeSubpath();
  p.setPen(line(c, h * 0.07));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

void bnc(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(line(c, r.height() * 0.07));
  p.setBrush(Qt::NoBrush);
  const double d = std::min(r.width(), r.height());
  p.drawEllipse(r.center(), d * 0.32, d * 0.32);
  p.setBrush(c);
  // The pen of the ring is still set, so the dot grows by half its width: with a shorter side of
  // 44 its radius is 4.4 plus 1.54.
  p.drawEllipse(r.center(), d * 0.1, d * 0.1);
}

void webcam(QPainter& p, const QRectF& r, const QColor& c) {
  const double d = std::min(r.width(), r.height());
  p.setPen(line(c, d * 0.07));
  p.setBrush(Qt::NoBrush);
  // The lens sits slightly above the centre to leave room for the base line below.
  p.drawEllipse(QPointF(r.center().x(), r.center().y() - d * 0.08), d * 0.28, d * 0.28);
  p.setBrush(c);
  p.drawEllipse(QPointF(r.center().x(), r.center().y() - d * 0.08), d * 0.1, d * 0.1);
  p.drawLine(QPointF(r.center().x() - d * 0.25, r.bottom() - d * 0.1),
             QPointF(r.center().x() + d * 0.25, r.bottom() - d * 0.1));
}

void bluetooth(QPainter& p, const QRectF& r, const QColor& c) {
  // `s` is half of the 0.38 that sets the top and bottom, so all slanted strokes run at 45 degrees
  // and cross on the upright at the centre. The sign is then a single polyline.
  const double d = std::min(r.width(), r.height()), cx = r.center().x(), top = r.center().y() - d * 0.38,
               bottom = r.center().y() + d * 0.38, s = d * 0.19;
  p.setPen(line(c, d * 0.07));
  p.drawPolyline(
      QPolygonF({QPointF(cx - s, r.center().y() - s), QPointF(cx + s, r.center().y() + s), QPointF(cx, bottom),
                 QPointF(cx, top), QPointF(cx + s, r.center().y() - s), QPointF(cx - s, r.center().y() + s)}));
}

void headphones(QPainter& p, const QRectF& r, const QColor& c) {
  const double d = std::min(r.width(), r.height()), cx = r.center().x(), cy = r.center().y();
  p.setPen(line(c, d * 0.08));
  p.setBrush(Qt::NoBrush);
  // The upper half circle ends just above `cy`, and its round caps reach into the ear cups, which
  // start there.
  p.drawArc(QRectF(cx - d * 0.35, cy - d * 0.38, d * 0.7, d * 0.7), 0, 180 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(cx - d * 0.42, cy, d * 0.18, d * 0.32), 3, 3);
  p.drawRoundedRect(QRectF(cx + d * 0.24, cy, d * 0.18, d * 0.32), 3, 3);
}

void loudspeaker(QPainter& p, const QRectF& r, const QColor& c) {
  // The centre is moved left to make room for the sound arc, which spans 45 degrees to either side
  // of three o'clock.
  const double d = std::min(r.width(), r.height()), cx = r.center().x() - d * 0.1, cy = r.center().y();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(QPolygonF({QPointF(cx - d * 0.3, cy - d * 0.12), QPointF(cx - d * 0.12, cy - d * 0.12),
                           QPointF(cx + d * 0.08, cy - d * 0.32), QPointF(cx + d * 0.08, cy + d * 0.32),
                           QPointF(cx - d * 0.12, cy + d * 0.12), QPointF(cx - d * 0.3, cy + d * 0.12)}));
  p.setPen(line(c, d * 0.06));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(cx - d * 0.1, cy - d * 0.25, d * 0.5, d * 0.5), -45 * 16, 90 * 16);
}

// A ring open at the top, turned by the page while it waits.
void ring(QPainter& p, const QRectF& r) {
  p.setPen(line(kGreen, r.width() / 10));
  // Green runs from 120 degrees round to 60 and white from 90 to 120, which leaves 60 to 90 open.
  // White comes second so that its round cap lies over the green end. The 10 pixel inset is more
  // than half the pen width at 96 pixels (4.8), so the stroke isn't cut at the edge.
  p.drawArc(r.adjusted(10, 10, -10, -10), 120 * 16, 300 * 16);
  p.setPen(line(kLight, r.width() / 10));
  p.drawArc(r.adjusted(10, 10, -10, -10), 90 * 16, 30 * 16);
}

// The settings list's row pictures, by row kind.
void settingIcon(QPainter& p, const QRectF& r, int kind) {
  // `kind` is the position of the row's name in the `settings` table of `addPagePictures`;
  // reordering one means reordering the other. For the 56 pixel pictures `s` is about 17.9, the
  // usual half size of a symbol.
  const double d = std::min(r.width(), r.height()), cx = r.center().x(), cy = r.center().y(), s = d * 0.32;
  p.setPen(line(kLight, d * 0.07));
  p.setBrush(Qt::NoBrush);
  switch (kind) {
    case 0:  // about: a ring with "i"
      p.drawEllipse(r.center(), s, s);
      p.drawLine(QPointF(cx, cy - s * 0.1), QPointF(cx, cy + s * 0.5));
      p.drawPoint(QPointF(cx, cy - s * 0.45));
      break;
    case 1:  // date and time: a clock
      p.drawEllipse(r.center(), s, s);
      p.drawPolyline(QPolygonF({QPointF(cx, cy - s * 0.6), QPointF(cx, cy), QPointF(cx + s * 0.45, cy + s * 0.3)}));
      break;
    case 2:  // input source: an arrow into a box
      p.drawRect(QRectF(cx - s * 0.1, cy - s, s * 1.1, s * 2));
      p.drawLine(QPointF(cx - s * 1.1, cy), QPointF(cx + s * 0.5, cy));
      p.drawPolyline(QPolygonF(
          {QPointF(cx + s * 0.1, cy - s * 0.4), QPointF(cx + s * 0.5, cy), QPointF(cx + s * 0.1, cy + s * 0.4)}));
      break;
    case 3:  // language: a globe
      p.drawEllipse(r.center(), s, s);
      p.drawEllipse(QPointF(cx, cy), s * 0.45, s);
      p.drawLine(QPointF(cx - s, cy), QPointF(cx + s, cy));
      break;
    case 4:  // network: three linked nodes
      // The links come first so that the filled nodes cover their ends.
      p.drawLine(QPointF(cx, cy - s * 0.7), QPointF(cx - s * 0.8, cy + s * 0.7));
      p.drawLine(QPointF(cx, cy - s * 0.7), QPointF(cx + s * 0.8, cy + s * 0.7));
      p.setBrush(kLight);
      for (const QPointF& at :
           {QPointF(cx, cy - s * 0.7), QPointF(cx - s * 0.8, cy + s * 0.7), QPointF(cx + s * 0.8, cy + s * 0.7)})
        p.drawEllipse(at, s * 0.22, s * 0.22);
      break;
    case 5:  // Bluetooth
      bluetooth(p, r, kLight);
      break;
    case 6:  // scene loop: a circling arrow
      // The arc leaves 60 degrees open around three o'clock. It starts at 30 degrees, about 0.87 s
      // right of and 0.5 s above the centre, where the arrow head is placed.
      p.drawArc(QRectF(cx - s, cy - s, 2 * s, 2 * s), 30 * 16, 300 * 16);
      p.drawPolyline(QPolygonF({QPointF(cx + s * 0.55, cy - s * 1.0), QPointF(cx + s * 0.9, cy - s * 0.5),
                                QPointF(cx + s * 0.3, cy - s * 0.35)}));
      break;
    case 7:  // video follows audio: a wave
    {
      // The block around this case is needed: without it the later labels would jump past the
      // initialisation of `wave`, which C++ doesn't allow.
      QPainterPath wave;
      wave.moveTo(cx - s, cy);
      // Twenty steps of s / 10 run from cx - s to cx + s, while the angle reaches 4 pi, so two
      // full waves are drawn. The sine is subtracted because y grows downwards; the first half
      // wave therefore rises.
      for (int i = 1; i <= 20; ++i) wave.lineTo(cx - s + i * s / 10, cy - std::sin(i * M_PI / 5) * s * 0.6);
      p.drawPath(wave);
      break;
    }
    case 8:  // switch mode: two crossing arrows
      p.drawLine(QPointF(cx - s, cy - s * 0.5), QPointF(cx + s, cy - s * 0.5));
      p.drawLine(QPointF(cx - s, cy + s * 0.5), QPointF(cx + s, cy + s * 0.5));
      p.drawPolyline(QPolygonF(
          {QPointF(cx + s * 0.6, cy - s * 0.8), QPointF(cx + s, cy - s * 0.5), QPointF(cx + s * 0.6, cy - s * 0.2)}));
      p.drawPolyline(QPolygonF(
          {QPointF(cx - s * 0.6, cy + s * 0.2), QPointF(cx - s, cy + s * 0.5), QPointF(cx - s * 0.6, cy + s * 0.8)}));
      break;
    case 9:  // fan: four blades
      p.setPen(Qt::NoPen);
      p.setBrush(kLight);
      for (int i = 0; i < 4; ++i) {
        // Saving and restoring for each blade keeps the moves and turns from adding up. The blade
        // is drawn to the right of the origin and turned by 0, 90, 180 and 270 degrees.
        p.save();
        p.translate(r.center());
        p.rotate(90 * i);
        p.drawEllipse(QRectF(s * 0.1, -s * 0.25, s * 0.9, s * 0.5));
        p.restore();
      }
      break;
    case 10:  // display: a monitor
      p.drawRoundedRect(QRectF(cx - s, cy - s * 0.75, 2 * s, s * 1.3), 3, 3);
      p.drawLine(QPointF(cx - s * 0.4, cy + s * 0.95), QPointF(cx + s * 0.4, cy + s * 0.95));
      break;
    case 11:  // colour: three overlapping rings
      // The ring centres are 120 degrees apart, and the quarter turn taken off puts the first one
      // at the top. They lie about 0.78 s from each other, less than the ring diameter of s, hence
      // the overlap.
      for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(cx + s * 0.45 * std::cos(i * 2 * M_PI / 3 - M_PI / 2),
                              cy + s * 0.45 * std::sin(i * 2 * M_PI / 3 - M_PI / 2)),
                      s * 0.5, s * 0.5);
      break;
    case 12:  // programme PTZ protection: a shield
      p.drawPolygon(
          QPolygonF({QPointF(cx, cy - s), QPointF(cx + s * 0.8, cy - s * 0.6), QPointF(cx + s * 0.6, cy + s * 0.5),
                     QPointF(cx, cy + s), QPointF(cx - s * 0.6, cy + s * 0.5), QPointF(cx - s * 0.8, cy - s * 0.6)}));
      break;
    case 13:  // LED wall: a grid
      // Three cells at a pitch of 0.7 s, the last 0.55 s wide, add up to 1.95 s, nearly the full
      // symbol size.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p.drawRect(QRectF(cx - s + i * s * 0.7, cy - s + j * s * 0.7, s * 0.55, s * 0.55));
      break;
    case 14:  // T-bar calibration: a lever in its slot
      p.drawLine(QPointF(cx, cy - s), QPointF(cx, cy + s));
      p.drawRoundedRect(QRectF(cx - s * 0.6, cy - s * 0.18, s * 1.2, s * 0.36), 3, 3);
      break;
    case 15:  // home page: a house
      p.drawPolyline(QPolygonF({QPointF(cx - s, cy), QPointF(cx, cy - s), QPointF(cx + s, cy)}));
      p.drawRect(QRectF(cx - s * 0.65, cy - s * 0.05, s * 1.3, s));
      break;
    // This is kind 16, the last row; a number outside the table would end up here too.
    default:  // factory reset: an arrow turning back
      p.drawArc(QRectF(cx - s, cy - s, 2 * s, 2 * s), 90 * 16, 270 * 16);
      p.drawPolyline(
          QPolygonF({QPointF(cx - s * 0.4, cy - s * 1.3), QPointF(cx, cy - s), QPointF(cx - s * 0.4, cy - s * 0.7)}));
      break;
  }
}

// How the receiving cabinets are wired, pattern 1-8: a 3 x 3 wall and the
// signal's path through it from its start (a dot), row by row or column by
// column, starting at each corner.
void ledWiring(QPainter& p, const QRectF& r, int pattern) {
  const int n = 3;
  // Dividing by n + 1 leaves half a cell of margin on each side. In a 160 x 120 picture a cell is
  // 40 x 30 and the wall starts at 20, 15.
  const double cw = r.width() / (n + 1), ch = r.height() / (n + 1), x0 = r.left() + cw / 2, y0 = r.top() + ch / 2;
  p.setPen(line(kGrey, 2));
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) p.drawRect(QRectF(x0 + i * cw, y0 + j * ch, cw, ch));
  // The caller counts from 0, so `pattern` is 0 to 7 here and the file name carries one more. The
  // first four go by rows, the last four by columns.
  const bool byColumns = pattern >= 4;
  const int corner = pattern % 4;  // 0 top left, 1 top right, 2 bottom left, 3 bottom right
  const bool fromRight = corner == 1 || corner == 3, fromBottom = corner >= 2;
  QPolygonF path;
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b < n; ++b) {
      // Odd passes run backwards, so each pass starts next to the cell where the previous one
      // ended.
      const int along = a % 2 ? n - 1 - b : b;
      int col = byColumns ? a : along, row = byColumns ? along : a;
      // The path is worked out for a start at the top left and then mirrored. Pattern 5 goes by
      // columns with corner 1: its first cell, column 0 and row 0, becomes column 2 and row 0. The
      // path runs down the right column, up the middle one and down the left.
      if (fromRight) col = n - 1 - col;
      if (fromBottom) row = n - 1 - row;
      path << QPointF(x0 + (col + 0.5) * cw, y0 + (row + 0.5) * ch);
    }
  }
  p.setPen(line(kGreen, 4));
  p.drawPolyline(path);
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  // Drawn last so that the start dot covers the line.
  p.drawEllipse(path.first(), 7, 7);
}

}  // namespace

void addPagePictures(
    const std::function<void(const QString&, int, int, std::function<void(QPainter&, const QRectF&)>)>& add) {
  // Record page: the start button's dot and the stop button's square.
  add(QStringLiteral("record_start.png"), 80, 80, [](QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(r.center(), r.width() * 0.32, r.width() * 0.32);
  });
  add(QStringLiteral("record_stop.png"), 80, 80, [](QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(kLight);
    p.drawRoundedRect(r.adjusted(20, 20, -20, -20), 6, 6);
  });
  // Online update: the picture that turns while the network is checked.
  add(QStringLiteral("update_checking.png"), 96, 96, ring);
  // Mixer strips.
  const struct {
    const char* name;
    // A `std::function` lets the table hold both the helpers and the lambdas that fix the
    // microphone's `banded` argument.
    std::function<void(QPainter&, const QRectF&, const QColor&)> draw;
  } strips[] = {
      {"audio/audio_hdmi.png", hdmiPlug},
      {"audio/audio_sdi.png", bnc},
      {"audio/audio_usbcam.png", webcam},
      {"audio/audio_mic.png", [](QPainter& p, const QRectF& r, const QColor& c) { microphone(p, r, c, false); }},
      {"audio/audio_uac.png", [](QPainter& p, const QRectF& r, const QColor& c) { microphone(p, r, c, true); }},
      {"audio/audio_line.png", jack},
      {"audio/audio_bt.png", bluetooth},
      {"audio/audio_earphone.png", headphones},
      {"audio/audio_speaker.png", loudspeaker},
  };
  for (const auto& strip : strips) {
    // The closure needs its own copy: `strips` is a local array and is gone once this function
    // returns, while `add` may keep the drawing.
    auto draw = strip.draw;
    add(QLatin1String(strip.name), 64, 44, [draw](QPainter& p, const QRectF& r) { draw(p, r, kLight); });
  }
  // Analog input types (0 instrument, 1 dynamic, 2 condenser, 3 line), plain
  // and, for the current one, highlighted.
  const char* types[] = {"instrument", "dynamic", "condenser", "line"};
  for (int t = 0; t < 4; ++t) {
    for (bool sel : {false, true}) {
      const QColor c = sel ? kGreen : kLight;
      add(QStringLiteral("audio/type_%1%2.png").arg(QLatin1String(types[t]), sel ? QStringLiteral("_sel") : QString()),
          64, 64, [t, c](QPainter& p, const QRectF& r) {
            if (t == 0)
              guitar(p, r, c);
            else if (t == 3)
              jack(p, r, c);
            else
              microphone(p, r, c, t == 2);
          });
    }
  }
  // Page dots of the analog input and advanced menu pages.
  add(QStringLiteral("audio/page_dot.png"), 24, 24, [](QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x55, 0x55, 0x55));
    p.drawEllipse(r.adjusted(2, 2, -2, -2));
  });
  add(QStringLiteral("audio/page_dot_sel.png"), 24, 24, [](QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(kLight);
    p.drawEllipse(r.adjusted(2, 2, -2, -2));
  });
  // Settings list rows, in the list's order.
  const char* settings[] = {"about",     "datetime", "input",  "language", "network", "bluetooth",
                            "sceneloop", "vfa",      "switch", "fan",      "display", "colour",
                            "ptz",       "led",      "tbar",   "home",     "factory"};
  for (int k = 0; k < 17; ++k)
    add(QStringLiteral("systemSet/set_%1.png").arg(QLatin1String(settings[k])), 56, 56,
        [k](QPainter& p, const QRectF& r) { settingIcon(p, r, k); });
  // LED wall wiring patterns 1-8.
  for (int n = 0; n < 8; ++n)
    add(QStringLiteral("systemSet/led_connect_%1.png").arg(n + 1), 160, 120,
        [n](QPainter& p, const QRectF& r) { ledWiring(p, r, n); });
}
