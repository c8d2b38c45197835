// The summary blocks of a domain's report page (period, sessions and
// bandwidth) and the box frame of the report list: baseFile operations
// with one body for every format, defined in summary_blocks.cpp.
#pragma once

#include <cstdint>

struct StatList;

// Row colours of the label and value rows, alternating first colour first.
constexpr int32_t kSummaryRowColour1 = 0xF0F0F0;
constexpr int32_t kSummaryRowColour2 = 0xE0E0E0;

// The number of entries with more than one session.
int CountRepeatVisitors(StatList* list);

// The seconds between a domain's first and last time; 1 when they are
// equal (or out of order), so that every average has a divisor.
struct DomainStats;
int64_t DomainPeriodSeconds(const DomainStats* domain);
