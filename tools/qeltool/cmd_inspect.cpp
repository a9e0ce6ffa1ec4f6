// qeltool inspect: shows a package's header fields and its entry table, with
// whatever could steer a terminal shown escaped.
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Tool.h"
#include "package/Package.h"

namespace qeltool {
namespace {

constexpr char kName[] = "inspect";

// Length of the well-formed UTF-8 sequence at text[i] of a printable character,
// or 0: a stray or overlong byte, a surrogate, or a C1 control (U+0080-U+009F,
// which a terminal may take as the start of an escape sequence).
size_t PrintableSequence(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  uint32_t code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code <= 0x9F) return 0;
  return length;
}

// A text of the package as the terminal may show it: control characters, DEL and
// bytes that are no printable UTF-8 become \xNN, and a backslash is doubled, so
// escape sequences hidden in a header or a name reach the terminal as plain text.
std::string Shown(std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      if (c == '\\') shown += '\\';
      shown += static_cast<char>(c);
      ++i;
    } else if (const size_t length = c >= 0x80 ? PrintableSequence(text, i) : 0) {
      shown.append(text.substr(i, length));
      i += length;
    } else {
      shown += "\\x";
      shown += hex[c >> 4];
      shown += hex[c & 15];
      ++i;
    }
  }
  return shown;
}

int RunInspect(const std::vector<std::string>& args) {
  if (args.size() != 1) return Fail(kName, args.empty() ? "no package given (see qeltool inspect --help)" : "too many arguments");
  package::PackageTable table;
  package::TableError error;
  if (!package::ReadPackageTable(args[0], table, &error)) return Fail(kName, Shown(args[0]) + ": " + error.message);

  const struct {
    const char* label;
    const std::string& value;
  } fields[] = {
      {"family id", table.header.familyId},
      {"package id", table.header.packageId},
      {"previous package id", table.header.previousPackageId},
      {"short note", table.header.shortNote},
      {"long note", table.header.longNote},
  };
  for (const auto& field : fields) std::printf("%-20s %s\n", (std::string(field.label) + ":").c_str(), Shown(field.value).c_str());
  std::printf("%-20s %zu\n\n", "entries:", table.entries.size());
  std::printf("%12s  %-10s  %s\n", "size", "kind", "stored name");
  for (const package::PackageEntry& entry : table.entries)
    std::printf("%12ju  %-10s  %s\n", static_cast<uintmax_t>(entry.size), entry.compressed() ? "compressed" : "stored",
                Shown(entry.storedName).c_str());
  return 0;
}

const ToolRegistration kRegistration({kName, "FILE.qel", "show a package's header and entry table", RunInspect});

}  // namespace
}  // namespace qeltool
