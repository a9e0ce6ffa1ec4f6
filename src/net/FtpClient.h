// The FTP client of the ftp command, on libcurl: one control connection kept by
// the client's driver between operations, the folder the script changed to, the
// transfer mode, and what the operations report (status text, bytes sent, events,
// progress messages).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "lang/Engine.h"
#include "net/Transfer.h"

namespace net {

// Operations by their code; the status text is the operation's name.
enum class FtpOperation {
  ChangeDir, MakeDir, Delete, RemoveDir, List, Rename, UploadRestore, DownloadRestore,
  Download, Upload, UploadAppend, Reinitialize, Allocate, NList, DoCommand, CurrentDir,
};
const char* FtpOperationName(FtpOperation operation);

enum class FtpMode { Ascii = 1, Image = 2, Byte = 3 };

// The message posted to the progress window for every packet sent, and its wParam.
inline constexpr uint32_t kFtpProgressMessage = 0x8005;
inline constexpr uint32_t kFtpProgressWParam = 1200;
// lParam of the progress message: both counts' low 16 bits, the total high.
inline uint32_t FtpProgressLParam(uint64_t total, uint64_t sent) {
  return static_cast<uint32_t>(((total & 0xFFFF) << 16) | (sent & 0xFFFF));
}

class FtpClient {
 public:
  explicit FtpClient(lang::Engine& engine);
  ~FtpClient();

  void Connect(const std::string& host, const std::string& user, const std::string& password);
  void ChangeDir(const std::string& folder);
  // Upload with Allocate(size + 1) first; `mode` may be left unchanged (nullopt).
  void Upload(const std::string& local, const std::string& remote, std::optional<FtpMode> mode,
              uint32_t progressWindow);
  void UploadRestore(const std::string& local, const std::string& remote, uint64_t position);

  const std::string& status() const { return status_; }
  uint64_t bytesSent() const { return bytesSent_; }
  FtpMode mode() const { return mode_; }
  TransferLimits limits;

 private:
  // Runs one operation and waits for its end with the loop running.
  std::shared_ptr<Transfer> Run(TransferRequest request);
  void Report(FtpOperation operation, const Transfer& transfer);
  std::string FolderUrl() const;
  std::string FileUrl(const std::string& remote) const;
  void Store(FtpOperation operation, const std::string& local, const std::string& remote, uint64_t from);

  lang::Engine& engine_;
  std::string host_;  // host or host:port, as a URL's authority
  std::string user_, password_;
  std::vector<std::string> folder_;  // segments below the login folder, or absolute
  bool absolute_ = false;
  FtpMode mode_ = FtpMode::Ascii;
  uint32_t progressWindow_ = 0;  // a window handle of the message bus
  std::string status_;
  uint64_t bytesSent_ = 0;
  std::unique_ptr<CurlDriver> driver_;
};

struct FtpState : lang::SubsystemState {
  std::unique_ptr<FtpClient> client;
};

FtpClient& Ftp(lang::Engine& engine);

}  // namespace net
