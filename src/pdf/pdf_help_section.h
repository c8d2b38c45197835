// The help card of a report drawn on a PDF page: a caption bar and up to
// three sections (overview, graph, table), each beside its icon, in a ruled
// box that is closed and continued when it passes a page end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PDFDocument;
class PDFFont;
class PDFTextContext;

// A run of card text; bit 8 of the style ends a line. The report writer
// turns its help card into these.
struct PDFStyledRun {
  uint8_t style = 0;
  std::string text;
};
constexpr uint8_t kPDFRunLineBreak = 8;
using PDFStyledRuns = std::vector<PDFStyledRun>;

struct PDFHelpCardText {
  PDFStyledRuns caption;
  PDFStyledRuns overview;
  PDFStyledRuns graph;
  PDFStyledRuns table;
};

// Joins runs up to each line break and cuts them into lines no wider than
// `width` in the font's current size and style, breaking at blanks; every
// line becomes a run with the line-break bit.
void WrapStyledRuns(PDFStyledRuns& runs, float width, PDFFont& font);

// The language text of the note at the top of a continued card.
constexpr int kCardContinuedText = 467;

void WritePDFSection(PDFTextContext& context, PDFDocument& document, const PDFHelpCardText& card,
                     int width, int tableWanted, int graphWanted);
