// The qel command: header fields, building, extracting and compiling from scripts.
#include <gtest/gtest.h>

#include <regex>

#include "lang/ScriptHarness.h"
#include "package/Package.h"
#include "package/TempFolder.h"

namespace {

using langtest::Harness;

// Runs qel with the given words and parameters; "<none>" when it yields nothing.
std::string Qel(Harness& h, std::vector<std::string> words, std::vector<std::string> params = {}) {
  // Builds the statement in the layout the engine splits: one separator byte before each word, a
  // second byte closing the word list, the parameters joined by the first byte, and a third byte
  // at the end. For words {"a","b"} and params {"p"} that gives qel, sep, a, sep, b, close, p,
  // end.
  std::string statement = "qel";
  for (const std::string& w : words) statement += "\x8E" + w;
  statement += "\x8F";
  for (size_t i = 0; i < params.size(); ++i) statement += (i ? "\x8E" : "") + params[i];
  statement += "\x90";
  lang::Result r = lang::SplitStatement(h.engine, statement);
  return r ? *r : "<none>";
}

TEST(QelCommand, CurrentHeaderFields) {
  Harness h;
  // Setting yields nothing. Get returns the five fields in the order they were set, joined by
  // "^^".
  EXPECT_EQ(Qel(h, {"currentheader", "set"}, {"ID1", "PREV", "short", "long", "fam"}), "<none>");
  EXPECT_EQ(Qel(h, {"currentheader", "get"}), "ID1^^PREV^^short^^long^^fam");
  // With a single parameter, get below shows sixteen x followed by four empty fields, that is four
  // "^^" pairs.
  Qel(h, {"currentheader", "set"}, {std::string(20, 'x')});  // cut to 16; the rest emptied
  EXPECT_EQ(Qel(h, {"currentheader", "get"}), std::string(16, 'x') + "^^^^^^^^");
}

TEST(QelCommand, CreateExtractAndHeader) {
  test::TempFolder dir;
  std::string src = dir.MakeFolder("src");
  dir.Write("src/identity.tesk", "script bytes");
  dir.Write("src/logo.jpg", "JPG");
  Harness h;
  Qel(h, {"currentheader", "set"}, {"RUNNING0000000ID", "", "note", "", "runfam"});
  std::string out = dir.Path("app.qel");
  // No identifier given: a fresh one, and the running identifier becomes the previous one.
  EXPECT_EQ(Qel(h, {"create"}, {src, out, "", "", "", "", "", "otherfam"}), "0");
  std::string header = Qel(h, {"header", "get"}, {out});
  // The fresh identifier is two digits, four capitals, four digits, four capitals and two digits:
  // sixteen characters, the same length the header cuts to.
  EXPECT_TRUE(std::regex_match(header, std::regex("[0-9]{2}[A-Z]{4}[0-9]{4}[A-Z]{4}[0-9]{2}\\^\\^RUNNING0000000ID"
                                                  "\\^\\^note\\^\\^\\^\\^otherfam\\^\\^2")))
      << header;
  EXPECT_EQ(Qel(h, {"currentheader", "get"}), "RUNNING0000000ID^^^^note^^^^runfam");  // restored
  // The header of a file that does not exist yields nothing rather than an empty text.
  EXPECT_EQ(Qel(h, {"header", "get"}, {dir.Path("missing.qel")}), "<none>");

  std::string target = dir.MakeFolder("out");
  // The third parameter names one stored file. Only that file is written out, and the command
  // answers 1.
  EXPECT_EQ(Qel(h, {"extract"}, {out, target, "logo.jpg"}), "1");
  EXPECT_TRUE(dir.Exists("out/logo.jpg"));
  EXPECT_FALSE(dir.Exists("out/identity.tesk"));
  EXPECT_EQ(Qel(h, {"currentheader", "get"}), "RUNNING0000000ID^^^^note^^^^runfam");
  // Extraction records the family of the extracted package, while the running header stays as it
  // was.
  EXPECT_EQ(Qel(h, {"extracted", "familyid"}), "otherfam");
  // A missing package answers 0 instead of yielding nothing.
  EXPECT_EQ(Qel(h, {"extract"}, {dir.Path("missing.qel"), target}), "0");
}

TEST(QelCommand, RebuildWritesTheWorkingFolderBackIntoTheRunningPackage) {
  test::TempFolder dir;
  Harness h;
  package::PackageState& state = package::State(h.engine);
  state.workingFolder = dir.MakeFolder("work");
  state.runningPackagePath = dir.Path("running.qel");
  state.runningFamilyId = "fam";
  dir.Write("work/saved.txt", "written by the script");
  // Rebuild takes everything from the engine's package state: working folder, package path and
  // family. The package file is not created beforehand.
  EXPECT_EQ(Qel(h, {"rebuild"}), "0");
  package::PackageTable table;
  ASSERT_TRUE(package::ReadPackageTable(dir.Path("running.qel"), table));
  ASSERT_EQ(table.entries.size(), 1u);
  // The stored name is the file name with "__" appended.
  EXPECT_EQ(table.entries[0].storedName, "saved.txt__");
}

TEST(QelCommand, CodeCompile) {
  Harness h;
  // Naming a variable that does not exist answers 2.
  EXPECT_EQ(Qel(h, {"code", "compile"}, {"nothing"}), "2");
  // Writing to "src[]" stores an array whose elements are separated by "^^", so src holds two
  // lines.
  lang::WriteVariable(h.engine, "src[]", "x.show()^^if(&a,&b)");
  EXPECT_EQ(Qel(h, {"code", "compile"}, {"src"}), "1");
  // Element 0 is replaced by its compiled form: words x and show, then the close and end bytes
  // with no parameters, the same layout Qel builds.
  EXPECT_EQ(h.Var("src"), "x\x8Eshow\x8F\x90");
  // The second parameter selects element 1. The answer 201 differs from the plain success code,
  // and the element is left as written.
  EXPECT_EQ(Qel(h, {"code", "compile"}, {"src", "1"}), "201");
  EXPECT_EQ(h.Var("src", 1), "if(&a,&b)");
}

TEST(QelCommand, UnknownWordCallsUserFunction) {
  Harness h;
  // A word qel does not know goes to the script's function.qel:mine, with the parameters passed
  // through.
  h.Load({"event.go()", "qel.mine(1)", "event.end()", "function.qel:mine(v)", "out([&v])", "return()"});
  h.Fire("go");
  EXPECT_EQ(h.Joined(), "1");
}

}  // namespace
