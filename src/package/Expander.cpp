// The decoding half of the compressor. The stream is outside input: its size field
// is only a promise. Output goes out in blocks (never reserved from the size
// field), and a stream whose code bits run out long before the promised size is
// refused once the decoder has read well past its end.
#include <cstring>
#include <memory>

#include "package/Compressor.h"
#include "package/CompressorStreams.h"
#include "package/FileBytes.h"
#include "package/LzhufModel.h"

namespace package {
namespace {

using namespace lzhuf;

#if defined(RAZ_SMALL_BUFFERS)
constexpr size_t kBlockSize = 64;
#else
constexpr size_t kBlockSize = 1 << 16;
#endif

// Zero bits a valid stream may still be asked for past its last byte: none. A few
// bytes are allowed before the stream counts as truncated.
constexpr size_t kPaddingAllowance = 8;

// Reads bits most significant first; past the end of the input it reads zero bits
// and counts the padding bytes it had to invent.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : next_(data), end_(data + size) {}

  int Bit() {
    if (count_ == 0) Refill();
    --count_;
    return static_cast<int>((buffer_ >> count_) & 1u);
  }

  unsigned Bits(int n) {  // n <= 16
    if (count_ < n) Refill();
    count_ -= n;
    return static_cast<unsigned>(buffer_ >> count_) & ((1u << n) - 1u);
  }

  bool overrun() const { return padding_ > kPaddingAllowance + 8; }

 private:
  void Refill() {
    while (count_ <= 56) {
      uint8_t byte = 0;
      if (next_ != end_) {
        byte = *next_++;
      } else {
        ++padding_;
      }
      buffer_ = (buffer_ << 8) | byte;
      count_ += 8;
    }
  }

  const uint8_t* next_;
  const uint8_t* end_;
  uint64_t buffer_ = 0;
  int count_ = 0;
  size_t padding_ = 0;  // zero bytes read past the end (at most 8 still unconsumed)
};

class Decoder {
 public:
  Decoder() {
    std::memset(text_, ' ', kRingSize - kMaxMatch);
  }

  // Decodes `promised` bytes, handing them to sink(data, size) in blocks. False when
  // the sink fails or the code bits run out.
  template <typename Sink>
  bool Decode(const uint8_t* data, size_t size, uint64_t promised, Sink&& sink);

 private:
  AdaptiveHuffman huffman_;
  uint8_t text_[kRingSize] = {};
  uint8_t block_[kBlockSize + kMaxMatch];
};

template <typename Sink>
bool Decoder::Decode(const uint8_t* data, size_t size, uint64_t promised, Sink&& sink) {
  BitReader bits(data, size);
  unsigned r = kRingSize - kMaxMatch;
  size_t filled = 0;
  uint64_t produced = 0;
  while (produced < promised) {
    if (bits.overrun()) return false;
    int leafNode = kRoot;
    int node = huffman_.Son(kRoot);
    while (node < kNodes) {
      leafNode = node + bits.Bit();
      node = huffman_.Son(leafNode);
    }
    const int symbol = SymbolOf(node);
    huffman_.Update(symbol, leafNode);
    if (symbol < 256) {
      text_[r] = static_cast<uint8_t>(symbol);
      r = (r + 1) & (kRingSize - 1);
      block_[filled++] = static_cast<uint8_t>(symbol);
      ++produced;
    } else {
      const unsigned first = bits.Bits(8);
      const unsigned upper = kPositionCode.upper[first];
      const int extra = kPositionCode.bits[first] - 2;
      const unsigned low = (first << extra) | bits.Bits(extra);
      const unsigned position = (upper << 6) | (low & 63);
      unsigned from = (r - position - 1) & (kRingSize - 1);
      uint64_t length = static_cast<uint64_t>(symbol - 255 + kThreshold);
      if (length > promised - produced) length = promised - produced;
      for (uint64_t k = 0; k < length; ++k) {
        const uint8_t c = text_[from];
        from = (from + 1) & (kRingSize - 1);
        text_[r] = c;
        r = (r + 1) & (kRingSize - 1);
        block_[filled++] = c;
      }
      produced += length;
    }
    if (filled >= kBlockSize) {
      if (!sink(block_, filled)) return false;
      filled = 0;
    }
  }
  return filled == 0 || sink(block_, filled);
}

// Reads the marker and size; false (with nothing to decode) when either is wrong.
bool ReadHeader(std::string_view input, uint32_t& size) {
  if (input.size() < 1 || static_cast<uint8_t>(input[0]) != kMarker) return false;
  size = 0;
  for (size_t i = 1; i < kHeaderSize; ++i) {
    // A header cut short reads as zero bytes, as the rest of the stream does.
    const uint8_t byte = i < input.size() ? static_cast<uint8_t>(input[i]) : 0;
    size = (size << 8) | byte;
  }
  return size != 0;
}

template <typename Sink>
bool ExpandInto(std::string_view input, Sink&& sink) {
  uint32_t size = 0;
  if (!ReadHeader(input, size)) return false;
  const size_t codeStart = input.size() < kHeaderSize ? input.size() : kHeaderSize;
  auto decoder = std::make_unique<Decoder>();
  return decoder->Decode(reinterpret_cast<const uint8_t*>(input.data()) + codeStart,
                         input.size() - codeStart, size, sink);
}

}  // namespace

bool ExpandBuffer(const std::string& input, std::string& output) {
  output.clear();
  return ExpandInto(input, [&output](const uint8_t* data, size_t size) {
    output.append(reinterpret_cast<const char*>(data), size);
    return true;
  });
}

bool ExpandToDescriptor(std::string_view input, int fd) {
  return ExpandInto(input, [fd](const uint8_t* data, size_t size) { return WriteAll(fd, data, size); });
}

bool ExpandFile(const std::string& source, const std::string& destination) {
  std::string input;
  if (!ReadWholeFile(source, input)) return false;
  FileSink sink;
  if (!sink.Create(destination)) return false;
  const bool expanded = ExpandInto(input, [&sink](const uint8_t* data, size_t size) {
    return sink.Write(data, size);
  });
  return sink.Close() && expanded;
}

}  // namespace package
