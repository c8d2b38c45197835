// Report definitions (report id -> column layout, title, key-column label)
// and the column layouts of the report tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/layout_tags.h"

constexpr int kReportDefinitionRows = 128;
constexpr int kColumnLayoutCount = 75;
constexpr size_t kEscapeControlCharsLimit = 10000;

struct ReportDefinition {
  int16_t report_id;
  char layout_tag[5];  // four characters
  int title;           // language string of the title; 0 ends the table
  int key_label;       // language string heading the key column
};

// 128 rows followed by an end row whose title is 0.
extern const ReportDefinition ReportDefinitionTable[kReportDefinitionRows + 1];
// 75 layout texts followed by nullptr: "tag, column, column, ..., key".
extern const char* const ColumnLayoutTable[kColumnLayoutCount + 1];

// Four characters as one number, first character most significant; a
// shorter text is padded with NUL.
uint32_t FourCharCode(const char* text);

// The first layout whose first four characters are `code`; the "none"
// layout when none is.
const char* FindColumnLayout(uint32_t code);

const ReportDefinition* FindReportDef(int id);
// The report's shown title (language string, else the catalogue title).
const char* GetReportTitle(int id);
// The English, file-safe base of the report's file name, in one
// process-wide buffer that the next call overwrites.
const char* GetReportFileName(int id);

// Copies `text` as a file name into `out` (cut to fit out_size):
// blanks dropped, '/' and '\' to '-', control, reserved and 8-bit
// characters to '_'. 0 when an argument is missing, else 1.
int SanitizeFileName(const char* text, char* out, size_t out_size);

int AnyReportUsesColumn(const char* column);
int CountDefinedReportsOn();

// Anchor-name escaping: blanks, control and 8-bit characters as "%xx",
// a repeat of the character before dropped; stops after 10,000 output
// characters or when `out` is full. Returns `out`.
char* EscapeControlChars(const char* text, char* out, size_t out_size);
