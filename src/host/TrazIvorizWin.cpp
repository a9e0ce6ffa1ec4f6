// The script window form: creation, painting, close, size, activation and the
// per-window timer. Mouse and keyboard handling is in TrazIvorizWinInput.cpp.
#include "host/TrazIvorizWin.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "host/ExternReceive.h"
#include "host/QtImageView.h"
#include "host/HostState.h"
#include "host/QelTimer.h"
#include "host/Shutdown.h"
#include "host/WindowTable.h"
#include "lang/Interpreter.h"

namespace host {

TrazIvorizWin::TrazIvorizWin(lang::Engine& engine, int index) : engine_(engine), index_(index) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  windowTimer_.setInterval(1000);
  QObject::connect(&windowTimer_, &QTimer::timeout, this, [this] { Raise("window:timer"); });
}

TrazIvorizWin::~TrazIvorizWin() {
  // A form destroyed while its slot still refers to it (never through UnloadWindow)
  // frees its slot, so the table never points at a dead form.
  if (!detached_) {
    WindowTable& windows = Windows(engine_);
    if (windows.Exists(index_) && windows.at(index_).form == this) windows.at(index_) = WindowSlot{};
  }
}

bool TrazIvorizWin::Raise(const char* name, bool runNow) {
  if (detached_) return false;
  lang::FireEvent(engine_, name, runNow, index_, true);
  return !detached_;
}

TrazIvorizWin* CreateScriptWindow(lang::Engine& engine, int index) {
  WindowTable& windows = Windows(engine);
  HostState& host = State(engine);
  auto* form = new TrazIvorizWin(engine, index);
  WindowSlot& slot = windows.at(index);
  slot = WindowSlot{};
  slot.form = form;
  slot.image = gfx::Image();
  if (index + 1 > windows.countBound) windows.countBound = index + 1;

  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  if (index == 0) {
    slot.movable = true;
    slot.escapeClose = true;
    slot.rightClickClose = true;
    slot.positionX = static_cast<float>(form->x()) * 100.0f;
    slot.positionY = static_cast<float>(form->y()) * 100.0f;
    form->loadPending_ = true;
    form->focusHoldOff_ = 2;
    QScreen* screen = QGuiApplication::primaryScreen();
    windows.lowColorDisplay = screen && screen->depth() < 16;
    engine.random.Seed(static_cast<uint64_t>(::time(nullptr)));
    if (!host.hidden) {
      flags |= Qt::WindowStaysOnTopHint;
      if (!host.showInTaskbar) flags |= Qt::Tool;
    } else {
      flags |= Qt::Tool;
    }
  }
  form->setWindowFlags(flags);
  form->setWindowTitle(QString::fromLocal8Bit(host.title.c_str()));
  form->resize(0, 0);
  if (host.poll) host.poll->Ensure();
  ConnectToBus(engine, *form);  // other engines find it and message it
  return form;
}

void PaintWindow(lang::Engine& engine, int index) {
  WindowTable& windows = Windows(engine);
  if (!windows.Exists(index)) return;
  WindowSlot& slot = windows.at(index);
  slot.image.GrowTo(slot.form->width(), slot.form->height());
  ++slot.imagePaints;
  if (slot.form->isVisible())
    slot.form->repaint();
  else
    slot.form->update();
}

// The window image, enlarged to the window's size first (never shrunk), covers
// the window; where a growth is refused by the image limits the rest shows black.
void TrazIvorizWin::paintEvent(QPaintEvent*) {
  if (detached_) return;
  WindowSlot& slot = Windows(engine_).at(index_);
  slot.image.GrowTo(width(), height());
  QPainter painter(this);
  QImage shown = ShowableImage(slot.image);
  if (shown.width() < width() || shown.height() < height()) painter.fillRect(rect(), Qt::black);
  if (!shown.isNull()) painter.drawImage(0, 0, shown, 0, 0, width(), height());
}

void TrazIvorizWin::closeEvent(QCloseEvent* event) {
  // A window other than 0 closed from outside (its frame, the window manager) is
  // unloaded as the window command's "close" does it; UnloadWindow raises
  // "window:close" once. The cancel-close flag refuses the close.
  if (index_ != 0 && !detached_ && !(State(engine_).cancelClose && !engine_.state.terminating)) {
    event->accept();
    UnloadWindow(engine_, index_);
    return;
  }
  if (!Raise("window:close")) {
    event->accept();
    return;
  }
  if (index_ == 0) ShutdownEngine(engine_, true);
  if (State(engine_).cancelClose && !engine_.state.terminating) {
    event->ignore();
    return;
  }
  event->accept();
  if (index_ != 0) UnloadWindow(engine_, index_);
}

void TrazIvorizWin::resizeEvent(QResizeEvent*) {
  if (isVisible()) Raise("resize");
}

void TrazIvorizWin::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || index_ != 0 || detached_) return;
  auto* change = static_cast<QWindowStateChangeEvent*>(event);
  if (isMinimized())
    lang::FireEvent(engine_, "minimize", true, 0, true);
  else if (change->oldState() & Qt::WindowMinimized)
    lang::FireEvent(engine_, "restore", false, 0, true);
}

void TrazIvorizWin::enterEvent(QEnterEvent*) {
  HostState& host = State(engine_);
  if (host.poll) host.poll->Ensure();
}

bool TrazIvorizWin::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && isVisible()) Raise("window:activate");
  if (event->type() == QEvent::WindowDeactivate && isVisible()) Raise("window:deactivate");
  return QWidget::event(event);
}

}  // namespace host
