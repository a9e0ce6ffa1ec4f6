// Text rules of command links, mail links, status texts and selections: tables of
// cases, one checker each.
#include <gtest/gtest.h>

#include "browser/CommandLinks.h"
#include "browser/PageText.h"

namespace {

struct LinkCase {
  const char* url;
  const char* function;  // the function the link calls
  const char* argument;  // its first parameter
};

TEST(LinkText, NameAndValue) {
  const LinkCase cases[] = {
      // name with spaces and capitals, value with spaces and encoded blanks and quotes
      {"qel:Say Hello=A b%20c%22d%22", "sayhello", "A b c\"d\""},
      {"QEL:Say%20Hello%20Again=x", "sayhelloagain", "x"},       // encoded spaces leave the name too
      {"qel:Run", "run", ""},                                     // no "=": empty parameter 1
      {"qel:f=a=b", "f", "a=b"},                                  // only the first "=" splits
      {"qel:f=%41%2520", "f", "%41%2520"},                        // no other decoding
      {"qel:", "", ""},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_TRUE(browser::IsCommandLink(c.url));
    const browser::LinkCall call = browser::SplitLinkText(browser::LinkText(c.url));
    EXPECT_EQ(call.function, c.function);
    EXPECT_EQ(call.argument, c.argument);
  }
  EXPECT_FALSE(browser::IsCommandLink("qe:x"));
  EXPECT_FALSE(browser::IsCommandLink("http://qel:x"));
}

TEST(LinkText, MailLinksNeedAnAddress) {
  EXPECT_TRUE(browser::IsMailLink("mailto:a@b.c"));
  EXPECT_TRUE(browser::IsMailLink("MailTo:x"));
  EXPECT_FALSE(browser::IsMailLink("mailto:"));  // seven characters: an ordinary URL
  EXPECT_FALSE(browser::IsMailLink("mail:a@b.c"));
}

TEST(LinkText, StatusTextLosesBlanksAndControlsAtBothEnds) {
  EXPECT_EQ(browser::TrimStatusText("  \t\x01http://x/ a \r\n"), "http://x/ a");
  EXPECT_EQ(browser::TrimStatusText(" \x7f "), "");
}

TEST(SelectionText, EmptyLinesCollapse) {
  const std::pair<const char*, const char*> cases[] = {
      {"one\r\n\r\n\r\n\r\ntwo", "one\ntwo"},  // any number of empty lines: one LF
      {"one\n\n\ntwo\nthree", "one\ntwo\nthree"},
      {"a\r\nb", "a\nb"},                      // CR LF ends a line with LF alone
      {"a\rb", "ab"},                          // a lone CR goes
      {"line \n \nnext", "line \n \nnext"},    // a line of blanks is not empty
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(browser::SelectionText(text), expected) << text;
}

TEST(FieldTypes, TagsAndPieces) {
  EXPECT_EQ(browser::FieldTag("TextArea"), "textarea");
  EXPECT_EQ(browser::FieldTag("password"), "input");
  EXPECT_EQ(browser::FieldTag("checkbox"), "input");
  EXPECT_EQ(browser::FieldTag("area"), "");  // a piece of the type list finds nothing
  EXPECT_NE(browser::kFieldTypes.find("area"), std::string_view::npos);
}

}  // namespace
