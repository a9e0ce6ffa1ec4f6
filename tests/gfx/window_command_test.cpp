// The window command as scripts see it, on offscreen windows: slots and their
// reuse, window names as groups, stored positions followed at the idle pass,
// unloading with its events, the fallback for unknown windows, geometry, child
// windows, stacking order, transparency and the window timer.
#include <stdlib.h>

#include <QApplication>
#include <QScreen>
#include <filesystem>

#include "host/HostFixture.h"
#include "package/Package.h"

namespace hosttest {
namespace {

// Every test starts with window 0 at left 0, top 0, 100 wide and 80 high, and main points at its
// form.
class WindowTest : public HostTest {
 protected:
  WindowTest() { main = MakeWindow(0, 0, 0, 100, 80); }


  // Form and Slot read the host's window table directly, so tests see state changes without going
  // through script statements.
  host::TrazIvorizWin* Form(int index) { return host::Windows(engine).at(index).form; }
  host::WindowSlot& Slot(int index) { return host::Windows(engine).at(index); }

  host::TrazIvorizWin* main = nullptr;
};

TEST_F(WindowTest, SlotsAreTakenLowestFirstAndReused) {
  // Only window 0 from the fixture exists at first, so create takes index 1, the lowest free slot.
  EXPECT_EQ(Eval("window.count()"), "1");
  EXPECT_EQ(Eval("window.create()"), "1");
  // skipOnce is 1 right after window 1 is made. The idle-pass tests below show that the first pass
  // after a create leaves the new window alone.
  EXPECT_EQ(host::Windows(engine).skipOnce, 1);
  EXPECT_EQ(Eval("window.create()"), "2");
  EXPECT_EQ(Eval("window.count()"), "3");
  // With indices 0, 1 and 2 in use, countBound is 3.
  EXPECT_EQ(host::Windows(engine).countBound, 3);
  EXPECT_EQ(Eval("window.1.close()"), "1");
  EXPECT_EQ(Eval("window.count()"), "2");
  // Closing window 1 frees its slot, and the next create reuses it before trying 3.
  EXPECT_EQ(Eval("window.create()"), "1");
  EXPECT_EQ(Eval("window.count()"), "3");
}

TEST_F(WindowTest, AllSlotsUsedGivesEmptyResult) {
  // CreateScriptWindow fills indices 1 to kSlots - 1, so together with window 0 every slot is
  // taken, which the test counts as 255. A create with no free slot gives an empty result and adds
  // nothing.
  for (int index = 1; index < host::WindowTable::kSlots; ++index) host::CreateScriptWindow(engine, index);
  EXPECT_EQ(Eval("window.count()"), "255");
  EXPECT_EQ(Eval("window.create()"), "");
  EXPECT_EQ(Eval("window.count()"), "255");
}

TEST_F(WindowTest, CreateAppliesItsParameters) {
  // The arguments line up with the checks below: shown 0, name btn, xonly dragging (dragAxis 1),
  // stay on top 0, Escape close 0, right-click close 1 and can go out 1.
  ASSERT_EQ(Eval("window.create(0, \"btn\", \"xonly\", 0, 0, 1, 1)"), "1");
  host::WindowSlot& slot = Slot(1);
  EXPECT_FALSE(Form(1)->isVisible());
  EXPECT_EQ(slot.name, "btn");
  EXPECT_TRUE(slot.movable);
  EXPECT_EQ(slot.dragAxis, 1);
  EXPECT_FALSE(Form(1)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(slot.escapeClose);
  EXPECT_TRUE(slot.rightClickClose);
  EXPECT_TRUE(slot.canGoOut);
  EXPECT_EQ(slot.parentIndex, -1);
  EXPECT_EQ(Form(1)->windowType(), Qt::Tool);  // no task-bar button

  // Defaults: shown, movable on both axes, on top, both close flags, kept in.
  ASSERT_EQ(Eval("window.create()"), "2");
  // Window 2 gets every default, and its stayontop read must agree with the window flag.
  EXPECT_TRUE(Form(2)->isVisible());
  EXPECT_TRUE(Slot(2).movable);
  EXPECT_EQ(Slot(2).dragAxis, 0);
  EXPECT_TRUE(Form(2)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(Slot(2).escapeClose && Slot(2).rightClickClose);
  EXPECT_FALSE(Slot(2).canGoOut);
  EXPECT_EQ(Eval("window.2.stayontop()"), "1");
}

TEST_F(WindowTest, GroupsByWindowName) {
  // Windows 1 and 3 share the name btn, and window 2 is named other.
  Run({"window.create(1, \"btn\")", "window.create(1, \"other\")", "window.create(1, \"btn\")"});
  // getlist joins the matching indices with ^^ in slot order.
  EXPECT_EQ(Eval("window.group.getlist(\"btn\")"), "1^^3");
  EXPECT_EQ(Eval("window.group.count(\"btn\")"), "2");
  EXPECT_EQ(Eval("window.group.getlist(\"none\")"), "");
  EXPECT_EQ(Eval("window.group.count(\"none\")"), "0");
  EXPECT_EQ(Eval("window.group.getlist()"), "0");  // window 0 has no name
  Eval("window.2.close()");
  // Window 2's slot is free but below countBound, and it matches the nameless query alongside
  // window 0.
  EXPECT_EQ(Eval("window.group.getlist()"), "0^^2");  // free slots below the bound count
  EXPECT_EQ(Eval("window.3.group.get()"), "btn");
  // group.set with no argument clears the name, which drops window 3 from the btn group.
  Eval("window.3.group.set()");
  EXPECT_EQ(Eval("window.3.group.get()"), "");
  EXPECT_EQ(Eval("window.group.getlist(\"btn\")"), "1");
}

TEST_F(WindowTest, LeftAndTopMoveTheWindowAtTheNextIdlePass) {
  // pos.now applies at once, while left and top only store the new place, so left() still reads 5.
  Run({"window.create()", "window.1.pos.now(5, 6, 40, 30)", "window.1.left(100)", "window.1.top(50)",
       "note.before(window.1.left())"});
  EXPECT_EQ(Notes(), "before=5");
  // Stored places are kept at 100 times the pixel value: left 100 becomes 10000.
  EXPECT_EQ(Slot(1).positionX, 10000.0f);
  EXPECT_EQ(Slot(1).positionY, 5000.0f);
  idle.MyIdleHandler();  // the skip-once pass of the new window
  EXPECT_EQ(Form(1)->pos(), QPoint(5, 6));
  // The second pass applies the stored 100, 50.
  idle.MyIdleHandler();
  EXPECT_EQ(Form(1)->pos(), QPoint(100, 50));
  EXPECT_EQ(Eval("window.1.left()"), "100");
  EXPECT_EQ(Eval("window.1.top()"), "50");
}

TEST_F(WindowTest, SlotKeepsItsStoredPositionForTheNextWindow) {
  // The stored place outlives the close, and the new window in slot 1 picks it up.
  Run({"window.create()", "window.1.left(120)", "window.1.top(70)", "window.1.close()", "window.create()"});
  EXPECT_EQ(Slot(1).positionX, 12000.0f);
  EXPECT_EQ(Slot(1).positionY, 7000.0f);
  // Two passes are needed, as in the previous test, because the first one skips the new window.
  idle.MyIdleHandler();
  idle.MyIdleHandler();
  EXPECT_EQ(Form(1)->pos(), QPoint(120, 70));
}

TEST_F(WindowTest, PosVariants) {
  // The fifth and sixth arguments set the grab point to 3,4.
  Run({"window.create()", "window.1.pos.now(10, 20, 60, 40, 3, 4)"});
  EXPECT_EQ(Form(1)->geometry(), QRect(10, 20, 60, 40));
  EXPECT_EQ(Slot(1).grab, QPoint(3, 4));
  // Plain pos stores the place; a new size moves and sizes at once.
  Run({"window.1.pos(30, 40)"});
  // pos with only a place stores it (30 becomes 3000) and leaves the window where it is.
  EXPECT_EQ(Form(1)->geometry(), QRect(10, 20, 60, 40));
  EXPECT_EQ(Slot(1).positionX, 3000.0f);
  // Adding a width moves and resizes at once, and the height stays 40.
  Run({"window.1.pos(30, 40, 70)"});
  EXPECT_EQ(Form(1)->geometry(), QRect(30, 40, 70, 40));
  // pos.rel adds to the stored place: 30 - 5 = 25 and 40 + 7 = 47, stored as 2500 and 4700.
  Run({"window.1.pos.rel(-5, 7)"});
  EXPECT_EQ(Slot(1).positionX, 2500.0f);
  EXPECT_EQ(Slot(1).positionY, 4700.0f);
}

// Positions go through a registry store of the test's own.
TEST_F(WindowTest, PositionsSavedAndLoaded) {
  // mkdtemp replaces XXXXXX in the string itself, through data(). The environment variable then
  // sends the registry store into that folder, and the family and package ids are set before any
  // save runs.
  std::string folder = (std::filesystem::temp_directory_path() / "raz-window-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  ::setenv("RAZIVORIZ_REGISTRY_DIR", folder.c_str(), 1);
  package::State(engine).runningFamilyId = "family";
  package::State(engine).current.packageId = "package";
  // There are two saves: one named w holding 10,20,30,40, and one without a name holding
  // 1,2,60,70, which is the geometry left on the window.
  Run({"window.create(1, \"clock\")", "window.1.pos.now(10, 20, 30, 40)", "window.1.pos.save(\"w\")",
       "window.1.pos.now(1, 2, 60, 70)", "window.1.pos.save()"});
  // An unknown name returns 0 and leaves the geometry alone.
  EXPECT_EQ(Eval("window.1.pos.load(\"nothing saved\")"), "0");
  EXPECT_EQ(Form(1)->geometry(), QRect(1, 2, 60, 70));
  EXPECT_EQ(Eval("window.1.pos.load(\"w\")"), "1");
  EXPECT_EQ(Form(1)->geometry(), QRect(10, 20, 30, 40));
  // Loading also updates the stored place at the usual factor of 100, so 10 becomes 1000.
  EXPECT_EQ(Slot(1).positionX, 1000.0f);
  EXPECT_EQ(Slot(1).positionY, 2000.0f);
  // Without a name the window index is the key (not the window name).
  EXPECT_EQ(Eval("window.1.pos.load()"), "1");
  EXPECT_EQ(Form(1)->geometry(), QRect(1, 2, 60, 70));
  // A window of zero size saves nothing.
  Run({"window.1.pos.now(5, 5, 0, 0)", "window.1.pos.save(\"empty\")"});
  // The zero-size save wrote nothing, so loading empty finds no entry.
  EXPECT_EQ(Eval("window.1.pos.load(\"empty\")"), "0");
  ::unsetenv("RAZIVORIZ_REGISTRY_DIR");
  // Removes the folder and everything saved in it.
  std::filesystem::remove_all(folder);
}

TEST_F(WindowTest, SizesRoundTrip) {
  Run({"window.create()", "window.1.width(120)", "window.1.height(90)"});
  EXPECT_EQ(Eval("window.1.width()"), "120");
  EXPECT_EQ(Eval("window.1.height()"), "90");
  // A value that is not a number falls back to 50, not to the previous width.
  Run({"window.1.width(abc)"});  // not a number: the default 50
  EXPECT_EQ(Eval("window.1.width()"), "50");
  Run({"window.1.clientarea(80, 60)"});
  EXPECT_EQ(Eval("window.1.clientwidth()"), "80");
  EXPECT_EQ(Eval("window.1.clientheight()"), "60");
  Run({"window.1.clientwidth(33)", "window.1.clientheight(44)"});
  // The client size set here is the whole window size.
  EXPECT_EQ(Form(1)->size(), QSize(33, 44));
  // A frameless window has no frame.
  for (const char* side : {"left", "top", "right", "bottom"})
    EXPECT_EQ(Eval(std::string("window.1.border.") + side + "()"), "0") << side;
  // An unknown side gives an empty result rather than 0.
  EXPECT_EQ(Eval("window.1.border.middle()"), "");
  QScreen* screen = QGuiApplication::primaryScreen();
  EXPECT_EQ(Eval("window.1.monitor.width()"), std::to_string(screen->geometry().width()));
  // The window reports monitor index 0, and its monitor width equals the primary screen's.
  EXPECT_EQ(Eval("window.1.monitor.index()"), "0");
}

TEST_F(WindowTest, TitleVisibleEnabledRoundTrip) {
  Run({"window.create()", "window.1.title(\"Clock\")", "window.1.tooltip(\"tip\")"});
  EXPECT_EQ(Form(1)->windowTitle(), "Clock");
  EXPECT_EQ(Form(1)->toolTip(), "tip");
  EXPECT_EQ(Eval("window.1.visible()"), "1");
  Run({"window.1.visible(0)"});
  EXPECT_EQ(Eval("window.1.visible()"), "0");
  // yes is read as true, like 1.
  Run({"window.1.visible(yes)"});
  EXPECT_EQ(Eval("window.1.visible()"), "1");
  Run({"window.1.enabled(0)"});
  EXPECT_EQ(Eval("window.1.enabled()"), "0");
  Run({"window.1.enabled(1)"});
  EXPECT_EQ(Eval("window.1.enabled()"), "1");
  // handle is the native window id written as a decimal number.
  EXPECT_EQ(Eval("window.1.handle()"), std::to_string(Form(1)->winId()));
}

TEST_F(WindowTest, FlagsOfDraggingAndClosing) {
  struct Case {
    const char* statement;
    bool movable;
    int axis;
  };
  // Rows run in order on the same window, and each checks the state its statement leaves: yonly
  // sets axis 2, xonly sets 1, and 1 or an empty argument mean both axes (0).
  const Case cases[] = {
      {"window.1.movable(yonly)", true, 2},
      {"window.1.movable(1)", true, 0},
      {"window.1.movable(xonly)", true, 1},
      {"window.1.movable()", true, 0},
      {"window.1.movable(0)", false, 0},
      {"window.1.movable(both)", false, 0},
  };
  Eval("window.create()");
  for (const Case& c : cases) {
    Run({c.statement});
    EXPECT_EQ(Slot(1).movable, c.movable) << c.statement;
    EXPECT_EQ(Slot(1).dragAxis, c.axis) << c.statement;
  }
  // autoclose takes the Escape flag first, then the right-click flag.
  Run({"window.1.autoclose(0, 1)", "window.1.cangoout(1)"});
  EXPECT_FALSE(Slot(1).escapeClose);
  EXPECT_TRUE(Slot(1).rightClickClose);
  EXPECT_TRUE(Slot(1).canGoOut);
  // Style 3 keeps a frame, turns off position following and leaves the window shown.
  Run({"window.1.borderstyle(3)"});
  EXPECT_FALSE(Slot(1).positionFollow);
  EXPECT_FALSE(Form(1)->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(Form(1)->isVisible());
  // statement, position-follow flag after it, frameless after it
  const struct {
    const char* statement;
    bool follow;
    bool frameless;
  } styles[] = {
      {"window.1.borderstyle(3, 1)", true, false},  // p2 "1" follows whatever the style
      {"window.1.borderstyle(1)", true, true},      // style "1" (none) follows
      {"window.1.borderstyle()", false, true},      // empty p1: no frame, and no following
      {"window.1.borderstyle(, 1)", true, true},    // ... unless p2 asks for it
      {"window.1.borderstyle(x)", false, true},     // an unknown digit: no frame
      {"window.1.borderstyle(2, 0)", false, false},
  };
  for (const auto& c : styles) {
    // Each row starts with the follow flag opposite to the expected one, so the statement itself
    // must set it.
    Slot(1).positionFollow = !c.follow;
    Run({c.statement});
    EXPECT_EQ(Slot(1).positionFollow, c.follow) << c.statement;
    EXPECT_EQ(Form(1)->windowFlags().testFlag(Qt::FramelessWindowHint), c.frameless) << c.statement;
  }
}

TEST_F(WindowTest, CloseOfMainIsRefused) {
  // Closing main raises an error caught by the error handler, and window 0 remains.
  Run({"window.main.close()"}, {"event.error", "note.error()", "event.end"});
  EXPECT_EQ(Notes(), "error");
  EXPECT_NE(engine.state.lastError.find("The window index is invalid."), std::string::npos);
  EXPECT_TRUE(host::Windows(engine).Exists(0));
  // Closing it by index 0 is refused too, with an empty result.
  EXPECT_EQ(Eval("window.0.close()"), "");
  EXPECT_TRUE(host::Windows(engine).Exists(0));
}

TEST_F(WindowTest, UnloadRaisesUnloadThenWindowClose) {
  Eval("window.create(1, \"btn\")");
  // "unload" runs at once, the window still named; "window:close" comes after the
  // name is freed. (The run-now "unload" ends the handler that closed the window,
  // so "window:close" finds the interpreter idle and runs at once too.)
  Load({"event.go", "note.r(window.1.close())", "event.end",  //
        "event.unload:btn", "note.unload(window.eventauthor())", "event.end",  //
        "event.window:close", "note.closed(window.eventauthor())", "event.end"});
  lang::FireEvent(engine, "go", true, 0, false);
  // Both handlers run inside the close call, before note.r records its result.
  EXPECT_EQ(Notes(), "unload=1,closed=1,r=1");
  EXPECT_FALSE(host::Windows(engine).Exists(1));
  // The slot's name is cleared along with the window.
  EXPECT_TRUE(Slot(1).name.empty());
}

TEST_F(WindowTest, WindowClosedFromOutsideIsUnloadedOnce) {
  Eval("window.create()");
  Load({"event.unload", "note.unload()", "event.end", "event.window:close", "note.closed()", "event.end"});
  // A close that comes from Qt rather than from a statement still raises unload and window:close,
  // each once.
  Form(1)->close();
  EXPECT_EQ(Notes(), "unload,closed");
  EXPECT_FALSE(host::Windows(engine).Exists(1));
  // With the cancel-close flag the close is refused.
  Eval("window.create()");
  Load({"event.window:close", "note.closed()", "event.end"});
  // With cancelClose set, window:close still runs but the window survives; the flag is cleared
  // again afterwards.
  host::State(engine).cancelClose = true;
  Form(1)->close();
  EXPECT_EQ(Notes(), "closed");
  EXPECT_TRUE(host::Windows(engine).Exists(1));
  host::State(engine).cancelClose = false;
}

TEST_F(WindowTest, UnloadHandlerClosingItsOwnWindowUnloadsOnce) {
  // The unload handler closes its own window again; that inner close returns 1 and raises no
  // second unload.
  Run({"window.create()", "window.1.close()"},
      {"event.unload", "note.unload(window.1.close())", "event.end"});
  EXPECT_EQ(Notes(), "unload=1");
  EXPECT_FALSE(host::Windows(engine).Exists(1));
}

TEST_F(WindowTest, UnknownWindowsGoToTheUserFunction) {
  // Window 300, a name that is no window, window 1 (not created here) and an unknown word on main
  // all go to functions named window:<reference>:<word>, which receive the argument.
  Run({"window.300.title(\"x\")", "window.abc.title(\"y\")", "window.1.title(\"z\")", "window.main.nosuch(\"w\")"},
      {"function.window:300:title(t)", "note.f300(&t)", "return()",  //
       "function.window:abc:title(t)", "note.fabc(&t)", "return()",  //
       "function.window:1:title(t)", "note.f1(&t)", "return()",      //
       "function.window:main:nosuch(t)", "note.fmain(&t)", "return()"});
  EXPECT_EQ(Notes(), "f300=x,fabc=y,f1=z,fmain=w");
  // The call that reached the user function does not set main's title.
  EXPECT_NE(main->windowTitle(), "x");
}

TEST_F(WindowTest, ExistsAndEventAuthor) {
  Eval("window.create()");
  Eval("window.create()");
  struct Case {
    const char* reference;
    const char* expected;
  };
  // References are evaluated, so 1+1 names window 2. Windows 0 to 2 exist here; 3, 300, -1, abc
  // and an empty reference do not.
  const Case cases[] = {
      {"main", "1"}, {"0", "1"}, {"2", "1"}, {"1+1", "1"},  // arithmetic is read
      {"3", "0"},    {"300", "0"}, {"-1", "0"}, {"abc", "0"}, {"", "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Eval(std::string("window.exists(\"") + c.reference + "\")"), c.expected) << c.reference;
  Load({"event.go", "note.r(window.eventauthor())", "event.end"});
  // The fourth FireEvent argument becomes the event author. An author of -1 gives an empty
  // eventauthor, which the notes show as a bare r.
  lang::FireEvent(engine, "go", true, 2, false);
  EXPECT_EQ(Notes(), "r=2");
  lang::FireEvent(engine, "go", true, -1, false);
  EXPECT_EQ(Notes(), "r");
}

TEST_F(WindowTest, ChildWindows) {
  // window.1.create makes window 2 inside window 1, and window 2's pos.now coordinates are
  // relative to window 1.
  Run({"window.create()", "window.1.pos.now(50, 60, 200, 150)", "window.1.create(1, \"kid\")",
       "window.2.pos.now(10, 20, 30, 40)"});
  ASSERT_TRUE(host::Windows(engine).Exists(2));
  EXPECT_EQ(Form(2)->parentWidget(), Form(1));
  EXPECT_EQ(Eval("window.2.getparentid()"), "1");
  EXPECT_EQ(Eval("window.1.getparentid()"), "");
  EXPECT_EQ(Eval("window.2.parent.left()"), "50");
  EXPECT_EQ(Eval("window.2.parent.width()"), "200");
  EXPECT_EQ(Eval("window.1.parent.left()"), "");
  // The global position is the parent's place plus the child's: 50 + 10 and 60 + 20.
  EXPECT_EQ(Form(2)->mapToGlobal(QPoint(0, 0)), QPoint(60, 80));
  EXPECT_EQ(Eval("window.2.visible()"), "1");
  // A child window is not flagged to stay on top.
  EXPECT_FALSE(Form(2)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // A window cannot go inside a window placed inside it.
  Run({"window.1.parent(2)"});
  EXPECT_EQ(Eval("window.1.getparentid()"), "");
  // Making window 1 a child of its own child 2 is refused, and window 1 stays top-level.
  EXPECT_TRUE(Form(1)->isWindow());
  // Out again, and back in.
  Run({"window.2.parent(\"none\")"});
  EXPECT_TRUE(Form(2)->isWindow());
  EXPECT_TRUE(Form(2)->isVisible());
  EXPECT_EQ(Eval("window.2.getparentid()"), "");
  Run({"window.2.parent(main)"});
  EXPECT_EQ(Form(2)->parentWidget(), main);
  EXPECT_EQ(Eval("window.2.getparentid()"), "0");
  // Window 2 goes back inside window 1 for the unload check below.
  Run({"window.2.parent(1)"});
  // Unloading a window unloads the windows inside it.
  Run({"window.1.close()"}, {"event.unload:kid", "note.kid()", "event.end"});
  EXPECT_EQ(Notes(), "kid");
  // Window 1 and its child are both gone, leaving only main.
  EXPECT_EQ(Eval("window.count()"), "1");
}

// Position in the stacking order of the windows inside window 1.
int StackPlace(QWidget* form) { return static_cast<int>(form->parentWidget()->children().indexOf(form)); }

TEST_F(WindowTest, StackingOrder) {
  // Windows 2 and 3 are made inside window 1, so they are siblings in one child list for
  // StackPlace; a later index is higher in the stacking order.
  Run({"window.create()", "window.1.create()", "window.1.create()"});
  QWidget* a = Form(2);
  QWidget* b = Form(3);
  Run({"window.2.bringtofront()"});
  EXPECT_GT(StackPlace(a), StackPlace(b));
  Run({"window.2.sendtoback()"});
  EXPECT_LT(StackPlace(a), StackPlace(b));
  Run({"window.2.zorder(top)"});
  EXPECT_GT(StackPlace(a), StackPlace(b));
  Run({"window.2.zorder(bottom)"});
  EXPECT_LT(StackPlace(a), StackPlace(b));
  // The order stays as the previous bottom left it.
  Run({"window.2.zorder(top, 0, 0, 0, 1, 1)"});  // p6: order left alone
  EXPECT_LT(StackPlace(a), StackPlace(b));
  // Neither elsewhere nor whatever is a known word, and both act as bottom, so window 3 ends below
  // window 2.
  Run({"window.2.zorder(elsewhere)"});          // other words: bottom
  Run({"window.3.zorder(top)", "window.3.zorder(whatever)"});
  EXPECT_LT(StackPlace(b), StackPlace(a));
  Run({"window.2.zorder(top, 0, 0, 0, 1, 0, 0, 0, 0)"});  // p9 "0": hidden
  EXPECT_EQ(Eval("window.2.visible()"), "0");
  Run({"window.2.zorder(top, 0, 0, 0, 1, 0, 0, 1, 0)"});  // p8 "1": shown
  EXPECT_EQ(Eval("window.2.visible()"), "1");

  // Staying on top, by zorder, stayontop and formstyle.
  Run({"window.create(1, \"\", 1, 0)"});
  // Window 4 was created with its fourth argument 0, so it starts not on top.
  EXPECT_EQ(Eval("window.4.stayontop()"), "0");
  Run({"window.4.zorder(topmost)"});
  EXPECT_EQ(Eval("window.4.stayontop()"), "1");
  Run({"window.4.zorder(notopmost)"});
  EXPECT_EQ(Eval("window.4.stayontop()"), "0");
  // formstyle 3 also sets stay on top; stayontop(0) then clears it without hiding the window.
  Run({"window.4.formstyle(3)"});
  EXPECT_EQ(Eval("window.4.stayontop()"), "1");
  Run({"window.4.stayontop(0)"});
  EXPECT_EQ(Eval("window.4.stayontop()"), "0");
  EXPECT_TRUE(Form(4)->isVisible());
  Run({"window.4.title(\"unique-caption\")"});
  // zinsertafter finds a window by caption and returns 1 when one has that title, 0 otherwise.
  EXPECT_EQ(Eval("window.1.zinsertafter(\"unique-caption\")"), "1");
  EXPECT_EQ(Eval("window.1.zinsertafter(\"no such caption\")"), "0");
}

TEST_F(WindowTest, Transparency) {
  Eval("window.create()");
  // With an empty first argument and alpha 128, opacity becomes 128 / 255, about 0.50.
  EXPECT_EQ(Eval("window.1.transparency(\"\", 128)"), "1");
  EXPECT_NEAR(Form(1)->windowOpacity(), 128.0 / 255.0, 0.01);
  // Colour key red (0x0000FF): the red pixels of the window image are not shown.
  Run({"window.1.pos.now(0, 0, 4, 2)"});
  gfx::Image image(4, 2, 24);
  image.Fill(0xFF0000);
  image.SetPixel(0, 0, 0x0000FF);
  image.SetPixel(3, 1, 0x0000FF);
  Slot(1).image = image;
  // Key 255 (0x0000FF) with no alpha argument gives full opacity and cuts every image pixel equal
  // to the key from the mask, here 0,0 and 3,1.
  EXPECT_EQ(Eval("window.1.transparency(255)"), "1");
  EXPECT_NEAR(Form(1)->windowOpacity(), 1.0, 0.001);
  QRegion mask = Form(1)->mask();
  EXPECT_TRUE(mask.contains(QPoint(1, 0)));
  EXPECT_TRUE(mask.contains(QPoint(3, 0)));
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_FALSE(mask.contains(QPoint(3, 1)));
  // The mask follows the image when the window paints a changed image.
  Slot(1).image.SetPixel(1, 0, 0x0000FF);
  // The mask is rebuilt when the window paints, so the paint is requested and events are processed
  // before the mask is read.
  host::PaintWindow(engine, 1);
  for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
  EXPECT_FALSE(Form(1)->mask().contains(QPoint(1, 0)));
  // Alpha alone removes the key.
  Run({"window.1.transparency(, 255)"});
  // Given only alpha, the key is dropped and the mask is empty again.
  EXPECT_TRUE(Form(1)->mask().isEmpty());
}

TEST_F(WindowTest, WindowTimer) {
  Eval("window.create()");
  // A new window's timer is off, with a delay of 1000.
  EXPECT_EQ(Eval("window.1.timer.enabled()"), "0");
  EXPECT_EQ(Eval("window.1.timer.delay()"), "1000");
  Run({"window.1.timer.delay(250)", "window.1.timer.enabled(1)"});
  EXPECT_TRUE(Form(1)->WindowTimer().isActive());
  EXPECT_EQ(Form(1)->WindowTimer().interval(), 250);
  Run({"window.1.timer.delay(0)"});  // a delay of 0 never ticks
  EXPECT_FALSE(Form(1)->WindowTimer().isActive());
  // The enabled flag stays 1 while the delay is 0, so setting a delay of 40 afterwards restarts
  // the timer.
  EXPECT_EQ(Eval("window.1.timer.enabled()"), "1");
  EXPECT_EQ(Eval("window.1.timer.delay()"), "0");
  Run({"window.1.timer.delay()", "window.1.timer.delay(40)"});
  EXPECT_TRUE(Form(1)->WindowTimer().isActive());
  Run({"window.1.timer.enabled(0)"});
  EXPECT_FALSE(Form(1)->WindowTimer().isActive());
}

TEST_F(WindowTest, FromPointFindsTheTopmostWindowOfTheTable) {
  Run({"window.create()", "window.1.pos.now(300, 300, 50, 50)"});
  // Point 310,320 lies in window 1 (300 to 350 on both axes) and 5,5 in window 0 (0,0, 100 by 80);
  // 2000,2000 is in neither and gives an empty result.
  EXPECT_EQ(Eval("window.frompoint(310, 320)"), "1");
  EXPECT_EQ(Eval("window.frompoint(5, 5)"), "0");
  EXPECT_EQ(Eval("window.frompoint(2000, 2000)"), "");
}

TEST_F(WindowTest, IconOfAMissingFileIsReported) {
  // The error text names the path that could not be found.
  Run({"window.main.icon(\"/no/such/icon.ico\")"}, {"event.error", "note.error()", "event.end"});
  EXPECT_EQ(Notes(), "error");
  EXPECT_NE(engine.state.lastError.find("/no/such/icon.ico cannot be found."), std::string::npos);
}

TEST_F(WindowTest, StateReadsAndSets) {
  Eval("window.create()");
  EXPECT_EQ(Eval("window.1.state()"), "0");
  // A valid state is stored and read back, while an unknown one leaves the previous state in
  // place.
  Run({"window.1.state(2)"});
  EXPECT_EQ(Eval("window.1.state()"), "2");
  Run({"window.1.state(7)"});  // no such state
  EXPECT_EQ(Eval("window.1.state()"), "2");
  Run({"window.1.state(0)"});
  EXPECT_EQ(Eval("window.1.state()"), "0");
}

}  // namespace
}  // namespace hosttest
