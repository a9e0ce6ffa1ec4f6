// The inet command against a real HTTP peer on loopback: the request forms, reading
// in pieces, the response buffer, head fields, and the limits every transfer keeps.
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Peers.h"
#include "host/HostFixture.h"
#include "net/InetSession.h"

namespace nettest {
namespace {

class InetTest : public hosttest::HostTest {
 protected:
  static void SetUpTestSuite() {
    peer = new Peer("python3", {std::string(RAZ_TEST_DATA) + "/net/http_peer.py"});
  }
  static void TearDownTestSuite() {
    delete peer;
    peer = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(peer->ready()); }

  static std::string Url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(peer->port(0)) + path;
  }
  // `inet.request.url("URL")` for a path of the peer.
  static std::string Open(const std::string& path) { return "inet.request.url(\"" + Url(path) + "\")"; }
  net::InetState& Inet() { return net::Inet(engine); }

  static Peer* peer;
};
Peer* InetTest::peer = nullptr;

TEST_F(InetTest, UrlRequestReadsInPiecesIntoTheBuffer) {
  EXPECT_EQ(Eval("inet.open(\"agent\")"), "1");
  EXPECT_EQ(Eval(Open("/bytes?100")), "100");
  // Right after the request the buffer is empty.
  EXPECT_EQ(Eval("inet.data.size()"), "0");
  EXPECT_EQ(Eval("inet.data.get()"), "");
  EXPECT_EQ(Eval("inet.read()"), "40");  // 40 bytes without a count
  EXPECT_EQ(Eval("inet.data.size()"), "40");
  // A second "open" leaves the request and its buffer as they are.
  EXPECT_EQ(Eval("inet.open(\"again\")"), "1");
  EXPECT_EQ(Eval("inet.read(100)"), "60");
  EXPECT_EQ(Eval("inet.read(100)"), "0");  // the end of the data
  EXPECT_EQ(Eval("inet.data.size()"), "100");
  // A new request starts a new empty buffer.
  EXPECT_EQ(Eval(Open("/bytes?200000")), "200000");
  EXPECT_EQ(Eval("inet.data.size()"), "0");
  EXPECT_EQ(Eval("inet.read(100000)"), "65000");  // one read moves at most 65000 bytes
  Run({"&n = 1", "while(&n > 0)", "&n = inet.read(65000)", "while.end", "note.size(inet.data.size())"});
  EXPECT_EQ(Notes(), "size=200000");
  EXPECT_EQ(Inet().response->view().substr(256, 4), std::string("\0\1\2\3", 4));
}

TEST_F(InetTest, NulBytesSavedWholeButTextStopsAtTheFirst) {
  Eval("inet.open()");
  EXPECT_EQ(Eval(Open("/nul")), "16");
  Run({"&n = 1", "while(&n > 0)", "&n = inet.read(5)", "while.end"});
  EXPECT_EQ(Eval("inet.data.get()"), "before");
  EXPECT_EQ(Eval("inet.data.size()"), "16");
  std::string file = (std::filesystem::temp_directory_path() / "inet_nul_test.bin").string();
  EXPECT_EQ(Eval("inet.data.save(\"" + file + "\")"), "1");
  std::ifstream saved(file, std::ios::binary);
  std::stringstream bytes;
  bytes << saved.rdbuf();
  EXPECT_EQ(bytes.str(), std::string("before\0after\0end", 16));
  std::filesystem::remove(file);
  EXPECT_EQ(Eval("inet.data.save(\"/nonexistent-folder/x.bin\")"), "0");
  EXPECT_EQ(Eval("inet.data.size()"), "16");  // the buffer stays as it was
  // So it does when a URL cannot be opened; there is no current request then.
  EXPECT_EQ(Eval("inet.request.url(\"file:///etc/passwd\")"), "-1");
  EXPECT_EQ(Eval("inet.data.get()"), "before");
  EXPECT_EQ(Eval("inet.read()"), "");
}

TEST_F(InetTest, AnswersWithoutLengthGiveZeroButKeepTheirBody) {
  Eval("inet.open()");
  struct Case {
    const char* path;
    const char* body;
  } cases[] = {
      {"/nolength", "no length here"},          // the body ends with the connection
      {"/chunked", "chunked body in pieces"},   // chunked encoding
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(Open(c.path)), "0") << c.path;
    Run({"&n = 1", "while(&n > 0)", "&n = inet.read(7)", "while.end"});
    EXPECT_EQ(Eval("inet.data.get()"), c.body) << c.path;
  }
}

TEST_F(InetTest, HeadFields) {
  Eval("inet.open()");
  EXPECT_EQ(Eval("inet.queryinfo.status()"), "");  // no request yet
  Eval(Open("/modified"));
  EXPECT_EQ(Eval("inet.queryinfo.status()"), "200");
  EXPECT_EQ(Eval("inet.queryinfo.type()"), "text/html; charset=utf-8");
  EXPECT_EQ(Eval("inet.queryinfo.lastmodified()"), "Wed, 21 Oct 2015 07:28:00 GMT");
  EXPECT_EQ(Eval("inet.queryinfo.other()"), "");
  std::string headers = Inet().request->head().raw();
  EXPECT_EQ(headers.substr(0, 17), "HTTP/1.1 200 OK\r\n");
  EXPECT_EQ(headers.substr(headers.size() - 4), "\r\n\r\n");
  EXPECT_NE(headers.find("\r\nContent-Length: 5\r\n"), std::string::npos);
  Eval(Open("/status/404"));
  EXPECT_EQ(Eval("inet.queryinfo.status()"), "404");
  EXPECT_EQ(Eval("inet.read(100)"), "10");  // the body of an error answer is readable
  // An answer longer than 1023 characters fails.
  Eval(Open("/longheader"));
  EXPECT_EQ(Eval("inet.queryinfo.headers()"), "");
  EXPECT_EQ(Eval("inet.queryinfo.type()"), "text/plain");
  // A followed redirect: the head is the final answer's.
  EXPECT_EQ(Eval(Open("/redirect")), "16");
  EXPECT_EQ(Eval("inet.queryinfo.status()"), "200");
}

TEST_F(InetTest, RequestsOnTheServerConnection) {
  Eval("inet.open(\"tester/1.0\")");
  EXPECT_EQ(Eval("inet.request(\"GET\", \"/echo\")"), "0");  // no server connection
  EXPECT_EQ(Eval("inet.connect(\"127.0.0.1:" + std::to_string(peer->port(0)) + "\")"), "1");
  std::string length = Eval("inet.request(\"POST\", \"echo?q=1\", \"http://ref.example/\", \"X-Test: yes\", \"the body\")");
  const std::string expected = "POST\n/echo?q=1\nUser-Agent=tester/1.0\nReferer=http://ref.example/\nX-Test=yes\nthe body";
  EXPECT_EQ(length, std::to_string(expected.size()));
  Run({"&n = 1", "while(&n > 0)", "&n = inet.read(1000)", "while.end"});
  EXPECT_EQ(Eval("inet.data.get()"), expected);
  EXPECT_EQ(Eval("inet.request(\"DELETE\", \"/echo\")"), "52");
  EXPECT_EQ(Eval("inet.read(6)"), "6");
  EXPECT_EQ(Eval("inet.data.get()"), "DELETE");
  // "request" "close" ends the request and frees the buffer.
  EXPECT_EQ(Eval("inet.request.close()"), "");
  EXPECT_EQ(Eval("inet.read()"), "");
  EXPECT_EQ(Eval("inet.data.get()"), "");
  EXPECT_EQ(Eval("inet.data.size()"), "0");
  // A server that does not answer: "0", and no server connection.
  EXPECT_EQ(Eval("inet.connect(\"127.0.0.1:1\", , , , 2000)"), "0");
  EXPECT_EQ(Eval("inet.request(\"GET\", \"/echo\")"), "0");
}

TEST_F(InetTest, WordsThatAreNotInetCommands) {
  // Without an internet handle "connect" is not an inet command: the user
  // function named by the words runs; so do unknown words 2 and 3.
  const std::vector<std::string> functions = {
      "function.inet:connect", "note.fn(connect)", "return(\"\")",
      "function.inet:request:bogus", "note.fn(request)", "return(\"\")",
      "function.inet:data:bogus", "note.fn(data)", "return(\"\")",
      "function.inet:bogus", "note.fn(bogus)", "return(\"\")",
  };
  Run({"inet.connect(\"127.0.0.1\")", "inet.open()", "inet.request.bogus()", "inet.data.bogus()", "inet.bogus()"},
      functions);
  EXPECT_EQ(Notes(), "fn=connect,fn=request,fn=data,fn=bogus");
  // Without a handle, "request" yields nothing for every word 3 (and calls nothing).
  Run({"inet.close()", "note.a(inet.request.url(\"" + Url("/nul") + "\"))", "note.b(inet.request.bogus())",
       "note.c(inet.read())"},
      functions);
  EXPECT_EQ(Notes(), "a,b,c");
}

TEST_F(InetTest, RefusedTransfersOpenNothing) {
  Eval("inet.open()");
  std::string tls = "https://127.0.0.1:" + std::to_string(peer->port(1)) + "/nul";
  std::string tlsName = "https://localhost:" + std::to_string(peer->port(1)) + "/nul";
  const std::string refused[] = {
      tls,                        // self-signed certificate, name mismatch
      tlsName,                    // self-signed certificate
      Url("/loop"),               // a redirect loop
      Url("/tofile"),             // a redirect to file:
      "file:///etc/passwd",       // schemes other than http, https and ftp
      "gopher://127.0.0.1/",
      "scp://127.0.0.1/etc/passwd",
      "http://127.0.0.1:1/",      // nobody listens
      "not a url",
  };
  for (const std::string& url : refused) {
    EXPECT_EQ(Eval("inet.request.url(\"" + url + "\")"), "-1") << url;
    EXPECT_EQ(Eval("inet.read()"), "") << url;
  }
  // The same server over https on the connection: refused, read fails.
  EXPECT_EQ(Eval("inet.connect.https(\"127.0.0.1:" + std::to_string(peer->port(1)) + "\")"), "0");
}

TEST_F(InetTest, AnswersPastTheSizeLimitFail) {
  Inet().limits.maxBytes = 100000;
  Eval("inet.open()");
  // Announced too big: refused before any byte.
  EXPECT_EQ(Eval(Open("/bytes?100001")), "-1");
  // Exactly the limit is fine.
  EXPECT_EQ(Eval(Open("/bytes?100000")), "100000");
  Run({"&n = 1", "while(&n > 0)", "&n = inet.read(65000)", "while.end", "note.size(inet.data.size())"});
  EXPECT_EQ(Notes(), "size=100000");
  // Unannounced: the read that would pass the limit fails; the buffer keeps what came before.
  EXPECT_EQ(Eval(Open("/bytes?1000000&chunked")), "0");
  Run({"&n = 1", "&r = 0", "while(&n > 0)", "&n = inet.read(65000)", "&r = &r + 1", "while.end",
       "note.n(&n)", "note.size(inet.data.size())"});
  std::string notes = Notes();
  EXPECT_EQ(notes.substr(0, 3), "n,s") << notes;  // the failing read yields nothing
  int size = std::stoi(notes.substr(notes.find('=') + 1));
  EXPECT_LE(size, 100000);
}

TEST_F(InetTest, StalledAnswerEndsWhileTheLoopRuns) {
  Inet().limits.stallMs = 1000;
  Eval("inet.open()");
  EXPECT_EQ(Eval(Open("/stall")), "100");
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(20);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(Eval("inet.read(100)"), "10");  // 10 bytes came, then nothing: what came is handed out
  EXPECT_GE(clock.elapsed(), 900);
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_GE(ticks, 10);  // timers kept firing while the statement waited
  EXPECT_EQ(Eval("inet.read(5)"), "");  // then the read fails
  EXPECT_EQ(Eval("inet.data.get()"), "first part");
}

TEST_F(InetTest, CredentialsNeverReachStandardError) {
  Eval("inet.open()");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Eval("inet.request.url(\"http://someone:s3cr3tword@127.0.0.1:1/x\")"), "-1");
  EXPECT_EQ(Eval("inet.connect.ftp(\"127.0.0.1:1\", , \"someone\", \"s3cr3tword\", 2000)"), "0");
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("http://127.0.0.1:1/x"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("s3cr3tword"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("someone"), std::string::npos) << errors;
}

TEST_F(InetTest, NetworkStateAndOfflineMode) {
  const hosttest::HostTest* self = this;
  (void)self;
  struct Case {
    const char* statement;
    const char* expected;
  } cases[] = {
      {"inet.isglobaloffline()", "0"},
      {"inet.isconnected()", "1"},
      {"inet.setglobaloffline(1)", ""},
      {"inet.isglobaloffline()", "1"},
      {"inet.isconnected()", "0"},
      {"inet.setglobaloffline(\"yes\")", ""},  // anything not beginning with "1": online
      {"inet.isglobaloffline()", "0"},
      {"inet.isdestinationreachable(\"127.0.0.1\")", "1"},
      {"inet.isdestinationreachable(\"http://127.0.0.1/page\")", "1"},
      {"inet.isdestinationreachable(\"no-such-host.invalid\")", "0"},
      {"inet.checkconnection(\"http://127.0.0.1:1/\")", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.statement), c.expected) << c.statement;
  EXPECT_EQ(Eval("inet.checkconnection(\"" + Url("/") + "\")"), "1");
  // Offline, requests fail without reaching the network.
  Eval("inet.open()");
  Eval("inet.setglobaloffline(1)");
  EXPECT_EQ(Eval(Open("/nul")), "-1");
  EXPECT_EQ(Eval("inet.checkconnection(\"" + Url("/") + "\")"), "0");
  Eval("inet.setglobaloffline(0)");
  EXPECT_EQ(Eval(Open("/nul")), "16");
  // The link checks answer with a flag whatever the machine's network.
  for (const char* check : {"inet.islanalive()", "inet.isinternetalive()"}) {
    std::string answer = Eval(check);
    EXPECT_TRUE(answer == "0" || answer == "1") << check << " gave " << answer;
  }
}

TEST_F(InetTest, QueryDataAvailable) {
  Eval("inet.open()");
  EXPECT_EQ(Eval("inet.querydataavailable()"), "0");  // no request
  Eval(Open("/nul"));
  EXPECT_EQ(Eval("inet.querydataavailable()"), "16");
  Eval("inet.read(10)");
  EXPECT_EQ(Eval("inet.querydataavailable()"), "6");
}

}  // namespace
}  // namespace nettest
