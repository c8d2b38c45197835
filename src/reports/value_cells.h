// Number texts of the report tables and summary blocks: counts, shares,
// percentages, byte sizes and costs. The value-cell operations of baseFile
// build their texts with these and hand them to the writer's cell
// operations.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kCellTextSize = 64;

// Share of a total in percent: count / (total x 0.01); 0 when the count or
// the total is 0 or less.
double ReportShare(int64_t count, int64_t total);

// Count text: plain "%lld" for comma output, else grouped thousands.
void FormatCountText(int64_t count, int outputType, char* out, size_t size);

// Byte-size text of a value in bytes: below 1024 the number, then kB, MB
// and GB with the language's unit words. Comma output writes the plain
// number.
void FormatByteSizeText(int64_t bytes, int outputType, char* out, size_t size);

// Percent text of the count and byte cells: "100%" from 100 on, "0%" for
// 0, one decimal from 10, two from 1, else "<1%".
void FormatSharePercentText(double percent, int outputType, char* out, size_t size);
// Percent text of the plain percentage cell: as above without the "100%"
// step.
void FormatPercentCellText(double percent, int outputType, char* out, size_t size);

// Cost of a byte count: the price per megabyte in thousandths applied with
// truncating 1,024 divisions, in currency units.
double ReportCostOf(int64_t bytes, int32_t dollarThousandths);


