// The draw sub-command "text": a text centred and aligned in a box with the
// growth it causes, drawing without antialiasing or background, the font
// settings, and fonts from a description (weight, angle, width-only measuring).
#include "DrawFilesFixture.h"

namespace gfxtest {
namespace {

constexpr gfx::Colour kRed = 255;

class DrawTextTest : public DrawTest {};

TEST_F(DrawTextTest, TextIsPlacedInItsBoxAndTheImageGrowsToHoldIt) {
  const int width = std::stoi(Eval("draw.-1.text.getwidth(\"Hi there\")"));
  gfx::Image probe;
  const gfx::TextExtent extent = gfx::MeasureText(Memory(-1).surface().font, "Hi there");
  ASSERT_EQ(extent.width, width);
  ASSERT_GT(width, 10);
  struct Case {
    const char* horizontal;
    const char* vertical;
    int left, top;  // where the text cell starts
  } cases[] = {
      {"center", "center", 10 + 50 - width / 2, 20 + 10 - extent.height / 2},
      {"right", "bottom", 10 + 100 - width, 20 + 20 - extent.height},
      {"left", "top", 10, 20},  // any other word keeps the near edge
  };
  for (const Case& c : cases) {
    Run({"draw.mem.delete(-1)", std::string("draw.-1.text(10, 20, 100, 20, \"Hi there\", 255, \"") + c.horizontal +
                                    "\", \"" + c.vertical + "\")"});
    const gfx::Image& image = Memory(-1);
    EXPECT_EQ(image.width(), c.left + width) << c.horizontal;
    EXPECT_EQ(image.height(), c.top + extent.height) << c.vertical;
    const Ink ink = InkOf(image, kRed);
    ASSERT_GT(ink.count, 10) << c.horizontal;
    EXPECT_GE(ink.left, c.left) << c.horizontal;
    EXPECT_GE(ink.top, c.top) << c.vertical;
    EXPECT_LE(ink.right, c.left + width) << c.horizontal;
    EXPECT_LE(ink.bottom, c.top + extent.height) << c.vertical;
    // Antialiasing off, no background: every pixel is the text colour or black.
    EXPECT_EQ(ink.count + InkOf(image, 0).count, image.width() * image.height()) << c.horizontal;
  }
  // The centred text sits in the middle of the box.
  Run({"draw.mem.delete(-1)", "draw.-1.text(10, 20, 100, 20, \"Hi there\", 255, \"center\", \"center\")"});
  const Ink ink = InkOf(Memory(-1), kRed);
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 60, 3);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, 4);
  // Drawing text leaves the brush clear.
  EXPECT_EQ(Memory(-1).surface().brush.style, gfx::BrushStyle::kClear);
}

TEST_F(DrawTextTest, WithoutABoxTheTextStartsAtTheCorner) {
  Run({"draw.-2.text(3, 4, \"\", \"\", \"Word\", 255, \"center\", \"center\")"});
  const gfx::TextExtent extent = gfx::MeasureText(Memory(-2).surface().font, "Word");
  EXPECT_EQ(Memory(-2).width(), 3 + extent.width);
  EXPECT_EQ(Memory(-2).height(), 4 + extent.height);
  EXPECT_GE(InkOf(Memory(-2), kRed).left, 3);
}

TEST_F(DrawTextTest, FontSettingsChangeTheImageFont) {
  Run({"draw.-1.text.font(\"DejaVu Sans\", 1)", "draw.-1.text.size(20)", "draw.-1.text.style(0, 1, 1, 0)",
       "draw.-1.text.charset(204)"});
  const gfx::Font& font = Memory(-1).surface().font;
  EXPECT_EQ(font.face, "DejaVu Sans Bold");
  EXPECT_EQ(font.size, 20);
  EXPECT_EQ(font.height, -27);
  EXPECT_EQ(font.style, gfx::kItalic | gfx::kUnderline);
  EXPECT_EQ(font.charset, 204);
  Run({"draw.-1.text.height(-40)"});
  EXPECT_EQ(Memory(-1).surface().font.size, 30);
  // Larger fonts measure wider; the bold face of "... Bold" is wider than plain.
  const int large = std::stoi(Eval("draw.-1.text.getwidth(\"Measure\")"));
  Run({"draw.-1.text.height(-12)", "draw.-1.text.style(0, 0, 0, 0)"});
  const int boldSmall = std::stoi(Eval("draw.-1.text.getwidth(\"Measure\")"));
  Run({"draw.-1.text.font(\"DejaVu Sans\", 0)"});
  const int plainSmall = std::stoi(Eval("draw.-1.text.getwidth(\"Measure\")"));
  EXPECT_GT(large, boldSmall);
  EXPECT_GT(boldSmall, plainSmall);
}

TEST_F(DrawTextTest, DescribedFontWeightAngleAndWidthOnly) {
  Run({"draw.-1.text.font(\"DejaVu Sans\", 0)", "draw.-1.text.height(-16)"});
  const int plain = std::stoi(Eval("draw.-1.text.getwidth(\"Weighty\")"));
  gfx::Image& image = Memory(-1);
  image.Resize(200, 200);
  // "getwidth" in word 5: the font is built and measured, nothing is drawn.
  const std::string bold = Eval("draw.-1.text.ex.getwidth(10, 10, \"Weighty\", \"DejaVu Sans\", -16, 255, 1)");
  EXPECT_GT(std::stoi(bold), plain);
  EXPECT_EQ(InkOf(image, kRed).count, 0);
  ASSERT_TRUE(image.surface().font.description.has_value());
  EXPECT_EQ(image.surface().font.description->weight, 700);
  EXPECT_EQ(image.surface().font.description->charset, 1);
  EXPECT_EQ(image.surface().font.colour, kRed);
  EXPECT_EQ(Eval("draw.-1.text.getwidth(\"Weighty\")"), bold);  // the described font stays
  // Drawn at 90 degrees the text runs upward from its corner; the image is not grown.
  EXPECT_EQ(Eval("draw.-1.text.ex(100, 150, \"Weighty\", \"DejaVu Sans\", -16, 255, 400, \"\", 90)"), std::to_string(plain));
  const Ink ink = InkOf(image, kRed);
  EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
  EXPECT_LE(ink.bottom, 151);
  EXPECT_GE(ink.top, 150 - plain - 1);
  EXPECT_EQ(image.width(), 200);
  // A face name is cut to 31 characters.
  Run({"draw.-1.text.ex.getwidth(0, 0, \"x\", \"" + std::string(40, 'f') + "\")"});
  EXPECT_EQ(image.surface().font.description->face, std::string(31, 'f'));
  // A plain setting afterwards keeps the described face and height.
  Run({"draw.-1.text.charset(0)"});
  EXPECT_FALSE(image.surface().font.description.has_value());
  EXPECT_EQ(image.surface().font.face, std::string(31, 'f'));
}

}  // namespace
}  // namespace gfxtest
