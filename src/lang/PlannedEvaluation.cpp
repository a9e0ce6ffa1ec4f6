// Evaluating a line through its plan. The result is the same as replacing the
// segments in place, leftmost innermost first: each segment's body is built from
// its literal bytes and its children's values, in the order of their closers.
// What the plan cannot follow falls back to in-place evaluation of the statement
// as it stands: a value holding segment bytes of its own (which in-place
// evaluation would examine again) and lines whose segments do not pair up.
#include <cstring>

#include "lang/Bytes.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"

namespace lang {

namespace {

static_assert(kMaxPlanDepth + 2 <= static_cast<int>(Engine::kScratchSlots), "scratch slots for every plan depth");

enum class Step { kDone, kStopped, kFellBack };

bool HoldsSegmentBytes(const std::string& text, size_t from) {
  const char* p = text.data() + from;
  size_t n = text.size() - from;
  return std::memchr(p, bytes::kSegOpen, n) != nullptr || std::memchr(p, bytes::kSegClose, n) != nullptr;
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

class PlannedStatement final : public CallSite {
 public:
  PlannedStatement(Engine& e, LinePlan& plan, std::string_view code)
      : e_(e), plan_(plan), code_(code), work_(e.workBuffer()) {}

  Result Run() {
    PlanSegment& root = plan_.segments[0];
    e_.callStart = e_.callEnd = -1;
    if (root.childCount == 0) {
      SetText(work_, code_);
      return RunSplit(root);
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
    text.append(*levels_[0].out);
    for (int k = 1; k < callDepth_; ++k) text.append(1, bytes::kSegOpen).append(*levels_[k].out);
    callStart = static_cast<int>(text.size());
    text.append(1, bytes::kSegOpen).append(callBody_);
    callEnd = static_cast<int>(text.size());
    text.append(1, bytes::kSegClose);
    AppendRest(text, callDepth_ - 1);
    buffer.swap(text);
  }

 private:
  struct Level {
    PlanSegment* seg;
    PlanSegment* child;
    std::string* out;
  };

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
    levels_[depth] = {&seg, nullptr, &out};
    uint32_t pos = seg.bodyBegin;
    for (uint32_t i = 0; i < seg.childCount; ++i) {
      PlanSegment& child = plan_.segments[plan_.children[seg.firstChild + i]];
      out.append(code_.substr(pos, child.open - pos));
      levels_[depth].child = &child;
      size_t before = out.size();
      Step step = AppendValue(child, depth + 1, out);
      if (step != Step::kDone) return step;
      if (out.size() > MaxStatementBytes()) {
        ReportScriptError(e_, kTooLongMessage);
        return Step::kStopped;
      }
      if (HoldsSegmentBytes(out, before)) {
        FallBack(depth);
        return Step::kFellBack;
      }
      pos = child.close + 1;
    }
    out.append(code_.substr(pos, seg.close - pos));
    return Step::kDone;
  }

  // Appends the value of segment seg (whose parent is at depth - 1) to out.
  Step AppendValue(PlanSegment& seg, int depth, std::string& out) {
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
      if (seg.kind == PlanSegment::kPlainVariable) AppendPlainVariable(seg, body.substr(1), out);
      else AppendVariable(e_, body.substr(1), out);
    } else {
      Step step = RunNested(seg, depth, body, out);
      if (step != Step::kDone) return step;
    }
    return e_.state.terminating ? Step::kStopped : Step::kDone;
  }

  void AppendPlainVariable(PlanSegment& seg, std::string_view name, std::string& out) {
    VariableTable& vars = e_.variables;
    int v = seg.cachedVariable;
    if (!vars.valid(v) || vars.at(v).name != name) v = seg.cachedVariable = vars.Find(name);
    if (v >= 0) out.append(vars.at(v).elements[0]);
  }

  Step RunNested(PlanSegment& seg, int depth, std::string_view body, std::string& out) {
    CallSite* saved = e_.callSite;
    e_.callSite = this;
    callDepth_ = depth;
    callBody_ = body;
    uint64_t generation = e_.state.bufferGeneration;
    Result r = seg.childCount == 0 ? RunSplit(seg)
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

  // Runs a statement without segments from its split made once.
  Result RunSplit(PlanSegment& seg) {
    const StaticSplit& split = plan_.splits[seg.splitIndex];
    CommandRecord& rec = e_.record;
    for (int w = 0; w < split.wordCount; ++w)
      SetTextIfChanged(rec.words[w], code_.substr(split.words[w].begin, split.words[w].length));
    for (int p = 0; p < split.paramCount; ++p)
      SetText(rec.params[p], code_.substr(split.params[p].begin, split.params[p].length));
    rec.Filled(split.wordCount, split.paramCount);
    if (!split.closed) ReportScriptError(e_, kSyntaxMessage);
    return RunStatementWith(e_, CachedHandler(e_, seg, rec.words[0]));
  }

  // A value brought segment bytes of its own: the rest of the statement is
  // evaluated in place, from the text as it stands.
  void FallBack(int depth) {
    std::string& text = e_.scratch(kMaxPlanDepth + 1);
    text.clear();
    text.append(*levels_[0].out);
    for (int k = 1; k <= depth; ++k) text.append(1, bytes::kSegOpen).append(*levels_[k].out);
    AppendRest(text, depth);
    work_.swap(text);
    fallbackResult_ = EvaluateStatement(e_, work_, true);
  }

  Engine& e_;
  LinePlan& plan_;
  std::string_view code_;
  std::string& work_;
  Level levels_[kMaxPlanDepth + 2];  // only levels up to the current depth are meaningful
  int callDepth_ = 0;
  std::string_view callBody_;
  Result fallbackResult_;
};

}  // namespace

Result EvaluateLine(Engine& engine, int line) {
  const ScriptLine& scriptLine = engine.script.line(line);
  LinePlan& plan = engine.script.Plan(line);
  if (!plan.usable) {
    std::string& work = engine.workBuffer();
    SetText(work, scriptLine.code);
    return EvaluateStatement(engine, work, true);
  }
  CallSite* saved = engine.callSite;
  engine.callSite = nullptr;
  PlannedStatement statement(engine, plan, scriptLine.code);
  Result result = statement.Run();
  engine.callSite = saved;
  return result;
}

}  // namespace lang
