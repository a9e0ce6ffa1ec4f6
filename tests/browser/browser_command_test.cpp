// The browser command on the engine side: the table of 30 browsers, misuse,
// placing the control in its form, and "navigate" with its events and time-out.
#include <QStyle>

#include "BrowserFixture.h"

namespace browsertest {
namespace {

class BrowserCommandTest : public BrowserTest {};

TEST_F(BrowserCommandTest, TableOfThirtyAndMisuse) {
  // IDs are never reused; the 31st "create" yields nothing.
  std::vector<std::string> lines;
  for (int i = 0; i < 31; ++i) lines.push_back("note.id(browser.create(main))");
  Run(lines);
  std::string expected;
  for (int i = 0; i < 30; ++i) expected += "id=" + std::to_string(i) + ",";
  EXPECT_EQ(Notes(), expected + "id");

  Run({"note.r(browser.30.width())"}, {"event.error", "note.error(system.lasterror())", "event.end"});
  const std::string misuse = Notes();
  EXPECT_NE(misuse.find("Invalid browser ID."), std::string::npos) << misuse;
  EXPECT_EQ(Eval("browser.isavailable()"), "1");
  EXPECT_EQ(Eval("browser.0.parent()"), "0");
}

TEST_F(BrowserCommandTest, ParentMustBeAWindow) {
  Run({"note.id(browser.create(7))"}, {"event.error", "note.error()", "event.end"});
  EXPECT_EQ(Notes(), "error,id=0");  // the browser is made, without a parent
  EXPECT_EQ(View(0), nullptr);
}

TEST_F(BrowserCommandTest, ControlFittedToTheForm) {
  Run({"browser.create(main)", "browser.0.pos(10,20,200,100)", "note.w(browser.0.width())"});
  QWidget* view = View(0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->geometry(), QRect(-2, -2, 204, 104));
  EXPECT_FALSE(view->parentWidget()->isVisible());  // hidden until shown
  EXPECT_EQ(view->parentWidget()->geometry(), QRect(10, 20, 200, 100));

  EXPECT_EQ(Notes(), "w=200");
  Run({"browser.0.width(150)", "note.w(browser.0.width())"});
  EXPECT_EQ(Notes(), "w=150");
  EXPECT_EQ(view->width(), 154);

  // Hidden scroll bars widen the control by their width; the browser is shown.
  Run({"browser.0.scrollbar.visible(0)"});
  const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  EXPECT_EQ(view->width(), 154 + scrollBar);
  EXPECT_TRUE(view->parentWidget()->isVisible());

  // A size past the bound is kept at it: the page is drawn into a surface that big.
  Run({"browser.0.pos(0,0,99999,-5)", "note.w(browser.0.width())", "note.h(browser.0.height())"});
  EXPECT_EQ(Notes(), "w=16384,h=0");
}

TEST_F(BrowserCommandTest, NavigateWaitsForThePage) {
  const std::string first = Page("first.html", "<title>First</title><p>one</p>");
  Run({"browser.create(main)", "browser.0.navigate(\"" + first + "\")", "note.after(browser.0.html.get.title())"},
      {"event.browser:beforenavigate", "note.before(browser.0.get.url())", "event.end",
       "event.browser:navigatecomplete", "note.navigated()", "event.end",
       "event.browser:documentcomplete", "note.complete(browser.0.html.get.title())", "event.end"});
  EXPECT_EQ(NotesAfter("complete"), "after=First,before=file://" + first + ",navigated,complete=First");
}

// A handler raised at once ends the handler it interrupts: the statement after
// "navigate" does not run.
TEST_F(BrowserCommandTest, BeforeNavigateCancels) {
  const std::string first = Page("first.html", "<title>First</title><p>one</p>");
  const std::string second = Page("second.html", "<title>Second</title><p>two</p>");
  const std::vector<std::string> handlers = {
      "event.browser:beforenavigate", "note.before(browser.0.get.url())", "event.end",
      "event.browser:documentcomplete", "note.complete(browser.0.html.get.title())", "event.end",
      "event.browser:_beforenavigate", "if(&block == 1)", "browser.0.cancel(1)", "if.end", "event.end"};
  Run({"browser.create(main)", "browser.0.navigate(\"" + first + "\")"}, handlers);
  // The handler raised at once ended the one that navigated; the queued event
  // waits for an idle pass, so the two may come in either order.
  EXPECT_EQ(SortedNotes(2), "before=file://" + first + ",complete=First");
  Run({"&block = 1", "browser.0.navigate(\"" + second + "\")", "note.never()"}, handlers);
  EXPECT_EQ(SortedNotes(1), "before=file://" + second);
  QTest::qWait(100);
  EXPECT_EQ(Notes(), "");  // nothing completes
  EXPECT_EQ(Eval("browser.0.html.get.title()", handlers), "First");
}

TEST_F(BrowserCommandTest, MissingPageRaisesNavigateError) {
  const std::string missing = QDir(folder.path()).filePath("missing.html").toStdString();
  Run({"browser.create(main)", "browser.0.navigate(\"" + missing + "\")"},
      {"event.browser:navigate:error", "note.error(browser.status())", "note.frame(browser.eventframe())",
       "event.end", "event.browser:documentcomplete", "note.complete()", "event.end"});
  EXPECT_EQ(NotesAfter("frame"), "error=-6,frame");  // the network error "file not found"
}

TEST_F(BrowserCommandTest, PageThatNeverLoadsEndsByTheTimeOut) {
  HttpPeer peer;  // answers nothing for /hang
  Run({"browser.create(main)", "browser.timeout(800)", "note.t(browser.timeout())",
       "browser.0.navigate(\"" + peer.Url("/hang").toStdString() + "\")", "note.returned()"},
      {"event.browser:_documentcomplete", "note.complete()", "event.end"});
  EXPECT_EQ(Notes(), "t=800,returned");
}

}  // namespace
}  // namespace browsertest
