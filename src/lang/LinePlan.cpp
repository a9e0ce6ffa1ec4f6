// Building the plan of a compiled line: one pass pairs openers with closers the
// way in-place evaluation would meet them, then static parts are analysed.
#include "lang/LinePlan.h"

#include "lang/Bytes.h"

namespace lang {

// Words end at a word separator or the parameter opener and are cut to 31 bytes (a 40-byte word
// keeps its first 31); at most six are kept. Parameters then run between word separators, at most
// 13, each range shifted by offset so it points into the caller's code.
void SplitRanges(std::string_view text, uint32_t offset, StaticSplit& split) {
  size_t pos = 0, n = text.size();
  int word = 0;
  for (;;) {
    size_t end = pos;
    while (end < n && text[end] != bytes::kWordSep && text[end] != bytes::kParamOpen) ++end;
    size_t len = end - pos < 31 ? end - pos : 31;
    split.wordTexts[static_cast<size_t>(word)] = text.substr(pos, len);
    ++word;
    pos = end;
    // The loop stops at the end of text, at the parameter opener, or once the sixth word is
    // stored, even if more words follow.
    if (pos >= n || text[pos] == bytes::kParamOpen || word == 6) break;
    ++pos;
  }
  split.wordCount = static_cast<uint8_t>(word);
  // After a sixth word, any further words up to the next parameter opener are skipped without
  // being recorded.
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
        // last.begin holds offset, so subtracting it indexes text again; only the final parameter
        // can carry the closer, which is dropped from its range and marks the split closed.
        if (last.length > 0 && text[last.begin - offset + last.length - 1] == bytes::kParamClose) {
          --last.length;
          split.closed = true;
        }
        break;
      }
      // A thirteenth parameter ends the split: the text after it is not recorded and closed stays
      // false.
      if (params == 13) break;
      pos = end + 1;
    }
  }
  split.paramCount = static_cast<uint8_t>(params);
}

// The name length is the position of the first '[' after byte 0; for "ab[3]" that is 2. A leading
// '_' or a missing final ']' gives 0.
uint32_t LiteralIndexedName(std::string_view reference, size_t literalUntil) {
  if (reference.size() < 3 || reference[0] == '_' || reference.back() != ']') return 0;
  size_t open = reference.find('[', 1);
  // The '[' must lie in the literal part and leave room for the final ']' ("a[]" passes with 1).
  if (open == std::string_view::npos || open >= literalUntil || open + 2 > reference.size()) return 0;
  return static_cast<uint32_t>(open);
}

namespace {

// True only when a segment opener comes before any parameter opener, that is, when the words
// themselves hold a segment.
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
    // Plain means a non-empty name not starting with '_' and with no '[' after its first byte;
    // anything else may still get a literal indexed name.
    bool plain = !name.empty() && name[0] != '_' && (name.size() < 2 || name.find('[', 1) == std::string_view::npos);
    seg.kind = plain ? PlanSegment::kPlainVariable : PlanSegment::kVariable;
    if (!plain) seg.indexedName = LiteralIndexedName(name, name.size());
  } else {
    seg.kind = PlanSegment::kStatement;
    seg.splitIndex = static_cast<uint32_t>(plan.splits.size());
    plan.splits.emplace_back();
    // Leaf statements are split once here, and their keyword counts as static because a leaf has
    // no segments at all.
    SplitRanges(body, seg.bodyBegin, plan.splits.back());
    seg.staticKeyword = true;
  }
}

// Lays out a statement segment with children when every child lies inside a
// parameter: the split of the body with each child standing for one plain byte
// gives the words, the parameters and where each child's value goes.
void AnalyseLayout(LinePlan& plan, uint32_t segmentIndex, std::string_view code) {
  const PlanSegment& seg = plan.segments[segmentIndex];
  std::string shape;             // the body with each child as one plain byte
  std::vector<int32_t> origin;   // code position of each byte of shape, or -1 - child
  uint32_t pos = seg.bodyBegin;
  for (uint32_t i = 0; i <= seg.childCount; ++i) {
    uint32_t until = i < seg.childCount ? plan.segments[plan.children[seg.firstChild + i]].open : seg.close;
    for (; pos < until; ++pos) {
      shape.push_back(code[pos]);
      origin.push_back(static_cast<int32_t>(pos));
    }
    if (i == seg.childCount) break;
    const PlanSegment& child = plan.segments[plan.children[seg.firstChild + i]];
    shape.push_back('x');
    // A child is stored as -1 - its segment index (segment 3 gives -4), so it can never be
    // mistaken for a code position, which is at least 0.
    origin.push_back(-1 - static_cast<int32_t>(plan.children[seg.firstChild + i]));
    pos = child.close + 1;
  }
  if (shape.empty() || shape[0] == '&' || shape[0] == bytes::kCondition) return;  // not a statement
  ParamLayout layout;
  SplitRanges(shape, 0, layout.split);
  const StaticSplit& split = layout.split;
  if (split.paramCount == 0) return;
  const TextRange& last = split.params[split.paramCount - 1];
  size_t lastEnd = last.begin + last.length + (split.closed ? 1 : 0);
  if (lastEnd != shape.size()) return;  // text after a thirteenth parameter is dropped
  // A child at the very end (after the parameter closer, in a compiled line made by
  // hand): whether the last parameter ends with the closer depends on its value.
  if (!split.closed && origin.back() < 0) return;
  // Every child inside a parameter, never in the words.
  size_t placed = 0;
  std::vector<ParamPiece> pieces;
  // Consecutive literal bytes of one parameter that are adjacent in the code merge into one piece;
  // each child becomes a piece of its own.
  for (uint8_t p = 0; p < split.paramCount; ++p) {
    const TextRange& range = split.params[p];
    for (uint32_t k = range.begin; k < range.begin + range.length; ++k) {
      if (origin[k] < 0) {
        pieces.push_back({0, 0, -1 - origin[k], p});
        ++placed;
      } else if (!pieces.empty() && pieces.back().segment < 0 && pieces.back().param == p &&
                 pieces.back().begin + pieces.back().length == static_cast<uint32_t>(origin[k])) {
        ++pieces.back().length;
      } else {
        pieces.push_back({static_cast<uint32_t>(origin[k]), 1, -1, p});
      }
    }
  }
  // Fewer placed children than the segment has means some child fell into the words; such a
  // statement keeps no layout and is built as text.
  if (placed != seg.childCount) return;
  // With no child in the words, the shape up to the first parameter is the code from bodyBegin
  // unchanged, so its length serves as the prefix length.
  layout.prefix = {seg.bodyBegin, static_cast<uint32_t>(split.params[0].begin)};
  layout.firstPiece = static_cast<uint32_t>(plan.pieces.size());
  layout.pieceCount = static_cast<uint32_t>(pieces.size());
  plan.pieces.insert(plan.pieces.end(), pieces.begin(), pieces.end());
  plan.segments[segmentIndex].layoutIndex = static_cast<uint32_t>(plan.layouts.size());
  plan.layouts.push_back(layout);
}

}  // namespace

void BuildLinePlan(LinePlan& plan, std::string_view code, std::string_view label) {
  // The plan is reset first; each early return below leaves usable false, so the line is evaluated
  // in place.
  plan = LinePlan();
  plan.built = true;
  plan.plainLabel = !label.empty() && label[0] != '_' && label.find('[') == std::string_view::npos &&
                    label.find(bytes::kSegOpen) == std::string_view::npos;

  // Pair openers and closers; children are recorded when they close.
  std::vector<std::vector<uint32_t>> pending(1);  // children of each open segment
  // A stack of the indexes of the open segments, with the whole line (index 0) at the bottom.
  std::vector<uint32_t> open{0};
  plan.segments.push_back(PlanSegment{});
  plan.segments[0].close = static_cast<uint32_t>(code.size());
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] == bytes::kSegOpen) {
      // Nesting deeper than kMaxPlanDepth abandons the plan.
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
      // A closed segment joins its parent's pending list, which is why children appear in the
      // order of their closers.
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
    // The whole line never goes through AnalyseStatic, even without children; it gets its split
    // below instead.
    if (seg.childCount == 0 && &seg != &plan.segments[0]) {
      AnalyseStatic(plan, seg, body);
      continue;
    }
    if (!HasWordSegment(body)) seg.staticKeyword = true;
    if (&seg != &plan.segments[0] && !body.empty() && body[0] == '&') {
      uint32_t firstOpen = plan.segments[plan.children[seg.firstChild]].open;
      // The literal part of a variable reference ends at its first child's opener; minus one for
      // the '&'. For "&ab[" followed by a child opener, the limit is 3 and the name length is 2.
      seg.indexedName = LiteralIndexedName(body.substr(1), firstOpen - seg.bodyBegin - 1);
    }
  }
  for (uint32_t i = 0; i < plan.segments.size(); ++i)
    if (plan.segments[i].childCount > 0) AnalyseLayout(plan, i, code);
  if (root.childCount == 0) {
    root.kind = PlanSegment::kStatement;
    root.splitIndex = static_cast<uint32_t>(plan.splits.size());
    plan.splits.emplace_back();
    SplitRanges(code, 0, plan.splits.back());
  }
  // Reached only when every opener found its closer within the depth limit.
  plan.usable = true;
  if (label.find(bytes::kSegOpen) != std::string_view::npos) {
    auto labelPlan = std::make_unique<LinePlan>();
    // The label is planned with an empty label of its own, so its plan never has a label plan
    // itself.
    BuildLinePlan(*labelPlan, label, {});
    bool readsOnly = labelPlan->usable;
    for (size_t i = 1; i < labelPlan->segments.size(); ++i)
      if (label[labelPlan->segments[i].bodyBegin] != '&') readsOnly = false;
    if (readsOnly) {
      plan.labelPlan = std::move(labelPlan);
      // A label containing the segment opener that passes these tests has at least one child, and
      // the first child's opener bounds the literal part of the name.
      uint32_t firstOpen = plan.labelPlan->segments[plan.labelPlan->children[plan.labelPlan->segments[0].firstChild]].open;
      plan.labelIndexedName = LiteralIndexedName(label, firstOpen);
    }
  }
}

}  // namespace lang
