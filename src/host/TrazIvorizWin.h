// The script window form: every window a script shows is one TrazIvorizWin,
// identified by its window index. It paints the window image and turns mouse,
// keyboard, focus, timer, size and close notifications into script events.
#pragma once
#include <QPoint>
#include <QTimer>
#include <QWidget>

class QPlainTextEdit;
#include <cstdint>

#include "lang/Engine.h"

namespace host {

class TreeViewControl;

// The input box's property saying whether Return and Enter start a new line in it.
inline constexpr char kWantReturnsProperty[] = "razivorizWantReturns";

class TrazIvorizWin : public QWidget {
 public:
  // Creates the form of `index` and stores it in the window table (see
  // CreateScriptWindow, which callers use).
  TrazIvorizWin(lang::Engine& engine, int index);
  ~TrazIvorizWin() override;

  int index() const { return index_; }
  bool loadPending() const { return loadPending_; }
  void clearLoadPending() { loadPending_ = false; }
  // The per-window timer ("window:timer"): 1000 ms, stopped until the window
  // command sets it.
  QTimer& WindowTimer() { return windowTimer_; }
  // The form no longer belongs to the table (it was unloaded).
  void Detach() { detached_ = true; windowTimer_.stop(); }
  bool detached() const { return detached_; }

  // Raises a script event for this window, with its window name appended. Returns
  // false when the window was unloaded meanwhile (the caller must then stop).
  bool Raise(const char* name, bool runNow = false);

  // The child controls: the input box and the tree view, hidden until the script
  // shows them, made on first use.
  QPlainTextEdit* Memo();
  TreeViewControl* TreeView();

  // The form's key handling, also run for keys typed into its child controls
  // (the form sees their keys first). Return false when the window went away.
  bool HandleKeyDown(QKeyEvent* event);
  bool HandleKeyUp(QKeyEvent* event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override { return false; }

 private:
  friend TrazIvorizWin* CreateScriptWindow(lang::Engine& engine, int index);
  // Escape and right-click closing: window 0 stops the engine, others unload.
  void CloseByUser();

  lang::Engine& engine_;
  int index_;
  bool detached_ = false;
  uint32_t pressTick_ = 0;
  QPoint positionAtPress_;
  QPoint cursorSample_;
  QPoint previousCursorSample_;
  bool keyDown_ = false;
  QPlainTextEdit* memo_ = nullptr;
  TreeViewControl* treeView_ = nullptr;
  bool loadPending_ = false;
  int focusHoldOff_ = 0;
  QTimer windowTimer_;
};

// Makes the form of `index`, as the window table's "next window index" names it for
// windows the script creates. Window 0 gets the main window's settings.
TrazIvorizWin* CreateScriptWindow(lang::Engine& engine, int index);

// Copies the window image onto the window, enlarging the image to the window's
// size first (never shrinking it).
void PaintWindow(lang::Engine& engine, int index);

}  // namespace host
