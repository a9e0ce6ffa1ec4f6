// The plan of a compiled line: where its nested segments are, and what could be
// worked out once about the parts that hold no segments of their own (their split
// into the command record, their keyword's handler, a plain variable's index).
// Invariant: segments[0] is the whole line (no opener); every other segment lies
// inside its parent, children are listed in the order of their closers, which is
// the order the evaluator replaces them in.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lang/CommandTable.h"
#include "lang/Variables.h"

namespace lang {

struct TextRange {
  uint32_t begin = 0;
  uint32_t length = 0;
};

// A statement without segments, split once.
struct StaticSplit {
  CommandRecordWords wordTexts;  // the words themselves, the unused ones empty
  TextRange params[13];  // ranges of the code
  uint8_t wordCount = 0;
  uint8_t paramCount = 0;
  bool closed = false;  // the last parameter ended with the parameter closer
};

// A statement whose segments all lie inside its parameters: as long as no value
// brings a separator of its own, its words are the literal ones and each parameter
// is its pieces (literal text and segment values) in order, so the command record
// can be filled without building the statement and splitting it again.
struct ParamPiece {
  uint32_t begin = 0;   // literal: range of the code
  uint32_t length = 0;
  int32_t segment = -1; // a segment's value (index into LinePlan::segments) or -1
  uint8_t param = 0;    // the parameter (0-based) the piece belongs to
};

struct ParamLayout {
  TextRange prefix;  // the words and the parameter opener, as written
  StaticSplit split; // the words, paramCount and closed
  uint32_t firstPiece = 0;  // into LinePlan::pieces
  uint32_t pieceCount = 0;
};

struct PlanSegment {
  enum Kind : uint8_t {
    kBuilt,          // has segments of its own: its body is built when it runs
    kCondition,      // static body after the condition marker
    kPlainVariable,  // static "&name": element 0 of one variable
    kVariable,       // static other variable reference
    kStatement,      // static nested statement
  };
  uint32_t open = 0;   // position of the opener (unused for the whole line)
  uint32_t close = 0;  // position of the closer (the code length for the whole line)
  uint32_t bodyBegin = 0;
  uint32_t firstChild = 0;  // index into LinePlan::children
  uint32_t childCount = 0;
  Kind kind = kBuilt;
  CachedVariable variable;      // kPlainVariable or an indexed name: the variable of the name
  // A variable reference "&name[...]" whose name and brackets are written out (the
  // name not dynamic): the length of the name; 0 for any other segment.
  uint32_t indexedName = 0;
  uint32_t splitIndex = 0;      // kStatement (and a static whole line): into LinePlan::splits
  uint32_t layoutIndex = UINT32_MAX;  // a statement with segments: into LinePlan::layouts
  // The handler when the words part holds no segment: the keyword's, or its
  // sub-command row's for a statement split once (checked against
  // the command table's generation).
  bool staticKeyword = false;
  CommandHandler handler = nullptr;
  uint64_t handlerGeneration = UINT64_MAX;
  // A statement split once whose words no keyword claims calls a user function:
  // its name and declaration line (-1: none), looked up on the first call.
  bool callResolved = false;
  int32_t callDeclaration = -1;
  std::string callName;
};

// A parameter name of a function declaration line.
struct DeclaredParameter {
  TextRange name;     // at most 60 characters of it
  bool plain = false; // no index, no dynamic name: element 0 of one variable
  CachedVariable variable;
};

struct LinePlan {
  bool built = false;
  bool usable = false;  // false: unbalanced or too deep; the line is evaluated in place
  std::vector<PlanSegment> segments;
  std::vector<uint32_t> children;
  std::vector<StaticSplit> splits;
  std::vector<ParamLayout> layouts;
  std::vector<ParamPiece> pieces;
  // The assignment target when it is a plain name (no index, no dynamic name).
  bool plainLabel = false;
  CachedVariable labelVariable;
  uint32_t labelIndexedName = 0;  // the target is "name[...]" written out: the name's length
  // A target with segments that only read variables (no statement runs while the
  // target is worked out): planned like a line of its own.
  std::unique_ptr<LinePlan> labelPlan;
  // For a function declaration: its parameter names (empty ones included, they
  // keep their argument's position), parsed on the first call.
  bool parametersParsed = false;
  std::vector<DeclaredParameter> parameters;
};

// Deepest nesting a plan follows; deeper lines are evaluated in place. The
// evaluator uses scratch slots up to kMaxPlanDepth + 1 (see Engine::scratch).
inline constexpr int kMaxPlanDepth = 48;

void BuildLinePlan(LinePlan& plan, std::string_view code, std::string_view label);

// For a reference "name[...]" whose name, "[" and final "]" are literal (the bytes
// before literalUntil are), and whose name is not dynamic: the length of the name
// as the reference reader finds it; 0 otherwise.
uint32_t LiteralIndexedName(std::string_view reference, size_t literalUntil);

// Splits a statement without segments into its words and parameter ranges (offset
// added to each range).
void SplitRanges(std::string_view text, uint32_t offset, StaticSplit& split);

}  // namespace lang
