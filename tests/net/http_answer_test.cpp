// The reader of HTTP answer heads, line by line, on well-formed and hostile input.
#include <gtest/gtest.h>

#include "net/HttpAnswer.h"

namespace nettest {
namespace {

TEST(HttpAnswer, StatusLines) {
  struct Case {
    const char* line;
    int status;  // 0: not a status line
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n", 200},
      {"HTTP/1.0 404 Not Found", 404},
      {"HTTP/2 301\r\n", 301},            // no reason phrase
      {"HTTP/1.1 2000 Big\r\n", 0},       // four digits
      {"HTTP/1.1 20 Short\r\n", 0},
      {"HTTP/1.1 099 Low\r\n", 0},
      {"HTTP/1.1\r\n", 0},
      {"HTTX/1.1 200 OK\r\n", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(net::ParseStatusLine(c.line), c.status) << c.line;
}

TEST(HttpAnswer, HeadsOfInterimAnswersAreReplaced) {
  net::HttpHead head;
  for (const char* line : {"HTTP/1.1 100 Continue\r\n", "\r\n"}) head.AddLine(line);
  EXPECT_TRUE(head.Interim(true));
  for (const char* line : {"HTTP/1.1 302 Found\r\n", "Location: /next\r\n", "\r\n"}) head.AddLine(line);
  EXPECT_TRUE(head.Interim(true));
  EXPECT_FALSE(head.Interim(false));  // not followed: the redirect is the answer
  EXPECT_EQ(head.AddLine("HTTP/1.1 200 OK\r\n"), net::HttpHead::Step::More);
  head.AddLine("content-LENGTH:   12  \r\n");
  EXPECT_EQ(head.AddLine("\r\n"), net::HttpHead::Step::Complete);
  EXPECT_EQ(head.status(), 200);
  EXPECT_EQ(head.raw(), "HTTP/1.1 200 OK\r\ncontent-LENGTH:   12  \r\n\r\n");  // as received
  EXPECT_EQ(head.Field("Content-Length"), "12");
  EXPECT_EQ(head.Field("Location"), std::nullopt);
  EXPECT_EQ(net::ParseContentLength(*head.Field("Content-Length")), 12u);
}

TEST(HttpAnswer, HostileHeads) {
  net::HttpHead head;
  head.AddLine("HTTP/1.1 200 OK\r\n");
  std::string line(1000, 'a');
  net::HttpHead::Step step = net::HttpHead::Step::More;
  for (int i = 0; i < 1000 && step == net::HttpHead::Step::More; ++i) step = head.AddLine(line);
  EXPECT_EQ(step, net::HttpHead::Step::Refused);  // a head never grows without bound
  EXPECT_LE(head.raw().size(), net::HttpHead::kMaxBytes);
  for (const char* value : {"", "-1", "12a", "99999999999999999999", " "})
    EXPECT_EQ(net::ParseContentLength(value), std::nullopt) << value;
}

}  // namespace
}  // namespace nettest
