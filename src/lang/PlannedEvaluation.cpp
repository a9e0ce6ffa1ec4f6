// Evaluating a line through its plan. The result is the same as replacing the
// segments in place, leftmost innermost first: each segment's body is built from
// its literal bytes and its children's values, in the order of their closers.
// What the plan cannot follow falls back to in-place evaluation of the statement
// as it stands: a value holding segment bytes of its own (which in-place
// evaluation would examine again) and lines whose segments do not pair up.
#include <bit>
#include <cstring>

#include "lang/Bytes.h"
#include "lang/ControlFlow.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"

namespace lang {

namespace {

static_assert(kMaxPlanDepth + 2 <= static_cast<int>(Engine::kScratchSlots), "scratch slots for every plan depth");

enum class Step { kDone, kStopped, kFellBack };

// Bytes of a value that in-place evaluation would act on: segment bytes (examined
// again) and, where the record is filled straight from parameter pieces, the bytes
// that would split the statement differently.
struct ValueByteClasses {
  bool segment[256] = {};
  bool splitting[256] = {};
  constexpr ValueByteClasses() {
    for (unsigned char c : {bytes::kSegOpen, bytes::kSegClose}) segment[c] = splitting[c] = true;
    for (unsigned char c : {bytes::kWordSep, bytes::kParamClose}) splitting[c] = true;
  }
};
constexpr ValueByteClasses kValueBytes;

// Whether any of 8 bytes is below 0x10 or above 0x7F (where every byte of the
// classes above lies).
inline bool MaybeSpecial(uint64_t x) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  return ((x | ((x - kOnes * 0x10) & ~x)) & kHigh) != 0;
}

// Byte by byte after a first pass over blocks of eight plain bytes.
[[gnu::noinline]] bool HoldsAnyScanned(const std::string& text, size_t from, const bool (&table)[256]) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + from;
  const unsigned char* end = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
  for (; end - p >= 8; p += 8) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    if (MaybeSpecial(x)) break;
  }
  bool found = false;
  for (; p != end; ++p) found |= table[*p];
  return found;
}

// Whether text[from..] holds a byte of the table. A value of up to eight bytes (most
// are) is read as one block when the text's own buffer (its capacity and terminator)
// reaches eight bytes on; the bytes past the end count as blanks.
inline bool HoldsAny(const std::string& text, size_t from, const bool (&table)[256]) {
  static_assert(std::endian::native == std::endian::little, "the mask keeps the first bytes");
  const size_t length = text.size() - from;
  if (length <= 8 && from + 8 <= text.capacity() + 1) {
    uint64_t x;
    std::memcpy(&x, text.data() + from, 8);
    const uint64_t kept = length == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * length)) - 1;
    if (!MaybeSpecial((x & kept) | (0x2020202020202020ull & ~kept))) return false;
  }
  return HoldsAnyScanned(text, from, table);
}

// The keyword's handler of a segment whose words hold no segment, cached in the plan.
CommandHandler CachedHandler(Engine& e, PlanSegment& seg, std::string_view body) {
  if (seg.handlerGeneration != e.commands.generation()) {
    size_t end = 0;
    while (end < body.size() && end < CommandRecord::kWordMax && body[end] != bytes::kWordSep &&
           body[end] != bytes::kParamOpen)
      ++end;
    seg.handler = e.commands.Find(body.substr(0, end));
    seg.handlerGeneration = e.commands.generation();
  }
  return seg.handler;
}

// The handler of a segment whose words hold no segment, once they are in the record:
// for a keyword with a sub-command table, the row's handler (cached in the plan).
CommandHandler CachedRunHandler(Engine& e, PlanSegment& seg, int wordCount) {
  if (seg.handlerGeneration != e.commands.generation()) {
    seg.handler = e.commands.Resolve(std::span<const CommandWord>(e.record.words.data(), static_cast<size_t>(wordCount)));
    seg.handlerGeneration = e.commands.generation();
  }
  return seg.handler;
}

// Runs the record filled from a split made once: the keyword's handler, or the
// user function the words name (looked up once for the plan).
Result RunResolved(Engine& e, PlanSegment& seg, int wordCount) {
  CommandHandler handler = CachedRunHandler(e, seg, wordCount);
  if (handler || e.state.terminating) return RunStatementWith(e, handler);
  if (!seg.callResolved) {
    seg.callName = UserFunctionName(e.record);
    seg.callDeclaration = FunctionDeclaration(e, seg.callName);
    seg.callResolved = true;
  }
  return CallUserFunctionAt(e, seg.callName, seg.callDeclaration);
}

// Runs a statement without segments from its split made once.
Result RunSplitStatement(Engine& e, const LinePlan& plan, PlanSegment& seg, std::string_view code) {
  const StaticSplit& split = plan.splits[seg.splitIndex];
  CommandRecord& rec = e.record;
  rec.SetWords(split.wordTexts, split.wordCount);
  for (int p = 0; p < split.paramCount; ++p)
    SetText(rec.params[p], code.substr(split.params[p].begin, split.params[p].length));
  rec.Filled(split.wordCount, split.paramCount);
  if (!split.closed) ReportScriptError(e, kSyntaxMessage);
  return RunResolved(e, seg, split.wordCount);
}

class PlannedStatement final : public CallSite {
 public:
  // run: the statement runs, built in the work buffer; otherwise its text is only
  // worked out, in `buffer`.
  PlannedStatement(Engine& e, LinePlan& plan, std::string_view code, std::string& buffer, bool run)
      : e_(e), plan_(plan), code_(code), work_(buffer), params_(e.paramScratch()), run_(run) {}
  ~PlannedStatement() {
    if (taken_ > 0) e_.memory.Give(taken_);
  }
  PlannedStatement(const PlannedStatement&) = delete;
  PlannedStatement& operator=(const PlannedStatement&) = delete;

  // The text with every segment replaced (nothing when evaluation stopped).
  Result BuildText() {
    work_.clear();
    Step step = BuildBody(plan_.segments[0], 0, work_);
    if (step == Step::kStopped) return std::nullopt;
    if (step == Step::kFellBack) return std::move(fallbackResult_);
    return work_;
  }

  Result Run() {
    PlanSegment& root = plan_.segments[0];
    e_.callStart = e_.callEnd = -1;
    if (root.childCount == 0) return RunSplit(root);
    if (root.layoutIndex != kNoLayout) {
      Step step = BuildParams(root, 0);
      if (step == Step::kStopped) return std::nullopt;
      if (step == Step::kFellBack) return std::move(fallbackResult_);
      e_.callStart = e_.callEnd = -1;
      return RunLaidOut(root, 0);
    }
    work_.clear();
    Step step = BuildBody(root, 0, work_);
    if (step == Step::kStopped) return std::nullopt;
    if (step == Step::kFellBack) return std::move(fallbackResult_);
    e_.callStart = e_.callEnd = -1;
    if (root.staticKeyword) return SplitStatement(e_, work_, CachedHandler(e_, root, work_));
    return SplitStatement(e_, work_);
  }

  void Materialize(std::string& buffer, int& callStart, int& callEnd) override {
    std::string& text = e_.scratch(kMaxPlanDepth + 1);
    text.clear();
    AppendLevelText(0, text);
    for (int k = 1; k < callDepth_; ++k) {
      text.push_back(bytes::kSegOpen);
      AppendLevelText(k, text);
    }
    callStart = static_cast<int>(text.size());
    text.push_back(bytes::kSegOpen);
    if (callLaidOut_) AppendRecordText(*callLaidOut_, text);
    else text.append(callBody_);
    callEnd = static_cast<int>(text.size());
    text.append(1, bytes::kSegClose);
    AppendRest(text, callDepth_ - 1);
    buffer.swap(text);
  }

 private:
  static constexpr uint32_t kNoLayout = UINT32_MAX;
  using ParamTexts = std::array<std::string, CommandRecord::kParams>;

  // What one nesting level has built so far: a text, or (laid out) parameter texts.
  struct Level {
    PlanSegment* seg;
    PlanSegment* child;
    std::string* out;
    const ParamLayout* layout;
    ParamTexts* params;
    int param;  // laid out: the parameter being built
  };

  // The text a level stands for so far.
  void AppendLevelText(int k, std::string& text) const {
    const Level& level = levels_[k];
    if (!level.layout) {
      text.append(*level.out);
      return;
    }
    text.append(code_.substr(level.layout->prefix.begin, level.layout->prefix.length));
    for (int p = 0; p <= level.param; ++p) {
      if (p > 0) text.push_back(bytes::kWordSep);
      text.append((*level.params)[static_cast<size_t>(p)]);
    }
  }

  // A laid-out statement as it stands, from the record it filled.
  void AppendRecordText(const PlanSegment& seg, std::string& text) const {
    const ParamLayout& layout = plan_.layouts[seg.layoutIndex];
    text.append(code_.substr(layout.prefix.begin, layout.prefix.length));
    for (int p = 0; p < layout.split.paramCount; ++p) {
      if (p > 0) text.push_back(bytes::kWordSep);
      text.append(e_.record.params[static_cast<size_t>(p)]);
    }
    if (layout.split.closed) text.push_back(bytes::kParamClose);
  }

  std::string_view Body(const PlanSegment& seg) const {
    return code_.substr(seg.bodyBegin, seg.close - seg.bodyBegin);
  }

  // The source that follows the child being evaluated at each level, from `depth` out.
  void AppendRest(std::string& text, int depth) const {
    for (int k = depth; k >= 0; --k) {
      const PlanSegment& seg = *levels_[k].seg;
      const PlanSegment& child = *levels_[k].child;
      text.append(code_.substr(child.close + 1, seg.close - child.close - 1));
      if (k > 0) text.append(1, bytes::kSegClose);
    }
  }

  // Appends the body of seg with its children replaced by their values.
  Step BuildBody(PlanSegment& seg, int depth, std::string& out) {
    levels_[depth] = {&seg, nullptr, &out, nullptr, nullptr, 0};
    uint32_t pos = seg.bodyBegin;
    for (uint32_t i = 0; i < seg.childCount; ++i) {
      PlanSegment& child = plan_.segments[plan_.children[seg.firstChild + i]];
      out.append(code_.substr(pos, child.open - pos));
      levels_[depth].child = &child;
      size_t before = out.size();
      Step step = AppendValue(child, depth + 1, out);
      if (step != Step::kDone) return step;
      if (out.size() > FreeStatementBytes() && !Grown(out.size(), out.size() - before)) return Step::kStopped;
      if (HoldsAny(out, before, kValueBytes.segment)) {
        FallBack(depth);
        return Step::kFellBack;
      }
      pos = child.close + 1;
    }
    out.append(code_.substr(pos, seg.close - pos));
    return Step::kDone;
  }

  // A text of the statement grew past the free allowance: within the statement size
  // limit, the memory budget takes what it added (given back when the statement is
  // done; the runner releases the texts after the line).
  [[gnu::noinline]] bool Grown(size_t size, size_t added) {
    if (size > MaxStatementBytes()) {
      ReportScriptError(e_, kTooLongMessage);
      return false;
    }
    e_.MarkBigTexts();
    if (!e_.memory.Take(added)) {
      ReportMemoryFull(e_);
      return false;
    }
    taken_ += added;
    return true;
  }

  // Fills the parameter texts of a laid-out statement at this depth from its pieces.
  Step BuildParams(PlanSegment& seg, int depth) {
    const ParamLayout& layout = plan_.layouts[seg.layoutIndex];
    ParamTexts& params = params_[depth];
    for (int p = 0; p < layout.split.paramCount; ++p) params[static_cast<size_t>(p)].clear();
    levels_[depth] = {&seg, nullptr, nullptr, &layout, &params, 0};
    size_t total = layout.prefix.length;
    const ParamPiece* piece = plan_.pieces.data() + layout.firstPiece;
    for (uint32_t i = 0; i < layout.pieceCount; ++i, ++piece) {
      std::string& out = params[piece->param];
      levels_[depth].param = piece->param;
      size_t before = out.size();
      if (piece->segment < 0) {
        out.append(code_.data() + piece->begin, piece->length);
      } else {
        PlanSegment& child = plan_.segments[static_cast<size_t>(piece->segment)];
        levels_[depth].child = &child;
        Step step = AppendValue(child, depth + 1, out);
        if (step != Step::kDone) return step;
        if (HoldsAny(out, before, kValueBytes.splitting)) {
          FallBack(depth);
          return Step::kFellBack;
        }
      }
      total += out.size() - before;
      if (total > FreeStatementBytes() && !Grown(total, out.size() - before)) return Step::kStopped;
    }
    return Step::kDone;
  }

  // Fills the record from the parameter texts built at this depth and runs it.
  Result RunLaidOut(PlanSegment& seg, int depth) {
    const StaticSplit& split = plan_.layouts[seg.layoutIndex].split;
    ParamTexts& params = params_[depth];
    CommandRecord& rec = e_.record;
    rec.SetWords(split.wordTexts, split.wordCount);
    // Moved, not swapped: swapping two short texts copies their bytes three times.
    for (int p = 0; p < split.paramCount; ++p) rec.params[p] = std::move(params[p]);
    rec.Filled(split.wordCount, split.paramCount);
    if (!split.closed) ReportScriptError(e_, kSyntaxMessage);
    return RunResolved(e_, seg, split.wordCount);
  }

  // Appends the value of segment seg (whose parent is at depth - 1) to out.
  Step AppendValue(PlanSegment& seg, int depth, std::string& out) {
    if (seg.layoutIndex != kNoLayout) {
      Step step = BuildParams(seg, depth);
      if (step != Step::kDone) return step;
      step = RunNested(seg, depth, {}, out);
      if (step != Step::kDone) return step;
      return e_.state.terminating ? Step::kStopped : Step::kDone;
    }
    std::string_view body;
    if (seg.childCount > 0) {
      std::string& built = e_.scratch(static_cast<size_t>(depth));
      built.clear();
      Step step = BuildBody(seg, depth, built);
      if (step != Step::kDone) return step;
      body = built;
    } else {
      body = Body(seg);
    }
    if (!body.empty() && body[0] == bytes::kCondition) {
      out.push_back(EvaluateCondition(e_, body.substr(1)) ? '1' : '0');
    } else if (!body.empty() && body[0] == '&') {
      std::string_view reference = body.substr(1);
      const uint32_t n = seg.indexedName;
      if (seg.kind == PlanSegment::kPlainVariable) AppendPlainVariable(seg, reference, out);
      else if (n > 0) AppendIndexed(e_, reference.substr(0, n), seg.variable, reference.substr(n + 1, reference.size() - n - 2), out);
      else AppendVariable(e_, reference, out);
    } else {
      Step step = RunNested(seg, depth, body, out);
      if (step != Step::kDone) return step;
    }
    return e_.state.terminating ? Step::kStopped : Step::kDone;
  }

  void AppendPlainVariable(PlanSegment& seg, std::string_view name, std::string& out) {
    VariableTable& vars = e_.variables;
    int v = vars.Find(name, seg.variable);
    if (v >= 0) out.append(vars.at(v).elements[0]);
  }

  Step RunNested(PlanSegment& seg, int depth, std::string_view body, std::string& out) {
    CallSite* saved = e_.callSite;
    e_.callSite = this;
    callDepth_ = depth;
    callBody_ = body;
    callLaidOut_ = seg.layoutIndex != kNoLayout ? &seg : nullptr;
    uint64_t generation = e_.state.bufferGeneration;
    Result r = callLaidOut_ ? RunLaidOut(seg, depth)
               : seg.childCount == 0 ? RunSplit(seg)
               : seg.staticKeyword ? SplitStatement(e_, body, CachedHandler(e_, seg, body))
                                   : SplitStatement(e_, body);
    e_.callSite = saved;
    e_.callStart = e_.callEnd = -1;
    if (e_.state.abandonLine || generation != e_.state.bufferGeneration) {
      // A user function (or a return) has taken over the work buffer.
      e_.state.abandonLine = false;
      return Step::kStopped;
    }
    if (r) out.append(*r);
    return Step::kDone;
  }

  Result RunSplit(PlanSegment& seg) { return RunSplitStatement(e_, plan_, seg, code_); }

  // A value brought segment bytes of its own: the rest of the statement is
  // evaluated in place, from the text as it stands.
  void FallBack(int depth) {
    std::string& text = e_.scratch(kMaxPlanDepth + 1);
    text.clear();
    AppendLevelText(0, text);
    for (int k = 1; k <= depth; ++k) {
      text.push_back(bytes::kSegOpen);
      AppendLevelText(k, text);
    }
    AppendRest(text, depth);
    work_.swap(text);
    fallbackResult_ = EvaluateStatement(e_, work_, run_);
  }

  Engine& e_;
  LinePlan& plan_;
  std::string_view code_;
  std::string& work_;
  ParamTexts* params_;  // kMaxPlanDepth + 2 sets, one per depth
  bool run_;
  size_t taken_ = 0;  // from the memory budget, for texts grown past the free allowance
  Level levels_[kMaxPlanDepth + 2];  // only levels up to the current depth are meaningful
  int callDepth_ = 0;
  std::string_view callBody_;
  const PlanSegment* callLaidOut_ = nullptr;  // the nested statement running, when laid out
  Result fallbackResult_;
};

}  // namespace

Result EvaluateLine(Engine& engine, int line) {
  const ScriptLine& scriptLine = engine.script.line(line);
  LinePlan& plan = engine.script.Plan(line);
  if (!plan.usable || !engine.state.planned) {
    std::string& work = engine.workBuffer();
    SetText(work, scriptLine.code);
    return EvaluateStatement(engine, work, true);
  }
  CallSite* saved = engine.callSite;
  engine.callSite = nullptr;
  PlanSegment& root = plan.segments[0];
  if (root.childCount == 0) {
    // Nothing to evaluate first: the split made once runs as it is.
    engine.callStart = engine.callEnd = -1;
    Result result = RunSplitStatement(engine, plan, root, scriptLine.code);
    engine.callSite = saved;
    return result;
  }
  PlannedStatement statement(engine, plan, scriptLine.code, engine.workBuffer(), true);
  Result result = statement.Run();
  engine.callSite = saved;
  return result;
}

Result EvaluateLabel(Engine& engine, int line, std::string& buffer) {
  const ScriptLine& scriptLine = engine.script.line(line);
  LinePlan& plan = engine.script.Plan(line);
  if (!plan.labelPlan || !engine.state.planned) {
    buffer.assign(scriptLine.label);
    return EvaluateStatement(engine, buffer, false);
  }
  CallSite* saved = engine.callSite;
  engine.callSite = nullptr;
  PlannedStatement target(engine, *plan.labelPlan, scriptLine.label, buffer, false);
  Result result = target.BuildText();
  engine.callSite = saved;
  return result;
}

}  // namespace lang
