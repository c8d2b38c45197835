// The drawing surface of every graph. The renderer calls the virtual
// operations in image coordinates (origin top left, y downwards, pixels);
// StandardPlot paints a palette raster image and saves it as a file, and a
// vector subclass may override the operations to emit page operators.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Only pointers to these types appear below, so users of this header do not need their
// definitions. Code that looks inside the image includes raster_plot.h instead.
struct RasterImage;
struct BitmapFont;
struct DomainStats;
struct GraphLayout;

// Fractions are kept here and given up only when a form of the plot needs whole pixels, as the
// raster one does in ToRaster.
struct PlotPoint {
  double x;
  double y;
};

// Process-wide colour handles, rewritten for every graph (graphs are drawn
// one at a time on the report thread).
enum StandardColourSlot : int {
  // These values index StandardColours and also the rows of the colour table in
  // AllocateBasicColours, so the two orders must change together.
  kColourBlack,
  kColourDarkGrey,
  kColourLightGrey,
  kColourWhite,
  kColourRed,
  kColourGreen,
  kColourBlue,
  kColourYellow,
  // The count has to stay last, since it sizes the array and bounds the loop that fills it.
  kStandardColourCount
};
// Each slot is filled by AllocateGraphColours from a colour of the layout, except that the border
// may be a fixed grey instead. A slot added here also needs an assignment there, or it keeps the
// value 0.
enum GraphColourSlot : int {
  kGraphLabel,
  kGraphGrid,
  kGraphBase,
  kGraphBorderHigh,
  kGraphBorderLow,
  kGraphBorder,
  kGraphBarBackground,
  kGraphBarLight,
  kGraphBarMid,
  kGraphBarShadow,
  kGraphColourCount
};
// A handle is what ColourResolve returns, not an RGB value. In the raster form it is an index into
// the image's palette, and GetColourRGB turns it back into a colour.
extern int StandardColours[kStandardColourCount];
extern int GraphColours[kGraphColourCount];

// Colour tables the plot allocates for series and bars.
extern const int32_t kPlotSeriesTable1[9];
extern const int32_t kPlotSeriesTable2[9];
extern const int32_t kPlotBarTable[10];

// The aligned, string and framed forms are built on a few basic operations such as DrawText,
// GetTextWidth and FillRect, so overriding those redirects the others too. Operations that test
// the image themselves, such as DrawUrlText, do nothing in a subclass without one unless they are
// overridden. The usual order is CreateImage, the two colour allocations, drawing, SaveImage and
// finally DestroyImage.
class StandardPlot {
 public:
  StandardPlot();
  // A copy would share the raw image pointer, and DestroyImage on one plot would leave the other
  // pointing at freed memory.
  StandardPlot(const StandardPlot&) = delete;
  StandardPlot& operator=(const StandardPlot&) = delete;

  // Font of a size index: 0 small, 1 normal, 2 large, 3 tiny; others normal.
  static BitmapFont* GetFont(int size);
  // Language string n with entities decoded.
  static std::string GetGraphText(int n);

  // It is virtual so that a subclass can be deleted through a StandardPlot pointer. An image still
  // held at that point is not released, so DestroyImage has to come first.
  virtual ~StandardPlot();

  virtual void CreateImage(int width, int height, int webPalette);
  virtual void DestroyImage();

  // Default arguments are taken from the type of the pointer used in the call, not from the
  // object. An override should therefore repeat the same defaults, or the result depends on how it
  // is called.
  virtual void DrawText(int size, double x, double y, const char* text, int colour,
                        double angle = 0, int bold = 0, int convert = 0);
  virtual void DrawCentredText(int size, double x, double y, const char* text, int colour);
  virtual void DrawTextUp(int size, double x, double y, const char* text, int colour);
  virtual void DrawCentredString(int size, double x, double y, const char* text, int colour,
                                 int convert = 0);
  virtual void DrawVerticalLabel(int size, double x, double y, const char* text, int colour);
  virtual void DrawString(int size, double x, double y, const char* text, int colour,
                          double angle = 0, int bold = 0, int convert = 0);
  virtual void DrawUrlText(int size, double x, double y, const char* text, int colour,
                           double angle = 0, int bold = 0, int convert = 0);
  // There is no angle or bold here: the text is drawn level and plain.
  virtual void DrawRightUrlText(int size, double x, double y, const char* text, int colour,
                                int convert = 0);
  virtual void DrawRightString(int size, double x, double y, const char* text, int colour,
                               int convert = 0);
  virtual void DrawRightText(int size, double x, double y, const char* text, int colour);
  virtual double GetTextWidth(const char* text, int size);
  virtual double GetStringWidth(const char* text, int size);
  // A non-zero keepStart keeps the beginning and puts the dots at the end; 0 keeps the end of the
  // text and puts the dots in front.
  virtual std::string FitTextToWidth(const char* text, double width, int size, int keepStart);
  virtual std::string FitStringToWidth(const char* text, double width, int size, int keepStart);
  virtual int GetTruncateMode();
  virtual std::string ConvertText(const char* text);

  virtual void SetPixel(double x, double y, int colour);
  virtual void DrawLine(double x1, double y1, int colour, double x2, double y2);
  virtual void StrokeLine(double x1, double y1, int colour, double x2, double y2);
  // A line graph's data series; a raster plot draws it as any line.
  virtual void DrawSeriesLine(double x1, double y1, int colour, double x2, double y2) {
    DrawLine(x1, y1, colour, x2, y2);
  }
  virtual void DrawDashedLine(double x1, double y1, int colour, double x2, double y2);
  virtual void DrawRect(double x1, double y1, int colour, double x2, double y2);
  virtual void FillRect(double x1, double y1, int colour, double x2, double y2);
  // The frame lies outside the given rectangle, so the area painted reaches one unit beyond each
  // edge.
  virtual void FillRectFramed(double x1, double y1, int fill, int frame, double x2, double y2);
  virtual void DrawPolygon(const PlotPoint* points, int count, int colour);
  virtual void FillPolygon(const PlotPoint* points, int count, int colour);
  // Length runs along x and thickness along y. DrawVerticalBar takes width and height in the same
  // two positions.
  virtual void DrawBar(double x, double y, double length, double thickness, int light, int mid,
                       int shadow, int depth);
  // The colours stand in the order top, face, side, and in the raster form a negative top or side
  // is skipped.
  virtual void DrawBar3D(double x, double y, double w, double h, int top, int face, int side,
                         int depth);
  virtual void DrawVerticalBar(double x, double y, double width, double height, int light,
                               int mid, int shadow, int depth);
  virtual void DrawGradientBar3D(double x, double y, double w, double h, int light, int mid,
                                 int shadow, int depth);
  virtual void DrawGradientBar(double x, double y, double w, double h, int light, int mid,
                               int shadow, int depth);
  virtual void DrawFilledArc(double cx, double cy, double radius, double start, double end,
                             int fill, int side);
  virtual void DrawPieChart(double percent, GraphLayout* layout, int index, int count,
                            const int* fillColours, const int* sideColours);
  virtual int32_t GetColourRGB(int colour);
  virtual void AllocateBasicColours();
  virtual int ColourClosest(int r, int g, int b);
  // With a full palette the result may be only the closest entry, so the colour drawn can differ
  // from the one asked for.
  virtual int ColourResolve(int r, int g, int b);
  virtual int ColourResolveRGB(int32_t rgb);
  virtual void AllocateGraphColours(const GraphLayout* layout);
  virtual void SaveImage(DomainStats* domain, const char* name);
  virtual void WriteBottomShadeImage(DomainStats* domain, int32_t background, int length);
  virtual void WriteCornerShadeImage(DomainStats* domain, int32_t background, int length);
  virtual void WriteRightShadeImage(DomainStats* domain, int32_t background, int length);
  virtual void WriteShadeImages(DomainStats* domain);
  virtual void DrawBox(double x, double y, double width, double height, int highlight, int face,
                       int shadow);
  virtual double MapY(double y);

  // The plot owns this image through CreateImage and DestroyImage. It is null before the first and
  // after the second, and other code may borrow it only in between.
  RasterImage* image = nullptr;
  // Two runs of nine handles, the first series table followed by the second.
  int seriesColours[18] = {};
  // The three bar arrays run in parallel, one slot for each entry of kPlotBarTable.
  int lightColours[10] = {};
  int baseColours[10] = {};
  int darkColours[10] = {};
  // Each name has room for 15 characters and a terminator.
  char seriesNames[3][16] = {};
  std::string savedImagePath;
};
