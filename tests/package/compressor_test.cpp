// The compressor: exact streams for small inputs, round trips, independence of
// calls, the file functions' results, and hostile streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "package/Compressor.h"
#include "package/TempFolder.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string PseudoRandom(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 23);
  }
  return s;
}

// Words drawn from a small vocabulary: repeats within the window, like text.
std::string TextLike(size_t size, uint32_t seed) {
  static const char* words[] = {"event", "window", "draw", "the ", "package", "end\r\n", "if(", ")", "mouse:down", "\"a b\"", "12", "&x="};
  std::string s;
  while (s.size() < size) {
    seed = seed * 1103515245u + 12345u;
    s += words[(seed >> 16) % 12];
    if ((seed >> 8) % 3 == 0) s += ' ';
  }
  s.resize(size);
  return s;
}

// Streams worked out from the initial Huffman tree: leaf 65 ("A") sits at node 65,
// whose path to the root is 0,0,1,0,0,1,1,1 (0x27); "B" and "C" follow the tree as
// updated after each symbol; three leading spaces are a match of length 3 (symbol
// 256, code 0xE6) at position 0 against the space-filled ring.
struct GoldenCase {
  const char* what;
  std::string input;
  std::string stream;
  bool result;
};

TEST(Compressor, GoldenStreams) {
  const GoldenCase cases[] = {
      {"empty input: header only, false", "", Bytes({0x1F, 0, 0, 0, 0}), false},
      {"one literal", "A", Bytes({0x1F, 0, 0, 0, 1, 0x27}), true},
      {"three literals", "ABC", Bytes({0x1F, 0, 0, 0, 3, 0x27, 0x28, 0x29}), true},
      {"leading spaces match the ring", "   hello",
       Bytes({0x1F, 0, 0, 0, 8, 0xE6, 0x00, 0x27, 0x25, 0xA9, 0x77, 0xAA, 0x80}), true},
      {"repeats", "abcabcabcabcabcabc", Bytes({0x1F, 0, 0, 0, 0x12, 0x47, 0x48, 0x49, 0x47, 0x01, 0x00}), true},
  };
  for (const GoldenCase& c : cases) {
    std::string stream;
    EXPECT_EQ(package::CompressBuffer(c.input, stream), c.result) << c.what;
    EXPECT_EQ(Hex(stream), Hex(c.stream)) << c.what;
  }
}

std::string Periodic(size_t size, size_t period) {
  const std::string unit = PseudoRandom(period, static_cast<uint32_t>(period));
  std::string s;
  while (s.size() < size) s += unit;
  s.resize(size);
  return s;
}

uint64_t Fnv1a(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Longer streams, pinned by size and hash: the match finder must choose the same
// match (longest, then nearest among those its search meets) and the coder must
// send the same bits whatever the input size (large inputs are coded on a second
// thread). Periodic inputs are full of equally long matches.
TEST(Compressor, LargerStreamsStayFixed) {
  const struct {
    const char* what;
    std::string input;
    size_t size;
    uint64_t hash;
  } cases[] = {
      {"text, 20000 bytes", TextLike(20000, 1), 4481, 0x6c186dd029f440b0ull},
      {"text, 300000 bytes", TextLike(300000, 3), 62410, 0x466e3043a1961721ull},
      {"random, 200000 bytes", PseudoRandom(200000, 7), 200186, 0x338c1b7a28fcd70full},
      {"period 33", Periodic(100000, 33), 8408, 0x1ca3ac42adfa6869ull},
      {"period 2", Periodic(70000, 2), 5876, 0x84f051fd7b5bac56ull},
      {"zero bytes", std::string(100000, '\0'), 8375, 0x1714ad2ac4936158ull},
  };
  for (const auto& c : cases) {
    std::string stream;
    ASSERT_TRUE(package::CompressBuffer(c.input, stream)) << c.what;
    EXPECT_EQ(stream.size(), c.size) << c.what;
    EXPECT_EQ(Fnv1a(stream), c.hash) << c.what;
  }
}

TEST(Compressor, SizeFieldIsBigEndian) {
  std::string stream;
  ASSERT_TRUE(package::CompressBuffer(std::string(300, 'q'), stream));
  EXPECT_EQ(Hex(stream.substr(0, 5)), "1f0000012c");
}

TEST(Compressor, RoundTrips) {
  std::string all256;
  for (int i = 0; i < 256; ++i) all256.push_back(static_cast<char>(i));
  const struct {
    const char* what;
    std::string input;
  } cases[] = {
      {"one byte", "x"},
      {"1000 identical bytes", std::string(1000, 'z')},
      {"spaces only", std::string(5000, ' ')},
      {"zero bytes (the ring's untouched tail)", std::string(40, '\0')},
      {"every byte value, repeated", all256 + all256 + all256},
      {"random bytes: many tree rebuilds", PseudoRandom(200000, 7)},
      {"text-like: long matches, deep search trees", TextLike(300000, 3)},
  };
  for (const auto& c : cases) {
    std::string stream, back;
    ASSERT_TRUE(package::CompressBuffer(c.input, stream)) << c.what;
    ASSERT_TRUE(package::ExpandBuffer(stream, back)) << c.what;
    EXPECT_TRUE(back == c.input) << c.what;
  }
}

TEST(Compressor, RunsCompressIntoShortMatches) {
  // 1000 equal bytes: a literal, then matches of at most 15 bytes each, so at least
  // 66 match symbols of 9 or more bits: the stream cannot be shorter than ~75 bytes.
  std::string stream;
  ASSERT_TRUE(package::CompressBuffer(std::string(1000, 'z'), stream));
  EXPECT_GT(stream.size(), 5u + 66u * 9u / 8u);
  EXPECT_LT(stream.size(), 5u + 200u);
}

TEST(Compressor, OutputDoesNotDependOnEarlierCalls) {
  const std::string first = TextLike(20000, 1);
  std::string a, b, other;
  package::CompressBuffer(first, a);
  package::CompressBuffer(PseudoRandom(30000, 2), other);
  package::CompressBuffer(first, b);
  EXPECT_TRUE(a == b);
  std::string back;
  package::ExpandBuffer(other, back);
  std::string again;
  package::ExpandBuffer(a, again);
  EXPECT_TRUE(again == first);
}

TEST(Compressor, HostileStreams) {
  std::string valid;
  package::CompressBuffer(TextLike(5000, 9), valid);
  const struct {
    const char* what;
    std::string stream;
  } cases[] = {
      {"no marker", Bytes({0x1E, 0, 0, 0, 1, 0x27})},
      {"size 0", Bytes({0x1F, 0, 0, 0, 0})},
      {"header cut short", Bytes({0x1F, 0})},
      {"9 bytes promising 4 GiB", Bytes({0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4})},
      {"valid stream cut in half", valid.substr(0, valid.size() / 2)},
      {"all ones promising 1 MiB", Bytes({0x1F, 0, 0x10, 0, 0}) + std::string(64, '\xFF')},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_FALSE(package::ExpandBuffer(c.stream, out)) << c.what;
    // Whatever was produced is bounded by what the input can code.
    EXPECT_LT(out.size(), (c.stream.size() + 16) * 8 * 15) << c.what;
  }
}

TEST(Compressor, FileFunctions) {
  test::TempFolder dir;
  const std::string empty = dir.Write("empty", "");
  const std::string text = dir.Write("text", TextLike(70000, 4));
  const std::string junk = dir.Write("junk", "not a stream");

  EXPECT_FALSE(package::CompressFile(empty, dir.Path("empty.z")));
  EXPECT_EQ(Hex(dir.Read("empty.z")), "1f00000000");
  EXPECT_FALSE(package::ExpandFile(dir.Path("empty.z"), dir.Path("empty.back")));
  EXPECT_TRUE(dir.Exists("empty.back"));
  EXPECT_EQ(dir.Read("empty.back"), "");

  EXPECT_TRUE(package::CompressFile(text, dir.Path("text.z")));
  EXPECT_TRUE(package::ExpandFile(dir.Path("text.z"), dir.Path("text.back")));
  EXPECT_TRUE(dir.Read("text.back") == dir.Read("text"));

  EXPECT_FALSE(package::CompressFile(dir.Path("missing"), dir.Path("missing.z")));
  EXPECT_FALSE(dir.Exists("missing.z"));
  EXPECT_FALSE(package::ExpandFile(junk, dir.Path("junk.back")));
  EXPECT_TRUE(dir.Exists("junk.back"));
  EXPECT_EQ(dir.Read("junk.back"), "");
  EXPECT_FALSE(package::CompressFile(text, dir.Path("no/such/folder/x.z")));
}

}  // namespace
