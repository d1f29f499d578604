/*
 * Sends one UDP enquiry and turns the datagrams that come back into camera addresses. Starting
 * opens the socket on first use, readyRead then drives the reading, and a set of addresses already
 * told keeps repeats from being signalled. Stopping drops both, so the next search reports the
 * same cameras again.
 */
#include "camera_search.h"

#include <QNetworkDatagram>
#include <QRegularExpression>

CameraSearch::CameraSearch(QObject* parent) : QObject(parent) {
  connect(&socket_, &QUdpSocket::readyRead, this, &CameraSearch::readAnswers);
}

// The literal is split after \x02 because a hex escape takes every hex digit that follows, and the
// E of ENQ is one.
QByteArray CameraSearch::enquiry() { return QByteArrayLiteral("\x02") + "ENQ:network" + QByteArrayLiteral("\xFF\x03"); }

bool CameraSearch::isDottedIpv4(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch()) return false;
  for (int i = 1; i <= 4; ++i)
    if (m.captured(i).toInt() > 255) return false;
  return true;
}

QString CameraSearch::answerAddress(const QByteArray& datagram, const QHostAddress& sender) {
  // An answer is STX, fields "NAME:value" each closed by 0xFF, then ETX; our
  // own enquiry (heard when we listen on the port) is no answer.
  if (!datagram.startsWith('\x02') || datagram == enquiry()) return QString();
  const QByteArray body = datagram.mid(1);
  for (const QByteArray& field : body.split('\xFF')) {
    if (field.startsWith("IPADR:")) {
      const QString address = QString::fromLatin1(field.mid(6)).trimmed();
      // A malformed IPADR value gives no address at all; the sender's address stands in only when
      // the field is absent.
      return isDottedIpv4(address) ? address : QString();
    }
  }
  bool ok = false;
  const quint32 v4 = sender.toIPv4Address(&ok);
  return ok ? QHostAddress(v4).toString() : QString();
}

bool CameraSearch::start(const QHostAddress& to, quint16 port) {
  // Port 0 lets the system pick a free local port. A repeated start keeps the bound socket and the
  // addresses already reported.
  if (!running() && !socket_.bind(QHostAddress(QHostAddress::AnyIPv4), 0)) return false;
  return socket_.writeDatagram(enquiry(), to, port) == enquiry().size();
}

void CameraSearch::stop() {
  socket_.close();
  reported_.clear();
}

void CameraSearch::readAnswers() {
  while (socket_.hasPendingDatagrams()) {
    const QNetworkDatagram datagram = socket_.receiveDatagram();
    const QString address = answerAddress(datagram.data(), datagram.senderAddress());
    if (address.isEmpty() || reported_.contains(address)) continue;
    reported_.insert(address);
    emit found(address);
  }
}
