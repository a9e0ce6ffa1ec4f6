// The encoding half of the compressor: LZSS matching over a 4096-byte ring kept in
// a binary search tree; the steps it finds go through a TokenPipe to the symbol
// coder (SymbolCoder.h).
//
// Every call makes its own coder whose state equals that of a freshly started
// coder (ring zeroed, then spaces before the first input byte), so the output of
// a call never depends on earlier calls.
#include <bit>
#include <cstring>
#include <memory>

#include "package/Compressor.h"
#include "package/FileBytes.h"
#include "package/LzhufModel.h"
#include "package/SymbolCoder.h"
#include "package/TokenPipe.h"

namespace package {
namespace {

using namespace lzhuf;

// Nodes of the search tree are named by id, kIdTop - ring position: counting down
// as positions count up, like the reversed ring below, so that one id addresses a
// node's string and its sons with no arithmetic between the loads. Ids below kNil
// are the roots (one per first byte), kNil is the absent node.
constexpr unsigned kIdTop = kRingSize + 256;
constexpr unsigned kNil = 256;
constexpr unsigned IdOf(int position) { return kIdTop - static_cast<unsigned>(position); }
constexpr unsigned RootOf(uint8_t firstByte) { return kNil - 1u - firstByte; }

static_assert(std::endian::native == std::endian::little, "match comparison assumes little-endian loads");

class Encoder {
 public:
  Encoder() {
    for (unsigned id = 0; id <= kIdTop; ++id) {
      Left(id) = Right(id) = kNil;
      parent_[id] = kNil;
    }
  }

  // Finds the matches of data and hands each coded step to pipe.
  void Encode(const uint8_t* data, size_t size, TokenPipe& pipe);

 private:
  // kFindMatch: also leave the best match in matchLength_/matchPosition_ (only the
  // string at the next coded position needs it; the others are only hung in).
  template <bool kFindMatch>
  void InsertNode(int r, uint64_t keyHead, uint64_t keyTail);
  void InsertTwo(int r, uint64_t keyHead, uint64_t keyTail, uint64_t nextHead, uint64_t nextTail);
  void InsertNode(int r, bool coded) { HangIn(r, coded, Head(IdOf(r)), Tail(IdOf(r))); }
  void HangIn(int r, bool coded, uint64_t keyHead, uint64_t keyTail) {
    coded ? InsertNode<true>(r, keyHead, keyTail) : InsertNode<false>(r, keyHead, keyTail);
  }
  // kWatch: report whether a node visited by the walk done ahead (InsertTwo) had
  // its sons changed or left the tree.
  template <bool kWatch = false>
  bool DeleteNode(int p);

  // A string on its way down the tree.
  struct Walk {
    unsigned id;        // the string's node
    uint64_t head, tail;  // its words (see Head)
    unsigned node;      // the last node visited (a root while the walk is at the top)
    unsigned next;      // the son to visit next; kNil once the walk has ended
    bool full = false;  // ended on a node equal over all F bytes
    unsigned best = 0;  // best match met: (length << 12) | (4095 - distance back - 1)
  };
  Walk StartWalk(int position, uint64_t keyHead, uint64_t keyTail);
  // kMark: stamp the visited node, for a walk done ahead of the changes before it.
  template <bool kFindMatch, bool kMark>
  void Step(Walk& walk);
  template <bool kWatch = false>
  bool Hang(const Walk& walk);
  // A node whose sons change (or that leaves the tree) while a walk done ahead has
  // visited it makes that walk void.
  template <bool kWatch>
  bool Touched(size_t node) const {
    if constexpr (kWatch) return visited_[node] == stamp_;
    return false;
  }

  // Bytes 1 to 8 and 7 to 14 of the string of node id, most significant first: two
  // overlapping words whose pair orders strings as their bytes 1 to F-1 do. They
  // are read from the reversed copy of the ring, where a plain little-endian load
  // yields them in that order (no byte swap on the walk).
  uint64_t Head(size_t id) const { return Load(&reversed_[id - (kIdTop + 8 - kReversedTop)]); }
  uint64_t Tail(size_t id) const { return Load(&reversed_[id - (kIdTop + 14 - kReversedTop)]); }
  static uint64_t Load(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
  }

  // Stores byte c at ring position i in both copies.
  void Put(int i, uint8_t c) {
    text_[i] = c;
    reversed_[kReversedTop - i] = c;
  }

  // The son to follow from a node whose words are head/tail: the right one (high
  // half of sons) when the key's words are the greater pair. Either way is as
  // likely, so x86-64 takes it with a conditional move straight from the flags of
  // the 128-bit comparison (compilers tend to emit a branch here).
  static unsigned GreaterSon(uint64_t keyHead, uint64_t keyTail, uint64_t head, uint64_t tail, uint32_t sons) {
#if defined(__x86_64__)
    unsigned son = sons & 0xFFFF;
    uint64_t borrow = head;
    __asm__("cmp %[keyTail], %[tail]\n\t"
            "sbb %[keyHead], %[borrow]\n\t"
            "cmovc %[right], %[son]"
            : [son] "+r"(son), [borrow] "+r"(borrow)
            : [tail] "r"(tail), [keyTail] "r"(keyTail), [keyHead] "r"(keyHead), [right] "r"(sons >> 16)
            : "cc");
    return son;
#else
    return (keyHead > head || (keyHead == head && keyTail > tail)) ? sons >> 16 : sons & 0xFFFF;
#endif
  }

  // Unsigned 64-bit indexes let the compiler fold the son's address into the load.
  uint16_t& Left(size_t node) { return child_[2 * node]; }
  uint16_t& Right(size_t node) { return child_[2 * node + 1]; }

  // Ring of N bytes; its first F-1 bytes are mirrored after it so that a string
  // starting anywhere can be compared without wrapping.
  uint8_t text_[kRingSize + kMaxMatch - 1] = {};
  // The same bytes in reverse order: reversed_[kReversedTop - i] == text_[i].
  static constexpr int kReversedTop = kRingSize + kMaxMatch - 2;
  uint8_t reversed_[kReversedTop + 1] = {};
  // Left and right son of each node id side by side (a root uses only its right
  // son), and its parent.
  uint16_t child_[2 * (kIdTop + 1)];
  uint16_t parent_[kIdTop + 1];
  int matchPosition_ = 0;
  int matchLength_ = 0;
  // Nodes visited by the walk done ahead (InsertTwo), marked with the current stamp.
  uint32_t visited_[kIdTop + 1] = {};
  uint32_t stamp_ = 0;
};

// Hangs the string at r into the tree, leaving in matchLength_/matchPosition_ the
// longest earlier string met on the way down (ties: the nearest) when asked to.
// A string equal over all F bytes takes the place of the old node.
//
// The walk is the time-critical loop of the coder: each step loads the node's
// text and both its sons at once and picks the son with a conditional move, so
// that one step costs one load and one comparison and mispredicts nothing. The
// best match so far is one score, (length << 12) | (4095 - position), whose
// maximum is the longest and, among equals, the nearest. Lengths of THRESHOLD
// or less take part too; they make the match a literal whatever its position.
Encoder::Walk Encoder::StartWalk(int position, uint64_t keyHead, uint64_t keyTail) {
  Walk walk;
  walk.id = IdOf(position);
  walk.head = keyHead;
  walk.tail = keyTail;
  walk.node = RootOf(text_[position]);
  walk.next = Right(walk.node);
  return walk;
}

template <bool kFindMatch, bool kMark>
void Encoder::Step(Walk& walk) {
  const unsigned p = walk.next;
  if constexpr (kMark) visited_[p] = stamp_;
  uint32_t sons;  // left son in the low half, right son in the high half
  std::memcpy(&sons, &child_[2 * static_cast<size_t>(p)], sizeof sons);
  const uint64_t head = Head(p), tail = Tail(p);
  walk.node = p;
  walk.next = GreaterSon(walk.head, walk.tail, head, tail, sons);
  if constexpr (kFindMatch) {
    // Bytes in common: the leading zero bits of the difference over bytes 1 to 14
    // (the tail's bytes 9 to 14 count only when bytes 1 to 8 agree), with a stop
    // bit after byte 14 so that equal strings count F.
    const uint64_t headDiff = walk.head ^ head;
    const uint64_t tailDiff = ((walk.tail ^ tail) << 16) | 0x8000u;
    const uint64_t headEqual = headDiff == 0;
    const uint64_t differing = headDiff | (tailDiff & (0 - headEqual));  // never 0
    const int zeroBits = __builtin_clzll(differing) + static_cast<int>(64 * headEqual);
    const unsigned length = 1 + static_cast<unsigned>(zeroBits) / 8;
    const unsigned back = ((p - walk.id) & (kRingSize - 1)) - 1u;  // ids count down
    const unsigned score = (length << 12) | (kRingSize - 1 - back);
    walk.best = score > walk.best ? score : walk.best;
  }
  if (walk.head == head && walk.tail == tail) {
    walk.full = true;
    walk.next = kNil;
  }
}

// Puts the walk's string where its walk ended: under the last node, or, equal to
// that node over all F bytes, in its place.
template <bool kWatch>
bool Encoder::Hang(const Walk& walk) {
  const unsigned r = walk.id, p = walk.node;
  Left(r) = Right(r) = kNil;
  if (!walk.full) {
    const bool touched = Touched<kWatch>(p);
    const bool right = p < kNil || GreaterSon(walk.head, walk.tail, Head(p), Tail(p), 1u << 16);
    child_[2 * p + (right ? 1 : 0)] = static_cast<uint16_t>(r);
    parent_[r] = static_cast<uint16_t>(p);
    return touched;
  }
  const unsigned up = parent_[p];
  const bool touched = Touched<kWatch>(p) || Touched<kWatch>(up);
  parent_[r] = static_cast<uint16_t>(up);
  child_[2 * r] = child_[2 * p];
  child_[2 * r + 1] = child_[2 * p + 1];
  parent_[child_[2 * p]] = static_cast<uint16_t>(r);
  parent_[child_[2 * p + 1]] = static_cast<uint16_t>(r);
  child_[2 * up + (child_[2 * up + 1] == p ? 1 : 0)] = static_cast<uint16_t>(r);
  parent_[p] = kNil;
  return touched;
}

template <bool kFindMatch>
void Encoder::InsertNode(int position, uint64_t keyHead, uint64_t keyTail) {
  Walk walk = StartWalk(position, keyHead, keyTail);
  while (walk.next != kNil) Step<kFindMatch, false>(walk);
  if constexpr (kFindMatch) {
    matchLength_ = static_cast<int>(walk.best >> 12);
    matchPosition_ = static_cast<int>(kRingSize - 1 - (walk.best & (kRingSize - 1)));
  }
  Hang(walk);
}

// Does what InsertNode<false>(r), DeleteNode(s + 1), InsertNode<false>(r + 1)
// would, the byte at r + 15 (ring position s + 1) being stored already. The two
// walks go down side by side, so that each fills the other's waits for loads; the
// second runs ahead of the first string's hanging and of the deletion, and is
// walked again when either changed a node it visited (texts never change while
// their nodes are in the tree, and position s + 1 is the oldest string's first
// byte, which no walk reads).
void Encoder::InsertTwo(int r, uint64_t keyHead, uint64_t keyTail, uint64_t nextHead, uint64_t nextTail) {
  const int r2 = (r + 1) & (kRingSize - 1);
  if (++stamp_ == 0) {  // after 2^32 pairs: old marks must not match
    std::memset(visited_, 0, sizeof visited_);
    stamp_ = 1;
  }
  Walk first = StartWalk(r, keyHead, keyTail);
  Walk second = StartWalk(r2, nextHead, nextTail);
  visited_[second.node] = stamp_;
  while (first.next != kNil && second.next != kNil) {
    Step<false, false>(first);
    Step<false, true>(second);
  }
  while (first.next != kNil) Step<false, false>(first);
  while (second.next != kNil) Step<false, true>(second);
  const bool hangTouched = Hang<true>(first);
  const bool deleteTouched = DeleteNode<true>((r - (kRingSize - kMaxMatch)) & (kRingSize - 1));  // s + 1
  if (hangTouched || deleteTouched) {
    InsertNode<false>(r2, nextHead, nextTail);
  } else {
    Hang(second);
  }
}

// Unhooks the string at p (the classic deletion: a node with two children is
// replaced by its in-order predecessor).
template <bool kWatch>
bool Encoder::DeleteNode(int position) {
  const size_t p = IdOf(position);
  const size_t up = parent_[p];
  if (up == kNil) return false;
  bool touched = Touched<kWatch>(p) || Touched<kWatch>(up);
  const size_t left = Left(p), right = Right(p);
  size_t q;
  if (left == kNil || right == kNil) {
    q = left ^ right ^ kNil;  // the one son there is (or none) takes p's place
  } else {
    q = left;
    if (Right(q) != kNil) {
      do {
        q = Right(q);
      } while (Right(q) != kNil);
      const size_t qUp = parent_[q], qLeft = Left(q);
      touched = touched || Touched<kWatch>(qUp);
      Right(qUp) = static_cast<uint16_t>(qLeft);
      parent_[qLeft] = static_cast<uint16_t>(qUp);
      Left(q) = static_cast<uint16_t>(left);
      parent_[left] = static_cast<uint16_t>(q);
    }
    touched = touched || Touched<kWatch>(q);
    Right(q) = static_cast<uint16_t>(right);
    parent_[right] = static_cast<uint16_t>(q);
  }
  parent_[q] = static_cast<uint16_t>(up);
  child_[2 * up + (Right(up) == p ? 1 : 0)] = static_cast<uint16_t>(q);
  parent_[p] = kNil;
  return touched;
}

void Encoder::Encode(const uint8_t* data, size_t size, TokenPipe& pipe) {
  const uint8_t* const end = data + size;
  int s = 0;
  int r = kRingSize - kMaxMatch;
  for (int i = 0; i < r; ++i) Put(i, ' ');
  int len = 0;
  while (len < kMaxMatch && data != end) Put(r + len++, *data++);
  for (int i = 1; i <= kMaxMatch; ++i) InsertNode(r - i, false);
  // The words of the string at r, kept in registers while input comes in: its last
  // byte was stored just before it is hung in, and a load of the word would wait
  // for that store.
  uint64_t head = Head(IdOf(r)), tail = Tail(IdOf(r));
  HangIn(r, true, head, tail);
  do {
    if (matchLength_ > len) matchLength_ = len;
    if (matchLength_ <= kThreshold) {
      matchLength_ = 1;
      pipe.Add(text_[r]);
    } else {
      pipe.Add(255 - kThreshold + matchLength_, static_cast<unsigned>(matchPosition_));
    }
    const int lastMatchLength = matchLength_;
    int i = 0;
    // Two positions at a time while neither is the next coded one.
    for (; i + 2 < lastMatchLength && end - data >= 2; i += 2) {
      const uint8_t c = *data++, next = *data++;
      DeleteNode(s);
      Put(s, c);
      if (s < kMaxMatch - 1) Put(s + kRingSize, c);
      s = (s + 1) & (kRingSize - 1);
      Put(s, next);
      if (s < kMaxMatch - 1) Put(s + kRingSize, next);
      r = (r + 1) & (kRingSize - 1);
      head = (head << 8) | ((tail >> 40) & 0xFF);
      tail = (tail << 8) | c;
      const uint64_t nextHead = (head << 8) | ((tail >> 40) & 0xFF), nextTail = (tail << 8) | next;
      InsertTwo(r, head, tail, nextHead, nextTail);
      s = (s + 1) & (kRingSize - 1);
      r = (r + 1) & (kRingSize - 1);
      head = nextHead;
      tail = nextTail;
    }
    for (; i < lastMatchLength && data != end; ++i) {
      const uint8_t c = *data++;
      DeleteNode(s);
      Put(s, c);
      if (s < kMaxMatch - 1) Put(s + kRingSize, c);
      s = (s + 1) & (kRingSize - 1);
      r = (r + 1) & (kRingSize - 1);
      head = (head << 8) | ((tail >> 40) & 0xFF);  // bytes r+1 to r+8
      tail = (tail << 8) | c;                      // bytes r+7 to r+14
      HangIn(r, i + 1 == lastMatchLength, head, tail);
    }
    for (; i < lastMatchLength; ++i) {
      DeleteNode(s);
      s = (s + 1) & (kRingSize - 1);
      r = (r + 1) & (kRingSize - 1);
      if (--len != 0) InsertNode(r, i + 1 == lastMatchLength);
    }
  } while (len > 0);
}

void PutHeader(std::string& output, uint32_t size) {
  output.push_back(static_cast<char>(kMarker));
  for (int shift = 24; shift >= 0; shift -= 8) output.push_back(static_cast<char>(size >> shift));
}

}  // namespace

bool CompressBuffer(const std::string& input, std::string& output) {
  output.clear();
  // The size field holds 32 bits; a larger input cannot be described.
  if (input.size() > UINT32_MAX) return false;
  output.reserve(kHeaderSize + input.size() / 2 + 64);
  PutHeader(output, static_cast<uint32_t>(input.size()));
  if (input.empty()) return false;
  auto encoder = std::make_unique<Encoder>();
  auto coder = std::make_unique<SymbolCoder>(output);
  TokenPipe pipe(*coder, input.size());
  encoder->Encode(reinterpret_cast<const uint8_t*>(input.data()), input.size(), pipe);
  pipe.Finish();
  coder->Flush();
  return true;
}

bool CompressFile(const std::string& source, const std::string& destination) {
  std::string input;
  if (!ReadWholeFile(source, input, UINT32_MAX)) return false;
  FileSink sink;
  if (!sink.Create(destination)) return false;
  std::string output;
  const bool encoded = CompressBuffer(input, output);
  const bool written = sink.Write(output.data(), output.size());
  return sink.Close() && written && encoded;
}

}  // namespace package
