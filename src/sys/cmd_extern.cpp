// The extern command: windows of other programs and of other engines, found by
// title or handle, and the messages engines exchange (numbers, texts one character
// per message, end task, any window message).
//
// Two kinds of handle meet here: engine windows (handles of the message bus, any
// display, questions answered by the owning engine) and, on X11, every other
// top-level window of the display (its X11 id). An engine window is always named
// by its bus handle, also where the display reports its X11 id.
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <charconv>

#include "host/ExternReceive.h"
#include "host/TrazIvorizWin.h"
#include "host/WindowTable.h"
#include "lang/CommandTable.h"
#include "lang/Interpreter.h"
#include "lang/Params.h"
#include "platform/X11Windows.h"
#include "sys/SysCommands.h"

namespace sys {

using lang::Engine;
using lang::Result;
namespace x11 = platform::x11;

namespace {

constexpr size_t kMaxTitleText = 511;
constexpr int32_t kDefaultMessageTarget = 32769;
// Where the display has no desktop window of its own: a handle no engine uses.
constexpr uint32_t kOwnDesktopHandle = platform::EngineHandle(0, 0);
constexpr char kEngineClassName[] = "TrazIvorizWin";
constexpr char kInvalidSlotMessage[] = "Invalid param ID (must be 0, 1, 2 or 3)";

// Handles and message words are 32-bit values that single-precision arithmetic
// would round (X11 ids and bus handles are above 2^24): a parameter that is a
// plain decimal number is read exactly, anything else as arithmetic.
uint32_t HandleParam(Engine& e, int n) {
  const std::string& text = Param(e, n);
  bool negative = !text.empty() && text[0] == '-';
  const char* first = text.data() + (negative ? 1 : 0);
  const char* last = text.data() + text.size();
  uint64_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc() && end == last && first != last && *first != '+' && value <= 0xFFFFFFFFull)
    return static_cast<uint32_t>(negative ? 0u - value : value);
  return static_cast<uint32_t>(lang::IntParam(e, n));
}
std::string HandleText(uint32_t handle) { return lang::IntegerText(handle); }
std::string Cut(std::string text) {
  if (text.size() > kMaxTitleText) text.resize(kMaxTitleText);
  return text;
}

bool IsEngine(uint32_t handle) { return platform::IsEngineHandle(handle); }

std::optional<platform::BusAnswer> Ask(Engine& e, uint32_t handle, host::WindowQuestion question) {
  return host::AskWindow(e, handle, question);
}
bool AskFlag(Engine& e, uint32_t handle, host::WindowQuestion question) {
  std::optional<platform::BusAnswer> answer = Ask(e, handle, question);
  return answer && answer->value != 0;
}

// An X11 id that belongs to an engine window becomes that window's bus handle.
uint32_t FromDisplay(Engine& e, uint32_t native) {
  if (native == 0) return 0;
  for (const platform::BusWindow& window : host::EngineWindows(e))
    if (window.nativeId == native) return window.handle;
  return native;
}

// The top-level window with exactly this title (and class, when one is given):
// engine windows first, this engine's own before the others', then the display's.
uint32_t FindWindow(Engine& e, const std::string& title, const std::string& className = {}) {
  std::vector<platform::BusWindow> engines = host::EngineWindows(e);
  if (className.empty() || className == kEngineClassName)
    for (const platform::BusWindow& window : engines)
      if (window.title == title) return window.handle;
  for (uint32_t window : x11::ClientWindows()) {
    bool ofEngine = std::any_of(engines.begin(), engines.end(),
                                [window](const platform::BusWindow& w) { return w.nativeId == window; });
    if (ofEngine || x11::Title(window).value_or(std::string()) != title) continue;
    if (className.empty() || x11::ClassName(window) == className) return window;
  }
  return 0;
}

std::string TitleOf(Engine& e, uint32_t handle) {
  if (IsEngine(handle)) {
    std::optional<platform::BusAnswer> answer = Ask(e, handle, host::WindowQuestion::kTitle);
    return answer ? answer->text : std::string();
  }
  return x11::Title(handle).value_or(std::string());
}

// The innermost window at a screen point. On X11 the display knows which top-level
// window is on top there; an engine's own windows are then narrowed to the script
// window inside it. Elsewhere this engine's windows come first, then any other
// engine's.
uint32_t WindowAtPoint(Engine& e, int x, int y) {
  auto ownAt = [&e, x, y] {
    return host::AskWindow(e, host::WindowHandle(0), host::WindowQuestion::kWindowAt, static_cast<uint32_t>(x),
                           static_cast<uint32_t>(y))
        .value_or(platform::BusAnswer{})
        .value;
  };
  if (x11::Available()) {
    uint32_t top = FromDisplay(e, x11::WindowAt(x, y));
    if (IsEngine(top) && host::LocalWindowIndex(e, top) >= 0) {
      uint32_t inner = ownAt();
      return inner ? inner : top;
    }
    return top;
  }
  if (uint32_t own = ownAt()) return own;
  if (platform::MessageBus* bus = host::Bus(e))
    for (int64_t pid : bus->LiveEngines()) {
      std::optional<platform::BusAnswer> answer =
          host::AskWindow(e, platform::EngineHandle(pid, 0), host::WindowQuestion::kWindowAt,
                          static_cast<uint32_t>(x), static_cast<uint32_t>(y));
      if (answer && answer->value) return answer->value;
    }
  return 0;
}

std::string ExecutableOf(int64_t pid) {
  if (pid <= 0) return {};
  char path[4096];
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

void PostTo(Engine& e, uint32_t handle, uint32_t message, uint32_t wParam, uint32_t lParam) {
  host::PostWindowMessage(e, handle, message, wParam, lParam);
}

// One step of a text transfer, with this engine's main window as the sender.
void PostText(Engine& e, uint32_t lParam) {
  PostTo(e, HandleParam(e, 1), host::kTextTransferMessage, host::WindowHandle(0), lParam);
}

// --- sub-commands ---------------------------------------------------------------

Result Activate(Engine& e) {
  uint32_t handle = FindWindow(e, Param(e, 1));
  if (handle == 0) return "0";
  if (IsEngine(handle))
    Ask(e, handle, host::WindowQuestion::kActivate);
  else
    x11::Activate(handle);
  return "1";
}

Result OpenIcon(Engine& e) {
  uint32_t handle = HandleParam(e, 1);
  if (IsEngine(handle))
    Ask(e, handle, host::WindowQuestion::kOpenIcon);
  else
    x11::Restore(handle);
  return "1";
}

Result IsIconic(Engine& e) {
  uint32_t handle = HandleParam(e, 1);
  return lang::FlagText(IsEngine(handle) ? AskFlag(e, handle, host::WindowQuestion::kIconic) : x11::Iconic(handle));
}

Result TitleFromPoint(Engine& e) {
  uint32_t handle = WindowAtPoint(e, lang::IntParam(e, 1), lang::IntParam(e, 2));
  return handle ? Cut(TitleOf(e, handle)) : std::string();
}

Result HandleFromPoint(Engine& e) { return HandleText(WindowAtPoint(e, lang::IntParam(e, 1), lang::IntParam(e, 2))); }

Result TitleFromHandle(Engine& e) { return TitleOf(e, HandleParam(e, 1)); }

Result ForegroundWindow(Engine& e) {
  if (x11::Available()) return HandleText(FromDisplay(e, x11::ActiveWindow()));
  host::WindowTable& windows = host::Windows(e);
  QWidget* active = QApplication::activeWindow();
  for (int index = 0; active && index < windows.countBound; ++index)
    if (windows.Exists(index) && windows.at(index).form == active) return HandleText(host::WindowHandle(index));
  return "0";
}

Result DesktopWindow(Engine&) { return HandleText(x11::Available() ? x11::Root() : kOwnDesktopHandle); }

Result HandleOf(Engine& e) { return HandleText(FindWindow(e, Param(e, 1))); }

Result ModuleFileName(Engine& e) {
  uint32_t handle = HandleParam(e, 1);
  if (IsEngine(handle)) {
    std::optional<platform::BusAnswer> answer = Ask(e, handle, host::WindowQuestion::kModule);
    return answer ? Cut(answer->text) : std::string();
  }
  return Cut(ExecutableOf(x11::ProcessId(handle)));
}

Result Pos(Engine& e) {
  uint32_t handle = HandleParam(e, 1);
  if (IsEngine(handle) && handle != kOwnDesktopHandle) {
    std::optional<platform::BusAnswer> answer = Ask(e, handle, host::WindowQuestion::kPos);
    if (answer && answer->value) return answer->text;
    return "0^^0^^0^^0";
  }
  x11::Rect rect;
  if (handle == kOwnDesktopHandle) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect area = screen->geometry();
      rect = {area.x(), area.y(), area.width(), area.height()};
    }
  } else {
    rect = x11::Geometry(handle).value_or(x11::Rect{});
  }
  return lang::IntegerText(rect.left) + "^^" + lang::IntegerText(rect.top) + "^^" + lang::IntegerText(rect.width) +
         "^^" + lang::IntegerText(rect.height);
}

Result Close(Engine& e) {
  uint32_t handle = FindWindow(e, Param(e, 1));
  if (handle == 0) return "0";
  if (IsEngine(handle))
    PostTo(e, handle, host::kCloseMessage, 0, 0);
  else
    x11::Close(handle);
  return "1";
}

Result EndTask(Engine& e) {
  PostTo(e, HandleParam(e, 1), host::kEndTaskMessage, 0, 0);
  return std::string();
}

Result Exists(Engine& e) { return lang::FlagText(FindWindow(e, Param(e, 1), Param(e, 2)) != 0); }

Result IsHandle(Engine& e) {
  uint32_t handle = HandleParam(e, 1);
  if (handle == kOwnDesktopHandle) return "1";
  return lang::FlagText(IsEngine(handle) ? AskFlag(e, handle, host::WindowQuestion::kExists) : x11::Exists(handle));
}

// A minimised window counts as shown (X11 unmaps it).
Result IsVisible(Engine& e) {
  uint32_t handle = HandleParam(e, 1);
  if (handle == kOwnDesktopHandle) return "1";
  if (IsEngine(handle)) return lang::FlagText(AskFlag(e, handle, host::WindowQuestion::kVisible));
  return lang::FlagText(x11::Viewable(handle) || (x11::Exists(handle) && x11::Iconic(handle)));
}

// X11 has no disabled windows: an existing one takes input.
Result IsEnabled(Engine& e) {
  uint32_t handle = HandleParam(e, 1);
  if (handle == kOwnDesktopHandle) return "1";
  return lang::FlagText(IsEngine(handle) ? AskFlag(e, handle, host::WindowQuestion::kEnabled) : x11::Exists(handle));
}

uint32_t MessageTarget(Engine& e) {
  return Given(e, 1) ? HandleParam(e, 1) : static_cast<uint32_t>(kDefaultMessageTarget);
}

Result SendMessage(Engine& e) {
  host::SendWindowMessage(e, MessageTarget(e), HandleParam(e, 2), HandleParam(e, 3), HandleParam(e, 4));
  return std::string();
}

Result PostMessage(Engine& e) {
  PostTo(e, MessageTarget(e), HandleParam(e, 2), HandleParam(e, 3), HandleParam(e, 4));
  return std::string();
}

// Two numbers in each word, the second one in the high 16 bits.
Result SendNum(Engine& e) {
  auto pair = [&e](int low, int high) { return (HandleParam(e, high) << 16) | (HandleParam(e, low) & 0xFFFF); };
  PostTo(e, HandleParam(e, 1), host::kNumbersMessage, pair(2, 3), pair(4, 5));
  return std::string();
}

Result SendStart(Engine& e) {
  PostText(e, host::kTransferStart);
  return std::string();
}

Result Send(Engine& e) {
  PostText(e, HandleParam(e, 2));
  return std::string();
}

Result SendFinish(Engine& e) {
  PostText(e, host::kTransferFinish);
  return std::string();
}

Result Received(Engine& e) { return host::Extern(e).text; }

Result ReceivedNum(Engine& e) {
  int slot = lang::IntParam(e, 1, -1);
  if (!Given(e, 1) || slot < 0 || slot > 3) {
    lang::ReportScriptError(e, kInvalidSlotMessage);
    return std::string();
  }
  return lang::IntegerText(host::Extern(e).numbers[static_cast<size_t>(slot)]);
}

Result RemoteHandle(Engine& e) { return HandleText(host::Extern(e).remoteHandle); }

constexpr lang::SubCommand kGetWords[] = {
    {"titlefrompoint", TitleFromPoint},     {"handlefrompoint", HandleFromPoint},
    {"titlefromhandle", TitleFromHandle},   {"foregroundwindow", ForegroundWindow},
    {"desktopwindow", DesktopWindow},       {"handle", HandleOf},
    {"windowmodulefilename", ModuleFileName}, {"pos", Pos},
};

Result Get(Engine& e) { return lang::DispatchSubCommand(e, kGetWords, 3); }

constexpr lang::SubCommand kExternWords[] = {
    {"activate", Activate},       {"openicon", OpenIcon},       {"isiconic", IsIconic},
    {"get", Get},                 {"close", Close},             {"endtask", EndTask},
    {"exists", Exists},           {"ishandle", IsHandle},       {"isvisible", IsVisible},
    {"isenabled", IsEnabled},     {"sendmessage", SendMessage}, {"postmessage", PostMessage},
    {"sendnum", SendNum},         {"sendstart", SendStart},     {"send", Send},
    {"sendfinish", SendFinish},   {"received", Received},       {"receivednum", ReceivedNum},
    {"remotehandle", RemoteHandle},
};

Result ExternCommand(Engine& e) { return lang::DispatchSubCommand(e, kExternWords, 2); }

}  // namespace

void OpenExtern(lang::Engine& engine) { engine.commands.Add("extern", ExternCommand, kExternWords, 2); }

}  // namespace sys
