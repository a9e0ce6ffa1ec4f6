// The udp command against a loopback peer (a plain datagram socket of the test).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>

#include "host/HostFixture.h"

namespace nettest {
namespace {

// A datagram socket on 127.0.0.1 at a free port.
class LoopbackPeer {
 public:
  // The port is left at zero in the address, so bind takes any free loopback port and getsockname
  // reads back which one was given.
  LoopbackPeer() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackPeer() { close(fd_); }
  int port() const { return port_; }

  // The next datagram, or nothing within two seconds.
  std::optional<std::string> Receive() {
    pollfd p{fd_, POLLIN, 0};
    // A timeout (0) and a poll error (-1) both give nothing, so a missing datagram fails the test
    // after two seconds instead of blocking it.
    if (poll(&p, 1, 2000) != 1) return std::nullopt;
    // The buffer is larger than the 65535 limit of a UDP length field, so one recv always takes a
    // whole datagram.
    char buffer[70000];
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0) return std::nullopt;
    // The explicit length keeps NUL bytes inside the datagram.
    return std::string(buffer, static_cast<size_t>(n));
  }
  void SendTo(int port, const std::string& bytes) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The datagram leaves from fd_, so the receiver sees this peer's own port as the sender, which
    // the receive test checks through udp.fromport().
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port nobody uses right now.
int FreePort() {
  // The probe's socket closes when it goes out of scope, so the port is free again on return,
  // though nothing holds it for the caller.
  LoopbackPeer probe;
  return probe.port();
}

class UdpTest : public hosttest::HostTest {
 protected:
  // Lets the loop run, with its idle passes delivering queued events, until a
  // handler noted `note` (or two seconds passed).
  std::string WaitForNote(const std::string& note) {
    QElapsedTimer clock;
    clock.start();
    std::string seen;
    while (clock.elapsed() < 2000) {
      // Each pass gives pending events up to 20 ms and then one idle pass; notes from all passes
      // are joined with commas in arrival order, as in received=7,received=5.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      idle.MyIdleHandler();
      std::string more = Notes();
      if (!more.empty()) seen += (seen.empty() ? "" : ",") + more;
      if (seen.find(note) != std::string::npos) break;
    }
    return seen;
  }

  std::string Variable(const std::string& name) {
    // The element is read directly rather than through Eval; the test uses this for the value
    // holding a NUL byte and Eval for plain texts.
    return engine.variables.at(engine.variables.Find(name)).elements[0];
  }
  void SetVariable(const std::string& name, const std::string& value) {
    // FindOrCreate lets a test fill a variable no script has made, so 70000 bytes reach udp.send
    // without being written into a statement.
    engine.variables.SetElement(engine.variables.FindOrCreate(name), 0, value);
  }

  // Each event line, note and event.end form one handler, so every outcome of the udp command
  // shows up as a note the tests can compare.
  const std::vector<std::string> handlers = {
      "event.udp:datareceived", "note.received(udp.bytesreceived())", "event.end",
      "event.udp:datasend", "note.sent", "event.end",
      "event.udp:invalidhost", "note.invalidhost", "event.end",
      "event.udp:bufferinvalid", "note.bufferinvalid", "event.end",
  };
  LoopbackPeer peer;
};

TEST_F(UdpTest, NothingReceivedYet) {
  Run({"note.r(udp.received())", "note.n(udp.bytesreceived())", "note.ip(udp.fromip())", "note.p(udp.fromport())",
       "note.rp(udp.remoteport())", "note.rh(udp.remotehost())", "note.lp(udp.localport())"});
  // With nothing set or received, texts are empty, so their notes show only the bare name, and
  // numbers read 0.
  EXPECT_EQ(Notes(), "r,n=0,ip,p=0,rp=0,rh,lp=0");
}

TEST_F(UdpTest, SendsDatagramsToTheRemoteEnd) {
  Run({"udp.remotehost(\"127.0.0.1\")", "udp.remoteport(" + std::to_string(peer.port()) + ")",
       "note.host(udp.remotehost())", "udp.send(\"hello\")", "udp.send(\"\")"},
      handlers);
  // Only the host note is there at once; the datasend events come later from the loop.
  EXPECT_EQ(Notes(), "host=127.0.0.1");
  EXPECT_EQ(WaitForNote("sent,sent"), "sent,sent");  // queued while the handler ran
  EXPECT_EQ(peer.Receive(), "hello");
  EXPECT_EQ(peer.Receive(), "");  // an empty text is a datagram of length 0
}

TEST_F(UdpTest, ReceivesDatagramsWithTheirSender) {
  // The port is free again once FreePort returns, so udp.localport can bind it.
  int port = FreePort();
  Run({"udp.localport(" + std::to_string(port) + ")", "note.lp(udp.localport())"}, handlers);
  EXPECT_EQ(Notes(), "lp=" + std::to_string(port));
  peer.SendTo(port, std::string("one\0two", 7));
  peer.SendTo(port, "three");
  // One event per datagram, in send order; 7 counts the bytes on both sides of the NUL.
  EXPECT_EQ(WaitForNote("received=5"), "received=7,received=5");
  Run({"note.ip(udp.fromip())", "note.port(udp.fromport())", "note.n(udp.bytesreceived())"});
  // bytesreceived reports the latest datagram (5), and fromip and fromport name the peer's socket.
  EXPECT_EQ(Notes(), "ip=127.0.0.1,port=" + std::to_string(peer.port()) + ",n=5");
  // Each datagram is read once, oldest first, NUL bytes and all.
  Run({"&a = udp.received()", "&b = udp.received()", "&c = udp.received()"});
  EXPECT_EQ(Variable("a"), std::string("one\0two", 7));
  EXPECT_EQ(Eval("&b"), "three");
  // A read after both queued datagrams are taken gives an empty text.
  EXPECT_EQ(Eval("&c"), "");
}

TEST_F(UdpTest, FailedSends) {
  struct Case {
    std::string host;
    int port;
    std::string bytes;
    const char* note;
  } cases[] = {
      {"no-such-host.invalid", 9, "x", "invalidhost"},     // a name that does not resolve
      {"", 9, "x", "invalidhost"},                         // no remote host
      {"127.0.0.1", 0, "x", "invalidhost"},                // no remote port
      {"127.0.0.1", 9, std::string(70000, 'x'), "bufferinvalid"},  // larger than a datagram
  };
  for (const Case& c : cases) {
    // Passing the bytes through a variable means the 70000 'x' need no quoting in the statement.
    SetVariable("big", c.bytes);
    Run({"udp.remotehost(\"" + c.host + "\")", "udp.remoteport(" + std::to_string(c.port) + ")",
         "udp.send(&big)"},
        handlers);
    std::string seen = WaitForNote(c.note);
    // Each case must raise its failure event and must never raise datasend.
    EXPECT_NE(seen.find(c.note), std::string::npos) << c.host << " gave " << seen;
    EXPECT_EQ(seen.find("sent"), std::string::npos) << c.host;
  }
}

TEST_F(UdpTest, StatusFollowsTheSocket) {
  int port = FreePort();
  Run({"udp.localport(" + std::to_string(port) + ")", "note.s(udp.status())"},
      {"event.udp:satuschange", "note.change(udp.status())", "event.end"});
  std::string seen = Notes() + WaitForNote("change");
  std::string status = "Listening on port " + std::to_string(port);
  // The status read right after binding and the one noted in the change event must both name the
  // listening port.
  EXPECT_EQ(seen, "s=" + status + ",change=" + status);
}

}  // namespace
}  // namespace nettest
