// Page access: form fields of every type read and set, select lists with the
// substring rule, element filters into values and script arrays, the selection
// text rule, and page script.
#include "BrowserFixture.h"

namespace browsertest {
namespace {

constexpr char kFormPage[] = R"(<title>Form</title>
<form>
<input type=text name=User value="ann">
<input type=password name=Secret value="pw">
<textarea name=Notes>first</textarea>
<input type=checkbox name=Agree>
<input type=radio name=Size value=S><input type=radio name=Size value=L checked>
<input type=radio name=Empty value=x>
<select name=Fruit multiple><option value=a>Apple</option><option value=bb>Banana</option><option value=c>Cherry</option></select>
</form>
<p class=Note data-k=one>One</p><p data-k=two>Two <b>bold</b></p><div data-k=three>Three</div>
<div id=text><p>first line</p><p></p><p>second line</p></div>)";

class PageAccessTest : public BrowserTest {
 protected:
  PageAccessTest() {
    const std::string page = Page("form.html", kFormPage);
    Run({"browser.create(main)", "browser.0.pos(0,0,300,200)", "browser.0.navigate(\"" + page + "\")"});
  }
};

TEST_F(PageAccessTest, FieldsReadAndSet) {
  struct Case {
    const char* statement;
    const char* result;  // "" also for a statement that yields nothing
  };
  const Case cases[] = {
      {"browser.0.field.get.text(\"user\")", "ann"},  // names in any case
      {"browser.0.field.set.text(\"USER\",\"bob\")", "done"},
      {"browser.0.field.get.text(\"user\")", "bob"},
      {"browser.0.field.get.password(\"secret\")", "pw"},
      {"browser.0.field.get.text(\"secret\")", "not found"},  // the input's type must match
      {"browser.0.field.set.textarea(\"notes\",\"changed\")", "done"},
      {"browser.0.field.get.textarea(\"notes\")", "changed"},
      {"browser.0.field.get.checkbox(\"agree\")", "0"},
      {"browser.0.field.set.checkbox(\"agree\",\"1\")", "done"},
      {"browser.0.field.get.checkbox(\"agree\")", "1"},
      {"browser.0.field.get.radio(\"size\")", "L"},          // the checked button's value
      {"browser.0.field.set.radio(\"size\",\"s\")", "done"},
      {"browser.0.field.get.radio(\"size\")", "S"},
      {"browser.0.field.get.radio(\"empty\")", "not found"}, // no button checked
      {"browser.0.field.get.area(\"notes\")", "not found"},  // a piece of the type list
      {"browser.0.field.get.text(\"nosuch\")", "not found"},
      // Select lists: two values at once, and every option whose value is a piece
      // of the given text ("a" is in "bb^^a"... and "bb" too).
      {"browser.0.field.set.select(\"fruit\",\"a^^c\")", "done"},
      {"browser.0.field.get.select(\"fruit\")", "a^^c"},
      {"browser.0.field.get.select(\"fruit\",\"1\")", "Apple^^Cherry"},
      {"browser.0.field.set.select(\"fruit\",\"xbbx\")", "done"},
      {"browser.0.field.get.select(\"fruit\")", "bb"},
      {"browser.0.field.set.select(\"fruit\",\"banana\",\"1\")", "done"},  // by text
      {"browser.0.field.set.select(\"fruit\",\"\",\"1\")", "Banana"},      // empty: reads
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.statement), c.result) << c.statement;
}

TEST_F(PageAccessTest, ElementsTitleAndSource) {
  EXPECT_EQ(Eval("browser.0.html.get.title()"), "Form");
  EXPECT_EQ(Eval("browser.0.html.set.title(\"New\")"), "New");
  EXPECT_EQ(Eval("browser.0.html.get.title()"), "New");
  // The first element that passes the filter: tag, attribute value in any case.
  EXPECT_EQ(Eval("browser.0.html.get.element.content(\"p\",\"class\",\"note\",\"\",\"\",\"1\",\"1\")"), "One");
  EXPECT_EQ(Eval("browser.0.html.get.element.content(\"P\",\"data-k\",\"two\",\"\",\"\",\"0\",\"1\")"),
            "Two <b>bold</b>");
  EXPECT_EQ(Eval("browser.0.html.get.element.attribute(\"\",\"data-k\",\"three\",\"\",\"\",\"data-k\")"), "three");
  EXPECT_EQ(Eval("browser.0.html.get.element.content(\"p\",\"data-k\",\"nosuch\",\"\",\"\",\"1\",\"1\")"), "");
  Run({"browser.0.html.set.element.content(\"div\",\"data-k\",\"three\",\"\",\"\",\"<i>3</i>\",\"0\",\"0\")"});
  EXPECT_EQ(Eval("browser.0.html.get.element.content(\"i\",\"\",\"\",\"\",\"\",\"1\",\"1\")"), "3");
  // Every tag: elements whose attribute is null take no place in the array.
  Run({"&k[5] = kept", "browser.0.html.get.element.list(\"\",\"\",\"\",\"data-k\",\"k\")", "note.k(&k[])"});
  EXPECT_EQ(Notes(), "k=one^^two^^^^^^^^kept");  // the div was replaced above
  const std::string source = Eval("browser.0.getsource()");
  EXPECT_EQ(source.rfind("<body>", 0), 0u) << source;
}

TEST_F(PageAccessTest, SelectionAndPageScript) {
  // Page script selects the text block; the copy keeps one LF between its lines.
  Run({"browser.0.execscript(\"var r=document.createRange();r.selectNodeContents(document.getElementById('text'));"
       "getSelection().removeAllRanges();getSelection().addRange(r);\")"});
  EXPECT_EQ(Eval("browser.0.selection.get()"), "first line\nsecond line");
  EXPECT_EQ(Eval("browser.0.selection.isempty()"), "0");
  Run({"browser.0.selection.unselect()"});  // an editing command of the page
  EXPECT_EQ(Eval("browser.0.selection.isempty()"), "1");
  // Errors of page script stay in the page.
  Run({"browser.0.execscript(\"nosuchfunction()\")", "note.after()"});
  EXPECT_EQ(Notes(), "after");
}

}  // namespace
}  // namespace browsertest
