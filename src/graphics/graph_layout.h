// The record that describes one graph, the presets of the graph styles, the
// graph image sizes and the entry point that draws the graph of a report.
#pragma once

#include <cstdint>
#include <cstdio>

#include "settings/settings_record.h"

struct StatList;
struct DomainStats;
class StandardPlot;

// Graph styles.
enum GraphStyle : int16_t {
  kGraphVertBars = 0,
  kGraphHorzBars = 1,
  kGraphLine = 2,
  kGraphPie = 3,
  kGraphShortHistory = 4,
  kGraphHistory = 5,
  kGraph3DBars = 6,
  kGraphVHostHistory = 7,
  kGraphSessions = 8,
  kGraphWorldMap = 9,
};

constexpr int kGraphFileNameSize = 256;

struct GraphLayout {
  StatList* statList;
  DomainStats* domain;
  const char* title;
  const char* xAxisLabel;
  const char* fileName;  // points at fileNameBuffer
  FILE* imageFile;
  int32_t baseTime;
  char fileNameBuffer[kGraphFileNameSize];
  int16_t thumbnail;
  int16_t valueKind;
  int16_t depth;
  int16_t barGap;
  int32_t reportId;
  uint32_t stopColumn;
  int16_t titleX;
  int16_t titleY;
  int16_t width;
  int16_t height;
  int16_t leftMargin;
  int16_t topMargin;
  int32_t xDivisions;
  int32_t yDivisions;
  int32_t valueLabels;
  int32_t xLabels;
  int32_t yLabels;
  int32_t legend;
  int16_t style;
  int16_t xGrid;
  int16_t yGrid;
  int16_t xTicks;
  int16_t yTicks;
  int32_t lastItems;
  int32_t itemLimit;
  int32_t days;
  int32_t barLight, barMid, barShadow, barBackground;
  int32_t labelColour, gridColour, baseColour, borderHigh, borderLow, borderColour;
  int32_t unitLabelMessage;
  int32_t imageType;  // type chosen when the image file was opened
};

// Graph image size for the output format and the large-graph switch.
int GetGraphWidth();
int GetGraphHeight();

void InitGraphLayout(StandardPlot* plot, GraphLayout* layout);
void SetShortHistoryGraphPreset(StandardPlot* plot, GraphLayout* layout);
void SetHistoryGraphPreset(StandardPlot* plot, GraphLayout* layout);
void SetVertBarGraphPreset(StandardPlot* plot, GraphLayout* layout);
void Set3DVBarGraphPreset(StandardPlot* plot, GraphLayout* layout);
void SetSessionGraphPreset(StandardPlot* plot, GraphLayout* layout);
void SetHorzBarGraphPreset(StandardPlot* plot, GraphLayout* layout);
void SetPieGraphPreset(StandardPlot* plot, GraphLayout* layout);
void SetGraphColors(const GraphTypeColours* colours, GraphLayout* layout);

// Fills a layout for the report and draws it. 1 when drawn and the run was
// not stopped, else 0.
int DrawReportGraph(StandardPlot* plot, DomainStats* domain, StatList* statList, int reportId,
                    uint32_t stopColumn, const char* fileName, const char* title,
                    const char* xAxisLabel, int valueKind, int maxItems, int unitLabelMessage);
