// Integer arithmetic and conditions. Operands and intermediate results are single
// precision; the four operators are reduced in passes (* then / then - then +),
// each from left to right, so multiplication binds tighter than division.
#include <cmath>
#include <cstring>

#include "lang/Bytes.h"
#include "lang/Decimal.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"
#include "lang/TextOps.h"

namespace lang {

namespace {

constexpr int kMaxGroupDepth = 100;  // deeper parentheses yield the default
constexpr size_t kMaxClauseBytes = 2499;
constexpr size_t kMaxClauses = 24;

// Operands with the operator that follows each; small expressions stay on the stack.
unsigned OperatorBit(char op);
float Apply(float a, char op, float b);

// Reduces n operands, each with the operator that follows it, in the four passes;
// `ops` holds the operators present (bits of OperatorBit).
float ReduceOperands(float* v, char* o, size_t n, unsigned ops) {
  // Up to three operands the passes come down to which operator goes first: the
  // second only when its pass comes before the first's.
  if (n == 1) return v[0];
  if (n == 2) return Apply(v[0], o[0], v[1]);
  if (n == 3) {
    if (OperatorBit(o[1]) < OperatorBit(o[0])) return Apply(v[0], o[0], Apply(v[1], o[1], v[2]));
    return Apply(Apply(v[0], o[0], v[1]), o[1], v[2]);
  }
  static constexpr char kPasses[] = {'*', '/', '-', '+'};
  for (unsigned k = 0; k < 4; ++k) {
    if (!(ops & (1u << k))) continue;
    char pass = kPasses[k];
    size_t w = 0;
    for (size_t i = 1; i < n; ++i) {
      if (o[w] == pass) {
        v[w] = Apply(v[w], pass, v[i]);
        o[w] = o[i];
      } else {
        ++w;
        v[w] = v[i];
        o[w] = o[i];
      }
    }
    n = w + 1;
  }
  return v[0];
}

class OperandList {
 public:
  void Push(float value, char op) {
    if (size_ < kInline) {
      values_[size_] = value;
      ops_[size_] = op;
    } else {
      if (size_ == kInline) spill_.assign(values_, values_ + kInline), spillOps_.assign(ops_, ops_ + kInline);
      spill_.push_back(value);
      spillOps_.push_back(op);
    }
    ++size_;
  }

  unsigned ops = 0;  // the operators pushed (bits of OperatorBit)

  float Reduce() {
    if (size_ > kInline) return ReduceOperands(spill_.data(), spillOps_.data(), size_, ops);
    return ReduceOperands(values_, ops_, size_, ops);
  }

 private:
  static constexpr size_t kInline = 32;
  float values_[kInline];
  char ops_[kInline];
  size_t size_ = 0;
  std::vector<float> spill_;
  std::vector<char> spillOps_;
};

float Apply(float a, char op, float b) {
  switch (op) {
    case '*': return a * b;
    case '/': return b == 0.0f ? 0.0f : a / b;
    case '-': return a - b;
    default: return a + b;
  }
}

// Truncation toward zero as the processor does it: out of range gives INT32_MIN.
int32_t Truncate(float value) {
  if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Position of the 0x90 matching the 0x8F at `open`, or npos.
size_t MatchingClose(std::string_view text, size_t open) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == bytes::kParamOpen) ++depth;
    else if (text[i] == bytes::kParamClose && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// Which operators occur, so the reduction skips passes with nothing to do.
unsigned OperatorBit(char op) {
  switch (op) {
    case '*': return 1;
    case '/': return 2;
    case '-': return 4;
    default: return 8;
  }
}

float EvaluateGroup(std::string_view text, int32_t fallback, int depth, bool& failed) {
  OperandList list;
  uint32_t number = 0;
  float sign = 1.0f;
  bool digits = false;
  const char* p = text.data();
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char c = p[i];
    unsigned digit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
    if (digit < 10) {
      number = number * 10u + digit;
      digits = true;
      continue;
    }
    switch (c) {
      case ' ':
        continue;
      case '-':
        if (!digits) {
          sign = -1.0f;  // unary minus (a second one keeps -1)
          continue;
        }
        [[fallthrough]];
      case '+':
      case '*':
      case '/':
        list.Push(static_cast<float>(static_cast<int32_t>(number)) * sign, c);
        list.ops |= OperatorBit(c);
        number = 0;
        sign = 1.0f;
        digits = false;
        continue;
      case bytes::kParamOpen: {
        size_t close = MatchingClose(text, i);
        if (close == std::string_view::npos) {
          i = n;  // an unclosed group is ignored
          continue;
        }
        if (depth >= kMaxGroupDepth) {
          failed = true;
          return 0.0f;
        }
        float inner = EvaluateGroup(text.substr(i + 1, close - i - 1), fallback, depth + 1, failed);
        if (failed) return 0.0f;
        number = static_cast<uint32_t>(Truncate(inner));
        digits = true;
        i = close;
        continue;
      }
      default:
        failed = true;
        return 0.0f;
    }
  }
  list.Push(static_cast<float>(static_cast<int32_t>(number)) * sign, '\0');
  return list.Reduce();
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = LowerAscii(static_cast<unsigned char>(a[i]));
    const unsigned char y = LowerAscii(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsComparison(char c) { return c >= bytes::kNotEqual && c <= bytes::kGreaterEq; }

// Result of one clause: 1 true, 0 false, -3 two comparisons.
int EvaluateClause(std::string_view clause) {
  if (clause.empty()) return 0;
  size_t at = std::string_view::npos;
  for (size_t i = 0; i < clause.size(); ++i) {
    if (!IsComparison(clause[i])) continue;
    if (at != std::string_view::npos) return -3;
    at = i;
  }
  if (at == std::string_view::npos) return clause == "1" ? 1 : 0;
  std::string_view left = clause.substr(0, at), right = clause.substr(at + 1);
  int cmp;
  if (IsArithmetic(left) && IsArithmetic(right)) {
    int32_t a = EvaluateArithmetic(left, 0), b = EvaluateArithmetic(right, 0);
    cmp = a < b ? -1 : (a > b ? 1 : 0);
  } else {
    cmp = CompareNoCase(left, right);
  }
  switch (clause[at]) {
    case bytes::kNotEqual: return cmp != 0;
    case bytes::kLess: return cmp < 0;
    case bytes::kGreater: return cmp > 0;
    case bytes::kEqual: return cmp == 0;
    case bytes::kLessEq: return cmp <= 0;
    default: return cmp >= 0;
  }
}

}  // namespace

// Byte classes of arithmetic text: 2 a digit, 1 an operator or group byte, 0 anything else.
struct ArithmeticClasses {
  unsigned char of[256] = {};
  constexpr ArithmeticClasses() {
    for (int c = '0'; c <= '9'; ++c) of[c] = 2;
    of[static_cast<unsigned char>('+')] = of[static_cast<unsigned char>('-')] = 1;
    of[static_cast<unsigned char>('*')] = of[static_cast<unsigned char>('/')] = 1;
    of[static_cast<unsigned char>(bytes::kParamOpen)] = of[static_cast<unsigned char>(bytes::kParamClose)] = 1;
  }
};
constexpr ArithmeticClasses kArithmetic;

bool IsArithmetic(std::string_view text) {
  unsigned seen = 0;
  for (char c : text) {
    unsigned cls = kArithmetic.of[static_cast<unsigned char>(c)];
    if (cls == 0) return false;
    seen |= cls;
  }
  return (seen & 2) != 0;
}

// A plain integer of at most seven digits, with an optional minus: the common case
// (indexes, counters, copied numbers), exact in single precision, read directly.
static bool SmallInteger(std::string_view text, int32_t& value) {
  size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  size_t digits = text.size() - i;
  if (digits == 0 || digits > 7) return false;
  int32_t n = 0;
  for (; i < text.size(); ++i) {
    unsigned d = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
    if (d > 9) return false;
    n = n * 10 + static_cast<int32_t>(d);
  }
  value = text[0] == '-' ? -n : n;
  return true;
}

int32_t EvaluateArithmetic(std::string_view text, int32_t fallback) {
  if (text.empty()) return fallback;
  int32_t small;
  if (SmallInteger(text, small)) return small;
  bool failed = false;
  float value = EvaluateGroup(text, fallback, 0, failed);
  return failed ? fallback : Truncate(value);
}

// The common arithmetic value in one pass: signed integers joined by + - * /, with
// no groups and no blanks, read exactly as the general reader reads them (minus
// signs before an operand's digits make it negative, a missing operand is 0).
// A lone small number already written as its own decimal text stays as written.
enum class Simple { kUndecided, kValue, kAsWritten };
static Simple SimpleArithmetic(std::string_view text, int32_t& value) {
  constexpr size_t kMaxOperands = 16;
  float values[kMaxOperands];
  char ops[kMaxOperands];
  size_t count = 0;
  unsigned seen = 0;
  bool anyDigit = false;
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    float sign = 1.0f;
    const char* minus = p;
    for (; p != end && *p == '-'; ++p) sign = -1.0f;
    const size_t minusCount = static_cast<size_t>(p - minus);
    const char* digitsStart = p;
    const uint32_t number = decimal::ReadDigits(p, end);
    anyDigit |= p != digitsStart;
    values[count] = static_cast<float>(static_cast<int32_t>(number)) * sign;
    if (p == end) {
      if (count > 0) break;
      const size_t digitCount = static_cast<size_t>(p - digitsStart);
      if (digitCount == 0) return Simple::kUndecided;
      if (minusCount <= 1 && digitCount <= 7 && (digitsStart[0] != '0' || (digitCount == 1 && minusCount == 0)))
        return Simple::kAsWritten;
      value = Truncate(values[0]);
      return Simple::kValue;
    }
    const char c = *p++;
    if ((c != '+' && c != '-' && c != '*' && c != '/') || count + 1 == kMaxOperands) return Simple::kUndecided;
    ops[count++] = c;
    seen |= OperatorBit(c);
  }
  ops[count++] = '\0';
  if (!anyDigit) return Simple::kUndecided;
  value = Truncate(ReduceOperands(values, ops, count, seen));
  return Simple::kValue;
}

// A text of at most eight bytes, copied as one word instead of through memcpy.
static std::string ShortText(std::string_view text) {
  std::string out("........", 8);
  const uint64_t word = decimal::LoadUpToEight(text.data(), text.data() + text.size());
  std::memcpy(out.data(), &word, 8);
  out.resize(text.size());
  return out;
}

std::string ValueText(std::string_view text) {
  // Most texts that are no arithmetic show it at their first byte.
  if (text.empty() || kArithmetic.of[static_cast<unsigned char>(text[0])] == 0) return std::string(text);
  // A lone number of one to seven digits without a leading zero stays as written.
  if (text.size() <= 7 && (text[0] != '0' || text.size() == 1)) {
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i] - '0') < 10) ++i;
    if (i == text.size()) return std::string(text);
  }
  int32_t computed;
  switch (SimpleArithmetic(text, computed)) {
    case Simple::kValue: return IntegerText(computed);
    case Simple::kAsWritten: return ShortText(text);  // at most a minus and seven digits
    case Simple::kUndecided: break;
  }
  // Groups, blanks, many operands: the general reader (a lone number never gets here).
  if (!IsArithmetic(text)) return std::string(text);
  return IntegerText(EvaluateArithmetic(text, 0));
}

int EvaluateConditionChecked(std::string_view body) {
  if (body.empty()) return 0;
  int result = 0;
  char connector = 0;
  size_t clauses = 0;
  size_t start = 0;
  // Clauses are checked for their limits before any is evaluated.
  for (size_t i = 0; i <= body.size(); ++i) {
    if (i < body.size() && body[i] != bytes::kAnd && body[i] != bytes::kOr) continue;
    if (i - start > kMaxClauseBytes || ++clauses > kMaxClauses) return -2;
    start = i + 1;
  }
  start = 0;
  bool first = true;
  for (size_t i = 0; i <= body.size(); ++i) {
    if (i < body.size() && body[i] != bytes::kAnd && body[i] != bytes::kOr) continue;
    int clause = EvaluateClause(body.substr(start, i - start));
    if (clause == -3) return -3;
    if (first) result = clause;
    else result = connector == bytes::kAnd ? (result && clause) : (result || clause);
    first = false;
    if (i < body.size()) connector = body[i];
    start = i + 1;
  }
  return result;
}

bool EvaluateCondition(Engine& engine, std::string_view body) {
  int result = EvaluateConditionChecked(body);
  if (result == 0 && body.empty()) ReportScriptError(engine, kConditionMessage);
  if (result == -3) ReportScriptError(engine, kConditionMessage);
  return result == 1;
}

}  // namespace lang
