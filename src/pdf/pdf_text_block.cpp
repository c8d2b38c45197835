#include "pdf/pdf_text_block.h"

#include <cmath>
#include <vector>

#include "pdf/pdf_fit.h"
#include "pdf/pdf_font.h"
#include "pdf/pdf_numbers.h"

float gPDFTextY = 0;

namespace {

bool IsMarker(const std::string& text) {
  return text == kPDFLineMarker || text == kPDFBlankLineMarker;
}

int ColumnLeft(const PDFPageSetup& page, int column) {
  if (column <= 1 || page.column_count < 2) return page.PDFLeftMargin;
  return page.PDFLeftMargin + (column - 1) * (page.PDFRightMargin + page.GetColumnWidth());
}

void AppendNumber3(std::string& out, double value) { AppendPDFNumber(out, value, 3); }

}  // namespace

int TextBlockHeight(const PDFTextBlock& block, const PDFTextLineList& lines) {
  int height = 0;
  for (const PDFTextLine& line : lines) {
    if (line.text == kPDFBlankLineMarker) {
      height += line.advance;
    } else if (line.text == kPDFLineMarker) {
      height += block.font ? block.font->defaultSize : 0;
    } else if (line.align == -2) {
      height += 2 * line.size;
    } else if (line.align != kAlignValue) {
      height += line.size;
    }
  }
  return height;
}

int TextLineWidthLimit(const PDFTextBlock& block, int align) {
  const int width = block.page.GetColumnWidth();
  const int subs = block.subColumns > 0 ? block.subColumns : 1;
  if (align >= 0) return width - align;
  if (align == kAlignSubColumn) return (width - block.gap * (subs - 1)) / subs;
  if (align == kAlignValue || align == kAlignLabel)
    return block.gap + (width - block.gap * (subs - 1)) / subs;
  return width;
}

std::string CutTextLine(PDFTextBlock& block, std::string& text, int width, int size, int flags,
                        int style) {
  std::string piece = (flags & FitKeepHead) ? PDFFitHead(*block.font, text, width, size, flags, style)
                                            : block.font->FitTextToWidth(text, width, size, flags, style);
  // Every cut takes at least one character, whatever the width.
  if (piece.empty() || piece.size() > text.size()) piece = text.substr(0, 1);
  text.erase(0, piece.size());
  return piece;
}

void WrapTextLines(PDFTextBlock& block, PDFTextLineList& lines, int indentContinuations) {
  if (block.wrapped) return;
  block.wrapped = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].align != kAlignSubColumn || IsMarker(lines[i].text)) continue;
    const int limit = TextLineWidthLimit(block, lines[i].align) - block.gap;
    while (PDFTextWiderThan(*block.font, lines[i].text, limit, lines[i].size, lines[i].style) &&
           lines[i].text.size() > 1) {
      PDFTextLine head = lines[i];
      head.text = CutTextLine(block, lines[i].text, limit, lines[i].size,
                              FitKeepHead | FitWordBreak, lines[i].style);
      if (indentContinuations) {
        std::string indented = "   " + lines[i].text;
        const bool tooWide =
            block.font->TextWidth(indented, lines[i].size, lines[i].style) > limit;
        const bool canBreak = lines[i].text.find_first_of(block.font->breakChars) != std::string::npos;
        if (!tooWide || canBreak) lines[i].text = indented;
      }
      lines.insert(lines.begin() + static_cast<long>(i), head);
      ++i;
    }
  }
}

void GroupSubColumnLines(const PDFTextBlock& block, const PDFTextLineList& lines,
                         std::vector<PDFSubColumnGroup>& out) {
  const int subs = block.subColumns > 0 ? block.subColumns : 1;
  size_t i = 0;
  while (i < lines.size()) {
    if (lines[i].align != kAlignSubColumn || IsMarker(lines[i].text)) {
      ++i;
      continue;
    }
    int count = 0;
    while (i < lines.size() && lines[i].align == kAlignSubColumn && !IsMarker(lines[i].text)) {
      ++count;
      ++i;
    }
    out.push_back({count, (count + subs - 1) / subs});
  }
}

void DrawTextRule(PDFTextBlock& block, double x1, double y1, double x2, double y2) {
  std::string& r = block.rules;
  AppendNumber3(r, x1);
  r += ' ';
  AppendNumber3(r, y1);
  r += " m\r";
  AppendNumber3(r, x2);
  r += ' ';
  AppendNumber3(r, y2);
  r += " l\rS\r";
}

namespace {

// Where the text of one block has got to, line by line.
struct TextFlow {
  float y = 0;                // baseline of the previous line, from the top
  float pending = 0;          // space of blank-line markers
  float lineStart = 0;
  float prevX = 0, prevPdfY = 0;  // start of the previous line in PDF units
  bool first = true;
  float lastX = 0;
  // The -6 group being written.
  std::vector<PDFSubColumnGroup> groups;
  size_t nextGroup = 0;
  int groupLeft = 0, groupPerSub = 0, groupInSub = 0, groupSub = 0;
  float groupTop = 0, groupLowest = 0;
  bool forced = false;
  bool resumeAtTop = false;  // a sub-column switch after an overflow
};

// The baseline of the line, from the page top: its advance below the
// previous one, or the top of the next sub-column of its group.
float LineBaseline(const PDFTextLine& line, TextFlow& f, int subs) {
  float& y = f.y;
  float& pending = f.pending;
  int& groupLeft = f.groupLeft;
  int& groupPerSub = f.groupPerSub;
  int& groupInSub = f.groupInSub;
  int& groupSub = f.groupSub;
  float& groupTop = f.groupTop;
  float& groupLowest = f.groupLowest;
  bool& resumeAtTop = f.resumeAtTop;
  const std::vector<PDFSubColumnGroup>& groups = f.groups;
  size_t& nextGroup = f.nextGroup;
  const bool inGroup = line.align == kAlignSubColumn;
  if (inGroup && groupLeft == 0 && nextGroup < groups.size()) {
    groupLeft = groups[nextGroup].lines;
    groupPerSub = groups[nextGroup].linesPerSubColumn;
    ++nextGroup;
    groupInSub = 0;
    groupSub = 0;
    groupTop = -1;
    groupLowest = y;
  }
  float newY;
  if (line.advance >= 0) {
    newY = line.align == kAlignValue ? y : y + static_cast<float>(line.advance);
  } else if (line.advance == -2) {
    newY = y + 2.0f * static_cast<float>(line.size);
  } else {
    newY = y + static_cast<float>(line.size);
  }
  newY += pending;
  if (inGroup && groupLeft > 0) {
    if (groupTop < 0) groupTop = newY;
    if (resumeAtTop) {
      newY = groupTop;
      resumeAtTop = false;
    } else if (groupInSub >= groupPerSub && groupSub + 1 < subs) {
      ++groupSub;
      groupInSub = 0;
      newY = groupTop;
    }
  }
  return newY;
}

// The left end of the line's piece by its alignment; a value past the column
// end moves a line down.
float LineLeft(const PDFTextBlock& block, const PDFTextLine& line, TextFlow& f, int left,
               double textWidth, float& newY) {
  const int width = block.page.GetColumnWidth();
  float& lineStart = f.lineStart;
  const float lastX = f.lastX;
  const int groupSub = f.groupSub;
  float x;
  switch (line.align) {
    case kAlignCentre:
      x = static_cast<float>(left + width / 2 - static_cast<int>(textWidth) / 2);
      break;
    case kAlignRight:
      x = static_cast<float>(left + width - static_cast<int>(textWidth));
      break;
    case kAlignSubColumn:
      x = static_cast<float>(left + groupSub * block.subColumnPitch);
      break;
    case kAlignValue:
      x = lastX + static_cast<float>(block.subColumnPitch);
      if (x >= static_cast<float>(left + width)) {
        x = lineStart;
        newY += static_cast<float>(line.size);
      }
      break;
    default:
      x = line.align >= 0 ? static_cast<float>(left + line.align) : lineStart;
      if (line.align >= 0) lineStart = x;
      break;
  }
  return x;
}

// Moves the text position to the line start (relative after the first line).
void AppendTextMove(std::string& content, TextFlow& f, float x, float pdfY) {
  float& prevX = f.prevX;
  float& prevPdfY = f.prevPdfY;
  bool& first = f.first;
  if (first) {
    AppendNumber3(content, x);
    content += ' ';
    AppendNumber3(content, pdfY);
    first = false;
  } else {
    AppendNumber3(content, x - prevX);
    content += ' ';
    AppendNumber3(content, pdfY - prevPdfY);
  }
  prevX = x;
  prevPdfY = pdfY;
}

// A line (or marker) a block placed, with what the block looked like
// before it, to take it back when the column ends badly after it.
struct PlacedLine {
  PDFTextLine line;
  size_t contentSize = 0;
  size_t rulesSize = 0;
  float y = 0;
  float pending = 0;
  bool whole = false;    // the line left the queue (not a piece of a cut one)
  bool grouped = false;  // a line of a sub-column group
};

void TakeBack(PDFTextBlock& block, PDFTextLineList& lines, std::vector<PlacedLine>& placed,
              size_t count, float& y, float& pending) {
  const PlacedLine& first = placed[placed.size() - count];
  block.content.resize(first.contentSize);
  block.rules.resize(first.rulesSize);
  y = first.y;
  pending = first.pending;
  for (size_t i = 0; i < count; ++i) {
    // A piece of a cut line: the rest waiting in front gives way to the
    // line as it was before the cut.
    if (!placed.back().whole) lines.pop_front();
    lines.push_front(placed.back().line);
    placed.pop_back();
  }
  block.placed -= static_cast<int>(count);
}

// When the column is full: headings at its foot go on with the text they
// head; otherwise two lines go on together rather than one alone.
void EndColumn(PDFTextBlock& block, PDFTextLineList& lines, std::vector<PlacedLine>& placed,
               float& y, float& pending) {
  size_t kept = 0;
  while (kept < placed.size() && !placed[placed.size() - 1 - kept].grouped &&
         placed[placed.size() - 1 - kept].line.keepWithNext)
    ++kept;
  // A fresh column keeps a heading that nothing fits under: it would fit
  // nowhere else either.
  if (kept > 0 && (kept < placed.size() || !block.force)) {
    TakeBack(block, lines, placed, kept, y, pending);
    return;
  }
  if (placed.empty() || !placed.back().whole || placed.back().grouped || block.placed < 3 ||
      lines.size() != 1 ||
      IsMarker(lines.front().text) || lines.front().text.empty() || IsMarker(placed.back().line.text))
    return;
  TakeBack(block, lines, placed, 1, y, pending);
}

void RecordPlaced(std::vector<PlacedLine>& placed, const PDFTextBlock& block, const TextFlow& f,
                  const PDFTextLine& line, bool whole, bool grouped) {
  placed.push_back({line, block.content.size(), block.rules.size(), f.y, f.pending, whole, grouped});
}

// Sets the block up for its first line: sub-column pitch, fresh content,
// the font's state forgotten, the start height (centred on the page when
// asked) and the lines wrapped. Returns the colour to restore at the end.
int BeginTextBlock(PDFTextBlock& block, PDFTextLineList& lines, int startY, int16_t centre) {
  PDFFont& font = *block.font;
  const PDFPageSetup& page = block.page;
  const int width = page.GetColumnWidth();
  const int subs = block.subColumns > 0 ? block.subColumns : 1;
  block.subColumnPitch = block.gap + (width - block.gap * (subs - 1)) / subs;
  block.placed = 0;

  const int savedColour = font.GetColor();
  font.ResetStrokeColor();
  font.ResetFillColor();
  font.currentStyle = -1;
  font.currentSize = -1;
  block.content = "BT\r";
  block.rules.clear();

  if (startY >= 1) gPDFTextY = static_cast<float>(startY);
  if (centre) {
    gPDFTextY = static_cast<float>(startY) +
                static_cast<float>(page.PDFPageHeight - page.PDFTopMargin - page.PDFBottomMargin - startY) / 2 -
                static_cast<float>(TextBlockHeight(block, lines) / 2);
  }
  WrapTextLines(block, lines, 1);
  return savedColour;
}

// Places the line at the queue's front when it is a blank-line or rule
// marker; false for a line of text.
bool PlaceMarker(PDFTextBlock& block, PDFTextLineList& lines, TextFlow& f, std::vector<PlacedLine>& placed,
                 int left) {
  PDFFont& font = *block.font;
  const PDFTextLine& line = lines.front();
  if (line.text == kPDFBlankLineMarker) {
    RecordPlaced(placed, block, f, line, true, false);
    f.pending += line.advance >= 1 ? static_cast<float>(line.advance) : static_cast<float>(font.defaultSize);
  } else if (line.text == kPDFLineMarker) {
    RecordPlaced(placed, block, f, line, true, false);
    const float ry = static_cast<float>(block.page.PDFPageHeight) -
                     (f.y + f.pending + static_cast<float>(font.defaultSize));
    DrawTextRule(block, left + line.align, ry, left + block.page.GetColumnWidth() - line.align, ry);
  } else {
    return false;
  }
  lines.pop_front();
  ++block.placed;
  return true;
}

enum class LineRoom { kFits, kNextSubColumn, kRanOut };

// Whether a line at newY fits above the bottom: a sub-column group goes on
// at the top of its next sub-column, a fresh column forced to take a line
// too tall for it places it at the bottom (newY moved there).
LineRoom RoomForLine(PDFTextBlock& block, TextFlow& f, bool inGroup, int subs, float bottomLimit,
                     float& newY) {
  if (newY <= bottomLimit) return LineRoom::kFits;
  if (inGroup && f.groupLeft > 0 && f.groupSub + 1 < subs && f.groupTop >= 0 && f.groupTop <= bottomLimit &&
      f.groupInSub > 0) {
    ++f.groupSub;
    f.groupInSub = 0;
    f.resumeAtTop = true;
    return LineRoom::kNextSubColumn;
  }
  if (!(block.force && block.placed == 0 && !f.forced)) return LineRoom::kRanOut;
  // A line taller than an empty column: placed at the bottom, clipped.
  f.forced = true;
  newY = bottomLimit;
  return LineRoom::kFits;
}

// Writes a piece of text at x on baseline newY and moves the flow past it.
void WriteLinePiece(PDFTextBlock& block, TextFlow& f, const PDFTextLine& line, bool inGroup, float x,
                    float newY, const std::string& text) {
  PDFFont& font = *block.font;
  f.pending = 0;
  float after = newY;
  if (inGroup && f.groupLeft > 0) {
    ++f.groupInSub;
    if (newY > f.groupLowest) f.groupLowest = newY;
    // After the group the text goes on below its longest sub-column.
    if (--f.groupLeft == 0) after = f.groupLowest;
  }
  block.content += font.SelectFont(line.style, line.size, line.colour);
  const float pdfY = static_cast<float>(block.page.PDFPageHeight) - newY;
  AppendTextMove(block.content, f, x, pdfY);
  block.content += " Td\r(";
  block.content += PDFFont::EscapeText(text);
  block.content += ")Tj\r";
  f.lastX = x;
  f.y = after;
  ++block.placed;
}

}  // namespace

std::string WritePDFTextBlock(PDFTextBlock& block, PDFTextLineList& lines, int startY,
                              int16_t centre, int pageNumber) {
  PDFFont& font = *block.font;
  const PDFPageSetup& page = block.page;
  const int left = ColumnLeft(page, block.textColumn);
  const int subs = block.subColumns > 0 ? block.subColumns : 1;
  const float bottomLimit = static_cast<float>(page.PDFPageHeight) - page.PDFBottomMargin;
  const int savedColour = BeginTextBlock(block, lines, startY, centre);
  TextFlow f;
  f.y = gPDFTextY;
  f.lineStart = f.lastX = static_cast<float>(left);
  GroupSubColumnLines(block, lines, f.groups);

  std::vector<PlacedLine> placed;
  bool ranOut = false;
  while (!lines.empty()) {
    if (PlaceMarker(block, lines, f, placed, left)) continue;
    PDFTextLine& line = lines.front();
    // Vertical position.
    const bool inGroup = line.align == kAlignSubColumn;
    float newY = LineBaseline(line, f, subs);
    // Horizontal position and the piece to write.
    const int limit = TextLineWidthLimit(block, line.align);
    std::string text;
    bool whole = true;
    std::string rest = line.text;
    if (PDFTextWiderThan(font, line.text, limit + 1.0, line.size, line.style)) {
      text = CutTextLine(block, rest, limit, line.size, FitKeepHead | FitWordBreak, line.style);
      whole = rest.empty();
    } else {
      text.swap(rest);
      rest.clear();
    }
    const double textWidth = std::trunc(font.TextWidth(text, line.size, line.style));
    const float x = LineLeft(block, line, f, left, textWidth, newY);
    if (!pageNumber) {
      const LineRoom room = RoomForLine(block, f, inGroup, subs, bottomLimit, newY);
      if (room == LineRoom::kNextSubColumn) continue;  // the same line again, at the sub-column's top
      if (room == LineRoom::kRanOut) {
        ranOut = true;
        break;
      }
    }
    RecordPlaced(placed, block, f, line, whole, inGroup);
    WriteLinePiece(block, f, line, inGroup, x, newY, text);
    if (whole) {
      lines.pop_front();
    } else {
      line.text = rest;
    }
  }
  if (ranOut) EndColumn(block, lines, placed, f.y, f.pending);
  if (f.pending > 0) {
    block.content += "0 ";
    AppendNumber3(block.content, f.pending);
    block.content += " Td\r()Tj\r";
    f.y += f.pending;
  }
  block.content += "ET\r0 G\r0 J 0 j 0.005 w 10 M []0 d\r";
  block.content += block.rules;
  block.content += font.SetColor(savedColour, false);
  gPDFTextY = f.y;
  block.yReached = static_cast<int>(f.y);
  return block.content;
}
