// The operations of StandardPlot that do not touch pixels: text helpers,
// the forwarding text forms, colour allocation and the shared bar choice.
#include "graphics/standard_plot.h"

#include <cctype>
#include <cstring>

#include "common/utf8.h"

#include "graphics/graph_layout.h"
#include "graphics/graph_renderer.h"
#include "settings/entities.h"
#include "settings/lang_strings.h"
#include "settings/settings_record.h"

// Both arrays hold zeros until AllocateBasicColours and AllocateGraphColours fill them with what
// ColourResolve returned for the plot's current image. After a new image is created they must be
// filled again before anything is drawn with them.
int StandardColours[kStandardColourCount];
int GraphColours[kGraphColourCount];

// AllocateGraphColours puts this table in seriesColours 0 to 8 and the second one in 9 to 17, so
// entry i of the two tables lies nine slots apart.
const int32_t kPlotSeriesTable1[9] = {0xCC0033, 0xFF6600, 0xCC9900, 0x669900, 0x006633,
                                      0x000099, 0x3333FF, 0x990099, 0x000000};
const int32_t kPlotSeriesTable2[9] = {0xFF6666, 0xFFCC99, 0xFFCC00, 0xCCCC00, 0x66CC33,
                                      0x99CCFF, 0x33CCFF, 0xCC0099, 0x222222};
// Each entry yields three handles under the same index: a light, a base and a dark one.
const int32_t kPlotBarTable[10] = {0xFF0000, 0xFF8C10, 0xFFCC33, 0x10CC33, 0x339999,
                                   0x10FFFF, 0x108CFF, 0x9999FF, 0xCC66CC, 0xFF99CC};

StandardPlot::StandardPlot() {
  // The size limit keeps each name within its 16 bytes, terminator included.
  std::snprintf(seriesNames[0], sizeof seriesNames[0], "%s", "Windows");
  std::snprintf(seriesNames[1], sizeof seriesNames[1], "%s", "MacOS");
  std::snprintf(seriesNames[2], sizeof seriesNames[2], "%s", "Unix");
}

// The image is not freed here: whoever still holds one calls DestroyImage.
StandardPlot::~StandardPlot() = default;

std::string StandardPlot::GetGraphText(int n) {
  const char* s = GetLangString(n);
  // A std::string cannot be built from a null pointer, so a missing language string becomes an
  // empty text.
  std::string text = s ? s : "";
  InitEntityMaps();
  DecodeEntitiesInString(text);
  return text;
}

std::string StandardPlot::ConvertText(const char* text) {
  // Labels are log data, shown as logged (an entity-like "&gt;" too):
  // control bytes and bytes of no UTF-8 character are shown as "\xhh", as on
  // the pages.
  std::string converted;
  AppendVisibleUtf8(converted, text ? text : "");
  return converted;
}

// ---- Text forms that forward to the basic ones ----

void StandardPlot::DrawCentredText(int size, double x, double y, const char* text, int colour) {
  // The width is cut to a whole number and halved as an integer, so a width of 35 moves the text
  // left by 17.
  const int w = static_cast<int>(GetTextWidth(text, size));
  DrawText(size, x - w / 2, y, text, colour);
}

void StandardPlot::DrawCentredString(int size, double x, double y, const char* text, int colour,
                                     int convert) {
  // Conversion comes before measuring because an escaped byte is wider than the byte it replaces.
  // The finished copy is then drawn with convert 0, so it is not converted twice.
  std::string copy = convert ? ConvertText(text) : (text ? text : "");
  const double w = GetStringWidth(copy.c_str(), size);
  // Here the halving keeps its fraction: at x 100 a width of 35 gives 82.5, which the raster form
  // truncates to 82, while DrawCentredText would start at 83.
  DrawString(size, x - w / 2, y, copy.c_str(), colour, 0, 0, 0);
}

void StandardPlot::DrawVerticalLabel(int size, double x, double y, const char* text, int colour) {
  DrawTextUp(size, x, y, text, colour);
}

void StandardPlot::DrawString(int size, double x, double y, const char* text, int colour,
                              double angle, int bold, int convert) {
  DrawText(size, x, y, text, colour, angle, bold, convert);
}

void StandardPlot::DrawRightString(int size, double x, double y, const char* text, int colour,
                                   int convert) {
  // As in DrawCentredString, the text is converted once, before it is measured, so that its right
  // edge falls on x.
  std::string copy = convert ? ConvertText(text) : (text ? text : "");
  const double w = GetStringWidth(copy.c_str(), size);
  DrawString(size, x - w, y, copy.c_str(), colour, 0, 0, 0);
}

void StandardPlot::DrawRightText(int size, double x, double y, const char* text, int colour) {
  const double w = GetTextWidth(text, size);
  DrawText(size, x - w, y, text, colour);
}

double StandardPlot::GetStringWidth(const char* text, int size) {
  // The call is virtual, so a subclass that overrides GetTextWidth changes the string forms along
  // with the text forms.
  return GetTextWidth(text, size);
}

// A shown byte escape ("\xhh") is one character to the cutting below.
static bool IsByteEscape(const std::string& text, size_t at) {
  // The bounds test must come first: with an offset past the end the subtraction would wrap round
  // to a huge length.
  return at < text.size() && IsShownByteEscape(text.data() + at, text.size() - at);
}

// Longest start of `text` whose width stays within `room`, ending between
// characters.
static size_t FittingPrefix(StandardPlot* plot, const std::string& text, double room, int size) {
  // The prefix grows by one character at a time and is measured afresh from its start at each
  // step. A negative room stops it at once with length 0.
  size_t n = 0;
  while (n < text.size()) {
    // A step is four bytes for an escape, the length of a whole UTF-8 character, or one byte when
    // the length comes back as 0. Without that last case the loop would never advance.
    const size_t len = IsByteEscape(text, n) ? 4 : Utf8CharLength(text.data() + n, text.size() - n);
    const size_t next = n + (len ? len : 1);
    if (plot->GetTextWidth(text.substr(0, next).c_str(), size) > room) break;
    n = next;
  }
  return n;
}

// Shortest end of `text` (its first byte offset) whose width stays within
// `room`, starting on a character.
static size_t FittingSuffix(StandardPlot* plot, const std::string& text, double room, int size) {
  size_t start = text.size();
  while (start > 0) {
    // Back over continuation bytes to the lead byte of a whole character.
    size_t prev = start - 1;
    // The walk back covers four bytes at most, the longest UTF-8 character. For the two bytes C3
    // A9 it passes A9, a continuation byte, and stops on C3.
    while (prev > 0 && start - prev < 4 && (static_cast<unsigned char>(text[prev]) & 0xC0) == 0x80)
      --prev;
    // If the bytes from prev do not form one character that ends exactly at start, only a single
    // byte is taken.
    if (Utf8CharLength(text.data() + prev, start - prev) != start - prev) prev = start - 1;
    // This test comes last because an escape ends in an ordinary hex digit. The steps above would
    // take that digit alone and could cut the escape in two.
    if (start >= 4 && IsByteEscape(text, start - 4)) prev = start - 4;
    // A suffix shares the terminator of the string, so it can be measured without the copy that
    // the prefix needs.
    if (plot->GetTextWidth(text.c_str() + prev, size) > room) break;
    start = prev;
  }
  return start;
}

std::string StandardPlot::FitTextToWidth(const char* text, double width, int size,
                                         int keepStart) {
  std::string s = text ? text : "";
  // With a width of 100 and dots 18 wide, 82 remain for the text. The dots are added even when the
  // whole text would have fitted, so callers should measure first. A width too small for the dots
  // still returns the dots alone.
  const double room = width - GetTextWidth("...", size);
  if (keepStart) return s.substr(0, FittingPrefix(this, s, room, size)) + "...";
  return "..." + s.substr(FittingSuffix(this, s, room, size));
}

std::string StandardPlot::FitStringToWidth(const char* text, double width, int size,
                                           int keepStart) {
  std::string copy = text ? text : "";
  return FitTextToWidth(copy.c_str(), width, size, keepStart);
}

int StandardPlot::GetTruncateMode() { return 0; }

// ---- Shapes shared by every plot ----

void StandardPlot::StrokeLine(double x1, double y1, int colour, double x2, double y2) {
  DrawLine(x1, y1, colour, x2, y2);
}

void StandardPlot::FillRectFramed(double x1, double y1, int fill, int frame, double x2,
                                  double y2) {
  // The frame is a larger rectangle painted first, one unit beyond each side, and the fill then
  // covers its middle. In the opposite order the frame would hide the fill.
  FillRect(x1 - 1, y1 - 1, frame, x2 + 1, y2 + 1);
  FillRect(x1, y1, fill, x2, y2);
}

void StandardPlot::DrawBar(double x, double y, double length, double thickness, int light,
                           int mid, int shadow, int depth) {
  // This is the same choice that DrawVerticalBar makes, for bars that run sideways. Light, mid and
  // shadow arrive in DrawBar3D as its top, face and side colours.
  if (!gSettings.style)
    DrawBox(x, y, length, thickness, light, mid, shadow);
  else if (gSettings.webpalette)
    DrawBar3D(x, y, length, thickness, light, mid, shadow, depth);
  else
    DrawGradientBar3D(x, y, length, thickness, light, mid, shadow, depth);
}

int StandardPlot::ColourResolveRGB(int32_t rgb) {
  // The red byte is the highest: 0xFF8C10 splits into 255, 140 and 16. Bits above the lowest 24
  // are masked away.
  return ColourResolve((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void StandardPlot::AllocateBasicColours() {
  // The rows follow the order of StandardColourSlot. A new slot needs its row at the same
  // position, or the slots after it get the wrong colours.
  static const int kRgb[kStandardColourCount][3] = {{0, 0, 0},     {85, 85, 85},  {221, 221, 221},
                                                    {255, 255, 255}, {255, 0, 0},  {0, 255, 0},
                                                    {0, 0, 255},   {255, 255, 0}};
  for (int i = 0; i < kStandardColourCount; ++i)
    StandardColours[i] = ColourResolve(kRgb[i][0], kRgb[i][1], kRgb[i][2]);
}

// The order matters: with a full palette the later colours fall back to the
// closest entries.
void StandardPlot::AllocateGraphColours(const GraphLayout* layout) {
  // Without a layout the handles of the previous graph stay as they were.
  if (!layout) return;
  GraphColours[kGraphLabel] = ColourResolveRGB(layout->labelColour);
  GraphColours[kGraphGrid] = ColourResolveRGB(layout->gridColour);
  GraphColours[kGraphBase] = ColourResolveRGB(layout->baseColour);
  GraphColours[kGraphBorderHigh] = ColourResolveRGB(layout->borderHigh);
  GraphColours[kGraphBorderLow] = ColourResolveRGB(layout->borderLow);
  // The corporate look replaces only this one colour of the layout, with a fixed grey.
  GraphColours[kGraphBorder] = gSettings.corporate_look ? ColourResolve(200, 200, 200)
                                                        : ColourResolveRGB(layout->borderColour);
  GraphColours[kGraphBarBackground] = ColourResolveRGB(layout->barBackground);
  GraphColours[kGraphBarLight] = ColourResolveRGB(layout->barLight);
  GraphColours[kGraphBarMid] = ColourResolveRGB(layout->barMid);
  GraphColours[kGraphBarShadow] = ColourResolveRGB(layout->barShadow);
  for (int i = 0; i < 9; ++i) {
    seriesColours[i] = ColourResolveRGB(kPlotSeriesTable1[i]);
    seriesColours[9 + i] = ColourResolveRGB(kPlotSeriesTable2[i]);
  }
  for (int i = 0; i < 10; ++i) {
    // The three arrays share the index i, so one index picks matching light, base and dark handles
    // for a bar.
    lightColours[i] = ColourResolveRGB(BlendColors(70, kPlotBarTable[i], 0xFFFFFF));
    baseColours[i] = ColourResolveRGB(kPlotBarTable[i]);
    darkColours[i] = ColourResolveRGB(ShadeColor(50, kPlotBarTable[i]));
  }
}

double StandardPlot::MapY(double y) { return y; }
