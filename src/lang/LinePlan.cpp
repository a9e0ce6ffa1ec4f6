// Building the plan of a compiled line: one pass pairs openers with closers the
// way in-place evaluation would meet them, then static parts are analysed.
#include "lang/LinePlan.h"

#include "lang/Bytes.h"

namespace lang {

void SplitRanges(std::string_view text, uint32_t offset, StaticSplit& split) {
  size_t pos = 0, n = text.size();
  int word = 0;
  for (;;) {
    size_t end = pos;
    while (end < n && text[end] != bytes::kWordSep && text[end] != bytes::kParamOpen) ++end;
    size_t len = end - pos < 31 ? end - pos : 31;
    split.words[word] = {static_cast<uint32_t>(offset + pos), static_cast<uint32_t>(len)};
    ++word;
    pos = end;
    if (pos >= n || text[pos] == bytes::kParamOpen || word == 6) break;
    ++pos;
  }
  split.wordCount = static_cast<uint8_t>(word);
  if (pos < n && text[pos] != bytes::kParamOpen) {
    size_t open = text.find(bytes::kParamOpen, pos);
    pos = open == std::string_view::npos ? n : open;
  }
  int params = 0;
  split.closed = false;
  if (pos < n) {
    ++pos;
    for (;;) {
      size_t end = pos;
      while (end < n && text[end] != bytes::kWordSep) ++end;
      split.params[params] = {static_cast<uint32_t>(offset + pos), static_cast<uint32_t>(end - pos)};
      ++params;
      if (end >= n) {
        TextRange& last = split.params[params - 1];
        if (last.length > 0 && text[last.begin - offset + last.length - 1] == bytes::kParamClose) {
          --last.length;
          split.closed = true;
        }
        break;
      }
      if (params == 13) break;
      pos = end + 1;
    }
  }
  split.paramCount = static_cast<uint8_t>(params);
}

namespace {

bool HasWordSegment(std::string_view body) {
  for (char c : body) {
    if (c == bytes::kParamOpen) return false;
    if (c == bytes::kSegOpen) return true;
  }
  return false;
}

void AnalyseStatic(LinePlan& plan, PlanSegment& seg, std::string_view body) {
  if (!body.empty() && body[0] == bytes::kCondition) {
    seg.kind = PlanSegment::kCondition;
  } else if (!body.empty() && body[0] == '&') {
    std::string_view name = body.substr(1);
    bool plain = !name.empty() && name[0] != '_' && (name.size() < 2 || name.find('[', 1) == std::string_view::npos);
    seg.kind = plain ? PlanSegment::kPlainVariable : PlanSegment::kVariable;
  } else {
    seg.kind = PlanSegment::kStatement;
    seg.splitIndex = static_cast<uint32_t>(plan.splits.size());
    plan.splits.emplace_back();
    SplitRanges(body, seg.bodyBegin, plan.splits.back());
    seg.staticKeyword = true;
  }
}

}  // namespace

void BuildLinePlan(LinePlan& plan, std::string_view code, std::string_view label) {
  plan = LinePlan();
  plan.built = true;
  plan.plainLabel = !label.empty() && label[0] != '_' && label.find('[') == std::string_view::npos &&
                    label.find(bytes::kSegOpen) == std::string_view::npos;

  // Pair openers and closers; children are recorded when they close.
  std::vector<std::vector<uint32_t>> pending(1);  // children of each open segment
  std::vector<uint32_t> open{0};
  plan.segments.push_back(PlanSegment{});
  plan.segments[0].close = static_cast<uint32_t>(code.size());
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] == bytes::kSegOpen) {
      if (open.size() > static_cast<size_t>(kMaxPlanDepth)) return;
      PlanSegment seg;
      seg.open = static_cast<uint32_t>(i);
      seg.bodyBegin = static_cast<uint32_t>(i + 1);
      open.push_back(static_cast<uint32_t>(plan.segments.size()));
      plan.segments.push_back(seg);
      pending.emplace_back();
    } else if (code[i] == bytes::kSegClose) {
      if (open.size() == 1) return;  // a closer without opener stops in-place evaluation
      uint32_t index = open.back();
      open.pop_back();
      plan.segments[index].close = static_cast<uint32_t>(i);
      PlanSegment& seg = plan.segments[index];
      seg.firstChild = static_cast<uint32_t>(plan.children.size());
      seg.childCount = static_cast<uint32_t>(pending.back().size());
      plan.children.insert(plan.children.end(), pending.back().begin(), pending.back().end());
      pending.pop_back();
      pending.back().push_back(index);
    }
  }
  if (open.size() != 1) return;  // an opener left open
  PlanSegment& root = plan.segments[0];
  root.firstChild = static_cast<uint32_t>(plan.children.size());
  root.childCount = static_cast<uint32_t>(pending[0].size());
  plan.children.insert(plan.children.end(), pending[0].begin(), pending[0].end());

  for (PlanSegment& seg : plan.segments) {
    std::string_view body = code.substr(seg.bodyBegin, seg.close - seg.bodyBegin);
    if (seg.childCount == 0 && &seg != &plan.segments[0]) AnalyseStatic(plan, seg, body);
    else if (!HasWordSegment(body)) seg.staticKeyword = true;
  }
  if (root.childCount == 0) {
    root.kind = PlanSegment::kStatement;
    root.splitIndex = static_cast<uint32_t>(plan.splits.size());
    plan.splits.emplace_back();
    SplitRanges(code, 0, plan.splits.back());
  }
  plan.usable = true;
}

}  // namespace lang
