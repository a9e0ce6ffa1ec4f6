// The compressor of every non-media package entry: an adaptive-Huffman LZSS coder
// (4096-byte window, matches of 3 to 15 bytes) with a 5-byte header: the marker
// 0x1F and the original size, most significant byte first.
#pragma once
#include <string>

namespace package {

// Compresses source into destination. False when the source cannot be opened, the
// destination cannot be written, or the source is empty (the destination then
// holds just the 5-byte header).
bool CompressFile(const std::string& source, const std::string& destination);

// Expands source into destination. False on a missing marker, a size of 0, a
// stream that ends long before its promised size, or an I/O failure.
bool ExpandFile(const std::string& source, const std::string& destination);

// The same coder on memory buffers (used by the file functions, tests and fuzzers).
bool CompressBuffer(const std::string& input, std::string& output);
bool ExpandBuffer(const std::string& input, std::string& output);

}  // namespace package
