// The generic report table: one row per statistics entry, one cell per
// column of the report's column layout, then the subtotals, others,
// average, recent and totals rows. The baseFile operations ParseColumnLayout,
// WriteTableHeader, WriteColumnHeaderCell, WriteReportTable and
// WriteTableRows are defined in report_tables.cpp and table_summary.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "reports/report_output.h"

// A table holds at most 16 codes, 'indx' first, ended by 0.
constexpr int kMaxTableCodes = 16;

// The column code of a layout word: its first four characters read
// big-endian (NUL-padded), an upper-case first letter lowered.
uint32_t ColumnWordCode(const char* word, size_t length);

// Codes whose cell shows a share next to its value (two cells).
bool IsShareColumn(uint32_t code);

// Sums of the entries written into a table, and the list totals.
struct TableSums {
  int64_t hits = 0;
  int64_t bytes = 0;
  int64_t bytesIn = 0;
  int64_t sessions = 0;
  int64_t visitors = 0;
  int64_t pages = 0;
  int64_t errors = 0;
  int64_t duration = 0;
  int64_t exits = 0;
  int64_t req[3] = {0, 0, 0};
};

// What the summary rows read.
struct TableSummary {
  TableSums shown;     // S: the written entries
  TableSums total;     // T: the list (or the filtered entries)
  int64_t allExits = 0;
  int64_t count = 0;   // C: entries of the table
  int64_t rows = 0;    // n: the row count asked for
  uint32_t keyCode = 0;  // the column that carries the row's label
  int64_t averageOver = 0;  // what the average row divides by; 0: C
  // Distinct sessions and visitors of what the table covers, where that is
  // less than the period (one weekday's hours); -1: the period's.
  int64_t ownSessions = -1;
  int64_t ownVisitors = -1;
};

enum class SummaryRow { kSubtotals, kOthers, kAverage, kTotals };

class baseFile;
struct DomainStats;
// One summary row of the given kind, colour and width.
void WriteTableSummaryRow(baseFile* writer, DomainStats* domain, ReportOutput file, SummaryRow kind,
                          int32_t colour, int cellCount, const uint32_t* codes,
                          const TableSummary& sums);

struct StatEntry;
// The anchor of a search engine's phrase table: named by the engine's entry,
// so the link in the engines table finds it whatever the tables' order.
std::string SearchEngineAnchor(const StatEntry* engine);
