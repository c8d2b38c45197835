// Axis labels, scale values, ticks, grid lines and the small legends.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/dates.h"
#include "engine/statlist.h"
#include "graphics/graph_renderer.h"
#include "graphics/standard_plot.h"
#include "engine/report_domain.h"
#include "settings/report_ids.h"
#include "settings/settings_record.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;  // 64 bits: a day count times it can pass 2^31

// Day, month and year labels of a date axis. Each kind has a row of its own
// (days, then months 8 pixels lower, then years); every label drawn keeps its
// box, and a label that would meet one already drawn is left out, so no
// label is ever drawn over another, whatever the span or the slant of the
// axis. Months and years are placed first: they replace the day numbers
// they would meet.
constexpr int kAxisLabelHeight = 8;  // the small font's glyph height
constexpr int kMonthRow = 8;
constexpr int kYearRow = 17;

struct LabelBox {
  double left, top, right, bottom;
};

struct DateAxisState {
  int dayStride = 1;  // every n-th day is numbered
  std::vector<LabelBox> boxes;

  // Draws `text` centred at x with its top at y unless it would meet a
  // label already drawn (side by side they stay two pixels apart).
  void Place(StandardPlot* plot, bool asString, double x, double y, const char* text, int colour) {
    const double w = asString ? plot->GetStringWidth(text, 3) : plot->GetTextWidth(text, 3);
    const LabelBox box{x - w / 2 - 1, y, x + w / 2 + 1, y + kAxisLabelHeight};
    for (const LabelBox& o : boxes)
      if (box.left < o.right && o.left < box.right && box.top < o.bottom && o.top < box.bottom)
        return;
    boxes.push_back(box);
    if (asString)
      plot->DrawCentredString(3, x, y, text, colour);
    else
      plot->DrawCentredText(3, x, y, text, colour);
  }
};

// The day numbers are evenly spaced: when two would touch, every second
// (third, ...) one is drawn.
int DayLabelStride(StandardPlot* plot, double step, int gap) {
  const double room = step > 0 ? step : 1;
  const int wide = static_cast<int>(plot->GetTextWidth("28", 3)) + 2;
  int stride = 1;
  while (stride < 31 && (stride * room <= gap || stride * room < wide)) ++stride;
  return stride;
}

struct AxisDay {
  int x;
  int y;  // top of the day row
  int32_t t;
};

void DrawDateLabels(StandardPlot* plot, DateAxisState& st, double step,
                    const std::vector<AxisDay>& days, int label) {
  char text[32];
  int lastMonth = -1, lastYear = -1;
  for (const AxisDay& d : days) {
    std::tm tm{};
    SecondsToTm(d.t, &tm, 0);  // full year
    if (step > 18.0 / 31 && tm.tm_mon != lastMonth) {
      std::snprintf(text, sizeof text, "%.16s", GetMonthName(tm.tm_mon));
      st.Place(plot, true, d.x, d.y + kMonthRow, text, label);
    }
    if (step > 24.0 / 365 && tm.tm_year != lastYear) {
      std::snprintf(text, sizeof text, "%d", tm.tm_year);
      st.Place(plot, false, d.x, d.y + kYearRow, text, label);
    }
    lastMonth = tm.tm_mon;
    lastYear = tm.tm_year;
  }
  for (size_t i = 0; i < days.size(); i += static_cast<size_t>(st.dayStride)) {
    std::tm tm{};
    SecondsToTm(days[i].t, &tm, 0);
    std::snprintf(text, sizeof text, "%d", tm.tm_mday);
    st.Place(plot, false, days[i].x, days[i].y, text, label);
  }
}

}  // namespace

void DrawGraphAxes(StandardPlot* plot, DomainStats* domain, GraphLayout* layout, int64_t axisMax,
                   int64_t sessionMax, int steps) {
  if (!plot || !layout) return;
  const int L = layout->leftMargin, T = layout->topMargin;
  const int plotWidth = GraphPlotWidth(layout), plotHeight = GraphPlotHeight(layout);
  const int bottom = T + plotHeight, right = L + plotWidth;
  const int label = GraphColours[kGraphLabel];
  const int style = layout->style;
  char text[64];

  if (layout->xLabels) {
    if (style == kGraphLine && (layout->reportId == kReportDaily || layout->reportId == kReportRecentDaily) &&
        layout->xDivisions > 0) {
      const double step = static_cast<double>(plotWidth) / layout->xDivisions;
      DateAxisState st;
      st.dayStride = DayLabelStride(plot, step, 12);
      std::vector<AxisDay> days;
      for (int i = 0; i < layout->xDivisions; ++i) {
        const int x = static_cast<int>(L + i * step);
        if (step > 1) plot->StrokeLine(x, bottom, label, x, bottom + 2);
        days.push_back({x, bottom + 2, static_cast<int32_t>(layout->baseTime + i * kSecondsPerDay)});
      }
      DrawDateLabels(plot, st, step, days, label);
    } else if ((style == kGraphHistory || style == kGraphVHostHistory) && layout->xDivisions > 0) {
      const double step = static_cast<double>(plotWidth) / layout->xDivisions;
      DateAxisState st;
      // Labels of this axis stand half a step apart.
      st.dayStride = DayLabelStride(plot, step / 2, 10);
      std::vector<AxisDay> days;
      for (int i = 0; i <= layout->xDivisions; ++i) {
        const double a = i * step / 2;
        const int x = static_cast<int>(L + a);
        const int y = static_cast<int>(T + plotWidth / 4.0 + a / 2);
        if (step > 1) plot->StrokeLine(x, y, label, x, y + 2);
        days.push_back({x, y + 3, static_cast<int32_t>(layout->baseTime + i * kSecondsPerDay)});
      }
      DrawDateLabels(plot, st, step, days, label);
    } else if (style == kGraphSessions) {
      StatList* visitors = GetDomainList(domain, kListClient);
      const int64_t sessions = GetTotalSessions(visitors);
      // A visitor list without sessions has no means to scale by.
      const int64_t meanDuration = sessions > 0 ? GetTotalDuration(visitors) / sessions : 0;
      const int64_t meanPages = sessions > 0 ? GetTotalPages(visitors) / sessions : 0;
      int64_t xMax = sessionMax;
      if (meanDuration > 0 && meanDuration < sessionMax / 15) xMax = 15 * meanDuration;
      if (meanPages < axisMax / 20)
        axisMax = static_cast<int64_t>(NiceAxisMaximum(20.0 * static_cast<double>(meanPages)));
      const int64_t minutes = xMax / 60;
      if (minutes > 0) {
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
    }
  }

  if (layout->yLabels && steps > 0 && style != kGraphPie) {
    for (int i = 0; i < steps; ++i) {
      const int64_t v = axisMax * (steps - i) / steps;
      FormatValueWithUnits(layout->valueKind, text, sizeof text, v);
      if (style == kGraphHorzBars) {
        if (layout->valueKind == 19) {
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
      } else if (style == kGraphHistory || style == kGraphVHostHistory) {
        if (layout->yDivisions <= 0) continue;
        const int p = i * 100 / layout->yDivisions;
        const double w = plot->GetTextWidth(text, 3);
        plot->DrawText(3, L + 2, T + plotWidth / 4 - 100 + p - 9, text, label);
        plot->DrawText(3, layout->width - L - w + 15, T + plotWidth / 4 - 100 + p - 4, text, label);
        plot->DrawText(3, plotWidth / 2 + 24 - w, T + p - 104, text, label);
      } else {
        if (layout->yDivisions <= 0) continue;
        const double w = plot->GetTextWidth(text, 1);
        plot->DrawText(1, L - w - 5, T + static_cast<int>(static_cast<double>(i) * plotHeight / layout->yDivisions) - 3,
                       text, label);
      }
    }
  }

  if (style == kGraphPie || style == kGraphHistory || style == kGraphVHostHistory) return;
  const int grid = GraphGridLineColour(layout);
  if (layout->yTicks && layout->yDivisions > 0) {
    for (int i = layout->yDivisions; i >= 0; --i) {
      const int y = T + i * plotHeight / layout->yDivisions;
      plot->StrokeLine(L - 4, y, label, L, y);
      if (layout->yGrid) plot->DrawDashedLine(L, y, grid, right - 2, y);
    }
  }
  if (layout->xTicks && layout->xDivisions > 0) {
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
  if (layout->xTicks) plot->StrokeLine(L, T, label, L, bottom + 4);
  if (layout->yTicks) plot->StrokeLine(L - 4, bottom, label, right, bottom);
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
    plot->DrawString(1, W - 104, y + 4, plot->GetGraphText(texts[k]), label);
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
      plot->DrawString(1, W - 92, y + 4, plot->GetGraphText(texts[k]), label);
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
