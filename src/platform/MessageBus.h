// The message bus between the engine processes of one user: window messages
// (posted or sent) and questions about windows travel from one engine to another,
// with no daemon.
//
// Every engine owns three files in a private folder (mode 0700) under the runtime
// folder, named by its process id: "PID.lock" (held with flock(2) for the life of
// the bus, so a killed engine is recognised by anyone who can take the lock),
// "PID.sock" (a listening Unix stream socket) and "PID.win" (the published list of
// its windows). Whoever finds an engine dead removes its files. Another user can
// neither list the folder nor connect to the sockets (and a connection from another
// user id is refused anyway).
//
// Messages are addressed by window handle; an engine window's handle carries its
// process id (BusFormat.h), so a message finds its engine without a look-up.
//
// Posted messages go into a per-receiver outbox written without blocking, in
// batches; they arrive in posting order and are handed to the receiver's handler
// on its GUI thread. A sent message or a question waits for its answer with a
// time-out; while it waits, questions and sent messages addressed to this engine
// are answered, so two engines that send to each other at once do not wait on
// each other.
#pragma once
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/BusFormat.h"

class QSocketNotifier;
class QTimer;

namespace platform {

class MessageBus : public QObject {
 public:
  // Handles a message or a question addressed to one of this engine's windows, on
  // the GUI thread; the result answers sent messages and questions.
  using Handler = std::function<BusAnswer(const BusMessage&)>;

  // A bus in `folder` (ending with "/"); the default is "bus/" in the runtime
  // folder. Not open when the folder is not private or this process already has a
  // bus there.
  explicit MessageBus(std::string folder = {});
  ~MessageBus() override;
  MessageBus(const MessageBus&) = delete;
  MessageBus& operator=(const MessageBus&) = delete;

  bool isOpen() const { return listenFd_ >= 0; }
  int64_t pid() const { return pid_; }
  const std::string& folder() const { return folder_; }

  void SetHandler(Handler handler) { handler_ = std::move(handler); }

  // Replaces this engine's published windows.
  void Publish(const std::vector<BusWindow>& windows);
  // The published windows of every live engine, this one first; what dead engines
  // left is removed on the way.
  std::vector<BusWindow> Windows();
  // The process ids of the live engines other than this one.
  std::vector<int64_t> LiveEngines();

  // Posts to the engine `pid` (this engine too); false when it cannot be reached
  // or its outbox is full.
  bool Post(int64_t pid, const BusMessage& message);
  // Sends a message or a question and waits at most `timeoutMs` for the answer;
  // nothing when the receiver is gone, hung or too slow.
  std::optional<BusAnswer> Ask(int64_t pid, BusMessage message, int timeoutMs);
  // Writes what the outboxes hold, waiting at most `timeoutMs` in all.
  void Flush(int timeoutMs);

  // Bytes waiting in the outbox for `pid` (tests and the benchmark).
  size_t Pending(int64_t pid) const;

 private:
  struct Peer {
    int fd = -1;
    std::string outbox;          // frames not yet written
    std::string input;           // unparsed bytes of answers
    QSocketNotifier* writable = nullptr;
  };
  struct Incoming {
    int fd = -1;
    int64_t pid = 0;  // the connecting process
    std::string input;
    QSocketNotifier* readable = nullptr;
  };
  struct Queued {
    int fd;  // the connection to answer on
    BusMessage message;
  };
  // First in, first out, in one block that keeps its room between bursts (a text
  // arrives as tens of thousands of messages).
  struct Fifo {
    std::vector<Queued> items;
    size_t head = 0;
    bool empty() const { return head == items.size(); }
    size_t size() const { return items.size() - head; }
    void push_back(Queued queued) { items.push_back(std::move(queued)); }
    Queued take_front() {
      Queued queued = std::move(items[head++]);
      if (head == items.size()) {
        items.clear();
        head = 0;
      } else if (head >= 4096 && head * 2 >= items.size()) {
        items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(head));
        head = 0;
      }
      return queued;
    }
    template <typename F>
    void each(F f) {
      for (size_t i = head; i < items.size(); ++i) f(items[i]);
    }
  };

  bool OpenFiles();
  void CloseFiles();
  bool Alive(int64_t pid);
  void RemoveFilesOf(int64_t pid);
  std::string PathOf(int64_t pid, const char* extension) const;

  Peer* Connect(int64_t pid);
  void DropPeer(int64_t pid);
  bool WriteSome(int64_t pid, Peer& peer);
  void ScheduleFlush();

  void Accept();
  // Reads what a connection holds into the queues; false when it closed.
  bool ReadIncoming(int fd);
  void CloseIncoming(int fd);
  void Deliver();
  void ScheduleDeliver();
  void DeliverQuestions();
  void Handle(Queued& queued);
  // Waits for the answer `serial` from `peer`, serving questions meanwhile.
  std::optional<BusAnswer> WaitForAnswer(int64_t pid, uint32_t serial, int timeoutMs);

  std::string folder_;
  int64_t pid_ = 0;
  int lockFd_ = -1;
  int listenFd_ = -1;
  QSocketNotifier* listening_ = nullptr;
  QTimer* flushTimer_ = nullptr;
  Handler handler_;
  std::vector<BusWindow> published_;
  std::map<int64_t, Peer> peers_;
  std::map<int, Incoming> incoming_;
  Fifo posted_;     // posted messages, in arrival order
  Fifo questions_;  // sent messages and questions, served first
  std::vector<BusMessage> decoded_;  // frames of one read, reused
  uint32_t nextSerial_ = 1;
  bool deliverScheduled_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
