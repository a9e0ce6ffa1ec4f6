// The parts the compressor and the expander share: the coder's constants, the
// fixed prefix code of match positions, and the adaptive Huffman model of literals
// and match lengths.
//
// Model invariant: freq[0..T-1] never decreases with the index (the sibling
// property); node j >= N_CHAR is internal with sons son[j] and son[j]+1; a son
// value of T or more is a leaf, T + 2 x symbol (see LeafValue); parent[LeafValue]
// is the node of that leaf; freq[T] onwards are 0xFFFF sentinels above every real
// frequency.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace package::lzhuf {

constexpr int kRingSize = 4096;         // N: positions are 12 bits
constexpr int kMaxMatch = 15;           // F: longest match
constexpr int kThreshold = 2;           // matches this short are sent as literals
constexpr int kSymbols = 256 - kThreshold + kMaxMatch;  // N_CHAR: literals + lengths 3..15
constexpr int kNodes = kSymbols * 2 - 1;  // T
constexpr int kRoot = kNodes - 1;         // R
constexpr unsigned kMaxFreq = 0x8000;     // root frequency that triggers a rebuild
constexpr uint8_t kMarker = 0x1F;
constexpr size_t kHeaderSize = 5;         // marker + 4-byte size, most significant first

// Prefix code of the upper six bits of a match position: code lengths 3..8 given
// to 1, 3, 8, 12, 24 and 16 consecutive values, assigned canonically, shortest
// first. Codes are held left-aligned in 8 bits.
struct PositionCode {
  std::array<uint8_t, 64> length{};  // bits of the prefix code for position >> 6
  std::array<uint8_t, 64> code{};    // the prefix code, left-aligned in a byte
  std::array<uint8_t, 256> upper{};  // decoding: next 8 input bits -> position >> 6
  std::array<uint8_t, 256> bits{};   // decoding: prefix length of those 8 bits
};

constexpr PositionCode MakePositionCode() {
  PositionCode table;
  constexpr int kCountOfLength[] = {1, 3, 8, 12, 24, 16};  // lengths 3 to 8
  int value = 0;
  unsigned next = 0;  // next code, left-aligned in 8 bits
  for (int lengthIndex = 0; lengthIndex < 6; ++lengthIndex) {
    const int length = lengthIndex + 3;
    for (int n = 0; n < kCountOfLength[lengthIndex]; ++n, ++value) {
      table.length[value] = static_cast<uint8_t>(length);
      table.code[value] = static_cast<uint8_t>(next);
      const unsigned span = 1u << (8 - length);
      for (unsigned b = next; b < next + span; ++b) {
        table.upper[b] = static_cast<uint8_t>(value);
        table.bits[b] = static_cast<uint8_t>(length);
      }
      next += span;
    }
  }
  return table;
}

inline constexpr PositionCode kPositionCode = MakePositionCode();

// Leaves are spaced two apart, so that every son value v, leaf or node, owns the
// parent entries v and v + 1: moving a son is the same two writes either way, with
// no branch on its kind.
constexpr int LeafValue(int symbol) { return kNodes + 2 * symbol; }
constexpr int SymbolOf(int leafValue) { return (leafValue - kNodes) / 2; }
constexpr int kValues = kNodes + 2 * kSymbols;  // every son value v, and v + 1

class AdaptiveHuffman {
 public:
  AdaptiveHuffman() { Start(); }

  // Every leaf at frequency 1, internal node j joining nodes i and i+1 in order.
  void Start() {
    for (int i = 0; i < kSymbols; ++i) {
      freq_[i] = 1;
      son_[i] = LeafValue(i);
      parent_[LeafValue(i)] = i;
    }
    for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
      freq_[j] = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
      son_[j] = i;
      parent_[i] = parent_[i + 1] = j;
    }
    for (int i = kNodes; i < kNodes + 16; ++i) freq_[i] = 0xFFFF;
    parent_[kRoot] = 0;
  }

  int LeafNode(int symbol) const { return parent_[LeafValue(symbol)]; }
  int Parent(int node) const { return parent_[node]; }
  int Son(int node) const { return son_[node]; }

  // Counts one more occurrence of symbol, keeping the sibling property by moving
  // each incremented node past the run of nodes that now have a lower frequency.
  void Update(int symbol) { Update(symbol, parent_[LeafValue(symbol)]); }

  // The same, for a caller that knows the symbol's leaf node (LeafNode(symbol)).
  void Update(int symbol, int leafNode) {
    int c = leafNode;
    if (freq_[kRoot] == kMaxFreq) {
      Rebuild();
      c = parent_[LeafValue(symbol)];
    }
    do {
      const unsigned k = ++freq_[c];
      if (k > freq_[c + 1]) {
        const int l = LastBelow(c + 1, k);
        freq_[c] = freq_[l];
        freq_[l] = static_cast<uint16_t>(k);
        // The second parent entry of a leaf is unused, so it is written freely.
        const int i = son_[c];
        parent_[i] = parent_[i + 1] = static_cast<uint16_t>(l);
        const int j = son_[l];
        son_[l] = static_cast<uint16_t>(i);
        parent_[j] = parent_[j + 1] = static_cast<uint16_t>(c);
        son_[c] = static_cast<uint16_t>(j);
        c = l;
      }
    } while ((c = parent_[c]) != 0);
  }

 private:
  // The last index from `from` on whose frequency is below k. freq[from] < k is
  // known; the frequencies are sorted, so the nodes below k are a run starting at
  // `from`, measured sixteen entries at a time (a bitmask of "below k" whose
  // first clear bit ends the run): no data-dependent branch per entry.
  int LastBelow(int from, unsigned k) const {
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi16(static_cast<short>(k - 1));
    const __m128i zero = _mm_setzero_si128();
    for (int l = from;; l += 16) {  // the sentinels from T on end the run
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&freq_[l]));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&freq_[l + 8]));
      // f - (k - 1), saturated, is 0 exactly when f < k.
      const unsigned below =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(low, limit), zero))) |
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(high, limit), zero))) << 16;
      if (below != 0xFFFFFFFFu) return l + std::countr_one(below) / 2 - 1;
    }
#else
    int l = from;
    while (k > freq_[l + 1]) ++l;
    return l;
#endif
  }

  // Halves every leaf's frequency (rounding up) and builds the internal nodes
  // again, each inserted after every node of no greater frequency.
  void Rebuild() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i) {
      if (son_[i] >= kNodes) {
        freq_[j] = static_cast<uint16_t>((freq_[i] + 1u) / 2u);
        son_[j] = son_[i];
        ++j;
      }
    }
    for (int i = 0, node = kSymbols; node < kNodes; i += 2, ++node) {
      const uint16_t f = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
      int k = node - 1;
      while (f < freq_[k]) --k;
      ++k;
      for (int m = node; m > k; --m) {
        freq_[m] = freq_[m - 1];
        son_[m] = son_[m - 1];
      }
      freq_[k] = f;
      son_[k] = i;
    }
    for (int i = 0; i < kNodes; ++i) parent_[son_[i]] = parent_[son_[i] + 1] = static_cast<uint16_t>(i);
  }

  uint16_t freq_[kNodes + 16];  // from T on: 0xFFFF sentinels, enough for a 16-entry load
  uint16_t parent_[kValues];
  uint16_t son_[kNodes];
};

}  // namespace package::lzhuf
