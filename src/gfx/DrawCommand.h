// Shared by the files of the draw command: the draw state of the engine (memory
// images, effect and deform parameters, last difference place), the image the
// statement addresses, image addresses resolved against the window table, and
// the sub-command tables of each topic file (joined in cmd_draw.cpp).
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "gfx/image/DrawState.h"
#include "lang/CommandTable.h"
#include "lang/Engine.h"
#include "lang/Params.h"

namespace gfx {

// Window images come from the window table: the image of each existing window.
class WindowTableImages : public WindowImageSource {
 public:
  Image* WindowImage(int index) override;
  lang::Engine* engine = nullptr;
};

struct DrawCommandState : lang::SubsystemState {
  DrawState draw;
  WindowTableImages windows;
  Image* current = nullptr;  // the image word 2 of the running statement addresses
};

DrawCommandState& DrawCommand(lang::Engine& engine);
inline DrawState& Draw(lang::Engine& engine) { return DrawCommand(engine).draw; }

// An image address ("m...", 0..254, -1..-255) by the address rule; null when it
// does not resolve. A memory image is made on first use of its address. Other
// commands that take image addresses use this too.
Image* ResolveImage(lang::Engine& engine, std::string_view address);

// The image of the running draw statement.
inline Image& Current(lang::Engine& e) { return *DrawCommand(e).current; }
// Word 4 as a second image; null after reporting "Invalid image." when it does
// not resolve.
Image* SecondImage(lang::Engine& e);

inline constexpr char kInvalidImageMessage[] = "Invalid image.";

// Sub-commands on an image, by topic file.
std::span<const lang::SubCommand> PaintSubCommands();   // DrawPaint.cpp
std::span<const lang::SubCommand> CopySubCommands();    // DrawCopy.cpp
std::span<const lang::SubCommand> ShapeSubCommands();   // DrawShapes.cpp
std::span<const lang::SubCommand> PixelSubCommands();   // DrawPixels.cpp
// The fixed words of word 2 ("mem", "isequal", "mx"), DrawImages.cpp.
std::span<const lang::SubCommand> FixedWords();

// Opens the "draw" keyword. Sub-commands on an image that other libraries add
// (text, picture files, ...) extend the keyword in the engine's command table:
// rows whose word no table above knows are tried after those tables and before
// the user-function fallback.
void OpenDraw(lang::Engine& engine);

}  // namespace gfx
