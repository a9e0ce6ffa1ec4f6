// The UDP socket of the udp command: one per engine, on QUdpSocket in the desktop
// loop. It keeps what the last datagram's notification wrote (size, sender) and the
// datagrams not yet read, and raises the udp events.
//
// Invariant: `unread` holds at most kMaxUnread datagrams; older ones are dropped
// first when more arrive while the script reads none.
#pragma once
#include <QObject>
#include <QUdpSocket>
#include <deque>
#include <memory>
#include <string>

#include "lang/Engine.h"

namespace net {

class UdpPeer : public QObject {
 public:
  static constexpr size_t kMaxUnread = 1024;
  static constexpr size_t kMaxDatagram = 65507;  // the most one IPv4 datagram carries

  explicit UdpPeer(lang::Engine& engine);

  // Binds the socket to a local port (0: any free port).
  void SetLocalPort(int port);
  int localPort() const { return localPort_; }
  void Send(const std::string& bytes);
  // The oldest datagram not yet read (empty when none).
  std::string TakeReceived();

  std::string remoteHost;
  int remotePort = 0;
  int bytesReceived = 0;
  std::string fromIp;
  int fromPort = 0;
  std::string status;

 private:
  void Bind();
  void OnReadyRead();
  void SetStatus(const std::string& text);
  void Raise(const char* event);

  lang::Engine& engine_;
  QUdpSocket socket_;
  int localPort_ = 0;
  std::deque<std::string> unread_;
};

struct UdpState : lang::SubsystemState {
  std::unique_ptr<UdpPeer> peer;
};

// The engine's UDP socket, made (and bound to any free port) on first use.
UdpPeer& Udp(lang::Engine& engine);

}  // namespace net
