// Fixture of the text, picture file and window shape tests: the draw command
// fixture with a scratch folder and a look at where a colour lies.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DrawCommandFixture.h"
#include "gfx/TextDrawing.h"

namespace gfxtest {

class DrawTest : public gfxtest::DrawCommandTest {
 protected:
  DrawTest() {
    char name[] = "/tmp/raz-draw-test-XXXXXX";
    folder = ::mkdtemp(name) ? std::string(name) + "/" : std::string();
  }
  ~DrawTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  gfx::Image& Memory(int address) { return Image(std::to_string(address)); }

  std::string folder;
};

// The smallest rectangle holding every pixel of a colour: left, top, right,
// bottom (right and bottom excluded); all -1 when there is none.
struct Ink {
  int left = -1, top = -1, right = -1, bottom = -1;
  int count = 0;
};

inline Ink InkOf(const gfx::Image& image, gfx::Colour colour) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (image.GetPixel(x, y) != colour) continue;
      if (ink.count++ == 0) ink = {x, y, x + 1, y + 1, 1};
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x + 1);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y + 1);
    }
  return ink;
}

}  // namespace gfxtest
