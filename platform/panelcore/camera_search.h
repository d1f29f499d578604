// Finding PTZ cameras on the network: one enquiry broadcast to the cameras'
// control port; every camera that hears it answers with its settings, its
// address among them. A search has no single reply, so it does not go through
// the one-at-a-time device channel (it would hold every other command for its
// time-out): it has a socket of its own, open while the search is on.
#pragma once
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QUdpSocket>

class CameraSearch : public QObject {
  Q_OBJECT
 public:
  static constexpr quint16 kCameraPort = 1259;

  explicit CameraSearch(QObject* parent = nullptr);

  // Sends the enquiry (again); answers are heard until stop(). False when
  // the socket cannot be opened or the datagram cannot be sent.
  bool start(const QHostAddress& to = QHostAddress::Broadcast, quint16 port = kCameraPort);
  // Closes the socket and forgets the addresses found.
  void stop();
  bool running() const { return socket_.state() == QAbstractSocket::BoundState; }

  // The enquiry's bytes: STX, "ENQ:network", 0xFF, ETX.
  static QByteArray enquiry();
  // The camera address an answer names ("IPADR:" field), else the sender's;
  // empty when the datagram is no answer or the address is no dotted IPv4.
  static QString answerAddress(const QByteArray& datagram, const QHostAddress& sender);
  static bool isDottedIpv4(const QString& text);

 signals:
  // Each address once per search (until stop()).
  void found(const QString& address);

 private:
  void readAnswers();

  QUdpSocket socket_;
  QSet<QString> reported_;
};
