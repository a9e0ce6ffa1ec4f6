// Pointer files: static pointers with their hot spots, animated pointers with
// their frames, sequence and rates, and the refusals of broken or hostile files.
#include <gtest/gtest.h>

#include <string>

#include "gfx/image/Colour.h"
#include "gfx/image/CursorFiles.h"
#include "gfx/image/IconCodec.h"

namespace {

void Put16(std::string& out, uint32_t v) {
  // Little-endian: low byte first.
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A pointer file: a 32-bit icon of one colour, made a pointer with a hot spot.
std::string CursorFile(int side, gfx::Colour colour, int hotX, int hotY) {
  gfx::Image image(side, side, 32);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) image.SetPixel(x, y, colour);
  std::string bytes = gfx::WriteIcon(image);
  // In the standard icon layout, byte 2 holds the file type. Each directory entry starts at byte
  // 6, and its bytes 4 to 7 hold the hot spot when the type is 2.
  bytes[2] = 2;  // type 2: pointer
  // Each hot-spot coordinate is written as a 16-bit value with a zero high byte, so the value must
  // stay below 256.
  bytes[6 + 4] = static_cast<char>(hotX);
  bytes[6 + 5] = 0;
  bytes[6 + 6] = static_cast<char>(hotY);
  bytes[6 + 7] = 0;
  return bytes;
}

std::string ChunkOf(const std::string& id, const std::string& body) {
  std::string out = id;
  // The RIFF size counts the body only, not the padding that follows.
  Put32(out, static_cast<uint32_t>(body.size()));
  out += body;
  // Pads odd bodies to an even length, so the next chunk starts on an even offset as RIFF
  // requires.
  if (body.size() & 1) out.push_back('\0');
  return out;
}

// An animated pointer of the frames; with `sequence`, a "seq " table and the
// sequenced flag; with `rates`, a "rate" table.
std::string AniFile(const std::vector<std::string>& frames, const std::vector<uint32_t>& sequence,
                    const std::vector<uint32_t>& rates, uint32_t defaultRate) {
  std::string header;
  // Header size: nine 32-bit fields make 36 bytes.
  Put32(header, 36);
  Put32(header, static_cast<uint32_t>(frames.size()));
  // The step count is the length of the sequence if one is given, otherwise one step for each
  // frame.
  Put32(header, static_cast<uint32_t>(sequence.empty() ? frames.size() : sequence.size()));
  for (int i = 0; i < 4; ++i) Put32(header, 0);  // size, bits, planes: unused
  Put32(header, defaultRate);
  // Bit 1 is always set. Bit 2 is set only when a "seq " table follows.
  Put32(header, 1 | (sequence.empty() ? 0 : 2));
  // The "ACON" form type comes first, and the "anih" header precedes the optional tables and the
  // frame list.
  std::string body = "ACON" + ChunkOf("anih", header);
  auto table = [](const std::vector<uint32_t>& values) {
    std::string out;
    for (uint32_t v : values) Put32(out, v);
    return out;
  };
  if (!rates.empty()) body += ChunkOf("rate", table(rates));
  if (!sequence.empty()) body += ChunkOf("seq ", table(sequence));
  std::string list = "fram";
  // Every frame is an "icon" chunk inside a "LIST" of type "fram".
  for (const std::string& frame : frames) list += ChunkOf("icon", frame);
  body += ChunkOf("LIST", list);
  return ChunkOf("RIFF", body);
}

const gfx::Colour kRed = gfx::MakeColour(255, 0, 0);
const gfx::Colour kBlue = gfx::MakeColour(0, 0, 255);

TEST(CursorFiles, StaticPointerKeepsItsHotSpotAndPixels) {
  gfx::PointerAnimation pointer;
  std::string error;
  ASSERT_TRUE(gfx::ReadPointer(CursorFile(16, kRed, 3, 9), pointer, error)) << error;
  ASSERT_EQ(pointer.frames.size(), 1u);
  const gfx::CursorFrame& frame = pointer.frames[0];
  EXPECT_EQ(frame.hotX, 3);
  EXPECT_EQ(frame.hotY, 9);
  EXPECT_EQ(frame.picture.width(), 16);
  EXPECT_EQ(frame.picture.colour.GetPixel(5, 5), kRed);
  // A static pointer comes back as one frame with the one-step sequence {0}.
  EXPECT_EQ(pointer.sequence, std::vector<uint32_t>{0});
}

TEST(CursorFiles, AnimatedPointerFollowsItsSequenceAndRates) {
  std::string red = CursorFile(8, kRed, 1, 1), blue = CursorFile(8, kBlue, 2, 2);
  struct Case {
    const char* what;
    std::vector<uint32_t> sequence, rates;
    std::vector<uint32_t> expectSequence, expectRates;
  } cases[] = {
      {"frames in order at the header's rate", {}, {}, {0, 1}, {6, 6}},
      {"own sequence and rates", {1, 0, 1}, {3, 0, 9}, {1, 0, 1}, {3, 1, 9}},  // a rate of 0 shows one jiffy
      {"a step naming a missing frame falls back", {0, 7}, {}, {0, 1}, {6, 6}},
  };
  // With no rate table every step takes the header's default rate of 6. The third case names frame
  // 7 of two, and the whole sequence falls back to frames in order at that default rate.
  for (const Case& c : cases) {
    gfx::PointerAnimation pointer;
    std::string error;
    ASSERT_TRUE(gfx::ReadPointer(AniFile({red, blue}, c.sequence, c.rates, 6), pointer, error)) << c.what << error;
    ASSERT_EQ(pointer.frames.size(), 2u) << c.what;
    EXPECT_EQ(pointer.frames[1].picture.colour.GetPixel(0, 0), kBlue) << c.what;
    EXPECT_EQ(pointer.frames[1].hotX, 2) << c.what;
    EXPECT_EQ(pointer.sequence, c.expectSequence) << c.what;
    EXPECT_EQ(pointer.rates, c.expectRates) << c.what;
  }
}

TEST(CursorFiles, BrokenFilesAreRefusedWithAReason) {
  std::string good = CursorFile(8, kRed, 1, 1);
  std::string ani = AniFile({good}, {}, {}, 6);
  std::string hugePicture = good;
  hugePicture[22 + 4] = 0;  // picture header width: 0x10000 + 8
  // Byte 22 is where the picture header starts, after the 6-byte icon header and one 16-byte
  // directory entry.
  hugePicture[22 + 6] = 1;
  std::string longChunk = ani;
  // Byte 16 is the low byte of the "anih" size, after the RIFF id and size, "ACON" and "anih"; it
  // turns 36 into 127.
  longChunk[16] = '\x7F';  // the "anih" chunk claims more bytes than there are
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "not a pointer file"},
      {"truncated directory", good.substr(0, 10), "not a pointer file"},
      {"picture outside the file", good.substr(0, 30), "truncated pointer file"},
      {"picture too large for a pointer", hugePicture, "pointer picture too large"},
      {"riff of another form", "RIFF\x04\0\0\0WAVE", "not an animated pointer file"},
      {"chunk past the end", longChunk, "truncated animated pointer file"},
      {"no frames", AniFile({}, {}, {}, 6), "animated pointer file without frames"},
  };
  for (const Case& c : cases) {
    gfx::PointerAnimation pointer;
    std::string error;
    EXPECT_FALSE(gfx::ReadPointer(c.bytes, pointer, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    // No refused file leaves partial frames behind in the result.
    EXPECT_TRUE(pointer.frames.empty()) << c.what;
  }
}

}  // namespace
