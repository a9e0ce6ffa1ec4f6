// What a page may ask of the engine: "qel:" command links that call script
// functions, and "mailto:" links. Pure text rules, no browser engine involved.
#pragma once
#include <string>
#include <string_view>

namespace browser {

// A URL whose first four characters, in any case, are "qel:".
bool IsCommandLink(std::string_view url);
// A URL whose first seven characters, in any case, are "mailto:" and that goes on
// after them ("mailto:" alone is an ordinary URL).
bool IsMailLink(std::string_view url);

// The link text of a command link: the URL after "qel:", with every "%20" turned
// into a space and every "%22" into a double quote (no other decoding).
std::string LinkText(std::string_view url);

// The script function a link text calls and its first parameter: NAME or
// NAME=VALUE; the name loses every space and is lower-cased, the value (after the
// first "=") is kept as it stands, spaces included.
struct LinkCall {
  std::string function;
  std::string argument;
};
LinkCall SplitLinkText(std::string_view linkText);

// A status text as the browser keeps it: leading and trailing spaces and control
// characters removed.
std::string TrimStatusText(std::string_view text);

}  // namespace browser
