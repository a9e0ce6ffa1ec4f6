// Which editor messages take a text instead of a number, and in which parameter,
// and which numbers the editor takes only within its own bounds. A script composes
// raw editor messages; a parameter the editor reads as an address may only ever be
// the address of a text the engine owns (and sized as the editor expects), never a
// number the script wrote. Every message of the editor's interface with an address
// in a parameter has a row here, and so has every message the editor does not check
// itself (it stops the process on a line, selection or length outside its text); a
// message without a row takes two integers.
#pragma once
#include <cstdint>
#include <span>

namespace editor {

// What one parameter of a message is.
enum class Param : uint8_t {
  kInteger,    // a number, passed as it is
  kText,       // the address of a NUL-terminated text the editor reads
  kLength,     // a number: how many bytes of the other parameter's text the editor reads
  kBuffer,     // the address of a buffer the editor writes a text into; 0 asks for its size
  kCapacity,   // a number: how many bytes the editor may write into the other parameter's buffer
  kForbidden,  // an address of something that is not a text (a structure, a document,
               // an image, a library file), or a message a script has no use for: refused
  kLine,       // a line number: 0 to the last line
  kSelection,  // a selection number: 0 to the last selection
  kSpace,      // columns of virtual space: 0 to 799,999
  kStyling,    // bytes to style from the end of the styled text: up to the end of the text
  kUpTo,       // a number from 0 to the row's `most`
  kPosition,   // a place in the text: -1 (the end) or 0 to the text's length
  kPoint,      // a coordinate in pixels: -1,000,000 to 1,000,000
  kWidth,      // a width in pixels: 1 to 1,000,000
};

struct MessageRow {
  uint32_t number;
  const char* name;
  Param wParam;
  Param lParam;
  int32_t most = 0;        // for kUpTo
  bool needsList = false;  // only while an auto-completion list is shown
};

// The row of `message`, or null for a message that takes two integers.
const MessageRow* FindMessage(uint32_t message);

// Every row, in the order of their numbers.
std::span<const MessageRow> MessageRows();

}  // namespace editor
