// Help cards: a short explanation under a report (overview, graph, table),
// read from a text file per report and language and written through the
// report writer. StyledTextRun is the small styled-text model they use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "reports/basefile.h"

// Style bits of a run.
constexpr uint8_t kRunBold = 1;
constexpr uint8_t kRunItalic = 2;
constexpr uint8_t kRunUnderline = 4;
constexpr uint8_t kRunLineBreak = 8;

struct StyledTextRun {
  uint8_t style = 0;
  std::string text;
};

// Appends the runs of a text in the mini-markup (<b> <i> <u> and their ends,
// <br>; tag names in any letter case) to `runs`. Any other '<' is text.
void ParseStyledTextRuns(StyledRuns& runs, const char* text);

class CKHelpCard {
 public:
  CKHelpCard() = default;
  virtual ~CKHelpCard() = default;

  // Writes the help card of report `id` through the writer. `context` is the
  // report's domain and unused here.
  static void Write(DomainStats* context, ReportOutput file, baseFile* writer, int id);

  // Reads a card file into the three sections; 0 when it cannot be opened.
  int Read(const char* path);

  std::string name;
  StyledRuns overview;
  StyledRuns graph;
  StyledRuns table;
};

// The card file of a report base name in a language:
// <home>/Languages/<language>/HelpCards/<base>.txt
std::string HelpCardPath(const char* language, const char* baseName);
