// Fixture of the draw command tests: the host fixture with window 0 shown
// (100 by 80), statements run in one handler, and direct access to the images.
#pragma once
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/DrawCommand.h"
#include "host/HostFixture.h"

namespace gfxtest {

class DrawCommandTest : public hosttest::HostTest {
 protected:
  DrawCommandTest() { MakeWindow(0, 0, 0, 100, 80); }

  // The host fixture's Run, with the last error of an earlier run forgotten.
  void Run(const std::vector<std::string>& lines, const std::vector<std::string>& more = {}) {
    engine.state.lastError.clear();
    HostTest::Run(lines, more);
  }

  // The value of one statement ("" when it yields nothing). Memory image
  // addresses in command words go through variables, as nested statements need.
  std::string Eval(std::string expression) {
    std::vector<std::string> lines;
    for (size_t dash = expression.find(".-"); dash != std::string::npos; dash = expression.find(".-")) {
      const size_t end = expression.find_first_of(".(", dash + 1);
      const std::string name = "img" + std::to_string(lines.size());
      lines.push_back("&" + name + " = " + expression.substr(dash + 1, end - dash - 1));
      expression = expression.substr(0, dash) + ".&" + name + expression.substr(end);
    }
    lines.push_back("note.r(" + expression + ")");
    Run(lines);
    std::string notes = Notes();
    return notes.size() >= 2 ? notes.substr(2) : std::string();
  }

  gfx::Image& Image(const std::string& address) { return *gfx::ResolveImage(engine, address); }
  gfx::Image& WindowImage(int index) { return host::Windows(engine).at(index).image; }

  // The places of the pixels of an image that have a colour.
  static std::set<std::pair<int, int>> PixelsOf(const gfx::Image& image, gfx::Colour colour) {
    std::set<std::pair<int, int>> places;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.GetPixel(x, y) == colour) places.insert({x, y});
    return places;
  }

  // The smallest box (left, top, right, bottom; right and bottom outside) around
  // the pixels of a colour.
  static std::vector<int> BoxOf(const gfx::Image& image, gfx::Colour colour) {
    std::vector<int> box = {1 << 30, 1 << 30, -1, -1};
    for (auto [x, y] : PixelsOf(image, colour)) {
      box[0] = std::min(box[0], x);
      box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x + 1);
      box[3] = std::max(box[3], y + 1);
    }
    return box;
  }
};

}  // namespace gfxtest
