// Window shapes on offscreen windows: ellipses, rounded rectangles and polygons
// with the window sizes they set, shapes from bitmap files and images with a
// transparent colour, the shape combined with a colour key, and loading the
// window image from a file.
#include "DrawFilesFixture.h"
#include "gfx/WindowShapes.h"
#include "gfx/image/BmpCodec.h"
#include "gfx/image/JpegCodec.h"

namespace gfxtest {
namespace {

constexpr gfx::Colour kMagenta = 0xFF00FF;
constexpr gfx::Colour kRed = 0x0000FF;

// A red disc of radius 15 about (20, 20) on magenta, 40 by 40.
gfx::Image Disc() {
  gfx::Image image(40, 40, 24);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) image.SetPixel(x, y, (x - 20) * (x - 20) + (y - 20) * (y - 20) < 225 ? kRed : kMagenta);
  return image;
}

int64_t Area(const QRegion& region) {
  int64_t area = 0;
  for (const QRect& rect : region) area += int64_t{rect.width()} * rect.height();
  return area;
}

class WindowShapeTest : public DrawTest {
 protected:
  WindowShapeTest() { form = MakeWindow(1, 10, 10, 50, 40); }
  host::TrazIvorizWin* form = nullptr;
  host::WindowSlot& Slot() { return host::Windows(engine).at(1); }
};

TEST_F(WindowShapeTest, MagentaKeyedDiscGivesARoundWindow) {
  ASSERT_TRUE(gfx::WriteBmpFile(folder + "disc.bmp", Disc()));
  Run({"window.1.shape.load(\"" + folder + "disc.bmp\")"});
  const QRegion mask = form->mask();
  EXPECT_EQ(Area(mask), InkOf(Disc(), kRed).count);
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{20, 20, true}, {20, 6, true}, {20, 4, false}, {1, 1, false}, {9, 9, false}, {34, 20, true}, {36, 20, false}};
  for (const Case& c : cases) EXPECT_EQ(mask.contains(QPoint(c.x, c.y)), c.inside) << c.x << "," << c.y;
  // The window takes the bitmap's size and shows it.
  EXPECT_EQ(form->width(), 40);
  EXPECT_EQ(form->height(), 40);
  EXPECT_EQ(Slot().image.GetPixel(20, 20), kRed);
  // With both flags "0" neither size nor image change.
  Run({"window.1.pos.now(10, 10, 60, 60)", "window.1.shape.load(\"" + folder + "disc.bmp\", 0, 0)"});
  EXPECT_EQ(form->width(), 60);
  // A missing file does nothing.
  Run({"window.1.shape.load(\"" + folder + "none.bmp\")"});
  EXPECT_EQ(Area(form->mask()), InkOf(Disc(), kRed).count);
}

TEST_F(WindowShapeTest, ShapeFromAnImageWithOffsetKeyAndPolygon) {
  Memory(-1).AssignPixels(Disc());
  Run({"window.1.shape.from.-1(\"\", \"\", \"\", \"\", 5, 5)"});
  QRegion mask = form->mask();
  EXPECT_TRUE(mask.contains(QPoint(25, 25)));
  EXPECT_FALSE(mask.contains(QPoint(5, 5)));
  EXPECT_EQ(Area(mask), InkOf(Disc(), kRed).count);
  // A key colour found nowhere: the whole rectangle.
  Run({"window.1.shape.from.-1(0, 0, 30, 20, 0, 0, 65280)"});
  EXPECT_TRUE(form->mask().xored(QRegion(0, 0, 30, 20)).isEmpty());
  // The disc's top-left quarter plus a triangle from the array.
  Run({"&pts[0] = 30", "&pts[1] = 0", "&pts[2] = 50", "&pts[3] = 0", "&pts[4] = 40", "&pts[5] = 10",
       "window.1.shape.from.-1(0, 0, 20, 20, 0, 0, \"\", \"pts\")"});
  mask = form->mask();
  EXPECT_TRUE(mask.contains(QPoint(15, 15)));
  EXPECT_TRUE(mask.contains(QPoint(40, 3)));
  EXPECT_FALSE(mask.contains(QPoint(25, 25)));
  // An address that names no image.
  engine.state.lastError.clear();
  Run({"window.1.shape.from.300()"});
  EXPECT_NE(engine.state.lastError.find("Invalid image."), std::string::npos) << engine.state.lastError;
}

TEST_F(WindowShapeTest, PolygonEllipseAndRoundedRectangle) {
  Run({"&tri[0] = 0", "&tri[1] = 0", "&tri[2] = 100", "&tri[3] = 0", "&tri[4] = 50", "&tri[5] = 80",
       "window.1.shape.polygon(\"tri\")"});
  EXPECT_EQ(form->width(), 100);
  EXPECT_EQ(form->height(), 80);
  EXPECT_TRUE(form->mask().contains(QPoint(50, 10)));
  EXPECT_FALSE(form->mask().contains(QPoint(5, 70)));

  Run({"window.1.shape.elliptic(0, 0, 200, 100)"});
  EXPECT_EQ(form->geometry(), QRect(10, 10, 200, 100));
  EXPECT_TRUE(form->mask().contains(QPoint(100, 50)));
  EXPECT_TRUE(form->mask().contains(QPoint(2, 50)));
  EXPECT_FALSE(form->mask().contains(QPoint(2, 2)));
  EXPECT_EQ(form->mask().boundingRect(), QRect(0, 0, 200, 100));

  Run({"window.1.shape.rect(10, 5, 50, 30)"});
  EXPECT_EQ(form->size(), QSize(60, 35));
  EXPECT_TRUE(form->mask().xored(QRegion(10, 5, 50, 30)).isEmpty());
  Run({"window.1.shape.rect(0, 0, 50, 30, 20, 20)"});
  EXPECT_FALSE(form->mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(form->mask().contains(QPoint(10, 1)));
  EXPECT_TRUE(form->mask().contains(QPoint(0, 15)));
  // Every shape leaves the window an image.
  EXPECT_FALSE(Slot().image.empty());
}

TEST_F(WindowShapeTest, ShapeAndColourKeyShowWhatLiesInsideBoth) {
  // Left half magenta (the key), right half black.
  gfx::Image image(40, 40, 24);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 20; ++x) image.SetPixel(x, y, kMagenta);
  Slot().image.AssignPixels(image);
  form->resize(40, 40);
  Run({"window.1.transparency(16711935)", "window.1.shape.elliptic(0, 0, 40, 40)"});
  QRegion mask = form->mask();
  EXPECT_TRUE(mask.contains(QPoint(30, 20)));
  EXPECT_FALSE(mask.contains(QPoint(10, 20)));  // the key colour
  EXPECT_FALSE(mask.contains(QPoint(38, 2)));   // outside the ellipse
  // Without the key the whole ellipse shows again.
  Run({"window.1.transparency(\"\", 255)"});
  EXPECT_TRUE(form->mask().contains(QPoint(10, 20)));
  EXPECT_FALSE(form->mask().contains(QPoint(38, 2)));
}

TEST_F(WindowShapeTest, ImageLoad) {
  gfx::Image picture(30, 20, 24);
  picture.Fill(kRed);
  std::string error;
  ASSERT_TRUE(gfx::WriteJpegFile(folder + "p.JPG", picture, {100}, error));
  Run({"window.1.image.load(\"" + folder + "p.JPG\")"});
  EXPECT_EQ(form->size(), QSize(30, 20));
  EXPECT_EQ(Slot().image.width(), 30);
  EXPECT_NEAR(gfx::RedOf(Slot().image.GetPixel(15, 10)), 255, 3);
  struct Case {
    std::string file;
    const char* message;
  } cases[] = {{folder + "none.bmp", "Cannot find file "}, {folder + "p.png", "Image must be .bmp or .jpg file."}};
  for (const Case& c : cases) {
    engine.state.lastError.clear();
    Run({"window.1.image.load(\"" + c.file + "\")"});
    EXPECT_NE(engine.state.lastError.find(c.message), std::string::npos) << engine.state.lastError;
  }
}

}  // namespace
}  // namespace gfxtest
