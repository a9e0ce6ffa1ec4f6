// The script compiler: source lines to compiled statements, result codes, array
// elements compiled in place, and whole source texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lang/Compiler.h"
#include "lang/Engine.h"

namespace lang {
namespace {

// Control bytes and bytes above 0x7F as [8E], so a failure shows what differs.
std::string Shown(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "[%02X]", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct CompileCase {
  const char* source;
  const char* compiled;  // shown form of the compiled line
};

void ExpectCompiles(const CompileCase& c) {
  std::string line = c.source;
  EXPECT_EQ(CompileSourceLine(line), kCompiled) << c.source;
  EXPECT_EQ(Shown(line), c.compiled) << c.source;
}

// The forms every script uses.
TEST(CompilerLines, BasicForms) {
  const CompileCase cases[] = {
      {"x.show()", "x[8E]show[8F][90]"},
      {"&total = &a+&b", "&total=s[8F][0E]&a[0F]+[0E]&b[0F][90]"},
      {"event.mouse:down", "event[8E]mouse:down[8F][90]"},
      {"&x = &y+1", "&x=s[8F][0E]&y[0F]+1[90]"},
      {"if(&x>3)", "if[8F][0E][10][0E]&x[0F][03]3[0F][90]"},
      // words and parameters lose their blanks and their capitals
      {"  Window.Create( 1 , 2 )", "window[8E]create[8F]1[8E]2[90]"},
      // property form: the value is the one parameter
      {"window.title = \"Hello, World\"", "window[8E]title[8F]Hello, World[90]"},
      {"window.visible = true", "window[8E]visible[8F]1[90]"},
      // statement with a comment, and "//" inside quotes is text
      {"x.show() // shows x", "x[8E]show[8F][90]"},
      {"x.say(\"a//b\") // c", "x[8E]say[8F]a//b[90]"},
      {"&x = 8/2 // halve", "&x=s[8F]8/2[90]"},
      // block ends have no parameter list
      {"if.end", "if[8E]end[8F][90]"},
      {"event.end", "event[8E]end[8F][90]"},
      // several parameters, one empty
      {"draw.line(1,,3)", "draw[8E]line[8F]1[8E][8E]3[90]"},
      // tabs are dropped inside parameters only
      {"x.y(\t1)", "x[8E]y[8F]1[90]"},
      {"\tx.show()", "[09]x[8E]show[8F][90]"},
      // bytes above 0x7F are neither letters nor lowercased, quoted or not
      {"x.say(\"\xC3\x89t\xC3\xA9\", \xC3\x89)", "x[8E]say[8F][C3][89]t[C3][A9][8E][C3][89][90]"},
      // only the first parameter list counts
      {"x.show() y.show()", "x[8E]show[8F][90]"},
  };
  for (const CompileCase& c : cases) ExpectCompiles(c);
}

// Quoted text keeps case, blanks, dots, commas, parentheses and "&".
TEST(CompilerLines, QuotedText) {
  const CompileCase cases[] = {
      {"str.x(\"A. b, (C) & d\", &v)", "str[8E]x[8F]A. b, (C) & d[8E][0E]&v[0F][90]"},
      {"&s = \"&name\"", "&s=s[8F]&name[90]"},
      {"x.y(\"true\", true)", "x[8E]y[8F]true[8E]1[90]"},
      // 0x0C stands for a double quote inside the text
      {"&s = \"say \x0Chi\x0C\"", "&s=s[8F]say \"hi\"[90]"},
      // a quote after an apostrophe does not end the text for variable marking
      {"&s = \"it'\"&v", "&s=s[8F]it'&v[90]"},
      {"&s = \"it\"&v", "&s=s[8F]it[0E]&v[0F][90]"},
      {"&s = \"it'\"+true", "&s=s[8F]it'+true[90]"},
      {"&s = \"it\"+true", "&s=s[8F]it+1[90]"},
  };
  for (const CompileCase& c : cases) ExpectCompiles(c);
}

// true, false and null are whole words, replaced anywhere but at the line start.
TEST(CompilerLines, Constants) {
  const CompileCase cases[] = {
      {"&a = false", "&a=s[8F]0[90]"},
      {"&a = null", "&a=s[8F][90]"},
      {"x.y(null,true,false)", "x[8E]y[8F][8E]1[8E]0[90]"},
      {"&a = trueness", "&a=s[8F]trueness[90]"},
      {"&a = istrue", "&a=s[8F]istrue[90]"},
      {"&a = true2", "&a=s[8F]true2[90]"},
      {"true.x()", "true[8E]x[8F][90]"},
      // "_" belongs to a name: these are not constants
      {"&x = &is_true", "&x=s[8F][0E]&is_true[0F][90]"},
      {"&x = &null_count", "&x=s[8F][0E]&null_count[0F][90]"},
      {"&x = &_true", "&x=s[8F][0E]&_true[0F][90]"},
  };
  for (const CompileCase& c : cases) ExpectCompiles(c);
}

// Variable references in words, parameters and assignment targets.
TEST(CompilerLines, Variables) {
  const CompileCase cases[] = {
      {"&x = &a[&i]", "&x=s[8F][0E]&a[[0E]&i[0F]][0F][90]"},
      {"&x = &a[2]", "&x=s[8F][0E]&a[2][0F][90]"},
      {"&x = &a[]", "&x=s[8F][0E]&a[][0F][90]"},
      {"&x = &_name", "&x=s[8F][0E]&_name[0F][90]"},
      {"&x = &a&b", "&x=s[8F][0E]&a[0F][0E]&b[0F][90]"},
      {"&x = &a[&b[&c]]", "&x=s[8F][0E]&a[[0E]&b[[0E]&c[0F]][0F]][0F][90]"},
      {"&x = &a[&i&j]", "&x=s[8F][0E]&a[[0E]&i[0F][0E]&j[0F]][0F][90]"},
      // a negative word after a dot belongs to the command (memory image addresses)
      {"&w = draw.-1.width()", "&w=s[8F][0E]draw[8E]-1[8E]width[8F][90][0F][90]"},
      {"&x = 5-num.abs(3)", "&x=s[8F]5-[0E]num[8E]abs[8F]3[90][0F][90]"},
      // arithmetic inside an index stays in the index; outside, an operator ends the name
      {"&x = &a[&i+1]", "&x=s[8F][0E]&a[[0E]&i[0F]+1][0F][90]"},
      {"&x = &a[2*&i-&j]", "&x=s[8F][0E]&a[2*[0E]&i[0F]-[0E]&j[0F]][0F][90]"},
      {"&x = &a[1]+&i", "&x=s[8F][0E]&a[1][0F]+[0E]&i[0F][90]"},
      {"&x = a & b", "&x=s[8F]a[0E]&b[0F][90]"},
      // targets: the final "]" stays outside the last reference
      {"&a[&i] = 5", "&a[[0E]&i[0F]]=s[8F]5[90]"},
      {"&a[3] = 5", "&a[3]=s[8F]5[90]"},
      {"&_p = 1", "&_p=s[8F]1[90]"},
      // a reference as a command word
      {"window.&sub(1)", "window[8E][0E]&sub[0F][8F]1[90]"},
  };
  for (const CompileCase& c : cases) ExpectCompiles(c);
}

// Nested commands are enclosed in segments at any depth; plain words are not.
TEST(CompilerLines, NestedCommands) {
  const CompileCase cases[] = {
      {"&x = num.abs(num.compute(1-5))",
       "&x=s[8F][0E]num[8E]abs[8F][0E]num[8E]compute[8F]1-5[90][0F][90][0F][90]"},
      {"&x = f(2)+1", "&x=s[8F][0E]f[8F]2[90][0F]+1[90]"},
      {"x.y(abc, str.len(\"a,b\"), 7)", "x[8E]y[8F]abc[8E][0E]str[8E]len[8F]a,b[90][0F][8E]7[90]"},
      {"&x = abc+num.abs(1)", "&x=s[8F]abc+[0E]num[8E]abs[8F]1[90][0F][90]"},
      {"&x = a(1)b(2)", "&x=s[8F][0E]a[8F]1[90][0F][0E]b[8F]2[90][0F][90]"},
      {"&x = 10px", "&x=s[8F]10px[90]"},
      {"&x = f(g(h(1)), &v)", "&x=s[8F][0E]f[8F][0E]g[8F][0E]h[8F]1[90][0F][90][0F][8E][0E]&v[0F][90][0F][90]"},
      // a dot in a number separates parameters at run time
      {"&x = 1.5", "&x=s[8F]1[8E]5[90]"},
      {"doevent(mouse:down)", "doevent[8F]mouse:down[90]"},
  };
  for (const CompileCase& c : cases) ExpectCompiles(c);
}

// Conditions of if, while and the inline choice.
TEST(CompilerLines, Conditions) {
  const CompileCase cases[] = {
      {"if(&n >= 10 && &ok = true)",
       "if[8F][0E][10][0E]&n[0F][06]10[08][0E]&ok[0F][04]1[0F][90]"},
      {"while(&i < 10 || &s <> \"a<b\")",
       "while[8F][0E][10][0E]&i[0F][02]10[09][0E]&s[0F][01]a<b[0F][90]"},
      {"if(&a != 1 && &b == 2 && &c <= 3 && &d > 4)",
       "if[8F][0E][10][0E]&a[0F][01]1[08][0E]&b[0F][04]2[08][0E]&c[0F][05]3[08][0E]&d[0F][03]4[0F][90]"},
      {"if(num.abs(&x) > 3)", "if[8F][0E][10][0E]num[8E]abs[8F][0E]&x[0F][90][0F][03]3[0F][90]"},
      {"if(&ok)", "if[8F][0E][10][0E]&ok[0F][0F][90]"},
      // no condition outside a plain "if" or "while" with one parameter
      {"while()", "while[8F][90]"},
      {"if.else", "if[8E]else[8F][90]"},
      {"if.foo(&a>1)", "if[8E]foo[8F][0E]&a[0F]>1[90]"},
      {"x.y(&a>1)", "x[8E]y[8F][0E]&a[0F]>1[90]"},
      // inline choice: only the first argument is a condition
      {"&x = ?(&a>1, big, small)",
       "&x=s[8F][0E]?[8F][0E][10][0E]&a[0F][03]1[0F][8E]big[8E]small[90][0F][90]"},
      {"&x = ?(num.abs(&a)=1, \"a=b\", c=d)",
       "&x=s[8F][0E]?[8F][0E][10][0E]num[8E]abs[8F][0E]&a[0F][90][0F][04]1[0F][8E]a=b[8E]c=d[90][0F][90]"},
      {"&x = ?(?(&a=1,x,y)=x, 1, 0)",
       "&x=s[8F][0E]?[8F][0E][10][0E]?[8F][0E][10][0E]&a[0F][04]1[0F][8E]x[8E]y[90][0F][04]x[0F][8E]1[8E]0[90][0F][90]"},
      {"&x = ?(&a)", "&x=s[8F][0E]?[8F][0E][10][0E]&a[0F][0F][90][0F][90]"},
      {"&x = ?(,a,b)", "&x=s[8F][0E]?[8F][0E][10][0F][8E]a[8E]b[90][0F][90]"},
  };
  for (const CompileCase& c : cases) ExpectCompiles(c);
}

// for names its loop variable and function declarations name their parameters.
TEST(CompilerLines, LoopVariablesAndDeclarations) {
  const CompileCase cases[] = {
      {"for(&i,0,3)", "for[8F]i[8E]0[8E]3[90]"},
      {"for(&i, &a, &b, -1)", "for[8F]i[8E][0E]&a[0F][8E][0E]&b[0F][8E]-1[90]"},
      {"for.next", "for[8E]next[8F][90]"},
      {"function.add(&a, &b)", "function[8E]add[8F]a[8E]b[90]"},
      {"function.end", "function[8E]end[8F][90]"},
      {"return(&a+&b)", "return[8F][0E]&a[0F]+[0E]&b[0F][90]"},
      {"add(&x, 2)", "add[8F][0E]&x[0F][8E]2[90]"},
  };
  for (const CompileCase& c : cases) ExpectCompiles(c);
}

// Every code other than 1 leaves the line as it was.
TEST(CompilerLines, ResultCodes) {
  struct CodeCase {
    const char* source;
    int code;
  };
  const CodeCase cases[] = {
      {"x.say(\"hello)", kUnclosedQuote},
      {"x.say(\"a\", \"b)", kUnclosedQuote},
      {"x.y((1)", kUnbalanced},
      {"x.y(1))", kUnbalanced},
      {"x.y)(", kUnbalanced},
      {"&x", kNoParameterList},
      {"&count(2)", kNoParameterList},
      {"if(&a, &b)", kBadIf},
      {"if()", kBadIf},
      {"if", kBadIf},
      {"if.foo(1,2)", kBadIf},
      {"for", kForWithoutParams},
      {"for()", kForWithoutParams},
  };
  for (const CodeCase& c : cases) {
    std::string line = c.source;
    EXPECT_EQ(CompileSourceLine(line), c.code) << c.source;
    EXPECT_EQ(line, c.source);
  }
}

// Lines with nothing to compile succeed and stay as they were.
TEST(CompilerLines, EmptyAndCommentLinesStayUnchanged) {
  for (const char* source : {"", "   ", "// only a comment", "  \b // x.show()"}) {
    std::string line = source;
    EXPECT_EQ(CompileSourceLine(line), kCompiled) << source;
    EXPECT_EQ(line, source);
  }
}

// A quote in a comment does not count; a "//" inside an unclosed quote is no comment.
TEST(CompilerLines, CommentsAndQuotes) {
  std::string line = "x.show() // say \"hi";
  EXPECT_EQ(CompileSourceLine(line), kCompiled);
  EXPECT_EQ(Shown(line), "x[8E]show[8F][90]");
  line = "x.say(\"a//b)";
  EXPECT_EQ(CompileSourceLine(line), kUnclosedQuote);
}

// Long lines compile whole: nothing is cut at a fixed size.
TEST(CompilerLines, LongLineCompilesWhole) {
  std::string text(600000, 'a');
  std::string line = "&x = \"" + text + "\"";
  ASSERT_EQ(CompileSourceLine(line), kCompiled);
  EXPECT_EQ(line, "&x=s\x8F" + text + "\x90");
}

// CompileLine works on an array element in place.
TEST(CompilerArrays, CompilesElementInPlace) {
  Engine engine;
  const int v = engine.variables.FindOrCreate("src");
  engine.variables.SetElement(v, 2, "X.Show()");
  EXPECT_EQ(CompileLine(engine, "src", 2), kCompiled);
  EXPECT_EQ(Shown(engine.variables.at(v).elements[2]), "x[8E]show[8F][90]");
  // beyond the last element: an empty line, nothing stored
  EXPECT_EQ(CompileLine(engine, "src", 9), kCompiled);
  EXPECT_EQ(engine.variables.at(v).highest(), 2);
  engine.variables.SetElement(v, 1, "x.say(\"a)");
  EXPECT_EQ(CompileLine(engine, "src", 1), kUnclosedQuote);
  EXPECT_EQ(engine.variables.at(v).elements[1], "x.say(\"a)");
  EXPECT_EQ(CompileLine(engine, "nosuch", 0), kNoSuchArray);
  EXPECT_EQ(CompileLine(engine, "SRC", 2), kNoSuchArray);
}

// Whole texts: CR, LF and CR LF end lines; blank and comment lines yield nothing
// but count for the line numbers; every failing line is reported.
TEST(CompilerTexts, CompilesLinesAndNumbersThem) {
  CompiledScript script;
  std::vector<CompileDiagnostic> diagnostics;
  ASSERT_TRUE(CompileSourceText("\xEF\xBB\xBF" "event.load\r\n\r\n// c\rx.show()\n\nevent.end", script,
                                diagnostics));
  EXPECT_TRUE(diagnostics.empty());
  EXPECT_EQ(Shown(script.text),
            "event[8E]load[8F][90][0D][0A]x[8E]show[8F][90][0D][0A]event[8E]end[8F][90]");
  EXPECT_EQ(script.sourceLines, (std::vector<int>{1, 4, 6}));
}

TEST(CompilerTexts, IndentationWithTabsIsNoPartOfAStatement) {
  CompiledScript script;
  std::vector<CompileDiagnostic> diagnostics;
  ASSERT_TRUE(CompileSourceText("event.load\n\tx.show()\n \t &a = 1\nevent.end", script, diagnostics));
  EXPECT_EQ(Shown(script.text),
            "event[8E]load[8F][90][0D][0A]x[8E]show[8F][90][0D][0A]&a=s[8F]1[90][0D][0A]event[8E]end[8F][90]");
}

TEST(CompilerTexts, ReportsEveryBadLine) {
  CompiledScript script;
  std::vector<CompileDiagnostic> diagnostics;
  EXPECT_FALSE(CompileSourceText("x.y(\"a)\nx.show()\nif(1,2)\r\nfor\n", script, diagnostics));
  ASSERT_EQ(diagnostics.size(), 3u);
  EXPECT_EQ(diagnostics[0].sourceLine, 1);
  EXPECT_EQ(diagnostics[0].code, kUnclosedQuote);
  EXPECT_EQ(diagnostics[1].sourceLine, 3);
  EXPECT_EQ(diagnostics[1].code, kBadIf);
  EXPECT_EQ(diagnostics[2].sourceLine, 4);
  EXPECT_EQ(diagnostics[2].code, kForWithoutParams);
}

TEST(CompilerTexts, Messages) {
  EXPECT_STREQ(CompileCodeMessage(kUnclosedQuote), "a double quote is not closed");
  EXPECT_STREQ(CompileCodeMessage(kUnbalanced), "parentheses are not balanced");
  EXPECT_STREQ(CompileCodeMessage(7), "unknown compile result");
}

}  // namespace
}  // namespace lang
