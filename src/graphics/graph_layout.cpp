// Graph layouts: defaults, the style presets, image sizes and the report
// graph entry point.
#include "graphics/graph_layout.h"

#include <cstring>

#include "common/settings_access.h"
#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "graphics/graph_renderer.h"
#include "graphics/world_map.h"
#include "engine/lists/report_domain.h"
#include "settings/analysis_options.h"
#include "settings/colours.h"
#include "settings/report_catalogue.h"
#include "settings/report_ids.h"

namespace {

// Builds the layout record for a report graph and passes it to a renderer. Each preset clears the
// whole record and then sets the geometry, divisions and switches of one style; some start from
// another preset and override parts of it. DrawReportGraph picks the preset by the style in the
// report's colour row, then writes the report's own data, colours and date axis over it. That
// order matters, because a preset called later would wipe whatever was set before. Image sizes and
// some margins come from the global settings at the time of the call.
constexpr int kSecondsPerDay = 86400;

bool HtmlOutput() { return IsHtmlFormat(gSettings.reportformat); }

// Graph-type colour records are numbered from 1 in the settings.
void UseGraphType(GraphLayout* layout, int type) {
  // Callers count types from 0, so type 2 reads graphtypecolor[3].
  SetGraphColors(&gSettings.graphtypecolor[type + 1], layout);
}

// Fields a preset does not set stay 0, and DrawGraph gives that a meaning: a titleX of 0 centres
// the title, a lastItems of 0 starts at the first item.
void ZeroLayout(GraphLayout* layout) { std::memset(layout, 0, sizeof *layout); }

}  // namespace

int GetGraphWidth() {
  if (gSettings.reportformat == kFormatRtf) return 732;
  if (HtmlOutput() && gSettings.wider) return 900;
  return 600;
}

int GetGraphHeight() {
  if (gSettings.reportformat == kFormatRtf) return 400;
  // Multiplying before dividing keeps the integer result: 600 gives 432 and 900 gives 648.
  return GetGraphWidth() * 72 / 100;
}

void SetGraphColors(const GraphTypeColours* c, GraphLayout* layout) {
  // A null on either side leaves the layout's colours as they are. The four bar colours are not
  // set here; they come from the report's colour row in DrawReportGraph.
  if (!c || !layout) return;
  layout->labelColour = c->label;
  layout->gridColour = c->grid;
  layout->baseColour = c->base;
  layout->borderHigh = c->border_high;
  layout->borderLow = c->border_low;
  layout->borderColour = c->border;
}

void InitGraphLayout(StandardPlot*, GraphLayout* layout) {
  if (!layout) return;
  ZeroLayout(layout);
  layout->fileName = layout->fileNameBuffer;
  layout->barGap = 1;
  layout->width = static_cast<int16_t>(GetGraphWidth());
  layout->height = static_cast<int16_t>(GetGraphHeight());
  layout->leftMargin = 66;
  layout->topMargin = 50;
  layout->xDivisions = 23;
  layout->yDivisions = 10;
  layout->xLabels = layout->yLabels = layout->legend = 1;
  layout->style = kGraphLine;
  layout->xGrid = layout->yGrid = layout->xTicks = layout->yTicks = 1;
  UseGraphType(layout, 2);
}

void SetShortHistoryGraphPreset(StandardPlot* plot, GraphLayout* layout) {
  InitGraphLayout(plot, layout);
  if (!layout) return;
  layout->style = kGraphShortHistory;
  layout->itemLimit = 15;
  layout->lastItems = 0;
  UseGraphType(layout, 2);
}

void SetHistoryGraphPreset(StandardPlot* plot, GraphLayout* layout) {
  InitGraphLayout(plot, layout);
  if (!layout) return;
  layout->style = kGraphHistory;
  layout->itemLimit = 50;
  layout->lastItems = 0;
  layout->xLabels = layout->yLabels = 1;
  layout->titleX = 20;
  layout->titleY = 3;
  layout->leftMargin = 25;
  // Worked out again from the width, which matters for RTF: 732 gives 527 here instead of the
  // fixed 400 of GetGraphHeight.
  layout->height = static_cast<int16_t>(layout->width * 72 / 100);
  layout->topMargin = gSettings.wider ? 165 : 110;
  UseGraphType(layout, 4);
}

void SetVertBarGraphPreset(StandardPlot*, GraphLayout* layout) {
  if (!layout) return;
  ZeroLayout(layout);
  layout->fileName = layout->fileNameBuffer;
  layout->style = kGraphVertBars;
  layout->width = static_cast<int16_t>(GetGraphWidth());
  layout->height = static_cast<int16_t>(GetGraphHeight());
  layout->topMargin = 50;
  layout->leftMargin = 66;
  layout->depth = 5;
  layout->xDivisions = 7;
  layout->yDivisions = 10;
  layout->xLabels = layout->yLabels = 1;
  layout->yGrid = layout->yTicks = 1;
  layout->barGap = gSettings.style ? 8 : 3;
  UseGraphType(layout, 0);
}

void Set3DVBarGraphPreset(StandardPlot* plot, GraphLayout* layout) {
  SetVertBarGraphPreset(plot, layout);
  // The null check can follow the base preset because that one returns early on null too. The
  // overrides must come after it, since it clears the record.
  if (!layout) return;
  layout->style = kGraph3DBars;
  layout->barGap = 30;
  layout->itemLimit = 4;
  layout->legend = 1;
  layout->depth = 7;
  layout->xDivisions = 4;
  layout->yDivisions = 6;
  UseGraphType(layout, 5);
}

void SetSessionGraphPreset(StandardPlot* plot, GraphLayout* layout) {
  SetVertBarGraphPreset(plot, layout);
  if (!layout) return;
  layout->style = kGraphSessions;
  layout->leftMargin = 40;
  UseGraphType(layout, 6);
  // Has to follow UseGraphType, which writes gridColour as well.
  if (gSettings.corporate_look) layout->gridColour = 0xC8C8C8;
}

void SetHorzBarGraphPreset(StandardPlot*, GraphLayout* layout) {
  if (!layout) return;
  ZeroLayout(layout);
  layout->fileName = layout->fileNameBuffer;
  layout->style = kGraphHorzBars;
  layout->width = static_cast<int16_t>(GetGraphWidth());
  layout->height = static_cast<int16_t>(GetGraphHeight());
  layout->topMargin = 50;
  layout->leftMargin = gSettings.wider ? 270 : 180;
  layout->depth = 3;
  layout->barGap = 5;
  layout->itemLimit = 25;
  layout->xDivisions = 5;
  layout->yDivisions = 25;
  layout->valueLabels = layout->xLabels = layout->yLabels = 1;
  layout->xGrid = layout->xTicks = 1;
  UseGraphType(layout, 1);
}

void SetPieGraphPreset(StandardPlot*, GraphLayout* layout) {
  if (!layout) return;
  ZeroLayout(layout);
  layout->fileName = layout->fileNameBuffer;
  layout->style = kGraphPie;
  layout->width = static_cast<int16_t>(GetGraphWidth());
  layout->height = 430;
  layout->leftMargin = 130;
  layout->topMargin = 40;
  layout->depth = 3;
  layout->barGap = 5;
  layout->itemLimit = 15;
  layout->xDivisions = 6;
  layout->xLabels = 1;
  layout->xGrid = layout->xTicks = 1;
  UseGraphType(layout, 0);
}

int DrawReportGraph(StandardPlot* plot, DomainStats* domain, StatList* statList, int reportId,
                    uint32_t stopColumn, const char* fileName, const char* title,
                    const char* xAxisLabel, int valueKind, int maxItems, int unitLabelMessage) {
  if (!plot) return 0;
  const GraphColourRow* row = FindGraphColour(reportId);
  int count = statList ? CountStatsFiltered(statList, nullptr) : 0;
  // A maxItems of 0 means no cap. With 40 entries and a cap of 15, count becomes 15; without a
  // list it stays 0.
  if (maxItems != 0 && count > maxItems) count = maxItems;

  GraphLayout layout;
  switch (row->style) {
    case kGraphVertBars:
      SetVertBarGraphPreset(plot, &layout);
      // One division per item replaces the preset's 7, so the bars share the full plot width.
      layout.xDivisions = count;
      break;
    case kGraphHorzBars:
      SetHorzBarGraphPreset(plot, &layout);
      if (count > 25) count = 25;
      // Rows and item limit follow the real count, so 12 entries fill the height with 12 bars
      // instead of leaving 13 of the preset's 25 rows empty.
      layout.yDivisions = layout.itemLimit = count;
      break;
    case kGraphPie: SetPieGraphPreset(plot, &layout); break;
    case kGraphShortHistory: SetShortHistoryGraphPreset(plot, &layout); break;
    case kGraphHistory:
      SetHistoryGraphPreset(plot, &layout);
      if (count > 50) count = 50;
      break;
    case kGraph3DBars: Set3DVBarGraphPreset(plot, &layout); break;
    case kGraphVHostHistory:
      SetHistoryGraphPreset(plot, &layout);
      if (count > 50) count = 50;
      // Without a list the renderer takes its item count from itemLimit and reads the values from
      // the domains' own date lists.
      statList = nullptr;
      break;
    case kGraphSessions: SetSessionGraphPreset(plot, &layout); break;
    case kGraphWorldMap: SetHorzBarGraphPreset(plot, &layout); break;
    default: InitGraphLayout(plot, &layout); break;
  }

  const ReportFlagWord* flags = GetReportFlagsPtrOf(gSettings, reportId);
  layout.thumbnail = flags && (*flags & 0x10) ? 1 : 0;
  layout.unitLabelMessage = unitLabelMessage;
  std::snprintf(layout.fileNameBuffer, sizeof layout.fileNameBuffer, "%s",
                fileName ? fileName : "");
  // Points into this same record, so a copy of the layout by value would still refer to the buffer
  // of the original.
  layout.fileName = layout.fileNameBuffer;
  layout.stopColumn = stopColumn;
  layout.baseTime = domain ? domain->firstDay : 0;
  layout.statList = statList;
  layout.domain = domain;
  layout.reportId = reportId;
  layout.valueKind = static_cast<int16_t>(valueKind);
  layout.title = title;
  layout.xAxisLabel = xAxisLabel;
  // Set after the preset, because the world map and the virtual-host history borrow the preset of
  // another style. The tests below rely on the real style being here.
  layout.style = static_cast<int16_t>(row->style);

  // A colour of -1 means the row gives none; the layout then keeps the 0 from the cleared record.
  if (row->light != -1) layout.barLight = row->light;
  if (row->mid != -1) layout.barMid = row->mid;
  if (row->shadow != -1) layout.barShadow = row->shadow;
  if (row->background != -1) layout.barBackground = row->background;

  if (reportId == kReportClipErrorCodes) layout.legend = 1;

  const int days = domain ? domain->days : 0;
  if (layout.style == kGraphHistory) {
    // Days are points and divisions are the gaps between them: 30 days give 29. The floor of 1
    // keeps a run of one day, or of none, from getting a zero step.
    layout.xDivisions = days - 1 > 0 ? days - 1 : 1;
    layout.days = days;
    layout.itemLimit = count;
  } else if (layout.style == kGraphLine) {
    if (reportId == kReportDaily) {
      // No floor here: a single day gives 0 divisions, which DateLineX answers by placing the
      // point in the middle of the plot.
      layout.xDivisions = days - 1;
    } else if (reportId == kReportRecentDaily) {
      // The last 31 days: the axis starts at the first of them.
      layout.lastItems = 31;
      layout.xDivisions = 30;
      // Going back 30 days from the last one covers 31 days: day 100 gives a start at day 70.
      layout.baseTime = (domain ? domain->lastDay : 0) - 30 * kSecondsPerDay;
    } else if (reportId == kReportTimeSlot) {
      layout.xDivisions = count;
    }
  } else if (layout.style == kGraphVHostHistory) {
    layout.baseTime = RunFirstDay();
    // Each time is cut to a day number before subtracting, and both ends count. A run from 23:00
    // on day 10 to 01:00 on day 11 covers 2 days, though only two hours passed.
    layout.days = RunLastDay() / kSecondsPerDay - RunFirstDay() / kSecondsPerDay + 1;
    layout.xDivisions = layout.days - 1 > 0 ? layout.days - 1 : 1;
    layout.valueKind = gSettings.vdsortby;
    // One ribbon per listed domain, at most the preset's 50.
    layout.itemLimit = static_cast<int>(VHostRibbonDomains(domain, 50).size());
  }

  if (layout.style == kGraphWorldMap) return DrawWorldMapGraph(plot, domain, &layout);
  return DrawGraph(plot, domain, &layout) ? 1 : 0;
}
