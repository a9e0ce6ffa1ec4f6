// The udp command: datagrams to the remote host and port, the last datagram's
// sender and size, and the local and remote ends of the socket.
#include "lang/CommandTable.h"
#include "lang/Params.h"
#include "net/InternetCommands.h"
#include "net/UdpPeer.h"

namespace net {

using lang::Engine;
using lang::Result;

namespace {

Result Send(Engine& e) {
  Udp(e).Send(Param(e, 1));
  return std::nullopt;
}

Result Received(Engine& e) { return Udp(e).TakeReceived(); }
Result FromIp(Engine& e) { return Udp(e).fromIp; }
Result Status(Engine& e) { return Udp(e).status; }
Result BytesReceived(Engine& e) { return lang::IntegerText(Udp(e).bytesReceived); }
Result FromPort(Engine& e) { return lang::IntegerText(Udp(e).fromPort); }

// With p1 the value is set and the statement yields nothing; without, it is read.
Result LocalPort(Engine& e) {
  UdpPeer& udp = Udp(e);
  if (!Given(e, 1)) return lang::IntegerText(udp.localPort());
  udp.SetLocalPort(lang::IntParam(e, 1, 0));
  return std::nullopt;
}

Result RemotePort(Engine& e) {
  UdpPeer& udp = Udp(e);
  if (!Given(e, 1)) return lang::IntegerText(udp.remotePort);
  udp.remotePort = lang::IntParam(e, 1, 0);
  return std::nullopt;
}

Result RemoteHost(Engine& e) {
  UdpPeer& udp = Udp(e);
  if (!Given(e, 1)) return udp.remoteHost;
  udp.remoteHost = Param(e, 1);
  return std::nullopt;
}

constexpr lang::SubCommand kUdpWords[] = {
    {"send", Send},                    // p1's bytes as one datagram
    {"received", Received},            // the oldest datagram not yet read
    {"fromip", FromIp},                // the last datagram's sender address
    {"status", Status},                // the last status text
    {"bytesreceived", BytesReceived},  // the last datagram's size
    {"fromport", FromPort},            // the last datagram's sender port
    {"localport", LocalPort},          // set (p1) or read the local port
    {"remoteport", RemotePort},        // set (p1) or read the remote port
    {"remotehost", RemoteHost},        // set (p1) or read the remote host
};

Result UdpCommand(Engine& e) { return lang::DispatchSubCommand(e, kUdpWords, 2); }

}  // namespace

void OpenUdp(lang::Engine& engine) { engine.commands.Add("udp", UdpCommand, kUdpWords, 2); }

}  // namespace net
