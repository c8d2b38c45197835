// DrawGraph and its steps: scale, background, plot area, captions, title,
// then axes, legend and the items of the graph's style.
#include "graphics/graph_renderer.h"

#include <charconv>
#include <cinttypes>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/core/diagnostics.h"
#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "graphics/graph_files.h"
#include "graphics/standard_plot.h"
#include "engine/lists/report_domain.h"
#include "settings/analysis_options.h"
#include "settings/lang_strings.h"
#include "settings/layout_tags.h"
#include "settings/report_ids.h"
#include "settings/settings_record.h"

namespace {

// Draws one graph from a filled layout and writes it to its image file. DrawGraph runs the steps
// in a fixed order and carries their results in a GraphPass: the items are counted first, then
// their largest value gives the axis maximum, on which captions, axes and item heights all depend.
// The layout is working state too, since steps change its divisions, title position and image
// file. The plot-area shades are kept in file-level variables, so the grid colour follows from the
// last plot area drawn. Background, plot area and axes go on before the items, so that the items
// lie on top.
constexpr int kSecondsPerDay = 86400;
// After this many sessions DrawListItem jumps straight to the last entry, which bounds the drawing
// work on a huge list.
constexpr int kMaxSessionItems = 100000;

// The 64 plot-area shades; the darkest draws the grid lines.
int gAreaShades[64];
// True while gAreaShades holds the shades of the last plot area; DrawPlotArea clears it when the
// web palette is in use.
bool gAreaShaded = false;

// Cuts a colour channel to 0..255 and drops the fraction, so 137.6 becomes 137. The negated test
// also sends NaN to 0, which keeps the cast defined.
int Channel(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<int>(v);
}


// Without a filter every index passes; with one, a missing entry fails. The maximum search and the
// drawing loop both ask here, so the scale is built from the items that are drawn.
bool ItemPasses(StatList* list, int i) {
  if (!list || !list->filter) return true;
  const StatEntry* e = GetStatEntry(list, i);
  return e && list->filter(e, i);
}

// True when the stop column ends the items at entry i.
bool StopsAt(const GraphLayout* layout, int i) {
  // The first entry with a zero in the tested field ends the graph, even if later ones are not
  // zero, so the list is expected in descending order of that field. A missing entry ends it as
  // well.
  if (!layout->statList) return false;
  const StatEntry* e = GetStatEntry(layout->statList, i);
  if (!e) return true;
  if (layout->stopColumn == kLayoutEntryPages) return e->pages == 0;
  if (layout->stopColumn == kLayoutExitPages) return e->lastHit == 0;
  return false;
}

// Writes `text` into out as snprintf("%s") would: cut to size - 1 bytes.
void CopyCut(char* out, size_t size, const char* text, size_t length) {
  // Size must be at least 1, or size - 1 would wrap round. With size 4, "12345" becomes "123".
  const size_t n = std::min(length, size - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// printf's "%.<decimals>f<unit>" of v / 2^shift, worked out in integers: the
// quotient is exact, and a tie rounds to even as printf rounds it. False
// when v * 10^decimals would not fit.
bool FormatBinaryFraction(char* out, size_t size, int64_t v, int shift, int decimals,
                          const char* unit) {
  const int64_t scale = decimals == 1 ? 10 : 100;
  // Past 2^53 printf is given v rounded to a double.
  if (v < 0 || v > (int64_t{1} << 53)) return false;
  // With v at most 2^53, v * 100 is about 9.0e17 and fits in 64 bits. Example: 1536 with shift 10
  // and one decimal gives 15360 >> 10 = 15 with no rest, written as 1.5.
  const int64_t scaled = v * scale;
  int64_t q = scaled >> shift;
  const int64_t rest = scaled & ((int64_t{1} << shift) - 1);
  const int64_t half = int64_t{1} << (shift - 1);
  // Ties go to the even quotient: 1280 / 1024 is 1.25, so q is 12 with the rest exactly half, and
  // stays 1.2. For 1792 (1.75) q is 17, odd, and goes up to 1.8. Rounding before the split lets a
  // carry reach the whole part.
  if (rest > half || (rest == half && (q & 1))) ++q;
  char text[64];
  char* end = std::to_chars(text, text + 24, q / scale).ptr;
  *end++ = '.';
  const int64_t fraction = q % scale;
  // The tens digit is written even when it is 0, so 5 hundredths read as 05.
  if (decimals == 2) *end++ = static_cast<char>('0' + fraction / 10);
  *end++ = static_cast<char>('0' + fraction % 10);
  const size_t used = static_cast<size_t>(end - text);
  const size_t unitLength = unit ? std::min(std::strlen(unit), sizeof text - 1 - used) : 0;
  std::memcpy(end, unit, unitLength);
  CopyCut(out, size, text, used + unitLength);
  // False when the unit had to be cut to fit the local buffer; the caller then writes the text
  // again with snprintf.
  return unit == nullptr || unitLength == std::strlen(unit);
}

// For these formats DrawGraph opens no image file, except for the virtual-host history.
bool NonRasterOutput() {
  return gSettings.reportformat == kFormatPdf || gSettings.reportformat == kFormatComma ||
         gSettings.reportformat == kFormatExcel;
}

}  // namespace

double NiceAxisMaximum(double v) {
  // Zero, negative values and NaN all get the smallest scale, 10, so the axis is never empty.
  if (!(v >= 10)) return 10;
  // Goes to the next ten above the value: 47 gives 50, and 50 gives 60.
  if (v < 100) return static_cast<int>(v) / 10 * 10 + 10;
  int n = 0;
  // Scales v down to at most 10 and counts the powers taken out. The limit on n ends the loop for
  // an infinite value, which division never makes smaller.
  while (v > 10 && n < 400) {
    v /= 10;
    ++n;
  }
  double w = std::floor(v);
  const double f = v - w;
  // Rounds the fraction up in steps of a fifth. For 3456, v is 3.456 and n is 3; 0.456 * 5 + 1
  // cuts to 3, so w is 3.6 and the axis ends at 3600. An exact 100 has no fraction and stays 100.
  if (f > 0) w += 0.2 * static_cast<int>(f * 5 + 1);
  return w * std::pow(10.0, n);
}

int32_t ShadeColor(double percent, int32_t colour) {
  // Above 100 percent the colour gets lighter, with Channel stopping each part at 255. At 107.5
  // percent a channel of 128 becomes 137.
  const double k = percent * 0.01;
  return (Channel(((colour >> 16) & 0xFF) * k) << 16) | (Channel(((colour >> 8) & 0xFF) * k) << 8) |
         Channel((colour & 0xFF) * k);
}

int32_t BlendColors(double percent, int32_t from, int32_t to) {
  // 0 percent gives the first colour and 100 the second; halfway from 0 to 200 a channel is 100.
  auto mix = [percent](int a, int b) { return Channel(a + (b - a) * percent * 0.01); };
  return (mix((from >> 16) & 0xFF, (to >> 16) & 0xFF) << 16) |
         (mix((from >> 8) & 0xFF, (to >> 8) & 0xFF) << 8) | mix(from & 0xFF, to & 0xFF);
}

void FormatValueWithUnits(int valueKind, char* out, size_t size, int64_t v) {
  if (!out || size == 0) return;
  const double d = static_cast<double>(v);
  // Sizes fill the session listings: they are written without printf's
  // floating point, to the same text.
  if (valueKind == kValueBytes) {
    // Negative sizes take this branch too and are written as plain numbers.
    if (v < 1024) {
      char text[24];
      CopyCut(out, size, text, static_cast<size_t>(std::to_chars(text, text + sizeof text, v).ptr - text));
    } else if (v < (int64_t{1} << 20)) {
      // A size of 2048 reads 2.0 and the unit text. The integer path returns false when it cannot
      // give the full text, and snprintf then fills the buffer.
      if (!FormatBinaryFraction(out, size, v, 10, 1, Lang(285)))
        std::snprintf(out, size, "%.1f%s", d / 1024.0, Lang(285));
    } else if (v <= 0x3FFFFFFF) {
      if (!FormatBinaryFraction(out, size, v, 20, 1, Lang(286)))
        std::snprintf(out, size, "%.1f%s", d / 1048576.0, Lang(286));
    } else if (!FormatBinaryFraction(out, size, v, 30, 2, Lang(287))) {
      std::snprintf(out, size, "%.2f%s", d / 1073741824.0, Lang(287));
    }
  } else if (v > 999999) {
    // Values up to 999999 are written in full; 1500000 becomes 1.50M.
    std::snprintf(out, size, "%.2fM", d / 1000000.0);
  } else {
    std::snprintf(out, size, "%" PRId64, v);
  }
}

int64_t GraphPercent(int64_t value, int64_t axisMax) {
  // Guards the division below. The result there drops its fraction: 50 on an axis of 200 gives 25,
  // but 1 gives 0, which is why the history drawing raises non-zero values to 1.
  if (axisMax == 0) return 0;
  return static_cast<int64_t>(static_cast<double>(value) / (static_cast<double>(axisMax) * 0.01));
}

bool IsDateLineGraph(const GraphLayout* layout) {
  return layout->style == kGraphLine &&
         (layout->reportId == kReportDaily || layout->reportId == kReportRecentDaily);
}

double DateLineX(const GraphLayout* layout, int day) {
  const int width = GraphPlotWidth(layout);
  if (layout->xDivisions <= 0) return layout->leftMargin + width / 2;
  // With a width of 600, a left margin of 66 and 30 divisions, the plot is 524 wide and day 1
  // falls at 66 + 17 = 83.
  return layout->leftMargin + static_cast<int>(day * (static_cast<double>(width) / layout->xDivisions));
}

double HistoryDayOffset(const GraphLayout* layout, int day) {
  const double step = static_cast<double>(GraphPlotWidth(layout)) / std::max(layout->xDivisions, 1);
  // Days advance by half a step, so the last day lies at half the plot width, the rest being left
  // for the slant of the history graph. A single day goes to a quarter of the step instead of the
  // very edge.
  return layout->days == 1 ? step / 4 : day * step / 2;
}

// Keeps 10 pixels free on the right, as DrawGraph does for all styles but the horizontal bars; the
// two must agree or dates and items drift apart. A width of 600 with a margin of 66 gives 524.
int GraphPlotWidth(const GraphLayout* layout) { return layout->width - layout->leftMargin - 10; }
// The top margin is also the space kept below the plot: 432 with a margin of 50 leaves 332.
int GraphPlotHeight(const GraphLayout* layout) { return layout->height - 2 * layout->topMargin; }

void DrawGraphBackground(StandardPlot* plot, GraphLayout* layout, int width, int height,
                         GraphBackground mode) {
  const int base = GraphColours[kGraphBase];
  if (mode == kBackgroundFlat) {
    plot->FillRect(0, 0, base, width, height);
  } else if (mode == kBackgroundWhite) {
    plot->FillRect(0, 0, StandardColours[kColourWhite], width, height);
  } else if (mode == kBackgroundShaded) {
    // Integer division can leave rows over: a height of 432 gives bands of 13, which cover 416
    // rows, and the last 16 are filled below with the final shade.
    const int band = height / 32;
    int colour = base;
    for (int i = 0; i < 32; ++i) {
      // Goes from 107.5 percent of the base colour at the top to about 93 percent in the last
      // band.
      colour = plot->ColourResolveRGB(ShadeColor(107.5 - i * 15.0 / 32, layout->baseColour));
      plot->FillRect(0, i * band, colour, width, (i + 1) * band - 1);
    }
    if (32 * band < height) plot->FillRect(0, 32 * band, colour, width, height);
  }
  // The raised edge goes on after the fill, which would otherwise cover it, and the outer frame
  // comes last for the same reason.
  if (!gSettings.corporate_look) {
    const int hi = GraphColours[kGraphBorderHigh], lo = GraphColours[kGraphBorderLow];
    plot->FillRect(0, 0, hi, width, 2);
    plot->FillRect(0, 0, hi, 2, height);
    plot->FillRect(0, height - 2, lo, width, height);
    plot->FillRect(width - 2, 0, lo, width, height);
  }
  plot->DrawRect(0, 0, GraphColours[kGraphBorder], width, height);
}

void DrawPlotArea(StandardPlot* plot, GraphLayout* layout, int, int frameWidth, int plotHeight,
                  int borderColour, int32_t barBackground, int) {
  const int L = layout->leftMargin, T = layout->topMargin;
  const bool horizontal = layout->style == kGraphHorzBars;
  if (!gSettings.webpalette) {
    for (int i = 0; i < 64; ++i) {
      // d runs from 0 to about 59, so the normal look goes from 130 down to about 71 percent of
      // the bar background. The corporate look starts at pure white and moves about 30 percent of
      // the way towards the bar background. Either way index 63 is the darkest.
      const double d = i * 60.0 / 64;
      const int32_t rgb = gSettings.corporate_look ? BlendColors(100 - d / 2, barBackground, 0xFFFFFF)
                                                   : ShadeColor(130 - d, barBackground);
      gAreaShades[i] = plot->ColourResolveRGB(rgb);
    }
    gAreaShaded = true;
    // Horizontal bars shade from left to right, the other graphs from top to bottom.
    const int span = horizontal ? frameWidth : plotHeight;
    const int stripe = span / 64;
    for (int i = 0; i < 64; ++i) {
      const int a = i * stripe, b = (i + 1) * stripe - 1;
      // An area shorter than 64 pixels has no room for stripes; the fill after the loop then
      // paints all of it in the last shade.
      if (stripe <= 0) break;
      if (horizontal)
        plot->FillRect(L + a, T, gAreaShades[i], L + b, T + plotHeight);
      else
        plot->FillRect(L, T + a, gAreaShades[i], L + frameWidth, T + b);
    }
    // Covers the pixels lost to the division: a span of 332 has stripes of 5, so 12 are left over.
    if (64 * stripe < span) {
      if (horizontal)
        plot->FillRect(L + 64 * stripe, T, gAreaShades[63], L + frameWidth, T + plotHeight);
      else
        plot->FillRect(L, T + 64 * stripe, gAreaShades[63], L + frameWidth, T + plotHeight);
    }
  } else {
    gAreaShaded = false;
    plot->FillRect(L, T, GraphColours[kGraphBarBackground], L + frameWidth, T + plotHeight);
  }
  plot->DrawRect(L, T, borderColour, L + frameWidth, T + plotHeight);
}

int GraphGridLineColour(const GraphLayout*) {
  // The order of the tests matters: the corporate look wins over the palette, and the stored shade
  // is used only when DrawPlotArea has filled the table.
  if (gSettings.corporate_look) return StandardColours[kColourLightGrey];
  if (gSettings.webpalette || !gAreaShaded) return GraphColours[kGraphGrid];
  return gAreaShades[63];
}

void MakeAxisCaptions(StandardPlot* plot, GraphLayout* layout, int64_t axisMax,
                      std::string& xCaption, std::string& valueCaption, int unitLabelMessage) {
  if (layout->valueKind == kValueBytes) {
    int unit = 287;
    // An axis below 10240 keeps the smallest unit, although FormatValueWithUnits already changes
    // unit at 1024 for single values. The upper limits of the other units are the same in both.
    if (axisMax < 10240)
      unit = 230;
    else if (axisMax < (int64_t{1} << 20))
      unit = 285;
    else if (axisMax <= 0x3FFFFFFF)
      unit = 286;
    valueCaption = plot->GetGraphText(unitLabelMessage ? unitLabelMessage : 294);
    valueCaption += "(";
    valueCaption += plot->GetGraphText(unit);
    valueCaption += ")";
  } else {
    if (unitLabelMessage) {
      valueCaption = plot->GetGraphText(unitLabelMessage);
    } else {
      const char* t = GetColumnTypeTitle(layout->valueKind);
      valueCaption = t && *t ? plot->ConvertText(t) : plot->GetGraphText(207);
    }
    // Uses the limit at which FormatValueWithUnits begins to write millions, so caption and
    // numbers change together.
    if (layout->valueKind != kValuePlayTimePerHit && axisMax > 999999) {
      valueCaption += " (X ";
      valueCaption += plot->GetGraphText(284);
      valueCaption += ")";
    }
  }
  // A line of means says so: "Hits (7 Days Average)".
  if (const int b = LineMeanDays(layout); b > 1 && layout->style == kGraphLine) {
    valueCaption += " (" + std::to_string(b) + " " + plot->GetGraphText(409) + " " +
                    plot->GetGraphText(212) + ")";
  }
  // Horizontal bars have their values along the bottom, so the two captions trade places. For that
  // the caller must have filled xCaption before this call.
  if (layout->style == kGraphHorzBars) std::swap(xCaption, valueCaption);
}

namespace {

// One graph as its steps see it: the items drawn and the scale.
struct GraphPass {
  StandardPlot* plot;
  DomainStats* domain;
  GraphLayout* layout;
  StatList* list = nullptr;
  int style = 0;
  // The end index, not included: items run from first to count - 1.
  int count = 0;
  int first = 0;
  std::vector<DomainStats*> ribbons = {};  // of the virtual-host history
  int days = 0;
  // Starts at 0, so a graph with no positive value ends up with the smallest axis of
  // NiceAxisMaximum.
  int64_t maximum = 0;
  int64_t sessionMax = 0;
  int64_t axisMax = 0;
  // Of the items.
  double xStep = 0;
  double yStep = 0;
  int64_t total = 0;
  int light = 0, mid = 0, shadow = 0;
  // Sessions drawn so far. It is kept in the pass because DrawListItem handles one entry per call.
  int sessionItems = 0;
};

// The items of the graph: the list's (or the chained domains') first and
// end.
void CountGraphItems(GraphPass& g) {
  GraphLayout* layout = g.layout;
  StatList* list = layout->statList;
  const int style = layout->style;
  // Without a list the layout's itemLimit is the count itself; with one, the limit only cuts the
  // count, and a limit of 0 or less cuts nothing.
  int count = list ? CountStatsFiltered(list, nullptr) : layout->itemLimit;
  if (list && count > GetStatCount(list)) count = GetStatCount(list);
  if (layout->itemLimit > 0 && layout->itemLimit < count) count = layout->itemLimit;
  // With 100 items and lastItems at 31 drawing starts at index 69; when there are no more items
  // than that, it starts at 0.
  const int first = layout->lastItems > 0 && layout->lastItems < count ? count - layout->lastItems : 0;

  // For these two kinds the bars end at the first zero value. yDivisions shrinks with them, so the
  // bars that remain are spread over the whole height.
  if (style == kGraphHorzBars && list && (layout->valueKind == kValuePageViews || layout->valueKind == kValueSessionStart)) {
    int i = first;
    while (i < count && GetStatColumnValue(list, i, layout->valueKind) != 0) ++i;
    count = i;
    layout->yDivisions = count;
  }

  // Style 7 draws one ribbon per chained domain.
  std::vector<DomainStats*> ribbons;
  if (style == kGraphVHostHistory) ribbons = VHostRibbonDomains(layout->domain, count);
  g.list = list;
  g.style = style;
  g.count = count;
  g.first = first;
  g.ribbons = std::move(ribbons);
}

// The largest value of the items, and of their sessions.
void FindGraphMaximum(GraphPass& g) {
  GraphLayout* layout = g.layout;
  StatList* list = g.list;
  const int style = g.style, count = g.count, first = g.first;
  const std::vector<DomainStats*>& ribbons = g.ribbons;
  // References into the pass: raising them stores the result for the later steps.
  int64_t& maximum = g.maximum;
  int64_t& sessionMax = g.sessionMax;
  const int days = g.days;
  if (style == kGraphVHostHistory) {
    for (DomainStats* d : ribbons) {
      StatList* dl = GetDomainList(d, kListDate);
      for (int j = 0; j < GetStatCount(dl); ++j)
        maximum = std::max(maximum, GetStatColumnValue(dl, j, layout->valueKind));
    }
  } else if (list && style == kGraphLine && LineMeanDays(layout) > 1) {
    // Points that are means of days: the scale is that of the means drawn.
    const int b = LineMeanDays(layout);
    // One sum for each group of b days. With 30 divisions and b at 7 there are 5 groups, and day
    // 30 falls into the last, index 4.
    std::vector<double> sums(static_cast<size_t>(layout->xDivisions / b + 1), 0.0);
    for (int i = first; i < count; ++i) {
      if (!ItemPasses(list, i)) continue;
      if (StopsAt(layout, i)) break;
      const int32_t t = GetStatLastDay(list, i);
      const int64_t day = t / kSecondsPerDay - layout->baseTime / kSecondsPerDay;
      // Undated entries and days off the axis are dropped; a day outside 0..xDivisions would also
      // index past the sums.
      if (t <= 315360000 || day < 0 || day > layout->xDivisions) continue;
      const StatEntry* e = GetStatEntry(list, i);
      int64_t v = std::max<int64_t>(GetStatColumnValue(list, i, layout->valueKind), 0);
      // Takes the larger of the two byte values, so that a line of incoming bytes fits on the same
      // scale.
      if (e && layout->valueKind == kValueBytes) v = std::max<int64_t>(v, GetEntryBytesIn(e));
      sums[static_cast<size_t>(day / b)] += static_cast<double>(v);
    }
    for (size_t k = 0; k < sums.size(); ++k) {
      const int64_t from = static_cast<int64_t>(k) * b;
      // The last group may be shorter. With 31 days and b at 7 it holds days 28 to 30, and its sum
      // is divided by 3, not 7.
      const int64_t to = std::min<int64_t>(from + b, layout->xDivisions + 1);
      const double mean = sums[k] / static_cast<double>(std::max<int64_t>(to - from, 1));
      // Rounded up, so a mean of 0.4 still counts as 1.
      maximum = std::max(maximum, static_cast<int64_t>(std::ceil(mean)));
    }
  } else if (list) {
    for (int i = first; i < count; ++i) {
      if (!ItemPasses(list, i)) continue;
      if (StopsAt(layout, i)) break;
      int64_t v = 0;
      if (style == kGraphSessions) {
        const StatEntry* e = GetStatEntry(list, i);
        // Session graphs need two scales: the longest duration sets the horizontal divisions, the
        // column value the vertical axis.
        const int64_t s = e ? SessionRecMaxDuration(e->session) : 0;
        sessionMax = std::max(sessionMax, s);
        v = GetStatColumnValue(list, i, layout->valueKind);
      } else if (style == kGraphShortHistory || style == kGraphHistory) {
        for (int d = 0; d < days; ++d) {
          // History is looked up by day number, not by time. The choice between value and count is
          // the same in DrawListItem, and must stay so or the ribbons would not match the axis.
          const int key = layout->baseTime / kSecondsPerDay + d;
          const int64_t dv = layout->valueKind == kValueBytes ? GetStatHistoryValue(list, i, key)
                                                              : GetStatHistoryCount(list, i, key);
          v = std::max(v, dv);
        }
      } else {
        v = GetStatColumnValue(list, i, layout->valueKind);
      }
      if (v > 0) maximum = std::max(maximum, v);
    }
  }
}

// The plot area (or pie box, or history floor) and the axis captions by graph
// kind; a history graph takes a lower plot height.
void DrawGraphCaptions(GraphPass& g, int W0, int plotWidth, int frameWidth, int& plotHeight) {
  StandardPlot* plot = g.plot;
  GraphLayout* layout = g.layout;
  const int width = layout->width, height = layout->height;
  const int style = g.style;
  const int64_t axisMax = g.axisMax;
  const int label = GraphColours[kGraphLabel];
  std::string xCaption, valueCaption;
  if (style == kGraphHistory || style == kGraphVHostHistory) {
    // Passed by reference, so the items drawn later use this lower height as well: 432 leaves 252.
    plotHeight = height - 180;
    DrawHistoryFloor(plot, layout, gSettings.style, plotWidth, plotHeight,
                     GraphColours[kGraphBarBackground], GraphColours[kGraphGrid]);
    MakeAxisCaptions(plot, layout, axisMax, xCaption, valueCaption, layout->unitLabelMessage);
    xCaption = plot->GetGraphText(409);
    // Centred a sixth of the way into the area right of the margin: for a width of 600 and a
    // margin of 25 that is 25 + 95 = 120.
    plot->DrawString(1, layout->leftMargin + W0 / 6 - plot->GetStringWidth(xCaption.c_str(), 1) / 2,
                     height - layout->topMargin / 3, xCaption.c_str(), label, 0, 0, 1);
    plot->DrawVerticalLabel(1, 3, height / 2 + plot->GetTextWidth(valueCaption.c_str(), 1) / 2,
                            valueCaption.c_str(), label);
  } else if (style == kGraphPie) {
    if (!gSettings.corporate_look)
      plot->DrawBox(16, 51, width - 40, 320, StandardColours[kColourDarkGrey],
                    StandardColours[kColourLightGrey], StandardColours[kColourWhite]);
    MakeAxisCaptions(plot, layout, axisMax, xCaption, valueCaption, layout->unitLabelMessage);
    if (!valueCaption.empty())
      plot->DrawCentredString(1, width / 2, height - layout->topMargin, valueCaption.c_str(), label,
                              1);
  } else {
    DrawPlotArea(plot, layout, gSettings.style, frameWidth, plotHeight, GraphColours[kGraphBorder],
                 layout->barBackground, GraphColours[kGraphGrid]);
    // Set before MakeAxisCaptions, which may swap it with the value caption.
    xCaption = plot->ConvertText(layout->xAxisLabel);
    MakeAxisCaptions(plot, layout, axisMax, xCaption, valueCaption, layout->unitLabelMessage);
    // Under a date axis the caption stands below its year row (the day row
    // starts two pixels under the plot, the year row 17 lower, 8 high).
    int captionY = height - layout->topMargin / 2;
    // With a height of 432 and a margin of 50 the usual place is 407, but the date rows need 382 +
    // 29 = 411, so the caption moves down 4 pixels.
    if (IsDateLineGraph(layout)) captionY = std::max(captionY, height - layout->topMargin + 2 + 17 + 8 + 2);
    plot->DrawCentredString(1, layout->leftMargin + W0 / 2, captionY, xCaption.c_str(), label, 1);
    plot->DrawVerticalLabel(1, 5, height / 2 + plot->GetTextWidth(valueCaption.c_str(), 1) / 2,
                            valueCaption.c_str(), label);
  }
}

// One entry of a list graph, drawn by the graph's kind; a session graph past
// its item limit moves i to the end.
void DrawListItem(GraphPass& g, int& i, int position, StatEntry* e, int64_t value, int64_t pct,
                  int64_t pctIn, int64_t pctErr, int64_t pctSum) {
  StandardPlot* plot = g.plot;
  DomainStats* domain = g.domain;
  GraphLayout* layout = g.layout;
  StatList* list = g.list;
  const int style = g.style, count = g.count, days = g.days;
  const int64_t axisMax = g.axisMax, sessionMax = g.sessionMax, total = g.total;
  const double xStep = g.xStep, yStep = g.yStep;
  const int light = g.light, mid = g.mid, shadow = g.shadow;
  int& sessionItems = g.sessionItems;
  switch (style) {
    case kGraphVertBars:
      DrawVerticalBarItem(xStep, plot, layout, position, i, pct, value, light, mid, shadow);
      if (layout->valueKind == kValueHits && pctErr > 0) {
        const int saved = layout->xLabels;
        // The error bar is drawn over the value bar of the same entry. Labels are switched off
        // meanwhile, so they are not asked for twice, and restored because later items use the
        // same layout.
        layout->xLabels = 0;
        DrawVerticalBarItem(xStep, plot, layout, position, i, pctErr, -1, plot->lightColours[0],
                            plot->baseColours[0], plot->lightColours[0]);
        layout->xLabels = saved;
      }
      break;
    case kGraphHorzBars:
      DrawHorizontalBarItem(yStep, plot, layout, position, i, pct, value, light, mid, shadow);
      if (layout->valueKind == kValueHits && pctErr > 0) {
        const int saved = layout->xLabels;
        layout->xLabels = 0;
        DrawHorizontalBarItem(yStep, plot, layout, position, i, pctErr, -1,
                              plot->lightColours[0], plot->baseColours[0],
                              plot->lightColours[0]);
        layout->xLabels = saved;
      }
      break;
    case kGraphLine:
      DrawLineItem(xStep, plot, domain, layout, position, i, pct, pctIn, pctErr, pctSum);
      break;
    case kGraphPie: {
      // A list whose total is 0 has no shares to draw.
      const double share = total > 0 ? static_cast<double>(value) / (total * 0.01) : 0.0;
      plot->DrawPieChart(share, layout, i, count, plot->baseColours, plot->darkColours);
      break;
    }
    case kGraphShortHistory:
    case kGraphHistory:
      for (int d = 0; d < days; ++d) {
        const int key = layout->baseTime / kSecondsPerDay + d;
        int64_t v = layout->valueKind == kValueBytes ? GetStatHistoryValue(list, i, key)
                                                     : GetStatHistoryCount(list, i, key);
        if (v < 0) v = 0;
        int64_t p = GraphPercent(v, axisMax);
        // A day with any traffic keeps at least 1 percent, so it does not look like an empty day.
        if (v != 0 && p < 1) p = 1;
        DrawHistoryItem(xStep, plot, domain, layout, position, d, count, p);
      }
      break;
    case kGraph3DBars: {
      const int16_t left = layout->leftMargin, top = layout->topMargin;
      const int xl = layout->xLabels;
      // Draws the three series from back to front, each covering part of the one before. With a
      // depth of 7 the first is shifted by 14 pixels, the second by 7 and the third not at all;
      // only the third carries labels.
      for (int k = 1; k <= 3; ++k) {
        const int64_t v = layout->valueKind == kValueBytes ? GetEntryHistory2Value(e, k)
                                                           : GetEntryHistory2Count(e, k);
        layout->leftMargin = static_cast<int16_t>(left + (3 - k) * layout->depth);
        if (gSettings.style) layout->topMargin = static_cast<int16_t>(top + (3 - k) * layout->depth);
        layout->xLabels = k == 3 ? xl : 0;
        DrawVerticalBarItem(xStep, plot, layout, position, i, GraphPercent(v, axisMax), v,
                            plot->lightColours[4 + k], plot->baseColours[4 + k],
                            plot->darkColours[4 + k]);
      }
      // The margins and the label switch were changed in the shared layout; unless restored, the
      // next entry would start from shifted values.
      layout->leftMargin = left;
      layout->topMargin = top;
      layout->xLabels = xl;
      break;
    }
    case kGraphSessions:
      if (sessionItems < kMaxSessionItems) {
        DrawSessionItem(plot, domain, layout, i, sessionMax, axisMax, plot->baseColours[6]);
      } else {
        // Skip ahead so the last entry completes the mean lines.
        DrawSessionItem(plot, domain, layout, count - 1, sessionMax, axisMax,
                        plot->baseColours[6]);
        // i is the loop index of DrawGraphItems, so this ends the loop there.
        i = count;
      }
      ++sessionItems;
      break;
    default: break;
  }
}

// The items: the ribbons of the chained domains or the entries of the list.
// True when error bars were drawn over value bars.
bool DrawGraphItems(GraphPass& g, int plotWidth, int plotHeight) {
  StandardPlot* plot = g.plot;
  GraphLayout* layout = g.layout;
  StatList* list = g.list;
  const int style = g.style, count = g.count, first = g.first, days = g.days;
  const std::vector<DomainStats*>& ribbons = g.ribbons;
  const int64_t axisMax = g.axisMax;
  // Zero divisions give a step of 0 instead of a division by zero; the same holds for the vertical
  // step.
  g.xStep = layout->xDivisions ? static_cast<double>(plotWidth) / layout->xDivisions : 0;
  g.yStep = layout->yDivisions ? static_cast<double>(plotHeight) / layout->yDivisions : 0;
  g.total = list ? SumStatColumnFiltered(list, layout->valueKind) : 0;
  bool errorBarsDrawn = false;
  g.light = GraphColours[kGraphBarLight];
  g.mid = GraphColours[kGraphBarMid];
  g.shadow = GraphColours[kGraphBarShadow];
  int64_t pctSum = 0;
  // Counts the items drawn, while i is the index in the list. Entries that the filter rejects
  // therefore leave no gap in the graph.
  int position = 0;
  if (style == kGraphVHostHistory) {
    for (int item = 0; item < static_cast<int>(ribbons.size()); ++item) {
      DomainStats* d = ribbons[item];
      // Every day of the run: a day the host has no entry for is a day
      // without hits, not one to bridge.
      StatList* dl = GetDomainList(d, kListDate);
      std::vector<int64_t> perDay(static_cast<size_t>(std::max(days, 0)), 0);
      for (int j = 0; j < GetStatCount(dl); ++j) {
        const int32_t t = GetStatLastDay(dl, j);
        if (t <= 315360000) continue;  // no date: nothing to place
        // Both times are cut to day numbers before subtracting, so the hour of an entry cannot
        // move it to the next day. Days outside the run are left out below.
        const int64_t day = t / kSecondsPerDay - layout->baseTime / kSecondsPerDay;
        if (day >= 0 && day < days)
          perDay[static_cast<size_t>(day)] += std::max<int64_t>(0, GetStatColumnValue(dl, j, layout->valueKind));
      }
      for (int j = 0; j < days; ++j) {
        const int64_t v = perDay[static_cast<size_t>(j)];
        int64_t pct = GraphPercent(v, axisMax);
        if (v != 0 && pct < 1) pct = 1;
        DrawHistoryItem(g.xStep, plot, d, layout, item, j, count, pct);
      }
    }
  } else if (list) {
    for (int i = first; i < count; ++i) {
      // A stopped run ends the drawing here, but DrawGraph still writes the image and then reports
      // false.
      if (GetProcessStatus() != kStatusOk) break;
      if (!ItemPasses(list, i)) continue;
      if (StopsAt(layout, i)) break;
      StatEntry* e = GetStatEntry(list, i);
      if (!e) break;
      const int64_t value = GetStatValue(e, layout->valueKind);
      const int64_t pct = GraphPercent(value, axisMax);
      pctSum += pct;
      int64_t pctIn = 0, pctErr = 0;
      if (layout->valueKind == kValueBytes && gSettings.AnalysisMode != kAnalysisModeStreaming)
        pctIn = GraphPercent(GetEntryBytesIn(e), axisMax);
      if (layout->valueKind == kValueHits) pctErr = GraphPercent(GetEntryErrors(e), axisMax);
      if (pctErr > 0 && (style == kGraphVertBars || style == kGraphHorzBars)) errorBarsDrawn = true;
      DrawListItem(g, i, position, e, value, pct, pctIn, pctErr, pctSum);
      ++position;
    }
    // Runs after the loop however it ended, so a line cut short by the stop column is finished
    // too.
    if (style == kGraphLine) FinishLineGraph(plot, layout);
  }
  return errorBarsDrawn;
}

}  // namespace

bool DrawGraph(StandardPlot* plot, DomainStats* domain, GraphLayout* layout) {
  if (!plot || !layout) return GetProcessStatus() == kStatusOk;
  const int width = layout->width, height = layout->height;
  plot->CreateImage(width, height, gSettings.webpalette);
  plot->AllocateBasicColours();
  plot->AllocateGraphColours(layout);

  GraphPass g{plot, domain, layout};
  CountGraphItems(g);
  const int style = g.style;

  // Largest value.
  g.days = layout->days;
  FindGraphMaximum(g);
  const int64_t sessionMax = g.sessionMax;
  // Possible only once the longest session is known: a maximum of 1800 gives 30 divisions, and
  // anything under 60 gives 0.
  if (style == kGraphSessions) layout->xDivisions = static_cast<int32_t>(sessionMax / 60);
  const int64_t axisMax = static_cast<int64_t>(NiceAxisMaximum(static_cast<double>(g.maximum)));
  g.axisMax = axisMax;

  int steps;
  int scaleFlag;
  if (style == kGraphHorzBars) {
    // Horizontal bars have the value scale along the bottom, so its steps come from xDivisions. Up
    // to four digits there is room for 10 steps instead of the preset's 5.
    if (axisMax < 10000) layout->xDivisions = 10;
    steps = layout->xDivisions;
    scaleFlag = layout->xLabels;
  } else {
    steps = layout->yDivisions;
    scaleFlag = layout->yLabels;
  }

  // When no file is opened, imageFile keeps the null from the preset and is passed on like that at
  // the end.
  if (!NonRasterOutput() || style == kGraphVHostHistory)
    layout->imageFile = OpenGraphImageFile(plot, domain, layout, gSettings.imageformat);

  DrawGraphBackground(plot, layout, width, height,
                      gSettings.corporate_look ? kBackgroundWhite
                                                : (gSettings.webpalette ? kBackgroundFlat : kBackgroundShaded));

  const int W0 = width - layout->leftMargin;
  // Horizontal bars end 7 pixels before their frame: with a width of 600 and a margin of 180 the
  // plot is 407 wide and the frame 414. For other styles the two are equal.
  int plotWidth = style == kGraphHorzBars ? W0 - 13 : W0 - 10;
  const int frameWidth = style == kGraphHorzBars ? W0 - 6 : plotWidth;
  int plotHeight = height - 2 * layout->topMargin;
  // May lower plotHeight for the history graphs, so it has to run before the items are drawn.
  DrawGraphCaptions(g, W0, plotWidth, frameWidth, plotHeight);
  const int label = GraphColours[kGraphLabel];

  if (scaleFlag) DrawGraphAxes(plot, domain, layout, axisMax, sessionMax, steps);

  std::string title = plot->ConvertText(layout->title);
  // A position of 0 means the preset chose none: the title is then centred, and its top is a
  // quarter of the top margin, 12 for a margin of 50.
  if (layout->titleX == 0)
    layout->titleX = static_cast<int16_t>(width / 2 - static_cast<int>(plot->GetStringWidth(title.c_str(), 2)) / 2);
  if (layout->titleY == 0) layout->titleY = static_cast<int16_t>(layout->topMargin / 4);
  plot->DrawString(2, layout->titleX, layout->titleY, title.c_str(), label, 0, 0, 1);

  if (layout->legend) DrawGraphLegend(plot, layout, plot->lightColours);

  const bool errorBarsDrawn = DrawGraphItems(g, plotWidth, plotHeight);
  // The scale of the history graphs goes on after the ribbons, which could otherwise cover it.
  if (scaleFlag && (style == kGraphHistory || style == kGraphVHostHistory))
    DrawHistoryScale(plot, layout, axisMax, steps);
  // Error bars over the value bars make a second series: say which is which.
  if (errorBarsDrawn && layout->reportId != kReportClipErrorCodes) DrawBarSeriesLegend(plot, layout, g.mid);

  // Made from the finished drawing, so it must come after the last item and legend.
  if (layout->thumbnail && plot->image) WriteGraphThumbnail(plot, domain, layout, plot->image);
  WritePlotImageFile(plot, layout->imageFile, layout->imageType);
  // The handle has been passed on for writing; clearing it keeps the layout from offering it
  // again.
  layout->imageFile = nullptr;
  return GetProcessStatus() == kStatusOk;
}
