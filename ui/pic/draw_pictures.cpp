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

namespace {

const QColor kWhite(255, 255, 255);
const QColor kGreen(0x00, 0xB5, 0x78);
const QColor kGrey(0xA0, 0xA0, 0xA4);

struct Picture {
  const char* name;  // path under pic/pic
  int width, height;
  std::function<void(QPainter&, const QRectF&)> draw;
};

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
  band.setColorAt(1, QColor(255, 255, 255, 8));
  p.fillRect(r, band);
}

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
  const double s = r.width() * 0.32, gap = r.width() * 0.08, x0 = r.left() + r.width() * 0.14;
  for (int i = 0; i < 4; ++i)
    p.drawRoundedRect(QRectF(x0 + (i % 2) * (s + gap), r.top() + r.height() * 0.14 + (i / 2) * (s + gap), s, s), 4, 4);
}

void gear(QPainter& p, const QRectF& r, const QColor& c = kWhite) {
  const QPointF c0 = r.center();
  const double outer = r.width() * 0.42, inner = r.width() * 0.3;
  QPainterPath path;
  for (int i = 0; i < 16; ++i) {
    const double a = i * M_PI / 8, rr = (i % 2) ? inner : outer;
    const QPointF pt(c0.x() + rr * std::cos(a), c0.y() + rr * std::sin(a));
    if (i == 0) path.moveTo(pt); else path.lineTo(pt);
  }
  path.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(path);
  p.setBrush(QColor(0x30, 0x34, 0x37));
  p.drawEllipse(c0, r.width() * 0.13, r.width() * 0.13);
}

void chevron(QPainter& p, const QRectF& r, bool left) {
  p.setPen(pen(kWhite, r.width() / 12));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(r.adjusted(6, 6, -6, -6));
  const double x = r.center().x(), y = r.center().y(), d = r.width() * 0.14;
  QPainterPath path;
  path.moveTo(x + (left ? d : -d), y - 2 * d);
  path.lineTo(x + (left ? -d : d), y);
  path.lineTo(x + (left ? d : -d), y + 2 * d);
  p.drawPath(path);
}

void padlock(QPainter& p, const QRectF& r) {
  p.setPen(pen(kWhite, r.width() / 14));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(r.left() + r.width() * 0.28, r.top() + r.height() * 0.1, r.width() * 0.44, r.height() * 0.5),
            0, 180 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawRoundedRect(QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.42, r.width() * 0.6, r.height() * 0.46),
                    10, 10);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(r.center().x(), r.top() + r.height() * 0.62), r.width() * 0.06, r.width() * 0.06);
}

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
    const double tip = r.center().y() + dir * r.height() * 0.42, base = tip - dir * r.height() * 0.12;
    QPolygonF arrow({QPointF(x, tip), QPointF(x - r.width() * 0.12, base), QPointF(x + r.width() * 0.12, base)});
    p.drawPolygon(arrow);
  }
}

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

void menuIcon(QPainter& p, const QRectF& r, int kind) {
  const QColor c = kWhite;
  p.setPen(pen(c, 6));
  p.setBrush(Qt::NoBrush);
  const double w = r.width(), h = r.height();
  switch (kind) {
    case 0:  // transitions: two overlapping pictures
      p.drawRect(QRectF(r.left() + w * 0.1, r.top() + h * 0.25, w * 0.5, h * 0.4));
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
      for (int i = 0; i < 3; ++i) p.drawRect(QRectF(r.left() + w * (0.1 + i * 0.28), r.top() + h * 0.3, w * 0.22, h * 0.4));
      break;
    case 4: {  // chroma key: a drop
      QPainterPath drop;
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
      p.drawPolygon(QPolygonF({QPointF(r.left() + w * 0.15, r.top() + h * 0.4), QPointF(r.left() + w * 0.3, r.top() + h * 0.4),
                               QPointF(r.left() + w * 0.5, r.top() + h * 0.22), QPointF(r.left() + w * 0.5, r.bottom() - h * 0.22),
                               QPointF(r.left() + w * 0.3, r.bottom() - h * 0.4), QPointF(r.left() + w * 0.15, r.bottom() - h * 0.4)}));
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRectF(r.left() + w * 0.45, r.top() + h * 0.3, w * 0.2, h * 0.4), -60 * 16, 120 * 16);
      p.drawArc(QRectF(r.left() + w * 0.45, r.top() + h * 0.15, w * 0.4, h * 0.7), -60 * 16, 120 * 16);
      break;
    case 6:  // output: an arrow out of a box
      p.drawRect(QRectF(r.left() + w * 0.12, r.top() + h * 0.25, w * 0.45, h * 0.5));
      p.drawLine(QPointF(r.left() + w * 0.4, r.center().y()), QPointF(r.right() - w * 0.1, r.center().y()));
      p.drawLine(QPointF(r.right() - w * 0.1, r.center().y()), QPointF(r.right() - w * 0.25, r.top() + h * 0.35));
      p.drawLine(QPointF(r.right() - w * 0.1, r.center().y()), QPointF(r.right() - w * 0.25, r.bottom() - h * 0.35));
      break;
    default:
      gear(p, r, c);
  }
}

void spinner(QPainter& p, const QRectF& r) {
  for (int i = 0; i < 12; ++i) {
    p.save();
    p.translate(r.center());
    p.rotate(i * 30);
    p.setPen(pen(QColor(255, 255, 255, 40 + i * 18), r.width() / 12));
    p.drawLine(QPointF(0, -r.width() * 0.25), QPointF(0, -r.width() * 0.42));
    p.restore();
  }
}

void triangle(QPainter& p, const QRectF& r, bool up) {
  p.setPen(Qt::NoPen);
  p.setBrush(kGrey);
  const double t = up ? r.top() + 3 : r.bottom() - 3, b = up ? r.bottom() - 3 : r.top() + 3;
  p.drawPolygon(QPolygonF({QPointF(r.center().x(), t), QPointF(r.left() + 2, b), QPointF(r.right() - 2, b)}));
}

void backspace(QPainter& p, const QRectF& r) {
  p.setPen(pen(kWhite, 5));
  p.setBrush(Qt::NoBrush);
  const double w = r.width(), h = r.height();
  p.drawPolygon(QPolygonF({QPointF(r.left() + w * 0.1, r.center().y()), QPointF(r.left() + w * 0.3, r.top() + h * 0.25),
                           QPointF(r.right() - w * 0.1, r.top() + h * 0.25), QPointF(r.right() - w * 0.1, r.bottom() - h * 0.25),
                           QPointF(r.left() + w * 0.3, r.bottom() - h * 0.25)}));
  p.drawLine(QPointF(r.left() + w * 0.45, r.top() + h * 0.38), QPointF(r.left() + w * 0.7, r.bottom() - h * 0.38));
  p.drawLine(QPointF(r.left() + w * 0.7, r.top() + h * 0.38), QPointF(r.left() + w * 0.45, r.bottom() - h * 0.38));
}

void rebind(QPainter& p, const QRectF& r) {
  p.setPen(pen(kGreen, r.width() / 10));
  p.setBrush(Qt::NoBrush);
  const QRectF ring = r.adjusted(r.width() * 0.15, r.height() * 0.15, -r.width() * 0.15, -r.height() * 0.15);
  p.drawArc(ring, 30 * 16, 150 * 16);
  p.drawArc(ring, 210 * 16, 150 * 16);
}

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
};

}  // namespace

int main(int argc, char** argv) {
  // Plain raster drawing: no application object, no platform plugin.
  if (argc != 2) {
    fprintf(stderr, "usage: draw_pictures <output folder>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QFile qrc(out.filePath(QStringLiteral("pictures.qrc")));
  if (!out.mkpath(QStringLiteral("pic")) || !qrc.open(QIODevice::WriteOnly)) return 1;
  QTextStream list(&qrc);
  list << "<RCC>\n    <qresource prefix=\"/pic/pic\">\n";
  for (const Picture& picture : kPictures) {
    QImage image(picture.width, picture.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    picture.draw(painter, QRectF(0, 0, picture.width, picture.height));
    painter.end();
    const QString path = QStringLiteral("pic/") + QLatin1String(picture.name);
    out.mkpath(QFileInfo(out.filePath(path)).path());
    if (!image.save(out.filePath(path), "PNG")) {
      fprintf(stderr, "draw_pictures: cannot write %s\n", qPrintable(path));
      return 1;
    }
    list << "        <file alias=\"" << picture.name << "\">" << path << "</file>\n";
  }
  list << "    </qresource>\n</RCC>\n";
  return 0;
}
