// The message bus between engine processes (see MessageBus.h).
#include "platform/MessageBus.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "platform/BusFormat.h"
#include "platform/RuntimeDir.h"

namespace platform {

namespace {

// Post writes at once only when an outbox reaches this size. Otherwise the write waits for the
// zero-interval flush timer, so the small posts of one turn of the loop go out together.
constexpr size_t kBatchBytes = 64 * 1024;        // an outbox this full is written at once
// Checked before a frame is appended, so an outbox may pass this by one frame.
constexpr size_t kMaxOutbox = 32 * 1024 * 1024;  // beyond this a receiver is not keeping up: posts fail
// Limits posted_, both for posts to this engine and for posts read from connections.
constexpr size_t kMaxQueued = 1 << 20;           // posted messages waiting at a receiver
// ReadIncoming grows a connection's input by this much before recv, then shrinks it back to the
// bytes that arrived.
constexpr size_t kReadChunk = 256 * 1024;        // bytes read per turn of the loop and connection
// Checked before each 4096-byte read, so up to 4095 bytes more than this may be held.
constexpr size_t kMaxWindowFile = 1 << 20;

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll waits without end on a negative timeout; a deadline that has passed
// makes poll return at once.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Accepts only digits followed by `extension`, at most 10 digits so the value fits in int64_t,
// with no sign. For example, "1234.lock" gives 1234, while "12a.lock", ".lock" and "0.lock" give
// false.
bool ParsePid(const char* name, const char* extension, int64_t& pid) {
  size_t length = std::strlen(name), extensionLength = std::strlen(extension);
  if (length <= extensionLength || length - extensionLength > 10) return false;
  if (std::strcmp(name + length - extensionLength, extension) != 0) return false;
  int64_t value = 0;
  for (size_t i = 0; i < length - extensionLength; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    value = value * 10 + (name[i] - '0');
  }
  pid = value;
  return value > 0;
}

// A published list: a plain file (never a pipe or a link), at most kMaxWindowFile bytes.
std::vector<BusWindow> ReadWindowFile(const std::string& path, int64_t ownerPid) {
  // O_NOFOLLOW makes open fail on a symbolic link, and O_NONBLOCK keeps open from waiting on a
  // FIFO. The fstat check then leaves `bytes` empty for anything but a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  std::string bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char chunk[4096];
    ssize_t n;
    while (bytes.size() < kMaxWindowFile && (n = ::read(fd, chunk, sizeof chunk)) > 0)
      bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return ParseWindowList(bytes, ownerPid);
}

}  // namespace

// When no runtime folder exists or the folder cannot be made private, this returns with listenFd_
// at -1 and flushTimer_ null: the bus stays closed, and ScheduleFlush does nothing.
MessageBus::MessageBus(std::string folder) : folder_(std::move(folder)), pid_(::getpid()) {
  if (folder_.empty()) {
    std::string runtime = RuntimeFolder();
    if (runtime.empty()) return;
    folder_ = runtime + "bus/";
  }
  if (folder_.back() != '/') folder_ += '/';
  // MakePrivateFolder gets the path without its trailing '/'.
  if (!MakePrivateFolder(folder_.substr(0, folder_.size() - 1))) return;
  flushTimer_ = new QTimer(this);
  flushTimer_->setSingleShot(true);
  flushTimer_->setInterval(0);
  // The flush timer writes every outbox that is not empty.
  connect(flushTimer_, &QTimer::timeout, this, [this] {
    for (auto it = peers_.begin(); it != peers_.end();) {
      int64_t pid = it->first;
      // The next node is reached before WriteSome runs, and the current one is found again by pid.
      // A std::map erase invalidates only the erased node, so dropping this peer leaves the loop
      // intact.
      ++it;  // WriteSome may drop this peer
      auto found = peers_.find(pid);
      if (found != peers_.end() && !found->second.outbox.empty()) WriteSome(pid, found->second);
    }
  });
  // When OpenFiles fails part way, CloseFiles removes the lock file or socket it already made, so
  // isOpen() stays false.
  if (!OpenFiles()) CloseFiles();
}

// Clearing *alive_ tells a Deliver, Handle or WaitForAnswer further up the stack (each holds its
// own copy of the pointer) that the bus is gone, so they return without touching members.
MessageBus::~MessageBus() {
  *alive_ = false;
  // What was posted just before the engine ends (an end task, a last text) still goes.
  if (isOpen()) Flush(1000);
  // Flush waits at most one second before the files are removed.
  CloseFiles();
}

std::string MessageBus::PathOf(int64_t pid, const char* extension) const {
  return folder_ + std::to_string(pid) + extension;
}

bool MessageBus::OpenFiles() {
  std::string lockPath = PathOf(pid_, ".lock");
  // Up to three tries to hold the lock on the file that lockPath still names.
  for (int attempt = 0; attempt < 3 && lockFd_ < 0; ++attempt) {
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // The file is named by this process id, so no other live process uses it; a conflict means a
    // second bus of this process in this folder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // a bus of this very process holds it
      ::close(fd);
      return false;
    }
    // Someone who found the file unlocked a moment ago may have removed it: the
    // lock must be on the file that bears the name.
    struct stat held {}, named {};
    // Alive in another engine may have unlinked the file between open and flock. The device and
    // inode of the open descriptor are compared with what the path names now; on a mismatch the
    // lock is on a nameless file, so the loop opens again.
    if (::fstat(fd, &held) == 0 && ::stat(lockPath.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      lockFd_ = fd;
    } else {
      ::close(fd);
    }
  }
  // After three mismatches the bus stays closed.
  if (lockFd_ < 0) return false;

  std::string socketPath = PathOf(pid_, ".sock");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL; a folder path that is too long leaves the bus
  // closed.
  if (socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ::unlink(socketPath.c_str());  // left by an ended process of the same id
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return false;
  }
  ::chmod(socketPath.c_str(), 0600);
  listenFd_ = fd;
  // The read notifier runs Accept from the event loop for each pending connection.
  listening_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(listening_, &QSocketNotifier::activated, this, [this] { Accept(); });
  // An empty list is published, so PID.win exists from the start and published_ is cleared.
  Publish({});
  return true;
}

// Each resource is released only if it was made, so this can run after a failed OpenFiles and
// again from the destructor.
void MessageBus::CloseFiles() {
  for (auto& [fd, connection] : incoming_) {
    delete connection.readable;
    ::close(fd);
  }
  incoming_.clear();
  for (auto& [pid, peer] : peers_) {
    delete peer.writable;
    ::close(peer.fd);
  }
  peers_.clear();
  // The socket and the window list are removed while the lock is still held; the lock file is
  // unlinked before its descriptor closes.
  if (listenFd_ >= 0) {
    delete listening_;
    listening_ = nullptr;
    ::close(listenFd_);
    ::unlink(PathOf(pid_, ".sock").c_str());
    ::unlink(PathOf(pid_, ".win").c_str());
    listenFd_ = -1;
  }
  if (lockFd_ >= 0) {
    ::unlink(PathOf(pid_, ".lock").c_str());
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

// A live engine holds LOCK_EX, so a non-blocking shared lock fails with EWOULDBLOCK. Getting the
// lock, or any other error, counts as ended. A lock file that cannot be opened counts as ended and
// removes nothing.
bool MessageBus::Alive(int64_t pid) {
  if (pid == pid_) return isOpen();
  int fd = ::open(PathOf(pid, ".lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool alive = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (!alive) RemoveFilesOf(pid);  // its owner ended: nobody may trust what it left
  ::close(fd);
  return alive;
}

// The lock file goes last, so a pid stays listed by LiveEngines while its other files remain.
void MessageBus::RemoveFilesOf(int64_t pid) {
  ::unlink(PathOf(pid, ".sock").c_str());
  ::unlink(PathOf(pid, ".win").c_str());
  ::unlink(PathOf(pid, ".lock").c_str());
}

// published_ is kept even on a closed bus, so Windows() still returns this engine's own list.
void MessageBus::Publish(const std::vector<BusWindow>& windows) {
  published_ = windows;
  if (!isOpen()) return;
  std::string bytes = WindowListText(windows);
  std::string path = PathOf(pid_, ".win"), temporary = path + ".new";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << bytes;
    // A failed write leaves the previous PID.win in place.
    if (!file) return;
  }
  ::rename(temporary.c_str(), path.c_str());  // readers see the old list or the new one, whole
}

// Names are collected before closedir, and only then checked with Alive, because Alive may unlink
// entries of the folder being read.
std::vector<int64_t> MessageBus::LiveEngines() {
  std::vector<int64_t> pids;
  if (!isOpen()) return pids;
  DIR* dir = ::opendir(folder_.c_str());
  if (!dir) return pids;
  std::vector<int64_t> found;
  while (dirent* entry = ::readdir(dir)) {
    int64_t pid = 0;
    if (ParsePid(entry->d_name, ".lock", pid) && pid != pid_) found.push_back(pid);
  }
  ::closedir(dir);
  for (int64_t pid : found)
    if (Alive(pid)) pids.push_back(pid);
  return pids;
}

// Own windows come first, then those of each live engine in folder order; an unreadable list adds
// none.
std::vector<BusWindow> MessageBus::Windows() {
  std::vector<BusWindow> windows = published_;
  for (int64_t pid : LiveEngines()) {
    std::vector<BusWindow> theirs = ReadWindowFile(PathOf(pid, ".win"), pid);
    windows.insert(windows.end(), theirs.begin(), theirs.end());
  }
  return windows;
}

size_t MessageBus::Pending(int64_t pid) const {
  auto it = peers_.find(pid);
  return it == peers_.end() ? 0 : it->second.outbox.size();
}

// Sending side ---------------------------------------------------------------

MessageBus::Peer* MessageBus::Connect(int64_t pid) {
  // An existing connection is reused; otherwise this connects to PID.sock.
  auto it = peers_.find(pid);
  if (it != peers_.end()) return &it->second;
  // A pid of 0 or below never names an engine.
  if (!isOpen() || pid <= 0) return nullptr;
  std::string path = PathOf(pid, ".sock");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return nullptr;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    // A failed connect gives nothing; Alive then decides whether the receiver's files are left
    // over.
    Alive(pid);  // removes the files of an engine that ended
    return nullptr;
  }
  // A peers_ entry exists only for a connected socket.
  Peer& peer = peers_[pid];
  peer.fd = fd;
  peer.writable = new QSocketNotifier(fd, QSocketNotifier::Write, this);
  // The write notifier starts disabled; WriteSome enables it only when send would block. A socket
  // with room would otherwise fire it on every turn of the loop.
  peer.writable->setEnabled(false);
  connect(peer.writable, &QSocketNotifier::activated, this, [this, pid] {
    auto found = peers_.find(pid);
    if (found != peers_.end()) WriteSome(pid, found->second);
  });
  return &peer;
}

// deleteLater because this can run inside the notifier's own activated slot. The notifier is
// disabled so it does not fire again before deletion.
void MessageBus::DropPeer(int64_t pid) {
  auto it = peers_.find(pid);
  if (it == peers_.end()) return;
  it->second.writable->deleteLater();
  it->second.writable->setEnabled(false);
  ::close(it->second.fd);
  peers_.erase(it);
}

// Writes as much of the outbox as the socket takes now; the rest waits for the
// socket to become writable. False when the receiver is gone.
bool MessageBus::WriteSome(int64_t pid, Peer& peer) {
  // Sent bytes are erased from the front of the outbox until it is empty or send stops.
  while (!peer.outbox.empty()) {
    ssize_t n = ::send(peer.fd, peer.outbox.data(), peer.outbox.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      peer.outbox.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The socket is full: the rest stays in the outbox and the notifier calls this again once it
    // is writable.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      peer.writable->setEnabled(true);
      return true;
    }
    // Zero bytes or any other error: the connection and its outbox are dropped, and `peer` no
    // longer exists, so a caller must not use it after false.
    DropPeer(pid);
    return false;
  }
  peer.writable->setEnabled(false);
  return true;
}

// Single-shot with interval 0: every post made during the current turn of the loop is written by
// one timeout.
void MessageBus::ScheduleFlush() {
  if (flushTimer_ && !flushTimer_->isActive()) flushTimer_->start();
}

bool MessageBus::Post(int64_t pid, const BusMessage& message) {
  if (pid == pid_) {
    // A post to this engine skips the socket and is queued with fd -1, so no answer is ever sent
    // for it.
    if (!isOpen() || posted_.size() >= kMaxQueued) return false;
    BusMessage own = message;
    own.kind = BusKind::kPost;
    posted_.push_back({-1, std::move(own)});
    ScheduleDeliver();
    return true;
  }
  Peer* peer = Connect(pid);
  if (!peer) return false;
  // A full outbox refuses the message without dropping the connection.
  if (peer->outbox.size() > kMaxOutbox) return false;
  BusMessage posted = message;
  posted.kind = BusKind::kPost;
  // Posts cross the bus without their text.
  posted.text.clear();
  EncodeFrame(posted, peer->outbox);
  // The result is false only when WriteSome finds the receiver gone.
  if (peer->outbox.size() >= kBatchBytes) return WriteSome(pid, *peer);
  ScheduleFlush();
  return true;
}

// Only peers with pending bytes are polled. This returns when every outbox is empty or the
// deadline passes. With Flush(0), poll returns at once; whatever is ready is written once, then
// the time check returns.
void MessageBus::Flush(int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<int64_t> pids;
    for (auto& [pid, peer] : peers_) {
      if (peer.outbox.empty()) continue;
      fds.push_back({peer.fd, POLLOUT, 0});
      pids.push_back(pid);
    }
    if (fds.empty()) return;
    int left = RemainingMs(deadline);
    // A poll that fails or times out with time still left (such as on EINTR) loops again.
    if (::poll(fds.data(), fds.size(), left) <= 0 && left == 0) return;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      auto it = peers_.find(pids[i]);
      if (it != peers_.end()) WriteSome(pids[i], it->second);
    }
    if (RemainingMs(deadline) == 0) return;
  }
}

// Asking this engine runs the handler directly and at once, ahead of anything queued.
std::optional<BusAnswer> MessageBus::Ask(int64_t pid, BusMessage message, int timeoutMs) {
  if (pid == pid_) {
    if (!handler_) return std::nullopt;
    return handler_(message);
  }
  Peer* peer = Connect(pid);
  if (!peer) return std::nullopt;
  // Serial 0 is never used: after the counter wraps to 0, the question takes 1 and the counter
  // goes on from 2.
  message.serial = nextSerial_++;
  if (message.serial == 0) message.serial = nextSerial_++;
  message.text.clear();
  EncodeFrame(message, peer->outbox);
  // What the socket does not take now is written by WaitForAnswer on POLLOUT.
  if (!WriteSome(pid, *peer)) return std::nullopt;
  return WaitForAnswer(pid, message.serial, timeoutMs);
}

std::optional<BusAnswer> MessageBus::WaitForAnswer(int64_t pid, uint32_t serial, int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::shared_ptr<bool> alive = alive_;
  for (;;) {
    auto it = peers_.find(pid);
    if (it == peers_.end()) return std::nullopt;
    std::vector<pollfd> fds;
    short events = POLLIN;
    if (!it->second.outbox.empty()) events |= POLLOUT;
    fds.push_back({it->second.fd, events, 0});
    // The listening socket and every incoming connection are polled as well, so questions to this
    // engine are served while it waits.
    fds.push_back({listenFd_, POLLIN, 0});
    for (auto& [fd, connection] : incoming_) fds.push_back({fd, POLLIN, 0});
    int left = RemainingMs(deadline);
    int ready = ::poll(fds.data(), fds.size(), left);
    // Only EINTR and time-outs keep waiting, and only until the deadline.
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready <= 0) {
      if (RemainingMs(deadline) == 0) return std::nullopt;
      continue;
    }
    if (fds[0].revents & POLLOUT) {
      if (!WriteSome(pid, it->second)) return std::nullopt;
      it = peers_.find(pid);
      if (it == peers_.end()) return std::nullopt;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      ssize_t n = ::recv(it->second.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      // recv returning 0 means the receiver closed the connection.
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        DropPeer(pid);
        return std::nullopt;
      }
      if (n > 0) {
        it->second.input.append(buffer, static_cast<size_t>(n));
        std::vector<BusMessage> frames;
        // A stream that does not decode drops the connection. Frames other than the awaited
        // answer, such as an answer to an earlier question that timed out, are discarded.
        if (!DecodeFrames(it->second.input, frames)) {
          DropPeer(pid);
          return std::nullopt;
        }
        for (BusMessage& frame : frames)
          if (frame.kind == BusKind::kAnswer && frame.serial == serial) return BusAnswer{frame.wParam, frame.text};
      }
    }
    // Questions to this engine are served while it waits: two engines asking each
    // other at once both get their answers.
    if (fds[1].revents & POLLIN) Accept();
    // Index 0 is the peer and 1 is the listening socket; the rest are incoming connections.
    for (size_t i = 2; i < fds.size(); ++i)
      if (fds[i].revents && !ReadIncoming(fds[i].fd)) CloseIncoming(fds[i].fd);
    // Only questions are handled here; posts stay queued for the event loop.
    DeliverQuestions();
    // Checked after the handlers have run: a destroyed bus means returning before any member is
    // touched.
    if (!*alive) return std::nullopt;
    if (!posted_.empty()) ScheduleDeliver();  // posts read meanwhile wait for the loop
  }
}

// Receiving side ---------------------------------------------------------------

void MessageBus::Accept() {
  // Accepts until accept4 fails (no connection pending), so one activation takes every pending
  // connection.
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the uid and pid of the connecting process.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
      ::close(fd);  // another user's process
      continue;
    }
    // Keyed by descriptor; CloseIncoming erases the entry, so a reused number starts fresh.
    Incoming& connection = incoming_[fd];
    connection.fd = fd;
    connection.pid = peer.pid;
    connection.readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    // Messages are delivered right after each read, not through ScheduleDeliver.
    connect(connection.readable, &QSocketNotifier::activated, this, [this, fd] {
      if (!ReadIncoming(fd)) CloseIncoming(fd);
      Deliver();
    });
  }
}

// An fd no longer in incoming_ was already closed, so this returns true to avoid a second close.
bool MessageBus::ReadIncoming(int fd) {
  auto it = incoming_.find(fd);
  if (it == incoming_.end()) return true;
  std::string& input = it->second.input;
  size_t start = input.size();
  // recv writes straight into the string. For example, 100 bytes of a partial frame grow to 100 +
  // 262144, and a recv of 500 shrinks the string to 600.
  input.resize(start + kReadChunk);
  ssize_t n = ::recv(fd, input.data() + start, kReadChunk, MSG_DONTWAIT);
  input.resize(start + (n > 0 ? static_cast<size_t>(n) : 0));
  if (n == 0) return false;
  // Only EAGAIN, EWOULDBLOCK and EINTR keep the connection; any other error closes it.
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  std::vector<BusMessage>& frames = decoded_;
  frames.clear();
  // Frames decoded before a stream error are still queued; the false result then closes the
  // connection.
  bool sound = DecodeFrames(input, frames);
  for (BusMessage& frame : frames) {
    if (frame.kind == BusKind::kPost) {
      // Answers arriving on an incoming connection are ignored.
      if (posted_.size() < kMaxQueued) posted_.push_back({fd, std::move(frame)});  // else lost, as from a full queue
    }
    else if (frame.kind != BusKind::kAnswer)
      questions_.push_back({fd, std::move(frame)});
  }
  return sound;
}

// The connection's pending messages stay queued, and a kSenderGone post follows them.
void MessageBus::CloseIncoming(int fd) {
  auto it = incoming_.find(fd);
  if (it == incoming_.end()) return;
  it->second.readable->setEnabled(false);
  it->second.readable->deleteLater();
  ::close(fd);
  BusMessage gone;
  gone.kind = BusKind::kSenderGone;
  // Carries the sender's pid, cut to 32 bits.
  gone.wParam = static_cast<uint32_t>(it->second.pid);
  incoming_.erase(it);
  posted_.push_back({-1, std::move(gone)});
  ScheduleDeliver();
  // Messages already read from it are still delivered; their answers go nowhere.
  auto forget = [fd](Queued& queued) {
    if (queued.fd == fd) queued.fd = -1;
  };
  questions_.each(forget);
  posted_.each(forget);
}

void MessageBus::Handle(Queued& queued) {
  BusAnswer answer;
  std::shared_ptr<bool> alive = alive_;
  if (handler_) answer = handler_(queued.message);
  if (!*alive) return;  // the handler ended the engine and its bus
  // No answer goes out for posts, for messages of this engine (fd -1) or for connections closed
  // meanwhile.
  if (queued.message.kind == BusKind::kPost || queued.fd < 0 || incoming_.count(queued.fd) == 0) return;
  BusMessage reply;
  reply.kind = BusKind::kAnswer;
  reply.serial = queued.message.serial;
  reply.wParam = answer.value;
  reply.text = std::move(answer.text);
  std::string bytes;
  EncodeFrame(reply, bytes);
  ssize_t n = ::send(queued.fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  // One non-blocking send: when the socket takes less than the whole frame, the answer is not
  // retried.
  if (n != static_cast<ssize_t>(bytes.size())) CloseIncoming(queued.fd);  // a part of a frame would garble the rest
}

// Delivers the queued messages in order, questions first. A handler that runs a
// nested loop may deliver the following ones itself; order is kept, since each
// message is taken off the queue before it is handled.
void MessageBus::Deliver() {
  // Cleared first, so a handler that posts to this engine schedules another Deliver.
  deliverScheduled_ = false;
  std::shared_ptr<bool> alive = alive_;
  while (!questions_.empty() || !posted_.empty()) {
    // Questions are checked again before each message, so a question read during a handler is
    // served before the next post.
    Queued queued = questions_.empty() ? posted_.take_front() : questions_.take_front();
    Handle(queued);
    if (!*alive) return;
  }
}

// At most one Deliver is waiting in the event queue at a time.
void MessageBus::ScheduleDeliver() {
  if (deliverScheduled_) return;
  deliverScheduled_ = true;
  // The queued connection runs Deliver on a later turn of the event loop, not inside the caller.
  QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
}

// Used inside WaitForAnswer: only questions are handled, and posts keep their place for Deliver.
void MessageBus::DeliverQuestions() {
  std::shared_ptr<bool> alive = alive_;
  while (!questions_.empty()) {
    Queued queued = questions_.take_front();
    Handle(queued);
    if (!*alive) return;
  }
}

}  // namespace platform
