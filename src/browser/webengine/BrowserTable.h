// The browser table: 30 slots, browser IDs 0 to 29, and the process-wide browser
// settings. Invariant: a slot, once "create" filled it, stays filled for the life
// of the engine (IDs are never reused); its form may be gone when the window it
// lived in was unloaded, and a statement on such a browser yields nothing.
#pragma once
#include <QPointer>
#include <array>
#include <string>

#include "lang/Engine.h"

namespace browser::webengine {

class TfBrowser;

struct BrowserSlot {
  bool filled = false;
  QPointer<TfBrowser> form;  // null when the slot is free or the form is gone
  int parentId = 0;          // the parent parameter of "create" as an integer
};

struct BrowserTable : lang::SubsystemState {
  static constexpr int kSlots = 30;
  ~BrowserTable() override;

  std::array<BrowserSlot, kSlots> entries;
  bool manualCommand = false;  // command links only announced by event, never run
  bool manualMailto = false;   // "mailto:" links handed to the script
  std::string eventFrame;      // target frame of the last navigation, or of its error
  std::string errorStatus;     // status code of the last navigation error
  int currentId = -1;          // the browser named by the statement being run
  int scrollBarWidth = -1;     // read once, on the first statement that needs it
  // How long "navigate" and page access wait for the page, in milliseconds.
  int timeoutMs = 30000;

  // The form of a filled slot whose form still exists, else null.
  TfBrowser* Form(int id) const;
};

inline BrowserTable& Browsers(lang::Engine& engine) { return engine.State<BrowserTable>(); }

}  // namespace browser::webengine
