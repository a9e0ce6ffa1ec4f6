// The browser's input filter and the page copied into an image: keys that would
// leave the application never reach the page, Tab in a text area types four
// spaces, right clicks follow the right-click mode, and "copyto" draws the page.
#include "BrowserFixture.h"
#include "gfx/DrawCommand.h"

namespace browsertest {
namespace {

// The page counts the keys and right presses it receives in its title.
constexpr char kKeyPage[] = R"(<title>keys:</title>
<style>body{margin:0;background:#0000ff} textarea{position:absolute;left:0;top:100px;width:200px;height:50px}</style>
<div style='width:150px;height:80px;background:#ff0000'></div>
<textarea name=Area></textarea>
<script>
document.addEventListener('keydown', function (e) { document.title += e.key + ';'; });
document.addEventListener('mousedown', function (e) {
  if (e.button == 2) document.title += 'right;';
  if (e.button == 0 && e.shiftKey) document.title += 'shift-' + e.target.tagName + ';';
});
</script>)";

class BrowserInputTest : public BrowserTest {
 protected:
  BrowserInputTest() {
    const std::string page = Page("keys.html", kKeyPage);
    Run({"browser.create(main)", "browser.0.pos(0,0,300,200)", "browser.0.visible(1)",
         "browser.0.navigate(\"" + page + "\")"});
    WaitUntil([&] { return PageWidget() && PageWidget() != View(); });
  }
  std::string Title() { return Eval("browser.0.html.get.title()"); }
};

TEST_F(BrowserInputTest, KeysThatLeaveTheApplicationAreSwallowed) {
  QWidget* page = PageWidget();
  ASSERT_NE(page, nullptr);
  const std::pair<Qt::Key, Qt::KeyboardModifiers> swallowed[] = {
      {Qt::Key_F5, {}}, {Qt::Key_F6, {}}, {Qt::Key_F10, Qt::ShiftModifier},
      {Qt::Key_N, Qt::ControlModifier}, {Qt::Key_F, Qt::ControlModifier}, {Qt::Key_P, Qt::ControlModifier}};
  for (const auto& [key, modifiers] : swallowed) QTest::keyClick(page, key, modifiers);
  QTest::keyClick(page, Qt::Key_F4);  // passes: the page sees it
  // The page sees the modifier keys pressed alone, but none of the keys above.
  const char* seen = "keys:Shift;Control;Control;Control;F4;";
  EXPECT_TRUE(WaitUntil([&] { return Title() == seen; })) << Title();

  // Tab in a text area types four spaces there.
  QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(20, 120));
  QTest::keyClick(page, Qt::Key_Tab);
  EXPECT_TRUE(WaitUntil([&] { return Eval("browser.0.field.get.textarea(\"area\")") == "    "; }));
}

// Shift with a left click reaches a text field (to select text) and nothing else
// (a link would open in a new window).
TEST_F(BrowserInputTest, ShiftClicksOnlyInTextFields) {
  QWidget* page = PageWidget();
  ASSERT_NE(page, nullptr);
  QTest::mouseClick(page, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 20));   // the red block
  QTest::mouseClick(page, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 120));  // the text area
  EXPECT_TRUE(WaitUntil([&] { return Title() == "keys:shift-TEXTAREA;"; })) << Title();
}

TEST_F(BrowserInputTest, RightPressesFollowTheRightClickMode) {
  QWidget* page = PageWidget();
  ASSERT_NE(page, nullptr);
  QTest::mouseClick(page, Qt::RightButton, {}, QPoint(20, 20));  // mode 0: discarded
  Run({"mouse.rightclickmode(3)"});
  QTest::mouseClick(page, Qt::RightButton, {}, QPoint(20, 20));  // mode 3: the page has it
  EXPECT_TRUE(WaitUntil([&] { return Title() == "keys:right;"; })) << Title();
}

TEST_F(BrowserInputTest, CopyToDrawsThePage) {
  QTest::qWait(500);
  Run({"browser.0.copyto.-1()"});
  gfx::Image* image = gfx::ResolveImage(engine, "-1");
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width(), 300);
  ASSERT_EQ(image->height(), 200);
  // The red block over the blue page: at least two colours.
  EXPECT_NE(image->GetPixel(10, 10), image->GetPixel(250, 150));
}

}  // namespace
}  // namespace browsertest
