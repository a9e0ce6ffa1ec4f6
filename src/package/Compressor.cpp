// The encoding half of the compressor: LZSS matching over a 4096-byte ring kept in
// a binary search tree, literals and match lengths sent through the adaptive
// Huffman model, match positions through the fixed position code.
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

namespace package {
namespace {

using namespace lzhuf;

constexpr int kNil = kRingSize;  // an absent node of the search tree

static_assert(std::endian::native == std::endian::little, "match comparison assumes little-endian loads");

// Appends bits most significant first; the last byte is padded with zero bits.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}

  // Sends the low `count` bits of `bits` (count <= 32), the highest first.
  void Put(uint32_t bits, int count) {
    pending_ = (pending_ << count) | bits;
    pendingBits_ += count;
    while (pendingBits_ >= 8) {
      pendingBits_ -= 8;
      out_.push_back(static_cast<char>(pending_ >> pendingBits_));
    }
  }

  void Flush() {
    if (pendingBits_ > 0) out_.push_back(static_cast<char>(pending_ << (8 - pendingBits_)));
    pendingBits_ = 0;
  }

 private:
  std::string& out_;
  uint64_t pending_ = 0;
  int pendingBits_ = 0;  // always below 8 between calls
};

class Encoder {
 public:
  explicit Encoder(std::string& out) : bits_(out) {
    for (int i = kRingSize + 1; i <= kRingSize + 256; ++i) Right(i) = kNil;
    for (int i = 0; i < kRingSize; ++i) parent_[i] = kNil;
  }

  void Encode(const uint8_t* data, size_t size);

 private:
  void InsertNode(int r);
  void DeleteNode(int p);
  void EncodeSymbol(int symbol);
  void EncodePosition(unsigned position);

  struct Comparison {
    int length;    // bytes in common (the first byte always is), at most F
    bool greater;  // the first differing byte of a is the greater (meaningless at F)
  };

  // Compares bytes 1 to F-1 of the strings at a and b as two overlapping 8-byte
  // words; the order comes from the byte-swapped words, so the walk need not wait
  // for the differing byte to be found.
  static Comparison Compare(const uint8_t* a, const uint8_t* b) {
    uint64_t a1, b1, a2, b2;
    std::memcpy(&a1, a + 1, 8);
    std::memcpy(&b1, b + 1, 8);
    std::memcpy(&a2, a + 7, 8);
    std::memcpy(&b2, b + 7, 8);
    const uint64_t head = a1 ^ b1, tail = a2 ^ b2;
    if (head != 0) return {1 + std::countr_zero(head) / 8, __builtin_bswap64(a1) > __builtin_bswap64(b1)};
    return {tail != 0 ? 7 + std::countr_zero(tail) / 8 : kMaxMatch, __builtin_bswap64(a2) > __builtin_bswap64(b2)};
  }

  uint16_t& Left(int node) { return child_[2 * node]; }
  uint16_t& Right(int node) { return child_[2 * node + 1]; }

  BitWriter bits_;
  AdaptiveHuffman huffman_;
  // Ring of N bytes; its first F-1 bytes are mirrored after it so that a string
  // starting anywhere can be compared without wrapping.
  uint8_t text_[kRingSize + kMaxMatch - 1] = {};
  // Left and right son of each node side by side; N+1..N+256 are the roots, one
  // per first byte (only their right son is used). N is the absent node.
  uint16_t child_[2 * (kRingSize + 257)] = {};
  uint16_t parent_[kRingSize + 1] = {};
  int matchPosition_ = 0;
  int matchLength_ = 0;
};

// Hangs the string at r into the tree, leaving in matchLength_/matchPosition_ the
// longest earlier string (ties: the nearest). A string equal over all F bytes takes
// the place of the old node.
void Encoder::InsertNode(int r) {
  const uint8_t* key = &text_[r];
  int p = kRingSize + 1 + key[0];
  bool right = true;  // the first step from a root goes right
  Left(r) = Right(r) = kNil;
  int bestLength = 0;
  unsigned bestPosition = 0;
  for (;;) {
    uint16_t& link = right ? Right(p) : Left(p);
    if (link == kNil) {
      link = static_cast<uint16_t>(r);
      parent_[r] = static_cast<uint16_t>(p);
      matchLength_ = bestLength;
      matchPosition_ = static_cast<int>(bestPosition);
      return;
    }
    p = link;
    const Comparison order = Compare(key, &text_[p]);
    right = order.greater;
    const int i = order.length;
    if (i > kThreshold) {
      const unsigned position = ((r - p) & (kRingSize - 1)) - 1u;
      if (i > bestLength) {
        bestPosition = position;
        bestLength = i;
        if (i >= kMaxMatch) break;
      } else if (i == bestLength && position < bestPosition) {
        bestPosition = position;
      }
    }
  }
  matchLength_ = bestLength;
  matchPosition_ = static_cast<int>(bestPosition);
  // Full-length match: r replaces p.
  const int up = parent_[p];
  parent_[r] = static_cast<uint16_t>(up);
  child_[2 * r] = child_[2 * p];
  child_[2 * r + 1] = child_[2 * p + 1];
  parent_[child_[2 * p]] = static_cast<uint16_t>(r);
  parent_[child_[2 * p + 1]] = static_cast<uint16_t>(r);
  child_[2 * up + (child_[2 * up + 1] == p ? 1 : 0)] = static_cast<uint16_t>(r);
  parent_[p] = kNil;
}

// Unhooks the string at p (the classic deletion: a node with two children is
// replaced by its in-order predecessor).
void Encoder::DeleteNode(int p) {
  if (parent_[p] == kNil) return;
  int q;
  if (Right(p) == kNil) {
    q = Left(p);
  } else if (Left(p) == kNil) {
    q = Right(p);
  } else {
    q = Left(p);
    if (Right(q) != kNil) {
      do {
        q = Right(q);
      } while (Right(q) != kNil);
      Right(parent_[q]) = Left(q);
      parent_[Left(q)] = parent_[q];
      Left(q) = Left(p);
      parent_[Left(p)] = static_cast<uint16_t>(q);
    }
    Right(q) = Right(p);
    parent_[Right(p)] = static_cast<uint16_t>(q);
  }
  parent_[q] = parent_[p];
  if (Right(parent_[p]) == p) {
    Right(parent_[p]) = static_cast<uint16_t>(q);
  } else {
    Left(parent_[p]) = static_cast<uint16_t>(q);
  }
  parent_[p] = kNil;
}

// The code of a symbol is the path from the root to its leaf (1 for the odd node
// of a pair), sent root first.
void Encoder::EncodeSymbol(int symbol) {
  uint32_t code = 0;
  int length = 0;
  int node = huffman_.LeafNode(symbol);
  do {
    code |= static_cast<uint32_t>(node & 1) << length;
    ++length;
    node = huffman_.Parent(node);
  } while (node != kRoot);
  bits_.Put(code, length);
  huffman_.Update(symbol);
}

void Encoder::EncodePosition(unsigned position) {
  const unsigned upper = position >> 6;
  const int length = kPositionCode.length[upper];
  bits_.Put(kPositionCode.code[upper] >> (8 - length), length);
  bits_.Put(position & 63, 6);
}

void Encoder::Encode(const uint8_t* data, size_t size) {
  const uint8_t* const end = data + size;
  int s = 0;
  int r = kRingSize - kMaxMatch;
  std::memset(text_, ' ', static_cast<size_t>(r));
  int len = 0;
  while (len < kMaxMatch && data != end) text_[r + len++] = *data++;
  for (int i = 1; i <= kMaxMatch; ++i) InsertNode(r - i);
  InsertNode(r);
  do {
    if (matchLength_ > len) matchLength_ = len;
    if (matchLength_ <= kThreshold) {
      matchLength_ = 1;
      EncodeSymbol(text_[r]);
    } else {
      EncodeSymbol(255 - kThreshold + matchLength_);
      EncodePosition(static_cast<unsigned>(matchPosition_));
    }
    const int lastMatchLength = matchLength_;
    int i = 0;
    for (; i < lastMatchLength && data != end; ++i) {
      const uint8_t c = *data++;
      DeleteNode(s);
      text_[s] = c;
      if (s < kMaxMatch - 1) text_[s + kRingSize] = c;
      s = (s + 1) & (kRingSize - 1);
      r = (r + 1) & (kRingSize - 1);
      InsertNode(r);
    }
    for (; i < lastMatchLength; ++i) {
      DeleteNode(s);
      s = (s + 1) & (kRingSize - 1);
      r = (r + 1) & (kRingSize - 1);
      if (--len) InsertNode(r);
    }
  } while (len > 0);
  bits_.Flush();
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
  auto encoder = std::make_unique<Encoder>(output);
  encoder->Encode(reinterpret_cast<const uint8_t*>(input.data()), input.size());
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
