// The draw command: word 2 is a fixed word ("mem", "isequal", "mx") or an image
// address; word 3 names the sub-command. The sub-commands on an image live in
// topic tables (DrawPaint.cpp, DrawCopy.cpp, DrawShapes.cpp, DrawPixels.cpp),
// joined here once. An unresolvable address and a word no table knows go to the
// user-function fallback.
//
// Other libraries add sub-commands on an image (for example "text", "load" and
// "save") by extending the "draw" keyword of the engine's command table; their
// rows are looked up after the tables joined here, before the fallback.
#include <vector>

#include "gfx/DrawCommand.h"
#include "host/WindowTable.h"
#include "lang/Evaluator.h"
#include "lang/Interpreter.h"

namespace gfx {

using lang::Engine;
using lang::Result;

Image* WindowTableImages::WindowImage(int index) {
  if (!engine) return nullptr;
  host::WindowTable& windows = host::Windows(*engine);
  return windows.Exists(index) ? &windows.at(index).image : nullptr;
}

DrawCommandState& DrawCommand(Engine& engine) {
  DrawCommandState& state = engine.State<DrawCommandState>();
  state.windows.engine = &engine;
  return state;
}

Image* ResolveImage(Engine& engine, std::string_view address) {
  DrawCommandState& state = DrawCommand(engine);
  return state.draw.images.Resolve(address, &state.windows);
}

Image* SecondImage(Engine& e) {
  Image* image = ResolveImage(e, e.record.word(4));
  if (!image) lang::ReportScriptError(e, kInvalidImageMessage);
  return image;
}

namespace {

// Every sub-command on an image, in the order they are recognised.
const std::vector<lang::SubCommand>& ImageSubCommands() {
  static const std::vector<lang::SubCommand> joined = [] {
    std::vector<lang::SubCommand> rows;
    for (auto topic : {PaintSubCommands(), CopySubCommands(), ShapeSubCommands(), PixelSubCommands()})
      rows.insert(rows.end(), topic.begin(), topic.end());
    return rows;
  }();
  return joined;
}

Result DrawStatement(Engine& e) {
  std::string_view word2 = e.record.word(2);
  if (lang::FindRow(FixedWords(), word2)) return lang::DispatchSubCommand(e, FixedWords(), 2);
  Image* image = ResolveImage(e, word2);
  if (!image) return lang::UserFunctionFallback(e);
  std::string_view word3 = e.record.word(3);
  const lang::SubCommand* row = lang::FindRow(ImageSubCommands(), word3);
  if (!row) row = lang::FindRow(e.commands.Extensions("draw"), word3);
  if (!row) return lang::UserFunctionFallback(e);
  // A handler's error report may run script at once; the image of an enclosing
  // statement comes back afterwards.
  Image* enclosing = DrawCommand(e).current;
  DrawCommand(e).current = image;
  Result result = row->handler(e);
  DrawCommand(e).current = enclosing;
  return result;
}

}  // namespace

void OpenDraw(lang::Engine& engine) { engine.commands.Add("draw", DrawStatement); }

}  // namespace gfx
