// Report colours: the record's table, page, graph and graph-type colours,
// the colour themes, the process-wide graph-colour table per report, and
// the page colours read back from the HTML header.
#pragma once

#include <cstdint>
#include <cstdio>

#include "settings/settings_record.h"

struct GraphColourRow {
  int32_t report_id;  // -1 ends the table
  int32_t style;
  int32_t light;
  int32_t mid;
  int32_t shadow;
  int32_t background;
};

inline constexpr int kGraphColourRows = 160;
inline constexpr int kDefaultGraphColourRows = 120;
inline constexpr int kRandomColour = -1;

// Six table-cell colours per theme; kRandomColour picks one at random.
extern const int32_t ThemeColourTable[kThemeCount][6];
extern const GraphColourRow DefaultGraphColours[kDefaultGraphColourRows];

void SetDefaultColours(SettingsRecord* record);
int32_t ScaleColour(int percentage, int32_t colour);
void InitGraphTypeColours(GraphTypeColours* colours);
void SetDefaultGraphTypeColours(SettingsRecord* record);
void ResetGraphColourTable();
// The row of a report id; the scratch row (given that id) when none.
GraphColourRow* FindGraphColour(int report_id);
// Sets rgb 1..6 from a theme row (0..8).
void ApplyTheme(SettingsRecord* record, int theme);
// "graphcolor KEYWORD light mid shadow background [style]"; returns the
// report id, -1 for an unknown keyword.
int ParseGraphColourOption(int argc, const char* const* argv, int index);
// "graphtypecolor TYPE label grid base borderhi borderlo border".
void ParseGraphTypeColourOption(int argc, const char* const* argv, int index, SettingsRecord* record);
// The "graphcolor" lines of the report graphs and the "graphtypecolor" lines
// of `record`, as a settings file holds them.
void WriteGraphColourLines(FILE* file, const SettingsRecord& record);
int32_t ParseColourValue(const char* text);
// Page colours (rgb 7..11) from the header's <BODY> tag.
void ReadBodyColours(SettingsRecord* record);
