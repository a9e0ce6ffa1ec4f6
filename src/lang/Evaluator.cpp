// Statement evaluation: nested segments are replaced by their results in place,
// leftmost innermost first; the segment-free text is split into the command
// record and dispatched.
#include "lang/Evaluator.h"

#include <cstring>

#include "lang/Bytes.h"
#include "lang/Interpreter.h"

namespace lang {

namespace {

constexpr size_t kMaxStatementBytes = MaxStatementBytes();
// Replacements beyond the segments the statement started with (a value whose text
// holds segments that produce themselves would otherwise never end).
constexpr size_t kExtraReplacements = 10000;

size_t CountOpeners(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == bytes::kSegOpen;
  return n;
}

}  // namespace

Result EvaluateStatement(Engine& engine, std::string& text, bool run) {
  // Statements evaluated in place name their calls by position in the text itself.
  struct CallSiteGuard {
    Engine& e;
    CallSite* saved;
    ~CallSiteGuard() { e.callSite = saved; }
  } guard{engine, engine.callSite};
  engine.callSite = nullptr;
  StatementCharge charge(engine.memory, engine.runnerBigTexts());
  size_t budget = kExtraReplacements;
  bool counted = false;
  size_t searchFrom = 0;
  for (;;) {
    size_t close = text.find(bytes::kSegClose, searchFrom);
    if (close == std::string::npos) break;
    size_t open = text.rfind(bytes::kSegOpen, close);
    if (open == std::string::npos) break;
    if (!counted) {
      budget += CountOpeners(text);
      counted = true;
    }
    if (budget-- == 0) {
      ReportScriptError(engine, kRunawayMessage);
      return std::nullopt;
    }
    engine.callStart = -1;
    engine.callEnd = -1;
    std::string_view body(text.data() + open + 1, close - open - 1);
    std::string value;
    if (!body.empty() && body[0] == bytes::kCondition) {
      value = FlagText(EvaluateCondition(engine, body.substr(1)));
    } else if (!body.empty() && body[0] == '&') {
      AppendVariable(engine, body.substr(1), value);
    } else {
      engine.callStart = static_cast<int>(open);
      engine.callEnd = static_cast<int>(close);
      uint64_t generation = engine.state.bufferGeneration;
      Result r = SplitStatement(engine, body);
      engine.callStart = -1;
      engine.callEnd = -1;
      if (engine.state.abandonLine || generation != engine.state.bufferGeneration) {
        // A user function (or a return) has taken over the work buffer.
        engine.state.abandonLine = false;
        return std::nullopt;
      }
      if (r) value = std::move(*r);
    }
    if (engine.state.terminating) return std::nullopt;
    const size_t size = text.size() - (close - open + 1) + value.size();
    if (size > kMaxStatementBytes) {
      ReportScriptError(engine, kTooLongMessage);
      return std::nullopt;
    }
    if (size > text.size() && !charge.Grew(size, size - text.size())) {
      ReportMemoryFull(engine);
      return std::nullopt;
    }
    text.replace(open, close - open + 1, value);
    searchFrom = open;  // nothing before the opener holds a closer
  }
  if (!run) return text;
  return SplitStatement(engine, text);
}

Result SplitStatement(Engine& engine, std::string_view text) {
  bool closed = FillRecord(engine.record, text);
  if (!closed) ReportScriptError(engine, kSyntaxMessage);
  return RunStatement(engine);
}

Result SplitStatement(Engine& engine, std::string_view text, CommandHandler handler) {
  bool closed = FillRecord(engine.record, text);
  if (!closed) ReportScriptError(engine, kSyntaxMessage);
  return RunStatementWith(engine, handler);
}

bool FillRecord(CommandRecord& rec, std::string_view text) {
  size_t pos = 0;
  size_t n = text.size();

  // Command words up to 0x8F; at most six, each at most 31 characters.
  int word = 0;
  for (;;) {
    size_t end = pos;
    while (end < n && text[end] != bytes::kWordSep && text[end] != bytes::kParamOpen) ++end;
    size_t len = end - pos;
    if (len > CommandRecord::kWordMax) len = CommandRecord::kWordMax;
    rec.words[static_cast<size_t>(word)] = text.substr(pos, len);
    ++word;
    pos = end;
    if (pos >= n || text[pos] == bytes::kParamOpen || word == CommandRecord::kWords) break;
    ++pos;  // past the word separator
  }
  if (pos < n && text[pos] != bytes::kParamOpen) {
    size_t open = text.find(bytes::kParamOpen, pos);  // words beyond the sixth are dropped
    pos = open == std::string_view::npos ? n : open;
  }

  // Parameters after 0x8F, separated by 0x8E; the last one ends with the closer.
  int params = 0;
  bool closed = false;
  if (pos < n) {
    ++pos;
    for (;;) {
      const void* sep = std::memchr(text.data() + pos, bytes::kWordSep, n - pos);
      size_t end = sep ? static_cast<size_t>(static_cast<const char*>(sep) - text.data()) : n;
      SetText(rec.params[static_cast<size_t>(params)], text.substr(pos, end - pos));
      ++params;
      if (end >= n) {
        std::string& last = rec.params[static_cast<size_t>(params - 1)];
        if (!last.empty() && last.back() == bytes::kParamClose) {
          last.pop_back();
          closed = true;
        }
        break;
      }
      if (params == CommandRecord::kParams) break;  // a fourteenth parameter is not read
      pos = end + 1;
    }
  }
  rec.Filled(word, params);
  return closed;
}

}  // namespace lang
