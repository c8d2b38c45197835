// Text blocks of PDF pages: queued lines (headings, label/value lines, rules,
// blank lines, page numbers) poured into one text column as one text object.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "settings/pdf_records.h"

class PDFFont;

// Marker texts of a rule and of vertical space.
inline constexpr const char* kPDFLineMarker = "** PDF LINE **";
inline constexpr const char* kPDFBlankLineMarker = "** PDF BLANKLINE **";

// Horizontal codes (align) below 0.
constexpr int kAlignValue = -1;
constexpr int kAlignCentre = -4;
constexpr int kAlignRight = -5;
constexpr int kAlignSubColumn = -6;
constexpr int kAlignLabel = -9;
// The advance of a list's first line that carries an outline title.
constexpr int kAdvanceOutlineTitle = -7;

struct PDFTextLine {
  std::string text;
  int align = 0;    // >= 0 left indent; negative codes above
  int advance = 0;  // >= 0 points below the previous line; -2 twice the size; other < 0 the size
  int style = 0;
  int size = 0;
  int colour = 0;
  // A heading (or its spacing): goes on to the next column with the line
  // after it rather than end a column.
  int keepWithNext = 0;
};

// Lines are written and removed from the front.
using PDFTextLineList = std::deque<PDFTextLine>;

struct PDFTextBlock {
  PDFPageSetup page{};
  PDFFont* font = nullptr;
  std::string content;
  std::string rules;
  int subColumnPitch = 0;
  std::string work;
  int yReached = 0;
  int textColumn = 1;
  int16_t subColumns = 2;
  int16_t gap = 5;
  int wrapped = 0;
  // Set by the text flow when the column is fresh and the last call placed
  // nothing: the next line is then placed (clipped) whatever its height, so
  // a line taller than an empty column cannot stall the flow.
  int force = 0;
  // Lines or pieces the last call placed or removed.
  int placed = 0;
};

// The text position (distance from the page top) that a call given a start
// y below 1 continues from; one text flow runs at a time.
extern float gPDFTextY;

// One text object of as many queued lines as fit in the block's column; the
// lines written leave the queue, the rest stays for the next column.
std::string WritePDFTextBlock(PDFTextBlock& block, PDFTextLineList& lines, int startY,
                              int16_t centre, int pageNumber);

int TextBlockHeight(const PDFTextBlock& block, const PDFTextLineList& lines);
int TextLineWidthLimit(const PDFTextBlock& block, int align);
void WrapTextLines(PDFTextBlock& block, PDFTextLineList& lines, int indentContinuations);
// The piece of `text` that fits `width` (at least one character), removed
// from the front of `text`.
std::string CutTextLine(PDFTextBlock& block, std::string& text, int width, int size, int flags,
                        int style);
struct PDFSubColumnGroup {
  int lines;
  int linesPerSubColumn;
};
void GroupSubColumnLines(const PDFTextBlock& block, const PDFTextLineList& lines,
                         std::vector<PDFSubColumnGroup>& out);
void DrawTextRule(PDFTextBlock& block, double x1, double y1, double x2, double y2);
