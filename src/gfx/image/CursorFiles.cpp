// Pointer files (see CursorFiles.h).
#include "gfx/image/CursorFiles.h"

#include "gfx/image/ImageFiles.h"

#include "gfx/image/LittleEndian.h"

namespace gfx {

namespace {

// The directory header holds three 16-bit fields: a reserved zero, the type and the picture count,
// as checked in ReadCursor.
constexpr size_t kDirectoryHeader = 6;
// Each entry has 16 bytes. The picture size is at byte 8 and the offset at byte 12; type 2 files
// keep the hot spot at bytes 4 and 6.
constexpr size_t kDirectoryEntry = 16;
constexpr int64_t kMaxPointerSide = 256;

// One chunk of a RIFF form: its four-letter id and its body.
struct Chunk {
  std::string_view id;
  std::string_view body;
};

// The chunks of a RIFF body in order; false when one runs past the end.
bool Chunks(std::string_view body, std::vector<Chunk>& chunks) {
  size_t at = 0;
  while (at < body.size()) {
    // Each chunk needs 8 bytes for its id and size before its body.
    if (body.size() - at < 8) return false;
    uint32_t size = U32(body, at + 4);
    // The test is written against the bytes remaining, so that at + 8 + size cannot overflow.
    if (size > body.size() - at - 8) return false;
    chunks.push_back({body.substr(at, 4), body.substr(at + 8, size)});
    // For example, a body of 5 bytes advances `at` by 14. A padding byte past the end just ends
    // the loop.
    at += 8 + size + (size & 1);  // bodies are padded to even lengths
    // Capping the chunk count bounds the memory a hostile file can claim; going over fails the
    // whole parse.
    if (chunks.size() > kMaxPointerFrames + kMaxPointerSteps) return false;
  }
  return true;
}

std::vector<uint32_t> Table(std::string_view body, size_t count) {
  std::vector<uint32_t> values;
  // Up to count little-endian values are read, stopping at the end of the body. A short table
  // yields fewer values, and the caller supplies defaults for the rest.
  for (size_t i = 0; i < count && i * 4 + 4 <= body.size(); ++i) values.push_back(U32(body, i * 4));
  return values;
}

}  // namespace

bool ReadCursor(std::string_view bytes, CursorFrame& cursor, std::string& error) {
  // The first 16-bit field must be zero.
  if (bytes.size() < kDirectoryHeader + kDirectoryEntry || U16(bytes, 0) != 0)
    return error = "not a pointer file", false;
  const uint32_t type = U16(bytes, 2);
  if (type != 1 && type != 2) return error = "not a pointer file", false;
  if (U16(bytes, 4) == 0) return error = "pointer file without pictures", false;
  // The first entry alone, as a directory of one picture for the icon reader.
  std::string_view entry = bytes.substr(kDirectoryHeader, kDirectoryEntry);
  const uint32_t size = U32(entry, 8), offset = U32(entry, 12);
  // Written this way so that offset + size cannot overflow; the picture must lie wholly inside the
  // bytes.
  if (offset > bytes.size() || size > bytes.size() - offset) return error = "truncated pointer file", false;
  // Pointers are small: a picture header asking for more than 256 by 256 pixels
  // is refused before anything is decoded.
  std::string_view picture = bytes.substr(offset, size);
  // PNG pictures skip this test. Others start with a bitmap header whose stored height covers both
  // picture and mask, so it is halved.
  if (picture.size() >= 12 && picture.substr(0, 4) != "\x89PNG") {
    // The sign cast lets negative sizes be bounded too.
    const int64_t width = static_cast<int32_t>(U32(picture, 4));
    const int64_t height = static_cast<int32_t>(U32(picture, 8)) / 2;
    if (width > kMaxPointerSide || height > kMaxPointerSide || width < -kMaxPointerSide || height < -kMaxPointerSide)
      return error = "pointer picture too large", false;
  }
  // The rebuilt file has a header with count 1, the first 12 bytes of the entry, and an offset of
  // 6 + 16 = 22 pointing straight past that entry to the picture bytes.
  std::string single;
  Put16(single, 0);
  Put16(single, type);
  Put16(single, 1);
  single.append(entry.substr(0, 12));
  Put32(single, static_cast<uint32_t>(kDirectoryHeader + kDirectoryEntry));
  single.append(bytes.substr(offset, size));
  CursorFrame read;
  if (!ReadIcon(single, 0, 0, read.picture, error)) return false;
  if (type == 2) {
    // Only type 2 entries carry a hot spot; type 1 files get the picture's centre instead (32 wide
    // gives 16).
    read.hotX = static_cast<int>(U16(entry, 4));
    read.hotY = static_cast<int>(U16(entry, 6));
  } else {
    read.hotX = read.picture.width() / 2;
    read.hotY = read.picture.height() / 2;
  }
  // A hot spot at or past the edge is pulled back to the last pixel; hot 40 on a 32-wide picture
  // becomes 31.
  if (read.hotX >= read.picture.width()) read.hotX = read.picture.width() - 1;
  if (read.hotY >= read.picture.height()) read.hotY = read.picture.height() - 1;
  // The output is replaced only on success, so a failure leaves the caller's cursor untouched.
  cursor = std::move(read);
  return true;
}

bool ReadAnimatedCursor(std::string_view bytes, PointerAnimation& animation, std::string& error) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "ACON")
    return error = "not an animated pointer file", false;
  const uint32_t declared = U32(bytes, 4);
  // The declared size counts the four-byte "ACON" form type, so 4 is subtracted. The body is the
  // smaller of that and the bytes present: declared 100 in a 60-byte file leaves 48 bytes, and
  // declared below 4 leaves none.
  std::string_view body = bytes.substr(12, std::min<size_t>(declared < 4 ? 0 : declared - 4, bytes.size() - 12));
  std::vector<Chunk> chunks;
  if (!Chunks(body, chunks)) return error = "truncated animated pointer file", false;

  PointerAnimation read;
  uint32_t steps = 0, defaultRate = 1;
  bool haveHeader = false, sequenced = false;
  std::string_view rates, sequence;
  for (const Chunk& chunk : chunks) {
    if (chunk.id == "anih") {
      // The header must reach 36 bytes: the step count is at 8, the default rate at 28, and flags
      // at 32, whose bit of value 2 turns on the sequence table.
      if (chunk.body.size() < 36) return error = "truncated animated pointer header", false;
      steps = U32(chunk.body, 8);
      defaultRate = U32(chunk.body, 28);
      sequenced = (U32(chunk.body, 32) & 2) != 0;
      haveHeader = true;
    } else if (chunk.id == "rate") {
      rates = chunk.body;
    } else if (chunk.id == "seq ") {
      sequence = chunk.body;
    } else if (chunk.id == "LIST" && chunk.body.size() >= 4 && chunk.body.substr(0, 4) == "fram") {
      std::vector<Chunk> frames;
      if (!Chunks(chunk.body.substr(4), frames)) return error = "truncated animated pointer frames", false;
      for (const Chunk& frame : frames) {
        if (frame.id != "icon") continue;
        // The cap is checked before decoding, so a 257th frame fails without being read.
        if (read.frames.size() == kMaxPointerFrames) return error = "too many pointer frames", false;
        CursorFrame picture;
        // Each frame goes through ReadCursor, and one bad frame fails the file with that frame's
        // error.
        if (!ReadCursor(frame.body, picture, error)) return false;
        read.frames.push_back(std::move(picture));
      }
    }
  }
  if (!haveHeader) return error = "animated pointer file without header", false;
  if (read.frames.empty()) return error = "animated pointer file without frames", false;
  // Without a sequence, or with a zero count, there is one step per frame.
  if (steps == 0 || !sequenced) steps = static_cast<uint32_t>(read.frames.size());
  if (steps > kMaxPointerSteps) return error = "too many pointer steps", false;
  std::vector<uint32_t> order = sequenced ? Table(sequence, steps) : std::vector<uint32_t>{};
  std::vector<uint32_t> times = Table(rates, steps);
  for (uint32_t step = 0; step < steps; ++step) {
    // A missing sequence entry falls back to the step index. An out-of-range frame wraps by step:
    // with 3 frames, step 5 naming frame 9 shows frame 2.
    uint32_t frame = step < order.size() ? order[step] : step;
    if (frame >= read.frames.size()) frame = static_cast<uint32_t>(step % read.frames.size());
    // Steps beyond the rate table use the header's default, and a time of 0 is stored as 1.
    uint32_t time = step < times.size() ? times[step] : defaultRate;
    read.sequence.push_back(frame);
    read.rates.push_back(time == 0 ? 1 : time);
  }
  animation = std::move(read);
  return true;
}

bool ReadPointer(std::string_view bytes, PointerAnimation& animation, std::string& error) {
  // The two kinds are told apart by the first four bytes: "RIFF" means an animated pointer.
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "RIFF") return ReadAnimatedCursor(bytes, animation, error);
  CursorFrame cursor;
  if (!ReadCursor(bytes, cursor, error)) return false;
  PointerAnimation single;
  single.frames.push_back(std::move(cursor));
  // A static pointer becomes one step showing frame 0 with time 1.
  single.sequence.push_back(0);
  single.rates.push_back(1);
  animation = std::move(single);
  return true;
}

bool ReadPointerFile(const std::string& path, PointerAnimation& animation, std::string& error) {
  std::string bytes;
  // The file read is capped at kMaxPointerFile (16 MiB) before any parsing.
  return ReadWholeFile(path, kMaxPointerFile, "pointer file too large", bytes, error) &&
         ReadPointer(bytes, animation, error);
}

}  // namespace gfx
