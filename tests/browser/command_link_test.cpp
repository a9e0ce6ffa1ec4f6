// Command links clicked in a page: the script function they name runs with the
// decoded value, a missing function raises "browser:command:error", a link on a
// page of a site the script did not open counts only once the script trusts
// every page, and "mailto:" links go to the script when it asks for them.
#include "BrowserFixture.h"

namespace browsertest {
namespace {

// Links stacked 40 pixels apart from the top left corner of the page.
std::string LinkPage(const std::vector<std::string>& hrefs) {
  std::string html = "<style>body{margin:0} a{position:absolute;left:0;width:300px;height:30px;display:block}</style>";
  int top = 0;
  for (const std::string& href : hrefs) {
    html += "<a style='top:" + std::to_string(top) + "px' href='" + href + "'>link</a>";
    top += 40;
  }
  return html;
}

class CommandLinkTest : public BrowserTest {
 protected:
  // Clicks link `n` of a page shown by browser 0.
  void ClickLink(int n) {
    ASSERT_TRUE(WaitUntil([&] { return PageWidget() && PageWidget() != View(); }));
    QTest::mouseClick(PageWidget(), Qt::LeftButton, {}, QPoint(20, 10 + 40 * n));
  }

  const std::vector<std::string> script = {
      "function.sayhello(&v)", "note.said(&v)", "return()",
      "function.run(&v)", "note.ran(&v)", "return()",
      "event.browser:command:error", "note.missing(browser.0.get.status())", "event.end",
      "event.browser:mailtorequest", "note.mail(browser.0.get.mailto())", "event.end"};
};

TEST_F(CommandLinkTest, LinksCallScriptFunctions) {
  const std::string page = Page("links.html", LinkPage({"qel:Say Hello=A b%20c%22d\"e", "qel:No Such", "qel:RUN",
                                                         "mailto:someone@example.org"}));
  Run({"browser.create(main)", "browser.0.pos(0,0,300,200)", "browser.0.visible(1)",
       "browser.0.manualmailto(1)", "browser.0.navigate(\"" + page + "\")"},
      script);
  ClickLink(0);
  EXPECT_EQ(NotesAfter("said"), "said=A b c\"d\"e");  // spaces, %20 and %22 (the quote arrives as %22)
  ClickLink(1);
  EXPECT_EQ(NotesAfter("missing"), "missing=No Such");
  ClickLink(2);
  EXPECT_EQ(NotesAfter("ran"), "ran");
  ClickLink(3);
  EXPECT_EQ(NotesAfter("mail"), "mail=someone@example.org");
  EXPECT_EQ(Eval("browser.0.get.url()", script), "file://" + page);  // no link navigated
}

// A "browser:qelcommand" handler takes the link instead of the function; with
// manual command links and no such handler, a link does nothing.
TEST_F(CommandLinkTest, AnnouncedOrManualLinksCallNothing) {
  const std::string page = Page("links.html", LinkPage({"qel:Run=x%20y"}));
  std::vector<std::string> announced = script;
  announced.insert(announced.end(),
                   {"event.browser:qelcommand", "note.announced(browser.0.get.status())", "event.end"});
  Run({"browser.create(main)", "browser.0.pos(0,0,300,200)", "browser.0.visible(1)",
       "browser.0.navigate(\"" + page + "\")"},
      announced);
  ClickLink(0);
  EXPECT_EQ(NotesAfter("announced"), "announced=Run=x y");
  QTest::qWait(100);
  EXPECT_EQ(Notes(), "");  // the function did not run

  Run({"browser.manualcommand(1)"}, script);
  ClickLink(0);
  QTest::qWait(300);
  EXPECT_EQ(Notes(), "");
}

TEST_F(CommandLinkTest, LinksOnAnotherSiteCountOnlyWhenTrusted) {
  HttpPeer peer;
  peer.Serve("/elsewhere", QByteArray::fromStdString(LinkPage({"qel:run=from elsewhere"})));
  // The script opens a local page; the user follows its link to another site.
  const std::string page = Page("start.html", LinkPage({peer.Url("/elsewhere").toStdString()}));
  std::vector<std::string> handlers = script;
  handlers.insert(handlers.end(), {"event.browser:documentcomplete", "note.complete(browser.0.get.url())", "event.end"});
  Run({"browser.create(main)", "browser.0.pos(0,0,300,200)", "browser.0.visible(1)",
       "browser.0.navigate(\"" + page + "\")"},
      handlers);
  ASSERT_EQ(NotesAfter("complete"), "complete=file://" + page);
  ClickLink(0);
  ASSERT_EQ(NotesAfter("complete"), "complete=" + peer.Url("/elsewhere").toStdString());
  ClickLink(0);
  QTest::qWait(300);
  EXPECT_EQ(Notes(), "");  // refused

  Run({"browser.0.trustlinks(1)"}, handlers);
  ClickLink(0);
  EXPECT_EQ(NotesAfter("ran"), "ran=from elsewhere");
}

}  // namespace
}  // namespace browsertest
