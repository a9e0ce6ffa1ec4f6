// The library table (see Libraries.h). This file is built twice: into the pure
// core's engine library, where RAZ_DESKTOP is not defined and only the libraries
// without a desktop are listed, and into the desktop engine with every row.
#include "engine/Libraries.h"

#include <algorithm>

#include "engine/FirstUse.h"
#include "lang/ValueCommands.h"
#include "package/DiskCommand.h"
#include "package/QelCommand.h"
#ifdef RAZ_DESKTOP
#include "gfx/AnimEngine.h"
#include "gfx/ClipboardCommand.h"
#include "gfx/ControlCommands.h"
#include "gfx/DrawCommand.h"
#include "gfx/ScreenMouseCommands.h"
#include "gfx/TextDrawing.h"
#include "gfx/WindowCommand.h"
#include "net/SerialCommands.h"
#include "net/InternetCommands.h"
#include "sys/SettingsCommands.h"
#include "sys/SysCommands.h"
#endif

namespace engine {

namespace {

#ifdef RAZ_DESKTOP
// What "sci" statements answer while the editor library cannot be loaded: no editor
// exists, so "create" and "sendmessage" give "0" (as for an editor that is not there),
// the last notification is all zeros, "getstring" gives an empty text.
lang::Result SciWithoutEditor(lang::Engine& engine) {
  constexpr std::string_view kZeroWord2[] = {"eventauthor", "messagereceived", "charreceived"};
  constexpr std::string_view kZeroWord3[] = {"create", "sendmessage"};
  if (std::ranges::find(kZeroWord2, engine.record.word(2)) != std::end(kZeroWord2)) return "0";
  if (std::ranges::find(kZeroWord3, engine.record.word(3)) != std::end(kZeroWord3)) return "0";
  if (engine.record.word(3) == "getstring") return std::string();
  return std::nullopt;
}
#endif

constexpr Library kLibraries[] = {
    {"s ? doevent event http for if while function return var", lang::OpenLanguage, {}},  // the language itself
    {"num", lang::OpenNum, {}},      // integers, colours, angles, random numbers
    {"str", lang::OpenStr, {}},      // texts
    {"disk", package::OpenDisk, {}}, // files, folders, drives
    {"qel", package::OpenQel, {}},   // packages and compiling from scripts
#ifdef RAZ_DESKTOP
    {"system", sys::OpenSystem, {}},         // process settings, messages, shell
    {"time", sys::OpenTime, {}},             // clocks and dates
    {"app", sys::OpenApp, {}},               // installation of the running package
    {"keyboard", sys::OpenKeyboard, {}},     // key states and key codes
    {"shortcut", sys::OpenShortcut, {}},     // launcher files
    {"menu", sys::OpenMenu, {}},             // menu bars and pop-up menus
    {"treeview", gfx::OpenTreeView, {}},     // the tree view of script windows
    {"inputbox", gfx::OpenInputBox, {}},     // the input box of script windows
    {"disk", sys::OpenFileDialogs, {}},      // file and folder dialogs
    {"extern", sys::OpenExtern, {}},         // other windows and messages between engines
    {"window", gfx::OpenWindow, {}},         // script windows
    {"draw", gfx::OpenDraw, {}},             // images and drawing
    {"draw", gfx::OpenDrawTextAndFiles, {}}, // draw text, load and save image files
    {"reg", sys::OpenReg, {}},               // the registry store and shared settings
    {"path", sys::OpenPath, {}},             // well-known folders
    {"anim", gfx::OpenAnim, {}},             // window motion
    {"screen", gfx::OpenScreen, {}},         // monitors and screen pixels
    {"mouse", gfx::OpenMouse, {}},           // the pointer
    {"system", gfx::OpenClipboard, {}},      // system clipboard: texts and images
    {"rs232", net::OpenRs232, {}},           // the serial port
    {"robot", net::OpenRobot, {}},           // serial servo motors on that port
    {"inet", net::OpenInet, {}},             // HTTP and HTTPS, network state
    {"udp", net::OpenUdp, {}},               // datagrams
    {"ftp", net::OpenFtp, {}},               // uploads to FTP servers
    {"browser", nullptr, "browser"},         // the embedded web browser
    {"sound", nullptr, "media"},             // sound and media channels
    {"sci", nullptr, "editor", SciWithoutEditor},  // the code editor control
#endif
};

}  // namespace

std::span<const Library> Libraries() { return kLibraries; }

void OpenLibraries(lang::Engine& engine) {
  for (const Library& library : kLibraries) {
    if (library.open) {
      library.open(engine);
      continue;
    }
    std::string_view keywords = library.keywords;
    while (!keywords.empty()) {
      size_t blank = keywords.find(' ');
      std::string_view keyword = keywords.substr(0, blank);
      if (!keyword.empty()) OpenOnFirstUse(engine, keyword, library.plugin, library.whenMissing);
      keywords = blank == std::string_view::npos ? std::string_view() : keywords.substr(blank + 1);
    }
  }
}

}  // namespace engine
