// Window transparency: a constant opacity (alpha 0-255) and a colour key, the
// colour of the window image that is not shown. The colour key is a mask made from
// the window image; it is made again when the form paints after a paint was asked
// for (PaintWindow, draw "paint") since the mask was made.
#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <QRegion>
#include <vector>

#include "host/CompositorCheck.h"
#include "host/QtImageView.h"
#include "gfx/WindowOperations.h"
#include "gfx/WindowShapes.h"
#include "lang/Evaluator.h"

namespace gfx {

using lang::Engine;
using lang::Result;

namespace {

// Watches the paints of forms with a colour key and remakes their mask, after the
// paint, when the window image changed, and after every change of size.
class KeyMaskWatcher : public QObject {
 public:
  explicit KeyMaskWatcher(Engine& engine) : engine_(engine) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint && event->type() != QEvent::Resize) return false;

    auto* form = dynamic_cast<host::TrazIvorizWin*>(watched);
    if (!form || form->detached()) return false;
    int index = form->index();
    host::WindowTable& windows = host::Windows(engine_);
    if (!windows.Exists(index) || windows.at(index).form != form) return false;
    WindowSettings& settings = CommandState(engine_).settings[static_cast<size_t>(index)];
    if (settings.colourKey < 0) return false;
    if (event->type() == QEvent::Paint && settings.maskedImage == windows.at(index).imagePaints) return false;
    // Run by the watcher, which lives as long as the engine; the form may be gone by
    // then and is only compared, never used, until the table confirms it.
    QMetaObject::invokeMethod(
        this, [this, index, form] {
          host::WindowTable& table = host::Windows(engine_);
          if (table.Exists(index) && table.at(index).form == form) RefreshColourKeyMask(engine_, index);
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  Engine& engine_;
};

void WatchPaints(Engine& e, QWidget& form) {
  WindowCommandState& state = CommandState(e);
  if (!state.keyMaskWatcher) state.keyMaskWatcher = std::make_unique<KeyMaskWatcher>(e);
  form.removeEventFilter(state.keyMaskWatcher.get());
  form.installEventFilter(state.keyMaskWatcher.get());
}

// p1 colour key, p2 alpha (defaults 0): key and alpha when both are given, the key
// alone when p2 is empty, the alpha alone when p1 is empty.
Result Transparency(Engine& e) {
  QWidget& form = AddressedForm(e);
  WindowSettings& settings = AddressedSettings(e);
  bool useKey = Given(e, 1);
  bool useAlpha = !useKey || Given(e, 2);
  int alpha = lang::IntParam(e, 2, 0) & 0xFF;
  form.setWindowOpacity(useAlpha ? alpha / 255.0 : 1.0);
  if (useAlpha && alpha < 255) host::NoteTranslucency();
  settings.colourKey = useKey ? (lang::IntParam(e, 1, 0) & 0xFFFFFF) : -1;
  if (useKey) WatchPaints(e, form);
  RefreshColourKeyMask(e, Addressed(e));
  return lang::FlagText(true);
}

// The pixels of an image whose colour differs from the key, as runs along rows.
QRegion OpaqueRuns(const QImage& image, QRgb key) {
  std::vector<QRect> runs;
  for (int y = 0; y < image.height(); ++y) {
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
      bool opaque = x < image.width() && (image.pixel(x, y) | 0xFF000000u) != (key | 0xFF000000u);
      if (opaque && start < 0) start = x;
      if (!opaque && start >= 0) {
        runs.emplace_back(start, y, x - start, 1);
        start = -1;
      }
    }
  }
  QRegion region;
  region.setRects(runs.data(), static_cast<int>(runs.size()));
  return region;
}

constexpr lang::SubCommand kTransparencyOperations[] = {
    {"transparency", Transparency},  // colour key and opacity
};

}  // namespace

// The window shows every pixel of its image except those of the key colour
// (0x00BBGGRR); without a key the mask this made is removed.
void RefreshColourKeyMask(Engine& engine, int index) {
  host::WindowSlot& slot = host::Windows(engine).at(index);
  WindowSettings& settings = CommandState(engine).settings[static_cast<size_t>(index)];
  QWidget& form = *slot.form;
  if (settings.colourKey < 0) {
    if (settings.keyMaskApplied) ApplyWindowMask(engine, index, std::nullopt);
    settings.keyMaskApplied = false;
    settings.maskedImage = 0;
    return;
  }
  int key = settings.colourKey;
  QColor colour(key & 0xFF, (key >> 8) & 0xFF, (key >> 16) & 0xFF);
  // The part of the window beyond the image shows black, as painting does.
  QImage shown = host::ShowableImage(slot.image).copy(0, 0, form.width(), form.height());
  if (shown.isNull() && !form.size().isEmpty()) {
    shown = QImage(form.size(), QImage::Format_BGR888);
    shown.fill(Qt::black);
  }
  // With a shape the window shows what lies inside both; a window all of the key
  // colour shows nothing.
  ApplyWindowMask(engine, index, OpaqueRuns(shown, colour.rgb()));
  settings.keyMaskApplied = true;
  settings.maskedImage = slot.imagePaints;
}

std::span<const lang::SubCommand> TransparencyOperations() { return kTransparencyOperations; }

}  // namespace gfx
