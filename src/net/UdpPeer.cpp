// The udp command's socket (see UdpPeer.h).
#include "net/UdpPeer.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>

#include "lang/Interpreter.h"

namespace net {

UdpPeer::UdpPeer(lang::Engine& engine) : engine_(engine) {
  QObject::connect(&socket_, &QUdpSocket::readyRead, this, [this] { OnReadyRead(); });
  // Binding at construction lets datagrams arrive before the first send.
  Bind();
}

void UdpPeer::Raise(const char* event) { lang::FireEvent(engine_, event, false, 0, false); }

void UdpPeer::SetStatus(const std::string& text) {
  status = text;
  Raise("udp:satuschange");
}

void UdpPeer::Bind() {
  // A bound socket is closed first, since binding works only from the unconnected state.
  if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.close();
  if (socket_.bind(QHostAddress::Any, static_cast<quint16>(localPort_)))
    SetStatus("Listening on port " + std::to_string(socket_.localPort()));
  else
    SetStatus("Cannot listen on port " + std::to_string(localPort_) + ": " + socket_.errorString().toStdString());
}

void UdpPeer::SetLocalPort(int port) {
  // A port outside 0–65535 becomes 0, which lets the system pick one; the status then shows the
  // port actually bound.
  localPort_ = port < 0 || port > 65535 ? 0 : port;
  Bind();
}

void UdpPeer::Send(const std::string& bytes) {
  if (bytes.size() > kMaxDatagram) {
    Raise("udp:bufferinvalid");
    return;
  }
  QHostAddress address;
  // A literal address is used as it is. Anything else goes through a blocking lookup, and its
  // first address is taken.
  if (!address.setAddress(QString::fromStdString(remoteHost))) {
    QHostInfo info = QHostInfo::fromName(QString::fromStdString(remoteHost));
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
      Raise("udp:invalidhost");
      return;
    }
    address = info.addresses().first();
  }
  if (remoteHost.empty() || remotePort <= 0 || remotePort > 65535) {
    Raise("udp:invalidhost");
    return;
  }
  // Rebinds when an earlier bind failed and left the socket closed.
  if (socket_.state() == QAbstractSocket::UnconnectedState) Bind();
  qint64 sent = socket_.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), address,
                                      static_cast<quint16>(remotePort));
  // A write that sent less than every byte is reported through the status instead of the send
  // event.
  if (sent != static_cast<qint64>(bytes.size())) {
    SetStatus("Cannot send: " + socket_.errorString().toStdString());
    return;
  }
  Raise("udp:datasend");
}

void UdpPeer::OnReadyRead() {
  while (socket_.hasPendingDatagrams()) {
    QNetworkDatagram datagram = socket_.receiveDatagram();
    if (!datagram.isValid()) break;
    QByteArray data = datagram.data();
    bytesReceived = static_cast<int>(data.size());
    QHostAddress sender = datagram.senderAddress();
    bool mapped = false;
    quint32 v4 = sender.toIPv4Address(&mapped);
    // An IPv4 sender seen as an IPv4-mapped IPv6 address is shown in dotted IPv4 form.
    fromIp = (mapped ? QHostAddress(v4) : sender).toString().toStdString();
    fromPort = datagram.senderPort();
    // At most kMaxUnread datagrams are kept; the oldest is dropped to make room.
    if (unread_.size() == kMaxUnread) unread_.pop_front();
    unread_.emplace_back(data.constData(), static_cast<size_t>(data.size()));
    Raise("udp:datareceived");
  }
}

std::string UdpPeer::TakeReceived() {
  // Hands out the oldest unread datagram, or an empty string when none waits.
  if (unread_.empty()) return {};
  std::string bytes = std::move(unread_.front());
  unread_.pop_front();
  return bytes;
}

UdpPeer& Udp(lang::Engine& engine) {
  UdpState& state = engine.State<UdpState>();
  // The peer is made on first use and is kept in the engine's state from then on.
  if (!state.peer) state.peer = std::make_unique<UdpPeer>(engine);
  return *state.peer;
}

}  // namespace net
