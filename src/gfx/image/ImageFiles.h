// Whole image files in and out, for the readers and writers of BMP, JPEG, icon
// and pointer files. A failure says what went wrong with the system's reason
// ("cannot open /x/a.bmp: No such file or directory"); a file larger than the
// reader's limit is refused before anything is read.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace gfx {

// Reads the whole file into `bytes`. `tooLarge` is the error for a file above
// `limit` bytes.
bool ReadWholeFile(const std::string& path, uint64_t limit, const char* tooLarge, std::string& bytes,
                   std::string& error);
// Writes `bytes` as the whole file (made or emptied first).
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace gfx
