// Window messages between engines, on the receiving side and the engine's windows
// on the bus (see ExternReceive.h).
#include "host/ExternReceive.h"

#include <pthread.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <span>

#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"
#include "lang/Result.h"

namespace host {

namespace {

using platform::BusAnswer;
using platform::BusKind;
using platform::BusMessage;

// Keeps the published list in step with the windows' titles and life.
class WindowWatcher : public QObject {
 public:
  // Installed as the event filter of every form joined to the bus. It holds the engine by
  // reference, and ExternState's destructor deletes it.
  explicit WindowWatcher(lang::Engine& engine) : engine_(engine) {}

 protected:
  // Republishes on a title or native id change, on show, and on reparenting, which can make a form
  // top-level or stop it being one. It never swallows an event, since it returns the base class
  // result.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::WindowTitleChange:
      case QEvent::WinIdChange:
      case QEvent::Show:
      case QEvent::ParentChange:
        PublishWindows(engine_);
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  lang::Engine& engine_;
};

// This process's id (the C library asks the kernel every time), made again in a
// child after fork.
int64_t OwnPid() {
  // The lambda runs once, on the first call. The fork handler it registers rewrites the cached
  // value in the child, whose pid differs from the parent's.
  static int64_t pid = [] {
    ::pthread_atfork(nullptr, nullptr, [] { pid = ::getpid(); });
    return static_cast<int64_t>(::getpid());
  }();
  return pid;
}

std::string Text(const QString& text) { return text.toLocal8Bit().toStdString(); }

// The display's own id of a top-level form on X11, 0 elsewhere.
uint32_t NativeId(const TrazIvorizWin& form) {
  if (QGuiApplication::platformName() != "xcb" || !form.isWindow()) return 0;
  return static_cast<uint32_t>(form.internalWinId());
}

std::string ExecutablePath() {
  char path[4096];
  // readlink does not terminate its text, so the returned length builds the string. A failure
  // gives an empty path, and a path longer than the buffer is cut short.
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// --- the receive state --------------------------------------------------------

void ReceiveText(lang::Engine& engine, ExternState& state, uint32_t wParam, uint32_t lParam) {
  // sender holds the transfer state: 0 means idle, and any other value is the handle of the sender
  // being listened to. Only a start message leaves the idle state.
  if (state.sender == 0) {
    if (lParam == kTransferStart) {
      state.sender = wParam;
      state.text.clear();
    }
    return;  // characters without a start are ignored
  }
  if (wParam != state.sender) return;  // another sender while a transfer is under way
  if (lParam == kTransferFinish) {
    // remoteHandle keeps the sender for the script after the transfer ends, whether by this finish
    // or by the cut-off below.
    state.remoteHandle = state.sender;
    state.sender = 0;
    lang::FireEvent(engine, "extern:received", false, 0, false);
    return;
  }
  // Once the limit is reached, the next character ends the transfer silently. That character is
  // dropped, and the text keeps the characters received so far.
  if (state.text.size() >= kMaxReceivedText) {  // cut off, without an event
    state.remoteHandle = state.sender;
    state.sender = 0;
    return;
  }
  // Only the low byte counts: a second start from the same sender appends 0xE8,
  // and a byte 0 leaves the text as it is.
  char byte = static_cast<char>(lParam & 0xFF);
  if (byte != 0) state.text += byte;
}

void ReceiveNumbers(lang::Engine& engine, ExternState& state, uint32_t wParam, uint32_t lParam) {
  // Each parameter carries two 16-bit numbers, low half first: wParam 0x00020001 and lParam
  // 0x00040003 give {1, 2, 3, 4}.
  state.numbers = {static_cast<uint16_t>(wParam & 0xFFFF), static_cast<uint16_t>(wParam >> 16),
                   static_cast<uint16_t>(lParam & 0xFFFF), static_cast<uint16_t>(lParam >> 16)};
  lang::FireEvent(engine, "extern:received:num", false, 0, false);
}

// Destroys the main window and ends the loop with exit code 0; the exit sequence
// of the engine follows.
void EndTask(lang::Engine& engine) {
  WindowTable& windows = Windows(engine);
  // Hiding happens now and the exit is queued, so the handler that delivered the message returns
  // before the loop stops.
  if (windows.Exists(0)) windows.at(0).form->hide();
  if (QCoreApplication::instance())
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// What handling a message needs, looked up once per engine rather than per message.
struct Receiver {
  // Holds references only: a Receiver must not outlive the engine whose table and state it names.
  lang::Engine& engine;
  WindowTable& windows;
  ExternState& state;
};

struct MessageRow {
  uint32_t message;
  // Each handler is reached only after HandleMessage has checked that the index exists, so it may
  // call windows.at(index) directly.
  void (*handle)(Receiver& r, int index, uint32_t wParam, uint32_t lParam);
};

// The window messages every script window understands; any other is ignored.
constexpr MessageRow kMessages[] = {
    {kCloseMessage, [](Receiver& r, int index, uint32_t, uint32_t) { r.windows.at(index).form->close(); }},
    {kTextTransferMessage, [](Receiver& r, int, uint32_t w, uint32_t l) { ReceiveText(r.engine, r.state, w, l); }},
    {kEndTaskMessage, [](Receiver& r, int, uint32_t, uint32_t) { EndTask(r.engine); }},
    {kNumbersMessage, [](Receiver& r, int, uint32_t w, uint32_t l) { ReceiveNumbers(r.engine, r.state, w, l); }},
};

uint32_t HandleMessage(Receiver& r, int index, uint32_t message, uint32_t wParam, uint32_t lParam) {
  // A message for a window that no longer exists is dropped with 0 before any handler runs.
  if (!r.windows.Exists(index)) return 0;
  for (const MessageRow& row : kMessages)
    if (row.message == message) {
      row.handle(r, index, wParam, lParam);
      // The result is 1 for any message listed in kMessages and 0 otherwise; handlers return
      // nothing.
      return 1;
    }
  return 0;
}

int IndexOf(const WindowTable& windows, uint32_t handle) {
  // Handles of another process, non-engine handles and handles of free slots all give -1, which
  // callers treat as not local.
  if (!platform::IsEngineHandle(handle) || platform::HandleProcess(handle) != (OwnPid() & 0x3FFFFF)) return -1;
  int index = platform::HandleIndex(handle);
  return windows.Exists(index) ? index : -1;
}

// --- questions about this engine's windows ------------------------------------

BusAnswer Flag(bool value) { return {value ? 1u : 0u, {}}; }

BusAnswer Position(TrazIvorizWin& form) {
  QRect frame = form.frameGeometry();
  // A top-level form reports its frame's corner. A child reports the global position of its own
  // origin, since its geometry is relative to its parent.
  QPoint topLeft = form.isWindow() ? frame.topLeft() : form.mapToGlobal(QPoint(0, 0));
  // The answer is four numbers joined by "^^": a window at 10,20 of 300 by 200 gives
  // "10^^20^^300^^200".
  return {1, lang::IntegerText(topLeft.x()) + "^^" + lang::IntegerText(topLeft.y()) + "^^" +
                 lang::IntegerText(frame.width()) + "^^" + lang::IntegerText(frame.height())};
}

BusAnswer Activate(TrazIvorizWin& form) {
  QWidget* top = form.window();
  // Activation acts on the form's top-level window, restoring it first when it is minimized.
  if (top->isMinimized()) top->showNormal();
  top->raise();
  top->activateWindow();
  return {1, {}};
}

BusAnswer WindowAt(lang::Engine& engine, uint32_t x, uint32_t y) {
  // The coordinates travel as unsigned words and are cast back to signed, so negative screen
  // positions survive.
  QPoint point(static_cast<int32_t>(x), static_cast<int32_t>(y));
  WindowTable& windows = Windows(engine);
  // Children before their parents: the innermost script window at the point.
  for (int index = windows.countBound - 1; index >= 0; --index) {
    if (!windows.Exists(index)) continue;
    TrazIvorizWin* form = windows.at(index).form;
    if (!form->isVisible()) continue;
    // The rectangle is the client area in global coordinates, without the frame, unlike the one
    // Position reports.
    QRect area(form->mapToGlobal(QPoint(0, 0)), form->size());
    if (area.contains(point)) return {WindowHandle(index), {}};
  }
  return {0, {}};
}

BusAnswer Answer(lang::Engine& engine, int index, WindowQuestion question, uint32_t wParam, uint32_t lParam) {
  // kWindowAt asks about a point rather than a window, so it is answered even when the target
  // handle is not local.
  if (question == WindowQuestion::kWindowAt) return WindowAt(engine, wParam, lParam);
  // Any other question about an unknown handle gets a default-constructed BusAnswer.
  if (index < 0) return {};
  TrazIvorizWin& form = *Windows(engine).at(index).form;
  switch (question) {
    case WindowQuestion::kExists: return Flag(true);
    case WindowQuestion::kTitle: return {1, Text(form.windowTitle())};
    case WindowQuestion::kVisible: return Flag(form.isVisible());
    // Like activation, the minimized state is that of the top-level window, so a child reports its
    // container's state.
    case WindowQuestion::kIconic: return Flag(form.window()->isMinimized());
    case WindowQuestion::kEnabled: return Flag(form.isEnabled());
    case WindowQuestion::kPos: return Position(form);
    case WindowQuestion::kModule: return {1, ExecutablePath()};
    case WindowQuestion::kActivate: return Activate(form);
    case WindowQuestion::kOpenIcon:
      if (form.window()->isMinimized()) form.window()->showNormal();
      return {1, {}};
    case WindowQuestion::kClassName: return {1, "TrazIvorizWin"};
    case WindowQuestion::kWindowAt: break;
  }
  return {};
}

// A transfer whose sender ended can never finish: it is abandoned (the text
// received so far stays readable), so that later senders are served.
BusAnswer SenderGone(ExternState& state, uint32_t pid) {
  // The ended process's pid arrives in wParam. Only a transfer whose sender is an engine handle of
  // that process is reset.
  if (state.sender != 0 && platform::IsEngineHandle(state.sender) &&
      platform::HandleProcess(state.sender) == (pid & 0x3FFFFF))
    state.sender = 0;
  return {};
}

BusAnswer Receive(Receiver& r, const BusMessage& message) {
  // A sender-gone notice names a process rather than a window, so it is handled before any target
  // lookup.
  if (message.kind == BusKind::kSenderGone) return SenderGone(r.state, message.wParam);
  int index = IndexOf(r.windows, message.target);
  // Questions are passed on even with index -1, so kWindowAt works for any target and other
  // questions get the default answer.
  if (message.kind == BusKind::kQuestion)
    return Answer(r.engine, index, static_cast<WindowQuestion>(message.message), message.wParam, message.lParam);
  // Posted and sent messages need a local window; otherwise a default answer goes back.
  if (index < 0) return {};
  return {HandleMessage(r, index, message.message, message.wParam, message.lParam), {}};
}

}  // namespace

ExternState::~ExternState() {
  // Deleting the watcher also ends the destroyed connections whose context it is, so no
  // PublishWindows runs for forms destroyed afterwards.
  delete watcher;
  bus.reset();
}

platform::MessageBus* Bus(lang::Engine& engine) {
  ExternState& state = Extern(engine);
  // The bus is tried once per engine. After a failed open, busTried stays set and later calls
  // return null without retrying. Before a QCoreApplication exists, nothing is tried.
  if (!state.busTried && QCoreApplication::instance()) {
    state.busTried = true;
    auto bus = std::make_unique<platform::MessageBus>();
    if (bus->isOpen()) {
      // The handler captures a Receiver built now, so the window table and state are looked up
      // once rather than per message.
      bus->SetHandler([r = Receiver{engine, Windows(engine), state}](const BusMessage& message) mutable {
        return Receive(r, message);
      });
      state.bus = std::move(bus);
    }
  }
  return state.bus.get();
}

uint32_t WindowHandle(int index) { return platform::EngineHandle(OwnPid(), index); }

int LocalWindowIndex(lang::Engine& engine, uint32_t handle) { return IndexOf(Windows(engine), handle); }

void ConnectToBus(lang::Engine& engine, TrazIvorizWin& form) {
  ExternState& state = Extern(engine);
  if (!Bus(engine)) return;
  // A single watcher serves every form and is created on the first connection.
  if (!state.watcher) state.watcher = new WindowWatcher(engine);
  form.installEventFilter(state.watcher);
  QObject::connect(&form, &QObject::destroyed, state.watcher, [&engine] { PublishWindows(engine); });
  // Publishing at once puts the new form on the list before any of its events arrive.
  PublishWindows(engine);
}

void PublishWindows(lang::Engine& engine) {
  platform::MessageBus* bus = Extern(engine).bus.get();
  // Publishing never opens a bus itself; without one it does nothing.
  if (!bus) return;
  WindowTable& windows = Windows(engine);
  std::vector<platform::BusWindow> list;
  // Only top-level forms are listed, each with its engine handle, native id and title.
  for (int index = 0; index < windows.countBound; ++index) {
    if (!windows.Exists(index) || !windows.at(index).form->isWindow()) continue;
    TrazIvorizWin& form = *windows.at(index).form;
    list.push_back({WindowHandle(index), NativeId(form), Text(form.windowTitle())});
  }
  bus->Publish(list);
}

std::vector<platform::BusWindow> EngineWindows(lang::Engine& engine) {
  platform::MessageBus* bus = Bus(engine);
  // With a bus, the list is what the bus reports. Without one, it holds this engine's own
  // top-level forms, built the way PublishWindows builds them.
  if (bus) return bus->Windows();
  std::vector<platform::BusWindow> list;
  WindowTable& windows = Windows(engine);
  for (int index = 0; index < windows.countBound; ++index)
    if (windows.Exists(index) && windows.at(index).form->isWindow())
      list.push_back({WindowHandle(index), NativeId(*windows.at(index).form),
                      Text(windows.at(index).form->windowTitle())});
  return list;
}

bool PostWindowMessage(lang::Engine& engine, uint32_t handle, uint32_t message, uint32_t wParam, uint32_t lParam) {
  if (!platform::IsEngineHandle(handle)) return false;
  BusMessage posted{BusKind::kPost, 0, handle, message, wParam, lParam, {}};
  // With a bus, even a handle of this process is posted through the bus, to the handle's process.
  if (platform::MessageBus* bus = Bus(engine)) return bus->Post(platform::HandleProcess(handle), posted);
  // Without a bus the engine still reaches its own windows, later, as a post does.
  if (LocalWindowIndex(engine, handle) < 0 || !QCoreApplication::instance()) return false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&engine, handle, message, wParam, lParam] {
        // The index is looked up again when the queued call runs, since the window may have gone
        // in the meantime.
        int index = LocalWindowIndex(engine, handle);
        if (index >= 0) HandleWindowMessage(engine, index, message, wParam, lParam);
      },
      Qt::QueuedConnection);
  // true here means queued, not handled.
  return true;
}

std::optional<uint32_t> SendWindowMessage(lang::Engine& engine, uint32_t handle, uint32_t message, uint32_t wParam,
                                          uint32_t lParam) {
  if (!platform::IsEngineHandle(handle)) return std::nullopt;
  int index = LocalWindowIndex(engine, handle);
  // Local windows are handled at once without the bus, and the handler's result is the answer.
  if (index >= 0) return HandleWindowMessage(engine, index, message, wParam, lParam);
  platform::MessageBus* bus = Bus(engine);
  if (!bus) return std::nullopt;
  BusMessage sent{BusKind::kSend, 0, handle, message, wParam, lParam, {}};
  std::optional<BusAnswer> answer = bus->Ask(platform::HandleProcess(handle), sent, kSendTimeoutMs);
  // No answer, from a timeout after kSendTimeoutMs or from the bus, gives nullopt.
  if (!answer) return std::nullopt;
  return answer->value;
}

std::optional<platform::BusAnswer> AskWindow(lang::Engine& engine, uint32_t handle, WindowQuestion question,
                                             uint32_t wParam, uint32_t lParam) {
  if (!platform::IsEngineHandle(handle)) return std::nullopt;
  // Questions about this process's handles are answered directly. A handle whose slot is free
  // gives index -1, so only kWindowAt gets a real answer.
  if (platform::HandleProcess(handle) == (OwnPid() & 0x3FFFFF))
    return Answer(engine, LocalWindowIndex(engine, handle), question, wParam, lParam);
  platform::MessageBus* bus = Bus(engine);
  if (!bus) return std::nullopt;
  BusMessage asked{BusKind::kQuestion, 0, handle, static_cast<uint32_t>(question), wParam, lParam, {}};
  return bus->Ask(platform::HandleProcess(handle), asked, kSendTimeoutMs);
}

uint32_t HandleWindowMessage(lang::Engine& engine, int index, uint32_t message, uint32_t wParam, uint32_t lParam) {
  // A fresh Receiver is built per call, so this works whether or not a bus handler exists.
  Receiver r{engine, Windows(engine), Extern(engine)};
  return HandleMessage(r, index, message, wParam, lParam);
}

}  // namespace host
