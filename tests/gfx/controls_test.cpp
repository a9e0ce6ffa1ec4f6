// The tree view and input box commands on the controls of a real (offscreen) window:
// node files read with odd indentation and written back, the selected node's
// operations, a drag saved to a file, drawing by level checked in pixels, and the
// input box's text, list forms, selection positions (line breaks count twice) and
// key behaviour.
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gfx/TreeNodes.h"
#include "host/TreeViewControl.h"
#include "gfx/DrawCommandFixture.h"

namespace gfxtest {
namespace {

namespace fs = std::filesystem;

class ControlsTest : public DrawCommandTest {
 protected:
  ControlsTest() {
    folder = fs::temp_directory_path() / ("controls-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  ~ControlsTest() override { fs::remove_all(folder); }

  std::string File(const std::string& name, const std::string& bytes) {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  host::TreeViewControl& Tree() { return *host::Windows(engine).at(0).form->TreeView(); }
  QPlainTextEdit& Box() { return *host::Windows(engine).at(0).form->Memo(); }

  fs::path folder;
};

TEST_F(ControlsTest, NodeFilesLoadAsDocumentedAndSaveBack) {
  // CRLF and LF lines, a blank line, a jump of two levels (taken as one), a return
  // to the top level, a line of tabs only.
  const std::string in = File("in.txt", "fruit\r\n\tapple\r\n\t\t\tseed\r\n\n\tpear\r\n\t\t\r\nveg\n\tleek");
  const std::string out = (folder / "out.txt").string();
  Run({"treeview.main.loadfromfile(\"" + in + "\")", "treeview.main.savetofile(\"" + out + "\")"});
  EXPECT_EQ(Read(out), "fruit\r\n\tapple\r\n\t\tseed\r\n\tpear\r\nveg\r\n\tleek\r\n");
  EXPECT_EQ(Tree().topLevelItemCount(), 2);
  // A file that cannot be read leaves the nodes; one that cannot be written is not made.
  Run({"treeview.main.loadfromfile(\"" + (folder / "missing.txt").string() + "\")",
       "treeview.main.savetofile(\"" + (folder / "no" / "where.txt").string() + "\")"});
  EXPECT_EQ(Tree().topLevelItemCount(), 2);
  EXPECT_FALSE(fs::exists(folder / "no"));
}

TEST_F(ControlsTest, SelectedNodeOperations) {
  Run({"treeview.main.selecteditem.new(\"a\")", "treeview.main.selecteditem.new(\"c\")"});
  // "new" follows the selected node: select "a" and add "b" after it.
  Tree().setCurrentItem(Tree().topLevelItem(0));
  Run({"treeview.main.selecteditem.new(\"b\")", "treeview.main.selecteditem.newchild(\"b1\")",
       "note.sel(treeview.main.selecteditem.text.get())", "treeview.main.selecteditem.text.set(\"B1\")"});
  EXPECT_EQ(Notes(), "sel=b1");
  EXPECT_EQ(gfx::WriteNodes(Tree()), "a\r\nb\r\n\tB1\r\nc\r\n");
  EXPECT_TRUE(Tree().topLevelItem(1)->isExpanded());
  Run({"treeview.main.selecteditem.delete()", "note.after(treeview.main.selecteditem.text.get())"});
  Tree().setCurrentItem(nullptr);
  Run({"treeview.main.selecteditem.newchild(\"nothing\")", "treeview.main.selecteditem.new(\"d\")"});
  EXPECT_EQ(gfx::WriteNodes(Tree()), "a\r\nb\r\nc\r\nd\r\n");
  // Sorting by text, and an unknown sort type that changes nothing.
  Run({"treeview.main.selecteditem.text.set(\"Aa\")", "treeview.main.sorttype(\"text\")",
       "treeview.main.sorttype(\"sideways\")"});
  EXPECT_EQ(gfx::WriteNodes(Tree()), "a\r\nAa\r\nb\r\nc\r\n");
  // A window that is not there.
  Run({"treeview.7.visible(1)"});
  EXPECT_NE(engine.state.lastError.find("The window index is invalid."), std::string::npos);
}

TEST_F(ControlsTest, DraggedNodesSaveWhereTheyWereDropped) {
  Run({"treeview.main.pos(0, 0, 100, 80)", "treeview.main.visible(1)", "treeview.main.selecteditem.new(\"one\")",
       "treeview.main.selecteditem.new(\"two\")", "treeview.main.selecteditem.new(\"three\")"});
  QTreeWidgetItem* three = Tree().topLevelItem(2);
  const QRect one = Tree().visualItemRect(Tree().topLevelItem(0));
  ASSERT_TRUE(Tree().DropNodeAt(three, one.center()));  // onto a label: the last child
  const std::string out = (folder / "dragged.txt").string();
  Run({"treeview.main.savetofile(\"" + out + "\")"});
  EXPECT_EQ(Read(out), "one\r\n\tthree\r\ntwo\r\n");
}

TEST_F(ControlsTest, LevelsDrawTheirOwnColours) {
  Run({"treeview.main.pos(0, 0, 100, 80)", "treeview.main.visible(1)", "treeview.main.selecteditem.new(\"top\")",
       "treeview.main.selecteditem.newchild(\"deep\")",
       // level 0 on red, level 1 on blue; selected text on green
       "treeview.main.multistyle.setcolors(0, 0, 255, 0, 65280, 0, 0)",
       "treeview.main.multistyle.setcolors(1, 0, 16711680, 0, 65280, 0, 0)", "treeview.main.multistyle.enabled(1)"});
  Tree().setCurrentItem(nullptr);
  Tree().clearSelection();
  const QImage shot = Tree().viewport()->grab().toImage();
  const QRect top = Tree().visualItemRect(Tree().topLevelItem(0));
  const QRect deep = Tree().visualItemRect(Tree().topLevelItem(0)->child(0));
  EXPECT_EQ(shot.pixelColor(top.right() - 2, top.center().y()), QColor(255, 0, 0));
  EXPECT_EQ(shot.pixelColor(deep.right() - 2, deep.center().y()), QColor(0, 0, 255));
  // Switched off, the tree draws as usual.
  Run({"treeview.main.multistyle.enabled(0)"});
  const QImage plain = Tree().viewport()->grab().toImage();
  EXPECT_NE(plain.pixelColor(top.right() - 2, top.center().y()), QColor(255, 0, 0));
}

TEST_F(ControlsTest, PlacingOneControlHidesTheOther) {
  Run({"inputbox.main.pos(5, 6, 50, 40)"});
  EXPECT_TRUE(Box().isVisible());
  EXPECT_EQ(Box().geometry(), QRect(5, 6, 50, 40));
  Run({"inputbox.main.pos(7, 8)"});  // the size stays
  EXPECT_EQ(Box().geometry(), QRect(7, 8, 50, 40));
  Run({"treeview.main.pos(1, 2, 30, 20)"});
  EXPECT_FALSE(Box().isVisible());
  EXPECT_EQ(Tree().geometry(), QRect(1, 2, 30, 20));
}

TEST_F(ControlsTest, InputBoxTextListsAndSelection) {
  Run({"inputbox.main.text.set.list(\"one^^two^^three\")", "note.lines(inputbox.main.text.get.list())"});
  EXPECT_EQ(Notes(), "lines=one^^two^^three");
  EXPECT_EQ(Box().document()->blockCount(), 3);
  EXPECT_EQ(Box().toPlainText(), "one\ntwo\nthree");
  // The plain text has CR LF breaks, and positions count them twice: "two" starts at 5.
  Run({"&t = inputbox.main.text.get()", "note.len(str.len(&t))", "inputbox.main.select(5, 3)",
       "note.sel(inputbox.main.selection.text())", "note.start(inputbox.main.selection.start())",
       "note.len(inputbox.main.selection.len())"});
  EXPECT_EQ(Notes(), "len=15,sel=two,start=5,len=3");
  // Across a line break the selection is two characters longer.
  Run({"inputbox.main.select(1, 6)", "note.sel(inputbox.main.selection.text.get())"});
  EXPECT_EQ(Notes(), "sel=ne\r\ntw");
  Run({"inputbox.main.select(5, 3)", "inputbox.main.selection.text(\"2\")", "note.t(inputbox.main.text.get.list())",
       "note.undo(inputbox.main.canundo())", "inputbox.main.undo()", "note.t(inputbox.main.text.x.list())"});
  EXPECT_EQ(Notes(), "t=one^^2^^three,undo=1,t=one^^two^^three");
  Run({"inputbox.main.select(0, 5)", "inputbox.main.selection.clear()", "note.t(inputbox.main.text.get.list())",
       "inputbox.main.select(999, 5)", "note.start(inputbox.main.selection.start())"});
  EXPECT_EQ(Notes(), "t=two^^three,start=10");
}

TEST_F(ControlsTest, ReturnsAndTabsAsTheBoxWantsThem) {
  host::Windows(engine).at(0).form->activateWindow();
  Run({"inputbox.main.pos(0, 0, 80, 60)", "inputbox.main.setfocus()"});
  QTest::keyClicks(&Box(), "ab");
  QTest::keyClick(&Box(), Qt::Key_Return);
  QTest::keyClick(&Box(), Qt::Key_Tab);
  EXPECT_EQ(Box().toPlainText(), "ab\n");  // a tab moves on unless wanted
  Run({"inputbox.main.wantreturns(0)", "inputbox.main.wanttabs(1)"});
  QTest::keyClick(&Box(), Qt::Key_Return);
  QTest::keyClick(&Box(), Qt::Key_Tab);
  EXPECT_EQ(Box().toPlainText(), "ab\n\t");
}

}  // namespace
}  // namespace gfxtest
