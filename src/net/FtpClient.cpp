// The ftp command's client on libcurl (see FtpClient.h).
#include "net/FtpClient.h"

#include <curl/curl.h>

#include "lang/Interpreter.h"
#include "net/InetSession.h"
#include "host/ExternReceive.h"

namespace net {

namespace {

// Indexed by FtpOperation's value, so the names must stay in the enum's order; every status text
// depends on it.
constexpr const char* kOperationNames[] = {
    "ChangeDir", "MakeDir",  "Delete", "RemoveDir",    "List",     "Rename", "UploadRestore", "DownloadRestore",
    "Download",  "Upload",   "UploadAppend", "Reinitialize", "Allocate", "NList",  "DoCommand",     "CurrentDir",
};

std::string Escape(const std::string& segment) {
  // Percent-encodes one segment so that characters such as spaces or '#' cannot change the URL; a
  // null result gives an empty segment.
  char* escaped = curl_easy_escape(nullptr, segment.c_str(), static_cast<int>(segment.size()));
  std::string text = escaped ? escaped : "";
  curl_free(escaped);
  return text;
}

// Splits a remote path into its segments; "." goes, ".." takes one back.
void AddSegments(std::vector<std::string>& segments, const std::string& path) {
  size_t start = 0;
  // The <= runs one more pass after the last '/', and empty segments are skipped, so "a/b/" gives
  // {a, b}; {x, y} with "../z/./w" gives {x, z, w}, and a ".." at the top is dropped.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
}

}  // namespace

const char* FtpOperationName(FtpOperation operation) { return kOperationNames[static_cast<int>(operation)]; }

FtpClient::FtpClient(lang::Engine& engine)
    : engine_(engine), driver_(std::make_unique<CurlDriver>(CurlDriver::Drive::Poll)) {}

FtpClient::~FtpClient() = default;

// Each request carries the login of the last Connect. WaitDone blocks until the driver finishes,
// and a failure is also told to the script's author.
std::shared_ptr<Transfer> FtpClient::Run(TransferRequest request) {
  request.user = user_;
  request.password = password_;
  auto transfer = std::make_shared<Transfer>(std::move(request), limits);
  driver_->Start(transfer);
  transfer->WaitDone();
  if (transfer->failed()) TellAuthor("ftp: " + RedactUrl(transfer->request().url) + ": " + transfer->failureText());
  return transfer;
}

void FtpClient::Report(FtpOperation operation, const Transfer& transfer) {
  // The status names the operation whether it succeeded or not; the event tells which.
  status_ = FtpOperationName(operation);
  lang::FireEvent(engine_, transfer.failed() ? "ftp:failure" : "ftp:success", false, 0, false);
}

std::string FtpClient::FolderUrl() const {
  std::string url = "ftp://" + host_ + "/";
  if (absolute_) url += "%2F";
  for (const std::string& segment : folder_) url += Escape(segment) + "/";
  return url;
}

std::string FtpClient::FileUrl(const std::string& remote) const {
  std::vector<std::string> segments;
  AddSegments(segments, remote);
  std::string url = remote.starts_with('/') ? "ftp://" + host_ + "/%2F" : FolderUrl();
  for (size_t i = 0; i < segments.size(); ++i) url += Escape(segments[i]) + (i + 1 < segments.size() ? "/" : "");
  return url;
}

void FtpClient::Connect(const std::string& host, const std::string& user, const std::string& password) {
  // Port 21 is used when none is given: "h" becomes host_ "h:21".
  std::optional<std::pair<std::string, int>> place = SplitHostPort(host, 21);
  if (!place) {
    TellAuthor("ftp: not a host: " + host);
    return;
  }
  host_ = place->first + ":" + std::to_string(place->second);
  user_ = user;
  password_ = password;
  folder_.clear();
  absolute_ = false;
  TransferRequest request;
  request.url = "ftp://" + host_ + "/";
  // A body-less request to the root only tests the login; ftp:connect fires only on success, but
  // the new host and login are kept either way.
  request.nobody = true;
  if (!Run(std::move(request))->failed()) lang::FireEvent(engine_, "ftp:connect", false, 0, false);
}

void FtpClient::ChangeDir(const std::string& folder) {
  // Nothing happens until a Connect has set host_.
  if (host_.empty()) return;
  // The old folder is saved so a failed change leaves the client where it was, e.g. {pub} with
  // "/etc" tries absolute {etc} and goes back to {pub}.
  std::vector<std::string> before = folder_;
  bool wasAbsolute = absolute_;
  if (folder.starts_with('/')) {
    folder_.clear();
    absolute_ = true;
  }
  AddSegments(folder_, folder);
  TransferRequest request;
  request.url = FolderUrl();
  request.nobody = true;
  std::shared_ptr<Transfer> transfer = Run(std::move(request));
  if (transfer->failed()) {
    folder_ = std::move(before);
    absolute_ = wasAbsolute;
  }
  Report(FtpOperation::ChangeDir, *transfer);
}

void FtpClient::Store(FtpOperation operation, const std::string& local, const std::string& remote, uint64_t from) {
  TransferRequest request;
  request.url = FileUrl(remote);
  request.uploadFile = local;
  request.uploadFrom = from;
  request.ascii = mode_ == FtpMode::Ascii;
  // Byte mode sends TYPE L 8 before the transfer; ASCII mode uses the request's ascii flag.
  if (mode_ == FtpMode::Byte) request.preQuote.push_back("TYPE L 8");
  // A nonzero position asks the server to resume at that byte.
  if (from > 0) request.preQuote.push_back("REST " + std::to_string(from));
  if (progressWindow_ != 0) {
    // The callback holds copies of the engine pointer and window, not the client.
    lang::Engine* engine = &engine_;
    uint32_t window = progressWindow_;
    request.onUploadProgress = [engine, window](uint64_t total, uint64_t sent) {
      host::PostWindowMessage(*engine, window, kFtpProgressMessage, kFtpProgressWParam, FtpProgressLParam(total, sent));
    };
  }
  std::shared_ptr<Transfer> transfer = Run(std::move(request));
  bytesSent_ = transfer->uploaded();
  Report(operation, *transfer);
}

void FtpClient::Upload(const std::string& local, const std::string& remote, std::optional<FtpMode> mode,
                       uint32_t progressWindow) {
  if (host_.empty()) return;
  // A given mode stays for later transfers too.
  if (mode) mode_ = *mode;
  // The size of the local file (0 when it cannot be opened: the upload then fails).
  uint64_t size = 0;
  if (FILE* file = std::fopen(local.c_str(), "rb")) {
    if (fseeko(file, 0, SEEK_END) == 0 && ftello(file) > 0) size = static_cast<uint64_t>(ftello(file));
    std::fclose(file);
  }
  // Stored before Store, which reads it, and kept for later stores such as UploadRestore.
  progressWindow_ = progressWindow;
  TransferRequest allocate;
  allocate.url = FolderUrl();
  allocate.nobody = true;
  // Allocate is reported on its own and the upload runs even if it failed; a 1000-byte file asks
  // ALLO 1001.
  allocate.quote.push_back("ALLO " + std::to_string(size + 1));
  Report(FtpOperation::Allocate, *Run(std::move(allocate)));
  Store(FtpOperation::Upload, local, remote, 0);
}

void FtpClient::UploadRestore(const std::string& local, const std::string& remote, uint64_t position) {
  if (host_.empty()) return;
  Store(FtpOperation::UploadRestore, local, remote, position);
}

FtpClient& Ftp(lang::Engine& engine) {
  FtpState& state = engine.State<FtpState>();
  // One client per engine, made on first use, so host, folder and mode persist between ftp calls.
  if (!state.client) state.client = std::make_unique<FtpClient>(engine);
  return *state.client;
}

}  // namespace net
