// PDFPlot turns the graph operations into PDF operators at the right place.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "graphics/pdf_plot.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_font.h"
#include "settings/pdf_records.h"
#include "settings/pdf_settings.h"
#include "support/test_support.h"

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The graph style a report takes from the settings defaults: sizes 6, 8, 11
// and 14, dashes 1 on 2 off.
PDFGraphStyle DefaultGraphStyle() {
  PDFSettings pdf{};
  SetDefaultPDFSettings(&pdf);
  PDFGraphStyle style;
  style.Assign(pdf.graph);
  return style;
}

struct PlotFixture {
  explicit PlotFixture(int comments = 0, float left = 36, float top = 0, float width = 300)
      : font("Helvetica", 9, 4), style(DefaultGraphStyle()), setup(DefaultPDFPageSetup()) {
    setup.PDFCommentsOn = comments;
    plot = new PDFPlot(
        [this](const char* label, int64_t value) { log.push_back(label + std::to_string(value)); },
        setup, &font, &style, left, top, width);
    plot->CreateImage(600, 420, 0);
    black = plot->ColourResolve(0, 0, 0);
    red = plot->ColourResolve(255, 0, 0);
  }
  ~PlotFixture() { delete plot; }
  // Operators added since the prologue.
  std::string Drawn() const { return plot->GetGraphData().substr(prologue.size()); }

  PDFHelveticaFont font;
  PDFGraphStyle style;
  PDFPageSetup setup;
  PDFPlot* plot = nullptr;
  std::vector<std::string> log;
  int black = -1, red = -1;
  const std::string prologue = "0 J 0 j 0.005 w 10 M []0 d\r";
};

}  // namespace

TEST(PDFPlot, MapsGraphUnitsToPagePoints) {
  PlotFixture f;  // page 792 high, top margin 40, width 300: scale 0.5
  ASSERT_EQ(f.plot->GetGraphData().rfind(f.prologue, 0), 0u);
  EXPECT_EQ(f.plot->GetHeightPoints(), 210);
  f.plot->FillRect(0, 0, f.red, 600, 420);
  // Corners are inclusive, as on a raster: one unit more each way.
  EXPECT_EQ(f.Drawn(), "1 0 0 rg\r1 0 0 RG\r36 752 300.5 -210.5 re\rf\r");

  PlotFixture g(0, 60, 100, 600);  // an explicit top, scale 1
  g.plot->StrokeLine(0, 0, g.black, 10.5, 20);
  EXPECT_EQ(g.Drawn(), "0 g\r0 G\r60 692 m\r70.5 672 l\rS\r");
}

TEST(PDFPlot, LogsItsSizesToTheOwner) {
  std::vector<std::string> log;
  {
    PlotFixture f;
    f.plot->FillRect(0, 0, f.red, 1, 1);
    delete f.plot;
    f.plot = nullptr;
    log = f.log;
  }
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rfind("graphData.capacity()", 0), 0u);
  EXPECT_GE(std::stoul(log[0].substr(20)), 5242880u);
  EXPECT_EQ(log[1].rfind("graphData.size()", 0), 0u);
}

TEST(PDFPlot, TextOperators) {
  PlotFixture f;
  // Size index 1 is the normal graph size: trunc(11 x 0.5 + 1) = 6 points.
  f.plot->DrawText(1, 10, 20, "a(b)c\\d", f.red);
  EXPECT_EQ(f.Drawn(),
            "1 0 0 rg\r1 0 0 RG\rBT\r/Helvetica 6 Tf\r41 739 Td\r0 Tc\r(a\\(b\\)c\\\\d)Tj\rET\r");

  PlotFixture up;
  up.plot->DrawTextUp(1, 10, 20, "up", up.black);
  const std::string drawn = up.Drawn();
  EXPECT_NE(drawn.find("BT\r/Helvetica 6 Tf\r0 1 -1 0 44 742 Tm\r0 Tc\r(up)Tj\rET\r"),
            std::string::npos)
      << drawn;

  // A right-aligned text ends at x and is drawn in the colour of entry 0.
  PlotFixture right;
  right.plot->DrawRightText(1, 100, 0, "ab", right.red);
  const std::string r = right.Drawn();
  EXPECT_EQ(r.find("1 0 0"), std::string::npos) << r;
  const double w = right.plot->GetTextWidth("ab", 1);
  EXPECT_GT(w, 0);
  char expected[64];
  snprintf(expected, sizeof expected, "%.7g 749 Td\r", static_cast<float>((100 - w) * 0.5 + 36));
  // Widths are in graph units: twice the points at scale 0.5.
  EXPECT_DOUBLE_EQ(w, right.font.TextWidth("ab", 6, StyleCurrent) * 2);
  EXPECT_NE(r.find(expected), std::string::npos) << r;

  // Converted text is log text: entity-like text is shown as logged, in
  // the font's encoding.
  PlotFixture conv;
  conv.plot->DrawString(1, 0, 0, "R&amp;D &copy; \xC2\xA9", conv.black, 0, 1, 1);
  const std::string c = conv.Drawn();
  EXPECT_NE(c.find("/HelveticaBld 6 Tf"), std::string::npos) << c;
  EXPECT_NE(c.find("(R&amp;D &copy; \\251)Tj"), std::string::npos) << c;
}

// Log text is UTF-8; the graph font is one-byte WinAnsi: é is its byte, a
// letter WinAnsi lacks escaped as \uNNNN, a byte of no character \xNN.
// Widths are those of the text as shown, and a cut never splits a character.
TEST(PDFPlot, Utf8TextIsShownInTheFontEncoding) {
  PlotFixture f;
  f.plot->DrawText(1, 10, 20, "/caf\xC3\xA9 \xD0\xBB\x01\xFF", f.black);
  f.plot->DrawRightText(1, 100, 0, "\xD0\xBB", f.black);
  const std::string d = f.Drawn();
  EXPECT_NE(d.find("(/caf\\351 \\\\u043b\\\\x01\\\\xff)Tj"), std::string::npos) << d;
  EXPECT_NE(d.find("(\\\\u043b)Tj"), std::string::npos) << d;
  EXPECT_EQ(d.find("\\320"), std::string::npos) << d;
  // Points of size 6 at scale 0.5.
  EXPECT_DOUBLE_EQ(f.plot->GetTextWidth("caf\xC3\xA9", 1), f.font.TextWidth("caf\xE9", 6, StyleCurrent) * 2);
  EXPECT_DOUBLE_EQ(f.plot->GetTextWidth("\xD0\xBB", 1), f.plot->GetTextWidth("\\u043b", 1));

  const std::string text = "/\xD0\xBB\xD0\xB8\xD1\x86\xD0\xBE/caf\xC3\xA9-\xD0\xBB\xD0\xB8\xD1\x86\xD0\xBE";
  const double whole = f.plot->GetTextWidth(text.c_str(), 1);
  for (int flags : {FitKeepHead, FitKeepHead | FitEllipsis, FitKeepHead | FitWordBreak, 0,
                    FitEllipsis}) {
    for (double share : {0.2, 0.35, 0.5, 0.65, 0.8}) {
      SCOPED_TRACE(std::to_string(flags) + " " + std::to_string(share));
      const std::string cut = f.plot->FitTextToWidth(text.c_str(), whole * share, 1, flags);
      ASSERT_TRUE(testsupport::IsValidUtf8(cut.data(), cut.size())) << cut;
      EXPECT_LE(f.plot->GetTextWidth(cut.c_str(), 1), whole * share);
      std::string body = cut;
      if (flags & FitEllipsis) {
        ASSERT_GE(body.size(), 3u);
        body = (flags & FitKeepHead) ? body.substr(0, body.size() - 3) : body.substr(3);
      }
      if (flags & FitKeepHead)
        EXPECT_EQ(text.compare(0, body.size(), body), 0) << body;
      else
        EXPECT_EQ(text.compare(text.size() - body.size(), body.size(), body), 0) << body;
      EXPECT_GT(body.size(), 0u);
    }
  }
  EXPECT_EQ(f.plot->FitTextToWidth(text.c_str(), whole + 1, 1, FitKeepHead), text);
}

TEST(PDFPlot, PieSlicesSplitAtQuartersAndAtFullCircle) {
  struct Case {
    double start, end;
    int flat, sides;
    std::vector<std::string> sideArcs;
  };
  const Case cases[] = {
      {0, 360, 4, 2, {"% Arc 0 90\r", "% Arc 90 180\r"}},
      {300, 420, 3, 2, {"% Arc 360 390\r", "% Arc 390 420\r"}},
      {10, 40, 1, 1, {"% Arc 10 40\r"}},
      {200, 250, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    PlotFixture f(1);
    const int blue = f.plot->ColourResolve(0, 0, 255);
    f.plot->DrawFilledArc(300, 200, 100, c.start, c.end, f.red, blue);
    const std::string d = f.Drawn();
    EXPECT_EQ(Count(d, "% Pie Flat Slice\r"), static_cast<size_t>(c.flat));
    EXPECT_EQ(Count(d, "% Pie Bottom Cylinder\r"), static_cast<size_t>(c.sides));
    EXPECT_EQ(Count(d, " c\r"), static_cast<size_t>(c.flat + 2 * c.sides));
    EXPECT_EQ(Count(d, "b\r"), static_cast<size_t>(c.flat + c.sides));
    for (const std::string& arc : c.sideArcs) {
      const size_t bottom = d.find("% Pie Bottom Cylinder\r");
      EXPECT_NE(d.find(arc, bottom == std::string::npos ? 0 : bottom), std::string::npos) << arc;
    }
  }
}

TEST(PDFPlot, QuarterSliceEndsOnItsEllipse) {
  PlotFixture f(0, 0, 792, 600);  // scale 1, page y = -graph y
  const int blue = f.plot->ColourResolve(0, 0, 255);
  f.plot->Plot3DPieGraph(300, 200, 100, 0, 90, f.red, blue);
  const std::string d = f.Drawn();
  // Top face: centre, start point (400, 200), then the curve ending at (300, 250).
  EXPECT_NE(d.find("300 -200 m\r"), std::string::npos) << d;
  EXPECT_NE(d.find("400 -200 l\r"), std::string::npos) << d;
  EXPECT_NE(d.find(" 300 -250 c\r300 -200 l\rb\r"), std::string::npos) << d;
  // The side runs down to the lower ellipse (centre 210, half height 52.5)
  // and back to its start point.
  EXPECT_NE(d.find("300 -262.5 l\r"), std::string::npos) << d;
  EXPECT_NE(d.find(" 400 -210 c\rb\r"), std::string::npos) << d;
}

TEST(PDFPlot, PaletteHandlesWorkAsOnARasterPlot) {
  PlotFixture f;
  EXPECT_EQ(f.plot->GetColourRGB(f.red), 0xFF0000);
  EXPECT_EQ(f.plot->ColourResolveRGB(0xFF0000), f.red);
  for (int i = 2; i < 256; ++i) ASSERT_EQ(f.plot->ColourResolve(i, 1, 1), i);
  // A 257th colour has no handle; -1 then reads entry 0.
  EXPECT_EQ(f.plot->ColourResolve(7, 7, 7), -1);
  EXPECT_EQ(f.plot->GetColourRGB(-1), 0x000000);
  EXPECT_EQ(f.plot->GetColourRGB(300), 0x000000);
  EXPECT_EQ(f.plot->ColourClosest(250, 1, 1), 250);
}

TEST(PDFPlot, PolygonsAndEmptyPolygons) {
  PlotFixture f(1);
  f.plot->DrawPolygon(nullptr, 0, f.red);
  // The comment of an empty polygon ends its line, so the next operator is
  // not swallowed by it.
  EXPECT_EQ(f.Drawn(), "% Attempted Polygon draw\r");

  PlotFixture g;
  const PlotPoint triangle[3] = {{0, 0}, {600, 0}, {0, 420}};
  g.plot->FillPolygon(triangle, 3, g.red);
  EXPECT_EQ(g.Drawn(),
            "1 0 0 rg\r1 0 0 RG\r36 752 m\r336 752 l\r36 542 l\r36 752 l\rB\r");
  g.plot->DrawPolygon(triangle, 1, g.red);  // too few points: nothing drawn
  EXPECT_EQ(Count(g.Drawn(), " l\r"), 3u);
}

TEST(PDFPlot, BarsBoxesAndDashes) {
  PlotFixture f;
  const int light = f.plot->ColourResolve(200, 200, 200);
  f.plot->DrawGradientBar(10, 50, 20, 100, light, f.red, f.black, 4);
  const std::string d = f.Drawn();
  EXPECT_EQ(Count(d, "B\r"), 2u);  // top and side faces
  EXPECT_NE(d.find(" 10.5 -50.5 re\rf\r"), std::string::npos) << d;
  // Out-of-range bars draw nothing.
  PlotFixture g;
  g.plot->DrawGradientBar(10, -1, 20, 100, light, g.red, g.black, 4);
  g.plot->DrawGradientBar(10, 10, 20, 1001, light, g.red, g.black, 4);
  EXPECT_EQ(g.Drawn(), "");

  PlotFixture box;
  box.plot->DrawBox(0, 0, 1000, 1000, box.red, box.black, box.red);
  EXPECT_EQ(Count(box.Drawn(), " re\rf\r"), 3u);
  EXPECT_NE(box.Drawn().find("36 752 320 -200 re"), std::string::npos) << box.Drawn();

  PlotFixture dash;
  dash.plot->DrawDashedLine(0, 0, dash.black, 10, 0);
  EXPECT_EQ(dash.Drawn(), "[1 2] 0 d\r0 g\r0 G\r36 752 m\r41 752 l\rS\r[ ] 0 d\r");
}

TEST(PDFPlot, CommentsOnlyWhenAskedFor) {
  for (int comments : {0, 1}) {
    PlotFixture f(comments);
    const PlotPoint points[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    f.plot->SetPixel(1, 1, f.red);
    f.plot->DrawDashedLine(0, 0, f.red, 5, 5);
    f.plot->DrawRect(0, 0, f.red, 5, 5);
    f.plot->FillPolygon(points, 4, f.red);
    f.plot->DrawPolygon(points, 0, f.red);
    f.plot->DrawBar3D(0, 0, 50, 10, f.red, f.black, f.red, 3);
    f.plot->DrawVerticalBar(0, 20, 10, 50, f.red, f.black, f.red, 3);
    f.plot->DrawFilledArc(300, 200, 50, 0, 360, f.red, f.black);
    const std::string d = f.Drawn();
    const size_t comments_found = Count("\r" + d, "\r%");
    if (comments)
      EXPECT_GT(comments_found, 10u);
    else
      EXPECT_EQ(comments_found, 0u) << d;
  }
}

namespace {

// A graph drawn by `draw` on a real page, checked by qpdf and rendered at
// 72 dpi (one pixel a point); graph units are 512/600 points and the graph's
// top is the top margin (40).
struct RenderedPlot {
  std::string check, text, render, ppm, data;
  static constexpr size_t kHeader = sizeof("P6\n612 792\n255\n") - 1;
  std::vector<int> Pixel(int x, int y) const {
    const size_t at = kHeader + (static_cast<size_t>(y) * 612 + x) * 3;
    if (at + 2 >= ppm.size()) return {};
    return {static_cast<unsigned char>(ppm[at]), static_cast<unsigned char>(ppm[at + 1]),
            static_cast<unsigned char>(ppm[at + 2])};
  }
  std::vector<int> At(double gx, double gy) const {
    return Pixel(static_cast<int>(60 + gx * 512 / 600), static_cast<int>(40 + gy * 512 / 600));
  }
};

RenderedPlot RenderPlot(const std::function<void(PDFPlot&)>& draw, bool antialias) {
  RenderedPlot out;
  testsupport::TempDir dir;
  const std::string path = dir.file("plot.pdf");
  PDFPageSetup setup = DefaultPDFPageSetup();
  PDFDocument doc(setup, PDFTableStyle());
  if (doc.Open(path.c_str()) != 1) return out;
  doc.NewPage();
  PDFGraphStyle style = DefaultGraphStyle();
  {
    PDFPlot plot(nullptr, setup, doc.font.get(), &style, doc.GetColumnLeft(), doc.currentY,
                 static_cast<float>(doc.GetColumnWidth()));
    plot.CreateImage(600, 420, 0);
    plot.AllocateBasicColours();
    draw(plot);
    out.data = plot.GetGraphData();
    doc.columnText[0] += out.data;
  }
  if (doc.Close() != 1) return out;
  testsupport::RunResult check = testsupport::RunProgram({"qpdf", "--check", path});
  out.check = check.exit_code == 0 ? "" : check.out;
  out.text = testsupport::RunProgram({"pdftotext", path, "-"}).out;
  std::vector<std::string> args = {"pdftoppm", "-r", "72"};
  if (!antialias) args.insert(args.end(), {"-aa", "no", "-aaVector", "no"});
  args.insert(args.end(), {path, dir.file("p")});
  out.render = testsupport::RunProgram(args).out;
  out.ppm = testsupport::ReadFile(dir.file("p-1.ppm"));
  return out;
}

}  // namespace

// A graph's operators placed on a real page: the PDF readers accept them and
// the shapes come out where and in the colours they were drawn.
TEST(PDFPlotPage, ReadersRenderTheOperators) {
  int red = 0, dark = 0, blue = 0, navy = 0, green = 0;
  const RenderedPlot page = RenderPlot(
      [&](PDFPlot& plot) {
        red = plot.ColourResolve(255, 0, 0), dark = plot.ColourResolve(128, 0, 0);
        blue = plot.ColourResolve(0, 0, 255), navy = plot.ColourResolve(0, 0, 128);
        green = plot.ColourResolve(0, 200, 0);
        plot.DrawRect(0, 0, StandardColours[kColourBlack], 599, 419);
        plot.DrawText(2, 20, 10, "Title (with) \\ back", StandardColours[kColourBlack]);
        plot.DrawVerticalBar(40, 200, 30, 200, green, green, green, 5);  // bars at the left
        plot.DrawFilledArc(400, 200, 120, 0, 250, red, dark);  // a pie at the right
        plot.DrawFilledArc(400, 200, 120, 250, 360, blue, navy);
        plot.DrawDashedLine(0, 410, StandardColours[kColourBlack], 599, 410);
        plot.DrawRightText(1, 590, 380, "right", red);
      },
      false);
  EXPECT_EQ(page.check, "");
  EXPECT_NE(page.text.find("Title (with) \\ back"), std::string::npos) << page.text;
  EXPECT_EQ(page.render, "");  // no syntax complaints
  ASSERT_EQ(page.ppm.rfind("P6\n612 792\n255\n", 0), 0u);
  EXPECT_EQ(page.At(55, 300), (std::vector<int>{0, 200, 0}));   // inside the bar
  EXPECT_EQ(page.At(450, 220), (std::vector<int>{255, 0, 0}));  // red slice, front right
  EXPECT_EQ(page.At(420, 170), (std::vector<int>{0, 0, 255}));  // blue slice, back right
  EXPECT_EQ(page.At(400, 268), (std::vector<int>{128, 0, 0}));  // the red slice's side
  EXPECT_EQ(page.At(300, 300), (std::vector<int>{255, 255, 255}));
}

// Data series come out as lines in their colour, and no path is left open
// when text follows; raster-style bands and bars leave no background seam.
TEST(PDFPlotPage, SeriesAreStrokedAndBandsMeet) {
  const RenderedPlot page = RenderPlot(
      [](PDFPlot& plot) {
        const int shades[2] = {plot.ColourResolve(40, 60, 160), plot.ColourResolve(60, 80, 180)};
        const int red = plot.ColourResolve(255, 0, 0);
        // 32 bands of 13 units, as the graph background draws them.
        for (int i = 0; i < 32; ++i) plot.FillRect(0, i * 13, shades[i % 2], 599, (i + 1) * 13 - 1);
        const double xs[4] = {50, 200, 350, 550}, ys[4] = {350, 100, 300, 60};
        for (int i = 1; i < 4; ++i) {
          plot.DrawSeriesLine(xs[i - 1], ys[i - 1], red, xs[i], ys[i]);
          plot.DrawText(1, xs[i], ys[i], "label", red);
        }
      },
      true);
  EXPECT_EQ(page.check, "");
  EXPECT_EQ(page.render, "");
  ASSERT_EQ(page.ppm.rfind("P6\n612 792\n255\n", 0), 0u);
  // Each path is painted before the next text object opens.
  size_t from = 0;
  for (size_t bt = page.data.find("BT\r"); bt != std::string::npos;
       bt = page.data.find("BT\r", bt + 1)) {
    const std::string before = page.data.substr(from, bt - from);
    const size_t move = before.rfind(" m\r");
    if (move != std::string::npos) {
      const std::string tail = before.substr(move);
      EXPECT_TRUE(tail.find("S\r") != std::string::npos || tail.find("f\r") != std::string::npos)
          << tail;
    }
    from = bt;
  }
  // Sampled along each segment, the line's pixels are red.
  const double xs[4] = {50, 200, 350, 550}, ys[4] = {350, 100, 300, 60};
  for (int i = 1; i < 4; ++i)
    for (double t = 0.1; t < 0.95; t += 0.1) {
      const std::vector<int> p =
          page.At(xs[i - 1] + t * (xs[i] - xs[i - 1]), ys[i - 1] + t * (ys[i] - ys[i - 1]));
      ASSERT_EQ(p.size(), 3u);
      EXPECT_TRUE(p[0] > 200 && p[1] < 90 && p[2] < 90)
          << "segment " << i << " t " << t << ": " << p[0] << "," << p[1] << "," << p[2];
    }
  // No row of the banded area is lighter than its bands (no white seam).
  const int left = 60 + 5, right = 60 + 512 - 5;
  for (int y = 41; y < 40 + 415 * 512 / 600; ++y) {
    int light = 0;
    for (int x = left; x < right; ++x) {
      const std::vector<int> p = page.Pixel(x, y);
      // Bands are (40,60,160) and (60,80,180); white let through lifts red
      // and green together, the red line lifts red alone.
      if (p[0] > 75 && p[1] > 95) ++light;
    }
    EXPECT_LT(light, (right - left) / 10) << "seam at row " << y;
  }
}
