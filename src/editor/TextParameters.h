// Which editor messages take a text instead of a number, and in which parameter.
// A script composes raw editor messages; a parameter the editor reads as an address
// may only ever be the address of a text the engine owns (and sized as the editor
// expects), never a number the script wrote. Every message of the editor's
// interface with an address in a parameter has a row here; a message without a row
// takes two integers.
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
               // an image, a library file): a script can never give one
};

struct MessageRow {
  uint32_t number;
  const char* name;
  Param wParam;
  Param lParam;
};

// The row of `message`, or null for a message that takes two integers.
const MessageRow* FindMessage(uint32_t message);

// Every row, in the order of their numbers.
std::span<const MessageRow> MessageRows();

}  // namespace editor
