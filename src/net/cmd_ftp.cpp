// The ftp command: uploads to an FTP server. Each operation runs while the loop
// runs; what it did reaches the script as the status text and
// the ftp events.
#include "lang/CommandTable.h"
#include "lang/Params.h"
#include "net/FtpClient.h"
#include "net/InternetCommands.h"
#include "package/ScriptPath.h"

namespace net {

using lang::Engine;
using lang::Result;

namespace {

Result Connect(Engine& e) {
  Ftp(e).Connect(Param(e, 1), Param(e, 2), Param(e, 3));
  return std::nullopt;
}

Result ChangeDir(Engine& e) {
  Ftp(e).ChangeDir(Param(e, 1));
  return std::nullopt;
}

Result Status(Engine& e) { return Ftp(e).status(); }

Result UploadRestore(Engine& e) {
  int32_t position = lang::IntParam(e, 3, 0);
  Ftp(e).UploadRestore(package::PathParam(e, 1), Param(e, 2), position < 0 ? 0 : static_cast<uint64_t>(position));
  return std::nullopt;
}

Result BytesSent(Engine& e) { return lang::IntegerText(static_cast<int64_t>(Ftp(e).bytesSent())); }

// p3 the transfer mode ("ascii" or empty, "image", "byte"; any other keeps the last),
// p4 the window that receives progress messages.
Result Upload(Engine& e) {
  static constexpr std::pair<std::string_view, FtpMode> kModes[] = {
      {"", FtpMode::Ascii}, {"ascii", FtpMode::Ascii}, {"image", FtpMode::Image}, {"byte", FtpMode::Byte}};
  std::optional<FtpMode> mode;
  for (const auto& [word, value] : kModes)
    if (Param(e, 3) == word) mode = value;
  uint32_t window = static_cast<uint32_t>(lang::IntParam(e, 4, 0));
  Ftp(e).Upload(package::PathParam(e, 1), Param(e, 2), mode, window);
  return std::nullopt;
}

constexpr lang::SubCommand kFtpWords[] = {
    {"connect", Connect},              // host p1, user p2, password p3
    {"changedir", ChangeDir},          // the folder p1
    {"status", Status},                // the last operation's name
    {"uploadrestore", UploadRestore},  // resumes uploading p1 to p2 at byte p3
    {"bytessent", BytesSent},          // bytes the last upload sent
    {"upload", Upload},                // p1 to p2 in mode p3, progress to window p4
};

Result FtpCommand(Engine& e) { return lang::DispatchSubCommand(e, kFtpWords, 2); }

}  // namespace

void OpenFtp(lang::Engine& engine) { engine.commands.Add("ftp", FtpCommand, kFtpWords, 2); }

}  // namespace net
