// The plain-text bar chart that HTML reports place in a NOSCRIPT block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "reports/report_output.h"

struct DomainStats;
struct StatList;

void WriteTextGraph(DomainStats* domain, ReportOutput file, StatList* statList, uint32_t kindCode,
                    int maxItems);

// Columns a character takes in a fixed-width text: 2 for East Asian wide
// and full-width characters, 0 for combining marks, else 1.
int TextDisplayWidth(uint32_t codePoint);

// A name as the table of a layout with that key column shows it: host names
// in reading order, everything else %-decoded; control characters and bytes
// of no UTF-8 character as "\xhh".
std::string TextGraphLabel(const char* name, uint32_t keyCode);

// Bytes of `text` that fit in `columns` display columns, never splitting a
// character or a "\xhh"; the columns taken go to `used`.
size_t CutToColumns(const std::string& text, size_t columns, size_t* used);
