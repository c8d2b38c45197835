// The banded backgrounds of vector graphs render without seams: a renderer
// that smooths edges must not show a light hairline between two bands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/graph_layout.h"
#include "graphics/graph_renderer.h"
#include "graphics/pdf_plot.h"
#include "pdf/pdf_document.h"
#include "settings/pdf_settings.h"
#include "support/test_support.h"

using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

struct GreyImage {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A binary PGM as pdftoppm -gray writes it.
GreyImage ReadPgm(const std::string& path) {
  GreyImage image;
  const std::string bytes = testsupport::ReadFile(path);
  size_t at = 0;
  auto field = [&]() {
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r')) ++at;
    const size_t start = at;
    while (at < bytes.size() && bytes[at] != ' ' && bytes[at] != '\n' && bytes[at] != '\r') ++at;
    return bytes.substr(start, at - start);
  };
  if (field() != "P5") return image;
  image.width = std::stoi(field());
  image.height = std::stoi(field());
  field();  // the largest value
  ++at;
  image.pixels.assign(bytes.begin() + static_cast<long>(at), bytes.end());
  if (image.pixels.size() < static_cast<size_t>(image.width) * image.height) image.width = 0;
  return image;
}

// Rows of column `x` between `top` and `bottom` that are lighter than both
// rows beside them: a hairline across a smooth gradient.
std::vector<int> Seams(const GreyImage& image, int x, int top, int bottom) {
  std::vector<int> rows;
  for (int y = top + 1; y < bottom - 1; ++y) {
    const int v = image.At(x, y);
    if (v > image.At(x, y - 1) + 2 && v > image.At(x, y + 1) + 2) rows.push_back(y);
  }
  return rows;
}

}  // namespace

TEST(PDFGraphSeams, BandedBackgroundsShowNoHairline) {
  TempDir dir;
  const std::string pdf = dir.file("graph.pdf");
  PDFPageSetup page = DefaultPDFPageSetup();
  page.PDFShowBanner = 0;
  page.PDFPageNumberingPosition = 0;
  PDFDocument doc(page, PDFTableStyle());
  ASSERT_EQ(doc.Open(pdf.c_str()), 1);
  doc.NewPage();
  PDFSettings settings{};
  SetDefaultPDFSettings(&settings);
  PDFGraphStyle style;
  style.Assign(settings.graph);
  const float left = doc.GetColumnLeft();
  const float top = doc.currentY;
  const float width = static_cast<float>(doc.GetColumnWidth());
  PDFPlot plot([](const char*, int64_t) {}, page, doc.font.get(), &style, left, top, width);
  plot.CreateImage(600, 420, 0);
  // The page background in 32 bands, the plot area in 64 stripes across
  // and, as horizontal-bar graphs have it, 64 stripes down.
  GraphLayout layout{};
  layout.baseColour = 0x3366CC;
  layout.leftMargin = 60;
  layout.topMargin = 30;
  DrawGraphBackground(&plot, &layout, 600, 420, kBackgroundShaded);
  const int black = plot.ColourResolve(0, 0, 0);
  DrawPlotArea(&plot, &layout, 0, 230, 360, black, 0x66AA33, 0);
  layout.leftMargin = 320;
  layout.style = kGraphHorzBars;
  DrawPlotArea(&plot, &layout, 0, 230, 360, black, 0xCC6633, 0);
  // Turned by half a degree about its centre: a renderer may snap the
  // edges of upright rectangles to whole pixels, which hides a seam that
  // others show; turned, no edge can be snapped.
  const float cx = left + width / 2;
  const float cy = static_cast<float>(page.PDFPageHeight) - top - plot.GetHeightPoints() / 2.0f;
  const double turn = 0.5 * 3.14159265358979 / 180;
  char transform[160];
  std::snprintf(transform, sizeof transform, "q\r1 0 0 1 %.3f %.3f cm\r%.6f %.6f %.6f %.6f 0 0 cm\r1 0 0 1 %.3f %.3f cm\r",
                cx, cy, std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), -cx, -cy);
  doc.PlacePlotGraphics(transform + plot.GetGraphData() + "Q\r", plot.GetHeightPoints());
  ASSERT_EQ(doc.Close(), 1);

  const int dpi = 150;
  ASSERT_EQ(RunProgram({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", "1", "-l", "1", pdf,
                        dir.file("page")})
                .exit_code,
            0);
  const GreyImage image = ReadPgm(dir.file("page-1.pgm"));
  ASSERT_GT(image.width, 0);
  const double scale = width / 600.0 * dpi / 72;
  auto px = [&](double units) { return static_cast<int>((left + units * width / 600.0) * dpi / 72); };
  auto py = [&](double units) { return static_cast<int>(top * dpi / 72 + units * scale); };
  // Down the page background left of the plot areas, down the first plot
  // area, and along a row of the second (its stripes stand side by side).
  EXPECT_EQ(Seams(image, px(30), py(8), py(412)), std::vector<int>()) << "page background";
  EXPECT_EQ(Seams(image, px(175), py(34), py(386)), std::vector<int>()) << "plot area";
  std::vector<int> across;
  const int y = py(200);
  for (int x = px(324) + 1; x < px(546) - 1; ++x) {
    const int v = image.At(x, y);
    if (v > image.At(x - 1, y) + 2 && v > image.At(x + 1, y) + 2) across.push_back(x);
  }
  EXPECT_EQ(across, std::vector<int>()) << "stripes side by side";
}
