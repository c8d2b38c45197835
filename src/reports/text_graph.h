// The plain-text bar chart that HTML reports place in a NOSCRIPT block.
#pragma once

#include <cstdint>
#include <cstdio>

struct DomainStats;
struct StatList;

void WriteTextGraph(DomainStats* domain, FILE* file, StatList* statList, uint32_t kindCode,
                    int maxItems);
