// The vector form of StandardPlot for PDF reports: every drawing operation
// of the graph renderer becomes PDF content-stream operators appended to
// graphData, which the PDF writer places on a page. Graph units (600 across
// the given width, 420 down) map to page points by one scale and two
// offsets. There is no image: colours live in a palette block of the raster
// layout so that colour handles behave as on a raster plot.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "graphics/raster/raster_image.h"
#include "graphics/standard_plot.h"
#include "settings/pdf_records.h"

class PDFFont;

// Receives the plot's two size lines for the owner's elapsed-time log.
using PlotElapsedLog = std::function<void(const char* label, int64_t value)>;

class PDFPlot : public StandardPlot {
 public:
  // `font` and `graphStyle` are borrowed and must outlive the plot; a `top`
  // of 0 means the page set-up's top margin.
  PDFPlot(PlotElapsedLog owner, const PDFPageSetup& pageSetup, PDFFont* font,
          PDFGraphStyle* graphStyle, float left, float top, float width);
  ~PDFPlot() override;

  // Height of the drawn graph in points.
  int GetHeightPoints() const;
  const std::string& GetGraphData() const { return graphData; }

  void CreateImage(int width, int height, int webPalette) override;
  void DestroyImage() override;

  void DrawText(int size, double x, double y, const char* text, int colour, double angle = 0,
                int bold = 0, int convert = 0) override;
  void DrawCentredText(int size, double x, double y, const char* text, int colour) override;
  void DrawTextUp(int size, double x, double y, const char* text, int colour) override;
  void DrawCentredString(int size, double x, double y, const char* text, int colour,
                         int convert = 0) override;
  void DrawVerticalLabel(int size, double x, double y, const char* text, int colour) override;
  void DrawString(int size, double x, double y, const char* text, int colour, double angle = 0,
                  int bold = 0, int convert = 0) override;
  void DrawUrlText(int size, double x, double y, const char* text, int colour, double angle = 0,
                   int bold = 0, int convert = 0) override;
  void DrawRightUrlText(int size, double x, double y, const char* text, int colour,
                        int convert = 0) override;
  void DrawRightString(int size, double x, double y, const char* text, int colour,
                       int convert = 0) override;
  void DrawRightText(int size, double x, double y, const char* text, int colour) override;
  double GetTextWidth(const char* text, int size) override;
  double GetStringWidth(const char* text, int size) override;
  std::string FitTextToWidth(const char* text, double width, int size, int flags) override;
  std::string FitStringToWidth(const char* text, double width, int size, int flags) override;
  int GetTruncateMode() override;
  std::string ConvertText(const char* text) override;

  void SetPixel(double x, double y, int colour) override;
  void DrawLine(double x1, double y1, int colour, double x2, double y2) override;
  void StrokeLine(double x1, double y1, int colour, double x2, double y2) override;
  void DrawSeriesLine(double x1, double y1, int colour, double x2, double y2) override;
  void DrawDashedLine(double x1, double y1, int colour, double x2, double y2) override;
  void DrawRect(double x1, double y1, int colour, double x2, double y2) override;
  void FillRect(double x1, double y1, int colour, double x2, double y2) override;
  void DrawPolygon(const PlotPoint* points, int count, int colour) override;
  void FillPolygon(const PlotPoint* points, int count, int colour) override;
  void DrawBar3D(double x, double y, double length, double thickness, int light, int mid,
                 int shadow, int depth) override;
  void DrawVerticalBar(double x, double y, double width, double height, int light, int mid,
                       int shadow, int depth) override;
  void DrawGradientBar3D(double x, double y, double w, double h, int light, int mid, int shadow,
                         int depth) override;
  void DrawGradientBar(double x, double y, double w, double h, int light, int mid, int shadow,
                       int depth) override;
  void DrawFilledArc(double cx, double cy, double radius, double start, double end, int fill,
                     int side) override;
  int32_t GetColourRGB(int colour) override;
  int ColourClosest(int r, int g, int b) override;
  int ColourResolve(int r, int g, int b) override;
  int ColourResolveRGB(int32_t rgb) override;
  void SaveImage(DomainStats* domain, const char* name) override;
  void WriteBottomShadeImage(DomainStats* domain, int32_t background, int length) override;
  void WriteCornerShadeImage(DomainStats* domain, int32_t background, int length) override;
  void WriteRightShadeImage(DomainStats* domain, int32_t background, int length) override;
  void WriteShadeImages(DomainStats* domain) override;
  void DrawBox(double x, double y, double width, double height, int highlight, int face,
               int shadow) override;

  // One 3D pie slice (angles in degrees, clockwise on the page from the
  // right); slices wider than 90 degrees or crossing 360 are split.
  void Plot3DPieGraph(double cx, double cy, double r, double start, double end, int top,
                      int side);

 private:
  struct ArcCurve {
    float sx, sy;  // start
    float c1x, c1y, c2x, c2y;  // control points
    float ex, ey;  // end
  };

  float X(double x) const;
  float Y(double y) const;
  int PointSize(int size) const;
  void Comment(const char* text);
  void AppendNumber(double value);
  void AppendPoint(float x, float y);
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(const ArcCurve& arc, bool reversed, double start, double end);
  void PlotColour(int colour);
  void DrawPolygonPath(const PlotPoint* points, int count, int colour, int fill);
  ArcCurve MakeArc(double cx, double cy, double r, double start, double end, double yFactor) const;

  std::string graphData;
  // The last filled rectangle (graph units, x1 <= x2, y1 <= y2): a band
  // that abuts it overlaps it a little, so no renderer shows a seam.
  double lastFill[4] = {0, 0, -1, -1};
  double scale = 1;
  float xOffset = 0;
  float yOffset = 0;
  size_t loggedSize = 0;
  PlotElapsedLog owner;
  PDFFont* font;
  PDFPageSetup pageSetup;
  PDFGraphStyle* graphStyle;
  RasterPalette palette;
};
