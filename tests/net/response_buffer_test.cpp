// The inet response buffer across its growth paths: small blocks, the move into a
// mapping of its own, and growing that mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/ResponseBuffer.h"

namespace nettest {
namespace {

TEST(ResponseBuffer, KeepsEveryByteWhileItGrows) {
  net::ResponseBuffer buffer;
  EXPECT_EQ(buffer.view(), "");
  std::string expected;
  // Pieces of odd sizes, from a few bytes past the mapping threshold to several times it.
  for (size_t piece = 1; expected.size() < 3 * net::ResponseBuffer::kMapFrom; piece = piece * 3 + 7) {
    std::string bytes(piece, '\0');
    for (size_t i = 0; i < piece; ++i) bytes[i] = static_cast<char>((expected.size() + i) * 7);
    std::memcpy(buffer.Extend(piece), bytes.data(), piece);
    expected += bytes;
    ASSERT_EQ(buffer.size(), expected.size());
    ASSERT_GE(buffer.capacity(), buffer.size());
  }
  EXPECT_TRUE(buffer.view() == expected);
  net::ResponseBuffer moved = std::move(buffer);
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_TRUE(moved.view() == expected);
  // Reserving ahead keeps the contents, and never shrinks.
  moved.Reserve(moved.capacity() + 1);
  moved.Reserve(1);
  EXPECT_TRUE(moved.view() == expected);
}

}  // namespace
}  // namespace nettest
