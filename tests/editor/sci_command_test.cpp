// The sci command: editors made in script windows, raw messages with the text
// rules (texts only where the editor reads a text, buffers it can never write
// past), the notification record and "sci:notify", and the keys an editor routes
// to its own commands.
#include <QTest>
#include <filesystem>

#include "EditorFixture.h"
#include "editor/TextParameters.h"

namespace editortest {
namespace {

constexpr unsigned kGetLength = 2006;
constexpr unsigned kGetLineIndentation = 2127;
constexpr unsigned kGetFirstVisibleLine = 2152;
constexpr unsigned kGetCurrentPos = 2008;
constexpr unsigned kGotoPos = 2025;
constexpr unsigned kSetText = 2181;
constexpr unsigned kChooseCaretX = 2399;
constexpr unsigned kClearAllCmdKeys = 2172;

std::string Text(QsciScintillaBase* editor) {
  const long length = editor->SendScintilla(kGetLength);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  editor->SendScintilla(2182, static_cast<unsigned long>(length) + 1, text.data());
  text.resize(static_cast<size_t>(length));
  return text;
}

TEST_F(EditorTest, CreatePlacesAnEditorAndPosSizesIt) {
  QsciScintillaBase* editor = MainWithEditor("sci.3.create(main,5,6)");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->geometry(), QRect(5, 6, 200, 200));  // the default size
  EXPECT_TRUE(editor->isVisible());
  Eval("sci.3.pos(7,8)");
  EXPECT_EQ(editor->geometry(), QRect(7, 8, 100, 100));  // width and height left out
  Eval("sci.3.pos(1,2,50,60)");
  EXPECT_EQ(editor->geometry(), QRect(1, 2, 50, 60));
  Eval("sci.3.setfocus()");
  EXPECT_EQ(form->focusWidget(), editor);
  // Another number in another window; the highest number bounds nothing a script sees.
  MakeWindow(4, 0, 0, 100, 100);
  EXPECT_EQ(Eval("sci.700.create(4)"), "1");
  EXPECT_EQ(host::Windows(engine).at(4).form->findChildren<QsciScintillaBase*>().size(), 1);
  EXPECT_EQ(TakeError(), "");
}

TEST_F(EditorTest, CreateRefusesAMissingWindowOrANumberOutOfRange) {
  MakeWindow(0, 10, 10, 100, 100);
  struct Case {
    const char* statement;
    const char* error;
  };
  const Case cases[] = {
      {"sci.1.create(9)", "The window index is invalid."},     // no window 9
      {"sci.1.create(main2)", "The window index is invalid."}, // not a reference
      {"sci.-1.create(main)", "The editor number is invalid."},
      {"sci.1024.create(main)", "The editor number is invalid."},
      {"sci.editor.create(main)", "The editor number is invalid."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.statement), "0") << c.statement;
    EXPECT_EQ(TakeError(), c.error) << c.statement;
  }
  EXPECT_TRUE(host::Windows(engine).at(0).form->findChildren<QsciScintillaBase*>().isEmpty());
  // Statements for editors that do not exist answer as the editor would not.
  EXPECT_EQ(Eval("sci.5.sendmessage(2006)"), "0");
  EXPECT_EQ(Eval("sci.5.getstring(2182,10,10)"), "");
  EXPECT_EQ(Eval("sci.5000.pos(1,1)"), "");
  EXPECT_EQ(TakeError(), "");
}

TEST_F(EditorTest, MessagesPassTextsOnlyWhereTheEditorReadsOne) {
  QsciScintillaBase* editor = MainWithEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Eval("sci.3.sendmessage.xs(2181,0,\"hello world\")"), "1");  // SCI_SETTEXT
  EXPECT_EQ(Eval("sci.3.sendmessage(2006)"), "11");                         // SCI_GETLENGTH
  struct Case {
    const char* statement;
    const char* result;
    const char* text;  // the editor's text afterwards
    bool refused;      // reported as a script error
  };
  const Case cases[] = {
      // SCI_APPENDTEXT reads no more than the text however long the length is said to be.
      {"sci.3.sendmessage.xs(2282,1000,\"!?\")", "0", "hello world!?", false},
      {"sci.3.sendmessage.xs(2282,1,\"xyz\")", "0", "hello world!?x", false},
      {"sci.3.sendmessage.xs(2282,-5,\"ab\")", "0", "hello world!?xab", false},
      // SCI_SETTEXT with a number where the text goes: the number is no address.
      {"sci.3.sendmessage(2181,0,12345)", "0", "hello world!?xab", true},
      // A text where the message takes numbers (SCI_GETLENGTH, an unknown message).
      {"sci.3.sendmessage.ss(2006,\"a\",\"b\")", "0", "hello world!?xab", true},
      {"sci.3.sendmessage.s(9999,\"a\")", "0", "hello world!?xab", true},
      // Addresses of structures or documents never come from a script (SCI_GETTEXTRANGE,
      // SCI_SETDOCPOINTER), a library never gets loaded (SCI_LOADLEXERLIBRARY).
      {"sci.3.sendmessage(2162,0,4096)", "0", "hello world!?xab", true},
      {"sci.3.sendmessage(2358,0,4096)", "0", "hello world!?xab", true},
      {"sci.3.sendmessage.xs(4007,0,\"/tmp/lexer.so\")", "0", "hello world!?xab", true},
      // A buffer the editor writes: only the size query (0) goes through sendmessage.
      {"sci.3.sendmessage(2182,100,4096)", "0", "hello world!?xab", true},
      {"sci.3.sendmessage.xs(2182,100,\"buffer\")", "0", "hello world!?xab", true},
      // Both parameters texts (SCI_SETPROPERTY), then read back as a number.
      {"sci.3.sendmessage.ss(4004,\"fold\",\"1\")", "0", "hello world!?xab", false},
      {"sci.3.sendmessage.sx(4010,\"fold\",7)", "1", "hello world!?xab", false},
      {"sci.3.sendmessage.sx(4010,\"nothing\",7)", "7", "hello world!?xab", false},
      // Integers stay integers: SCI_GOTOPOS then SCI_GETCURRENTPOS.
      {"sci.3.sendmessage(2025,5)", "0", "hello world!?xab", false},
      {"sci.3.sendmessage(2008)", "5", "hello world!?xab", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.statement), c.result) << c.statement;
    EXPECT_EQ(Text(editor), c.text) << c.statement;
    EXPECT_EQ(!TakeError().empty(), c.refused) << c.statement;
  }
}

// Numbers the editor component does not check itself (it stops the process on
// them) are refused before they reach it; the same messages within bounds work.
TEST_F(EditorTest, NumbersOutsideTheEditorsBoundsAreRefused) {
  QsciScintillaBase* editor = MainWithEditor();
  ASSERT_NE(editor, nullptr);
  Eval("sci.3.sendmessage.xs(2181,0,\"one two\")");
  struct Case {
    const char* statement;
    const char* result;
    bool refused;
  };
  const Case cases[] = {
      {"sci.3.sendmessage(2092,-1,5)", "0", true},           // SCI_SETLINESTATE: no line -1
      {"sci.3.sendmessage(2092,1,5)", "0", true},            // nor past the last line
      {"sci.3.sendmessage(2092,0,5)", "0", false},
      {"sci.3.sendmessage(2093,0)", "5", false},             // SCI_GETLINESTATE
      {"sci.3.sendmessage(2104)", "0", true},                // SCI_AUTOCCOMPLETE with no list shown
      {"sci.3.sendmessage(2574,1)", "0", true},              // SCI_SETMAINSELECTION: one selection only
      {"sci.3.sendmessage(2585,-1)", "0", true},             // SCI_GETSELECTIONNSTART
      {"sci.3.sendmessage(2055,256,12)", "0", true},         // SCI_STYLESETSIZE: styles 0 to 255
      {"sci.3.sendmessage(2055,32,12)", "0", false},
      {"sci.3.sendmessage(2485,32)", "12", false},           // SCI_STYLEGETSIZE
      {"sci.3.sendmessage(2033,2000000000,1)", "0", true},   // SCI_SETSTYLING past the text
      {"sci.3.sendmessage(2446,2000000000)", "0", true},     // SCI_ALLOCATE: 2 GB
      {"sci.3.sendmessage(2375)", "0", true},                // SCI_CREATEDOCUMENT
      {"sci.3.sendmessage(4003,0,2000000000)", "0", true},   // SCI_COLOURISE past the text
      {"sci.3.sendmessage(4003,0,-1)", "0", false},
      {"sci.3.sendmessage(2561,2000000000,7)", "0", true},   // SCI_CHARPOSITIONFROMPOINT
      {"sci.3.sendmessage(2274,0)", "0", true},              // SCI_SETSCROLLWIDTH: at least 1
      {"sci.3.sendmessage(2126,0,2000000000)", "0", true},   // SCI_SETLINEINDENTATION
      {"sci.3.sendmessage(2126,0,4)", "0", false},
      {"sci.3.sendmessage(2127,0)", "4", false},             // SCI_GETLINEINDENTATION
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.statement), c.result) << c.statement;
    EXPECT_EQ(!TakeError().empty(), c.refused) << c.statement;
  }
}

TEST_F(EditorTest, GetStringKeepsToTheBufferAndTheEditorsAnswer) {
  QsciScintillaBase* editor = MainWithEditor();
  ASSERT_NE(editor, nullptr);
  editor->SendScintilla(kSetText, 0UL, "first line\r\nsecond");
  Eval("sci.3.sendmessage.ss(4004,\"key\",\"value\")");
  struct Case {
    const char* statement;
    const char* result;
  };
  const Case cases[] = {
      {"sci.3.getstring(2182,100,100)", "first line\r\nsecond"},  // SCI_GETTEXT
      {"sci.3.getstring(2182,100,0)", ""},                        // no room but the NUL
      {"sci.3.getstring(2182,100,-4)", ""},
      {"sci.3.getstring(2182,100,5)", "first"},                   // cut to the buffer
      {"sci.3.getstring(2182,6,100)", "first"},                   // the editor's own length
      {"sci.3.getstring(2182,2000000000,100)", "first line\r\nsecond"},
      {"sci.3.getstring(2153,1,100)", "second"},                  // SCI_GETLINE
      {"sci.3.getstring(2153,0,100)", "first line\r\n"},
      {"sci.3.getstring(2153,0,3)", "fir"},
      {"sci.3.getstring(4008,\"key\",100)", "value"},             // SCI_GETPROPERTY: the key is a text
      {"sci.3.getstring(2161,0,100)", ""},                        // SCI_GETSELTEXT, nothing selected
      {"sci.3.getstring(2027,0,100)", ""},                        // SCI_GETCURLINE with no room
      {"sci.3.getstring(2027,100,100)", ""},                      // the caret is at the start
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.statement), c.result) << c.statement;
  EXPECT_EQ(TakeError(), "");
  // A message that writes no text is refused.
  EXPECT_EQ(Eval("sci.3.getstring(2181,0,100)"), "");
  EXPECT_EQ(TakeError(), "The editor message 2181 writes no text.");
  // The number before the buffer keeps to the editor's bounds (SCI_STYLEGETFONT: styles 0 to 255).
  EXPECT_EQ(Eval("sci.3.getstring(2486,-1,50)"), "");
  EXPECT_EQ(TakeError(), "The editor message 2486 (SCI_STYLEGETFONT) takes a number outside the editor's bounds there.");
  EXPECT_NE(Eval("sci.3.getstring(2486,32,50)"), "");  // the default style's font
}

// Every message that writes a text is asked through getstring with a small buffer
// and with none: none writes past its buffer or fails on the size query.
TEST_F(EditorTest, EveryTextWritingMessageAnswersGetString) {
  QsciScintillaBase* editor = MainWithEditor();
  ASSERT_NE(editor, nullptr);
  Eval("sci.3.sendmessage.xs(2181,0,\"some text\")");
  Eval("sci.3.sendmessage(2160,0,4)");  // SCI_SETSEL: "some"
  for (const editor::MessageRow& row : editor::MessageRows()) {
    if (row.lParam != editor::Param::kBuffer) continue;
    const std::string number = std::to_string(row.number);
    const std::string key = row.wParam == editor::Param::kText ? "\"fold\"" : "0";
    EXPECT_LE(Eval("sci.3.getstring(" + number + "," + key + ",3)").size(), 3u) << row.name;
    EXPECT_EQ(Eval("sci.3.getstring(" + number + "," + key + ",0)"), "") << row.name;
    EXPECT_EQ(TakeError(), "") << row.name;
  }
  EXPECT_EQ(Eval("sci.3.getstring(2161,0,100)"), "some");  // SCI_GETSELTEXT
}

// The handler of "sci:notify" notes the last notification: a=EDITOR,m=CODE,c=CHARACTER.
const std::vector<std::string> kNotifyHandler = {
    "event.sci:notify", "note.a(sci.eventauthor())", "note.m(sci.messagereceived())",
    "note.c(sci.charreceived())", "event.end"};

TEST_F(EditorTest, TypedCharacterRaisesNotifyWithTheEditorNumber) {
  MakeWindow(0, 10, 10, 300, 300);
  EXPECT_EQ(Eval("sci.eventauthor()"), "0");  // nothing received yet
  EXPECT_EQ(Eval("sci.messagereceived()"), "0");
  Eval("sci.3.create(main)");
  Eval("sci.4.create(main)");
  const auto editors = host::Windows(engine).at(0).form->findChildren<QsciScintillaBase*>();
  ASSERT_EQ(editors.size(), 2);
  Load(kNotifyHandler);
  Notes();
  QTest::keyClick(editors.front(), Qt::Key_A);
  const std::string notes = Notes();
  EXPECT_NE(notes.find("a=3,m=2001,c=97"), std::string::npos) << notes;  // SCN_CHARADDED, "a"
  EXPECT_NE(notes.find("a=3,m=2008,c=0"), std::string::npos) << notes;   // SCN_MODIFIED
  EXPECT_EQ(notes.find("a=4"), std::string::npos) << notes;              // only the editor typed into
  EXPECT_EQ(Text(editors.front()), "a");
  EXPECT_EQ(Eval("sci.eventauthor()"), "3");
  // A notification while a handler runs waits in the queue (SCI_SETTEXT from a
  // script raises SCN_MODIFIED); the handler reads the last notification when it runs.
  Load({"event.go", "s.3.sendmessage.xs(2181,0,\"x\")", "note.done()", "event.end", kNotifyHandler[0],
        kNotifyHandler[1], kNotifyHandler[2], kNotifyHandler[3], kNotifyHandler[4]});
  lang::FireEvent(engine, "go", true, 0, false);
  QCoreApplication::processEvents();
  const std::string queued = Notes();
  EXPECT_EQ(queued.rfind("done,a=", 0), 0u) << queued;
}

// Keys routed to the editor's own commands (the indentation, caret and first line
// show which command ran).
TEST_F(EditorTest, TabAndCursorKeysGoToTheEditorsCommands) {
  QsciScintillaBase* editor = MainWithEditor();
  ASSERT_NE(editor, nullptr);
  // Without its own key bindings the editor runs these commands only through the routing.
  editor->SendScintilla(kClearAllCmdKeys);
  form->activateWindow();
  editor->setFocus();
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "    word" + std::to_string(i) + " more\n";
  struct Case {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    long indentation;  // of line 0 afterwards
    long caret;        // afterwards
    long firstLine;    // first visible line afterwards
  };
  const Case cases[] = {
      {"Tab indents", Qt::Key_Tab, Qt::NoModifier, 8, 1, 0},  // with a tab character
      {"Shift+Tab unindents", Qt::Key_Backtab, Qt::ShiftModifier, 0, 0, 0},
      {"Right moves a character", Qt::Key_Right, Qt::NoModifier, 4, 5, 0},
      {"Ctrl+Right moves a word", Qt::Key_Right, Qt::ControlModifier, 4, 10, 0},
      {"Down moves a line", Qt::Key_Down, Qt::NoModifier, 4, 19, 0},
      {"Ctrl+Down scrolls, caret stays", Qt::Key_Down, Qt::ControlModifier, 4, 4, 1},
      {"Shift+Down extends a line", Qt::Key_Down, Qt::ShiftModifier, 4, 19, 0},
  };
  for (const Case& c : cases) {
    editor->SendScintilla(kSetText, 0UL, lines.c_str());
    editor->SendScintilla(kGotoPos, 4UL);  // after the indentation of line 0
    editor->SendScintilla(kChooseCaretX);  // the column up and down keep to
    QTest::keyClick(editor, c.key, c.modifiers);
    EXPECT_EQ(editor->SendScintilla(kGetLineIndentation, 0UL), c.indentation) << c.what;
    EXPECT_EQ(editor->SendScintilla(kGetCurrentPos), c.caret) << c.what;
    EXPECT_EQ(editor->SendScintilla(kGetFirstVisibleLine), c.firstLine) << c.what;
    EXPECT_EQ(form->focusWidget(), editor) << c.what;  // Tab did not move the focus
  }
}

// A fresh engine whose plugin folder holds no editor: the failure is reported and
// "create" gives "0", as for a window that is not there.
TEST_F(EditorTest, MissingEditorLibraryGivesZero) {
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("raz-no-editor-" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  ::setenv("RAZIVORIZ_PLUGIN_DIR", empty.c_str(), 1);
  MakeWindow(0, 10, 10, 100, 100);
  EXPECT_EQ(Eval("sci.3.create(main)"), "0");
  EXPECT_EQ(TakeError().rfind("The library \"editor\" cannot be loaded: ", 0), 0u);
  EXPECT_EQ(Eval("sci.3.sendmessage(2006)"), "0");
  EXPECT_EQ(Eval("sci.eventauthor()"), "0");
  EXPECT_EQ(Eval("sci.3.pos(1,1)"), "");
  EXPECT_TRUE(host::Windows(engine).at(0).form->findChildren<QsciScintillaBase*>().isEmpty());
  std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace editortest
