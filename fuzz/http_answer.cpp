// Fuzz target: the reader of HTTP answer heads, fed line by line as the network
// delivers them, with the field look-ups the inet command makes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/HttpAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  net::HttpHead head;
  while (!input.empty()) {
    size_t end = input.find('\n');
    std::string_view line = input.substr(0, end == std::string_view::npos ? input.size() : end + 1);
    input.remove_prefix(line.size());
    if (head.AddLine(line) == net::HttpHead::Step::Refused) break;
    if (head.complete()) {
      (void)head.Interim(true);
      for (const char* name : {"Content-Length", "Last-Modified", "Content-Type", "Location"})
        if (auto value = head.Field(name)) (void)net::ParseContentLength(*value);
    }
  }
  (void)net::ParseStatusLine(head.raw());
  return 0;
}
