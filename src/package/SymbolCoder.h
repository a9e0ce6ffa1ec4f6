// The second stage of the compressor: turns the match finder's steps (a literal,
// or a match length and position) into code bits, literals and lengths through
// the adaptive Huffman model, positions through the fixed position code.
#pragma once
#include <cstdint>
#include <string>

#include "package/LzhufModel.h"

namespace package::lzhuf {

// One coded step: a literal (0-255) or a match length symbol (256-268) with the
// match position (distance back minus 1).
struct Token {
  uint16_t symbol;
  uint16_t position;
};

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

class SymbolCoder {
 public:
  explicit SymbolCoder(std::string& out) : bits_(out) {}

  void Code(const Token* tokens, size_t count) {
    for (size_t n = 0; n < count; ++n) {
      CodeSymbol(tokens[n].symbol);
      if (tokens[n].symbol >= 256) CodePosition(tokens[n].position);
    }
  }

  void Flush() { bits_.Flush(); }

 private:
  // The code of a symbol is the path from the root to its leaf (1 for the odd
  // node of a pair), sent root first.
  void CodeSymbol(int symbol) {
    uint32_t code = 0;
    int length = 0;
    const int leaf = huffman_.LeafNode(symbol);
    int node = leaf;
    do {
      code |= static_cast<uint32_t>(node & 1) << length;
      ++length;
      node = huffman_.Parent(node);
    } while (node != kRoot);
    bits_.Put(code, length);
    huffman_.Update(symbol, leaf);
  }

  void CodePosition(unsigned position) {
    const unsigned upper = position >> 6;
    const int length = kPositionCode.length[upper];
    bits_.Put((static_cast<uint32_t>(kPositionCode.code[upper] >> (8 - length)) << 6) | (position & 63), length + 6);
  }

  BitWriter bits_;
  AdaptiveHuffman huffman_;
};

}  // namespace package::lzhuf
