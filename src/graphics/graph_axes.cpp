// Axis labels, scale values, ticks, grid lines and the small legends.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/dates.h"
#include "common/wildcard.h"
#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "graphics/graph_renderer.h"
#include "graphics/standard_plot.h"
#include "engine/lists/report_domain.h"
#include "settings/layout_tags.h"
#include "settings/report_ids.h"
#include "settings/settings_record.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;  // 64 bits: a day count times it can pass 2^31

// ---- Key of the 3D history ----
// The box of floor and walls fills the middle of the image; the key names
// the ribbons in the corners the box leaves free: above the right wall,
// below the front edge (clear of the ribbon numbers) and, for long lists,
// above the left wall under the title. A cell holds one row: the ribbon's
// colour, its number and its item's name.
constexpr int kKeyRow = 10;   // the tiny font's 8 rows and a gap
constexpr int kKeyInset = 5;  // off the image's raised border
constexpr int kKeyClear = 3;  // off the box's edges

struct KeyGeometry {
  double T = 0, W = 0, back = 0;  // back: x of the floor's back corner
  double width = 0, height = 0;
  double titleRight = 0, titleBottom = 0;
  double numberWidth = 0;
  double RightWallTop(double x) const { return T - 100 + (x - back) / 2; }
  double LeftWallTop(double x) const { return T - 100 + (back - x) / 2; }
  double FrontEdge(double x) const { return T + W / 2 - (x - back) / 2; }
};

struct KeyColumn {
  double x;
  std::vector<double> rows;  // tops, from the top down
};

// Columns of `colWidth` in one corner (1 above the right wall, 2 below the
// front edge, 3 above the left wall), left to right; a column of a single
// row would stand apart from the key and is left out.
std::vector<KeyColumn> KeyColumns(const KeyGeometry& g, double colWidth, int area) {
  std::vector<KeyColumn> cols;
  auto add = [&cols](double x, double top, double bottom) {
    KeyColumn c{x, {}};
    for (double y = top; y + kKeyRow <= bottom; y += kKeyRow) c.rows.push_back(y);
    if (c.rows.size() >= 2) cols.push_back(c);
  };
  if (area == 3) {
    // Left of the wall-top scale, which ends at the back corner.
    for (double x = kKeyInset; x + colWidth <= g.back - 40; x += colWidth)
      add(x, g.titleBottom + kKeyClear, g.LeftWallTop(x + colWidth) - kKeyClear);
    return cols;
  }
  std::vector<double> lefts;  // right of the back corner
  for (double x = g.width - kKeyInset - colWidth; x >= g.back + kKeyInset; x -= colWidth)
    lefts.insert(lefts.begin(), x);
  const double bottom = g.height - kKeyInset;
  for (double x : lefts) {
    if (area == 1) {
      // Under the title where the title reaches this far.
      add(x, x < g.titleRight ? g.titleBottom : kKeyInset, g.RightWallTop(x) - kKeyClear);
    } else if (x >= g.back + 30) {
      // A ribbon number stands right of the edge, up to its width to the
      // left of a column and 8 rows deep; the last dates stand under the
      // front corner. Rows stand on the bottom.
      const double top = g.FrontEdge(x - g.numberWidth - 1) + 8 + kKeyClear;
      const double rows = std::floor((bottom - top) / kKeyRow);
      if (rows >= 1) add(x, bottom - rows * kKeyRow, bottom);
    }
  }
  return cols;
}

// Cells (top-left corners) for n rows in the first `areas` corners: each
// corner's tallest columns until the rows are held, shown left to right.
// Fewer than n when they do not fit.
std::vector<PlotPoint> PlaceKey(const KeyGeometry& g, double colWidth, int areas, int n) {
  std::vector<PlotPoint> cells;
  for (int area = 1; area <= areas && static_cast<int>(cells.size()) < n; ++area) {
    std::vector<KeyColumn> cols = KeyColumns(g, colWidth, area);
    std::stable_sort(cols.begin(), cols.end(), [](const KeyColumn& a, const KeyColumn& b) {
      return a.rows.size() > b.rows.size();
    });
    size_t take = 0;
    for (int held = 0; take < cols.size() && static_cast<int>(cells.size()) + held < n; ++take)
      held += static_cast<int>(cols[take].rows.size());
    cols.resize(take);
    std::sort(cols.begin(), cols.end(),
              [](const KeyColumn& a, const KeyColumn& b) { return a.x < b.x; });
    for (const KeyColumn& c : cols)
      for (double y : c.rows) cells.push_back({c.x, y});
  }
  return cells;
}

// Names of the ribbons in the order DrawGraph draws them: the listed items
// that pass the list's filter up to the stop column, or the chained domains
// of the virtual-host history.
std::vector<std::string> HistoryRibbonNames(const GraphLayout* layout) {
  std::vector<std::string> names;
  if (layout->style == kGraphVHostHistory) {
    for (DomainStats* d : VHostRibbonDomains(layout->domain, layout->itemLimit))
      names.push_back(ReportDomainName(d));
    return names;
  }
  StatList* list = layout->statList;
  if (!list) return names;
  int count = std::min(CountStatsFiltered(list, nullptr), GetStatCount(list));
  if (layout->itemLimit > 0 && layout->itemLimit < count) count = layout->itemLimit;
  const int first = layout->lastItems > 0 && layout->lastItems < count ? count - layout->lastItems : 0;
  for (int i = first; i < count; ++i) {
    const StatEntry* e = GetStatEntry(list, i);
    if (!e) break;
    if (list->filter && !list->filter(e, i)) continue;
    if ((layout->stopColumn == kLayoutEntryPages && e->pages == 0) ||
        (layout->stopColumn == kLayoutExitPages && e->lastHit == 0))
      break;
    const char* name = GetStatNameByIndex(list, i);
    names.push_back(name ? name : "");
  }
  return names;
}

void DrawHistoryKey(StandardPlot* plot, const GraphLayout* layout) {
  const std::vector<std::string> names = HistoryRibbonNames(layout);
  if (names.empty()) return;
  const int n = static_cast<int>(names.size());
  KeyGeometry g;
  g.T = layout->topMargin;
  g.W = GraphPlotWidth(layout);
  g.back = layout->leftMargin + g.W / 2;
  g.width = layout->width;
  g.height = layout->height;
  const std::string title = plot->ConvertText(layout->title);
  g.titleRight = layout->titleX + plot->GetStringWidth(title.c_str(), 2) + kKeyClear;
  g.titleBottom = layout->titleY + 26;  // the large font and a gap
  g.numberWidth = plot->GetTextWidth(std::to_string(n).c_str(), 3);

  // Names are log data: %-decoded and shown as the plot shows text.
  std::vector<std::string> shown;
  double widest = 0;
  for (const std::string& name : names) {
    std::vector<char> decoded(name.size() + 1);
    UrlDecode(name.c_str(), decoded.data(), decoded.size());
    shown.push_back(plot->ConvertText(decoded.data()));
    widest = std::max(widest, plot->GetTextWidth(shown.back().c_str(), 3));
  }
  // Swatch, number, name: columns no wider than the longest row needs.
  const double nameLeft = 16 + g.numberWidth;
  const double need = std::ceil(nameLeft + widest + 2);

  // The fewest corners, then the widest columns, that hold every row; names
  // narrower than a dozen characters only when nothing else holds them.
  std::vector<PlotPoint> cells;
  double colWidth = 0;
  const double wide = std::min(need, 180.0);
  for (int areas = 1; areas <= 3 && colWidth == 0; ++areas)
    for (double w = wide; w >= std::min(wide, 90.0) && colWidth == 0; w -= 10)
      if (static_cast<int>((cells = PlaceKey(g, w, areas, n)).size()) >= n) colWidth = w;
  for (double w = std::min(wide, 80.0); w >= 60 && colWidth == 0; w -= 10)
    if (static_cast<int>((cells = PlaceKey(g, w, 3, n)).size()) >= n) colWidth = w;
  if (colWidth == 0) {
    // More rows than the corners hold: as many as fit.
    colWidth = std::min(wide, 60.0);
    cells = PlaceKey(g, colWidth, 3, n);
  }

  const int label = GraphColours[kGraphLabel];
  const int keepStart = plot->GetTruncateMode();
  const double room = colWidth - nameLeft - 2;
  for (int i = 0; i < n && i < static_cast<int>(cells.size()); ++i) {
    const double x = cells[i].x, y = cells[i].y;
    // A ribbon in small: its top face over its front face, as
    // DrawHistoryItem paints them.
    const int c = i % 10;
    plot->FillRectFramed(x + 1, y + 1, plot->lightColours[c], label, x + 7, y + 7);
    plot->FillRect(x + 1, y + 4, plot->seriesColours[std::min(8 + c, 17)], x + 7, y + 7);
    const std::string number = std::to_string(i + 1);
    plot->DrawText(3, x + 11 + g.numberWidth - plot->GetTextWidth(number.c_str(), 3), y,
                   number.c_str(), label);
    // Cut between characters, with an ellipsis.
    std::string text = shown[static_cast<size_t>(i)];
    if (plot->GetTextWidth(text.c_str(), 3) > room)
      text = plot->FitTextToWidth(text.c_str(), room, 3, keepStart);
    plot->DrawText(3, x + nameLeft, y, text.c_str(), label);
  }
}

// The session graph's x axis: minutes, in steps of 1, 10 or 60 as room
// allows, up to 15 mean visits. A low mean page count lowers the value axis
// to 20 means, through *axisMax.
void DrawSessionMinutes(StandardPlot* plot, DomainStats* domain, GraphLayout* layout, int64_t* axisMax,
                        int64_t sessionMax) {
  const int L = layout->leftMargin;
  const int plotWidth = GraphPlotWidth(layout), plotHeight = GraphPlotHeight(layout);
  const int bottom = layout->topMargin + plotHeight;
  const int label = GraphColours[kGraphLabel];
  StatList* visitors = GetDomainList(domain, kListClient);
  const int64_t sessions = GetTotalSessions(visitors);
  // A visitor list without sessions has no means to scale by.
  const int64_t meanDuration = sessions > 0 ? GetTotalDuration(visitors) / sessions : 0;
  const int64_t meanPages = sessions > 0 ? GetTotalPages(visitors) / sessions : 0;
  int64_t xMax = sessionMax;
  if (meanDuration > 0 && meanDuration < sessionMax / 15) xMax = 15 * meanDuration;
  if (meanPages < *axisMax / 20)
    *axisMax = static_cast<int64_t>(NiceAxisMaximum(20.0 * static_cast<double>(meanPages)));
  const int64_t minutes = xMax / 60;
  if (minutes <= 0) return;
  int64_t unit = 1;
  double step = static_cast<double>(plotWidth) / minutes;
  if (step < 8) {
    unit = 10;
    step = minutes / 10 > 0 ? static_cast<double>(plotWidth) / (minutes / 10) : plotWidth;
  }
  if (step < 8) {
    unit = 60;
    step = minutes / 60 > 0 ? static_cast<double>(plotWidth) / (minutes / 60) : plotWidth;
  }
  char text[64];
  int lastX = -100000;
  for (int64_t m = 0; m < minutes; m += unit) {
    const int x = static_cast<int>(L + (m / unit) * step);
    if (x <= lastX + 16) continue;
    lastX = x;
    plot->DrawDashedLine(x, bottom - plotHeight, GraphGridLineColour(layout), x, bottom + 3);
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(m));
    plot->DrawText(1, x - 6 + plot->GetTextWidth(text, 1) / 2, bottom + 5, text, label);
  }
}

// The x axis's labels: days under a daily line graph or along a history's
// floor, minutes under the session graph. Returns the x of each day a daily
// line's axis named, where its grid stands.
std::vector<double> DrawXAxisLabels(StandardPlot* plot, DomainStats* domain, GraphLayout* layout,
                                    int64_t* axisMax, int64_t sessionMax) {
  const int L = layout->leftMargin, T = layout->topMargin;
  const int plotWidth = GraphPlotWidth(layout);
  const int bottom = T + GraphPlotHeight(layout);
  const int label = GraphColours[kGraphLabel];
  const int style = layout->style;
  if (style == kGraphLine && IsDateLineGraph(layout) && layout->xDivisions >= 0) {
    std::vector<AxisDay> days;
    for (int i = 0; i <= layout->xDivisions; ++i)
      days.push_back({DateLineX(layout, i), static_cast<double>(bottom + 2),
                      static_cast<int32_t>(layout->baseTime + i * kSecondsPerDay)});
    const double pitch = layout->xDivisions > 0 ? static_cast<double>(plotWidth) / layout->xDivisions
                                                : plotWidth;
    return DrawDateAxis(plot, days, pitch, true, label);
  }
  if ((style == kGraphHistory || style == kGraphVHostHistory) && layout->xDivisions > 0) {
    std::vector<AxisDay> days;
    const int shown = std::max(layout->days, 1);
    for (int i = 0; i < shown; ++i) {
      const double a = HistoryDayOffset(layout, i);
      days.push_back({std::floor(L + a), std::floor(T + plotWidth / 4.0 + a / 2) + 3,
                      static_cast<int32_t>(layout->baseTime + i * kSecondsPerDay)});
    }
    const double pitch = shown > 1 ? HistoryDayOffset(layout, 1) - HistoryDayOffset(layout, 0)
                                   : plotWidth / 2.0;
    DrawDateAxis(plot, days, pitch, true, label, true);
  } else if (style == kGraphSessions) {
    DrawSessionMinutes(plot, domain, layout, axisMax, sessionMax);
  }
  return {};
}

// The value axis's labels, steps of them from axisMax down: along the
// bottom of horizontal bars, left of the plot otherwise. A history's stand
// over its ribbons (DrawHistoryScale).
void DrawYAxisLabels(StandardPlot* plot, GraphLayout* layout, int64_t axisMax, int steps) {
  const int style = layout->style;
  if (style == kGraphHistory || style == kGraphVHostHistory) return;
  const int L = layout->leftMargin, T = layout->topMargin;
  const int plotWidth = GraphPlotWidth(layout), plotHeight = GraphPlotHeight(layout);
  const int label = GraphColours[kGraphLabel];
  char text[64];
  for (int i = 0; i < steps; ++i) {
    const int64_t v = axisMax * (steps - i) / steps;
    FormatValueWithUnits(layout->valueKind, text, sizeof text, v);
    if (style == kGraphHorzBars) {
      if (layout->valueKind == kValuePlayTimePerHit) {
        char clock[32];
        FormatClock(static_cast<int32_t>(v), clock, sizeof clock);
        if (char* colon = std::strrchr(clock, ':')) {
          colon[0] = 'm';
          colon[1] = '\0';
        }
        std::snprintf(text, sizeof text, "%s", clock);
      }
      if (layout->xDivisions <= 0) continue;
      const double w = plot->GetTextWidth(text, 1);
      const int x = L + static_cast<int>(static_cast<double>(steps - i) * plotWidth / layout->xDivisions) -
                    static_cast<int>(w);
      plot->DrawText(1, x, T + plotHeight + 4, text, label);
    } else {
      if (layout->yDivisions <= 0) continue;
      const double w = plot->GetTextWidth(text, 1);
      plot->DrawText(1, L - w - 5, T + static_cast<int>(static_cast<double>(i) * plotHeight / layout->yDivisions) - 3,
                     text, label);
    }
  }
}

// Ticks, grid lines and the two axis lines of a flat graph. dateMarks: the
// days a daily line's date axis named (it drew its own ticks).
void DrawTicksAndGrid(StandardPlot* plot, GraphLayout* layout, bool dailyLine,
                      const std::vector<double>& dateMarks) {
  const int L = layout->leftMargin, T = layout->topMargin;
  const int plotWidth = GraphPlotWidth(layout), plotHeight = GraphPlotHeight(layout);
  const int bottom = T + plotHeight, right = L + plotWidth;
  const int label = GraphColours[kGraphLabel];
  const int grid = GraphGridLineColour(layout);
  if (layout->yTicks && layout->yDivisions > 0) {
    for (int i = layout->yDivisions; i >= 0; --i) {
      const int y = T + i * plotHeight / layout->yDivisions;
      plot->StrokeLine(L - 4, y, label, L, y);
      if (layout->yGrid) plot->DrawDashedLine(L, y, grid, right - 2, y);
    }
  }
  if (dailyLine) {
    // The grid stands at the days the date axis named.
    if (layout->xGrid)
      for (double x : dateMarks)
        if (x > L) plot->DrawDashedLine(x, T, grid, x, bottom);
  } else if (layout->xTicks && layout->xDivisions > 0) {
    int lastTick = -100000;
    for (int i = layout->xDivisions; i >= 1; --i) {
      const int x = L + i * plotWidth / layout->xDivisions;
      if (std::abs(x - lastTick) > 3) {
        plot->StrokeLine(x, bottom, label, x, bottom + 4);
        lastTick = x;
      }
      if (layout->xGrid) plot->DrawDashedLine(x, T, grid, x, bottom);
    }
  }
  // Under a date axis the first day's label stands where the axis would
  // run on.
  if (layout->xTicks) plot->StrokeLine(L, T, label, L, dailyLine ? bottom : bottom + 4);
  if (layout->yTicks) plot->StrokeLine(L - 4, bottom, label, right, bottom);
}

}  // namespace

void DrawGraphAxes(StandardPlot* plot, DomainStats* domain, GraphLayout* layout, int64_t axisMax,
                   int64_t sessionMax, int steps) {
  if (!plot || !layout) return;
  const int style = layout->style;
  std::vector<double> dateMarks;  // days the date axis named
  const bool dailyLine = style == kGraphLine && IsDateLineGraph(layout);
  if (layout->xLabels) dateMarks = DrawXAxisLabels(plot, domain, layout, &axisMax, sessionMax);
  if (layout->yLabels && steps > 0 && style != kGraphPie) DrawYAxisLabels(plot, layout, axisMax, steps);
  if (style == kGraphPie || style == kGraphHistory || style == kGraphVHostHistory) return;
  DrawTicksAndGrid(plot, layout, dailyLine, dateMarks);
}

void DrawHistoryScale(StandardPlot* plot, GraphLayout* layout, int64_t axisMax, int steps) {
  if (!plot || !layout || !layout->yLabels || layout->yDivisions <= 0) return;
  const int L = layout->leftMargin, T = layout->topMargin;
  const int plotWidth = GraphPlotWidth(layout);
  const int label = GraphColours[kGraphLabel];
  char text[64];
  for (int i = 0; i < steps; ++i) {
    FormatValueWithUnits(layout->valueKind, text, sizeof text, axisMax * (steps - i) / steps);
    const int p = i * 100 / layout->yDivisions;
    const double w = plot->GetTextWidth(text, 3);
    plot->DrawText(3, L + 2, T + plotWidth / 4 - 100 + p - 9, text, label);
    plot->DrawText(3, layout->width - L - w + 15, T + plotWidth / 4 - 100 + p - 4, text, label);
    plot->DrawText(3, plotWidth / 2 + 24 - w, T + p - 104, text, label);
  }
}

int GraphClipErrorCode(DomainStats* domain, int k) {
  // The clip-error codes are the names of the server-error list, most
  // frequent first.
  StatList* errors = GetDomainList(domain, kListServerError);
  if (k < 0 || k >= GetStatCount(errors)) return 0;
  const char* name = GetStatNameByIndex(errors, k);
  return name ? std::atoi(name) : 0;
}

void DrawBarSeriesLegend(StandardPlot* plot, GraphLayout* layout, int valueColour) {
  if (!plot || !layout) return;
  const int W = layout->width;
  const int label = GraphColours[kGraphLabel];
  const int colours[2] = {valueColour, plot->baseColours[0]};
  const int texts[2] = {211, 213};  // the value, then its errors
  for (int k = 0; k < 2; ++k) {
    const int y = 13 * k;
    plot->FillRectFramed(W - 120, y + 7, colours[k], label, W - 110, y + 14);
    plot->DrawString(1, W - 104, y + 4, plot->GetGraphText(texts[k]).c_str(), label);
  }
}

void DrawGraphLegend(StandardPlot* plot, GraphLayout* layout, const int* lightColours) {
  if (!plot || !layout) return;
  const int W = layout->width;
  const int label = GraphColours[kGraphLabel];
  if (layout->style == kGraphLine) {
    int colours[3] = {GraphColours[kGraphBarLight], GraphColours[kGraphBarMid],
                      GraphColours[kGraphBarShadow]};
    if (gSettings.corporate_look) {
      colours[0] = StandardColours[kColourBlack];
      colours[1] = StandardColours[kColourRed];
      colours[2] = StandardColours[kColourBlue];
    }
    int texts[3] = {211, 213, 212};
    int n = layout->reportId == kReportDaily || layout->reportId == kReportRecentDaily ? 3 : 2;
    if (layout->reportId == kReportTimeSlot) {
      texts[1] = 212;
      colours[1] = colours[2];
      n = 2;
    }
    for (int k = 0; k < n; ++k) {
      const int y = 13 * k;
      plot->FillRect(W - 120, y + 10, colours[k], W - 97, y + 11);
      plot->DrawString(1, W - 92, y + 4, plot->GetGraphText(texts[k]).c_str(), label);
    }
  } else if (layout->style == kGraphHorzBars && layout->reportId == kReportClipErrorCodes) {
    int y = layout->height - layout->topMargin - 65;
    char text[16];
    for (int k = 0; k < 5; ++k) {
      const int code = GraphClipErrorCode(layout->domain, k);
      if (code == 0) continue;
      plot->FillRectFramed(W - 120, y, plot->baseColours[k], label, W - 110, y + 9);
      std::snprintf(text, sizeof text, "%d", code);
      plot->DrawUrlText(1, W - 107, y - 2, text, label);
      y += 13;
    }
  } else if (layout->style == kGraphShortHistory || layout->style == kGraphHistory ||
             layout->style == kGraphVHostHistory) {
    DrawHistoryKey(plot, layout);
  } else if (layout->style == kGraph3DBars) {
    for (int k = 0; k < 3; ++k) {
      const int y0 = layout->topMargin + 13 * k;
      plot->FillRect(W - 121, y0 + 3, label, W - 111, y0 + 13);
      plot->FillRect(W - 120, y0 + 4, lightColours ? plot->baseColours[5 + k] : label, W - 112,
                     y0 + 12);
      plot->DrawUrlText(1, W - 107, y0 + 2, plot->seriesNames[k], label);
    }
  }
}
