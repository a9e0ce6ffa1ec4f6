// Text rules of page access that need no browser engine: the selection text
// rule and the tag a field type looks for.
#pragma once
#include <string>
#include <string_view>

namespace browser {

// A selection read as plain text: line ends become LF alone, and runs of empty
// lines collapse, so two lines separated by any number of empty lines end up
// separated by one LF.
std::string SelectionText(std::string_view text);

// Field types of the "field" statement: word 5 is one when it occurs anywhere in
// this text (so a piece such as "area" is accepted, and then finds nothing).
inline constexpr std::string_view kFieldTypes = "textarea::text::password::radio::checkbox";

// The tag a field type looks for ("textarea", "input", "select"), or empty for a
// type that finds nothing. The type is compared in lower case.
std::string_view FieldTag(std::string_view type);

}  // namespace browser
