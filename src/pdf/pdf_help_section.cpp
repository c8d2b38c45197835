#include "pdf/pdf_help_section.h"

#include <algorithm>

#include "pdf/pdf_document.h"
#include "pdf/pdf_numbers.h"
#include "pdf/pdf_table_draw.h"
#include "pdf/pdf_table_layout.h"
#include "settings/lang_strings.h"

void WrapStyledRuns(PDFStyledRuns& runs, float width, PDFFont& font) {
  PDFStyledRuns out;
  const int size = font.currentSize > 0 ? font.currentSize : font.defaultSize;
  const int style = font.currentStyle >= 0 ? font.currentStyle : 0;
  auto cut = [&](const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
      double used = 0;
      size_t end = start;
      while (end < text.size()) {
        const double w = font.GetCharWidth(static_cast<unsigned char>(text[end]), size, style);
        if (used + w > width && end > start) break;
        used += w;
        ++end;
      }
      size_t next = end;
      if (end < text.size()) {
        const size_t blank = text.rfind(' ', end);
        if (blank != std::string::npos && blank > start) {
          end = blank;
          next = blank;
        }
      }
      size_t last = end;
      while (last > start && text[last - 1] == ' ') --last;
      out.push_back({kPDFRunLineBreak, text.substr(start, last - start)});
      while (next < text.size() && text[next] == ' ') ++next;
      start = next;
    }
  };
  std::string joined;
  for (const PDFStyledRun& run : runs) {
    joined += run.text;
    if (run.style & kPDFRunLineBreak) {
      if (joined.empty()) out.push_back({kPDFRunLineBreak, ""});
      cut(joined);
      joined.clear();
    }
  }
  cut(joined);
  runs.swap(out);
}

namespace {

// The caption bar: the table title colour lightened, so that the caption,
// drawn in the title colour itself, stays readable on it.
int CardColour(int titleColour) {
  int out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int c = (titleColour >> shift) & 0xff;
    out |= (c + (255 - c) * 3 / 4) << shift;
  }
  return out;
}

struct CardWriter {
  PDFTextContext& ctx;
  PDFDocument& doc;
  int width;
  float x = 0;
  float pageHeight = 0;
  float bottom = 0;     // the PDF y below which nothing is drawn
  float pos = 0;        // PDF y of the next free line
  float boxTop = 0;     // top of the ruled box on this page
  float lastX = 0, lastY = 0;  // text position inside a text object

  void Num(double v) { AppendPDFNumber(ctx.content, v); }
  void Line(float x1, float y1, float x2, float y2) {
    PDFTableStrokeLine(ctx, x1, y1, x2, y2);
  }
  void CloseBox() {
    Line(x, boxTop, x, pos);
    Line(x + width, boxTop, x + width, pos);
    Line(x, pos, x + width, pos);
    ctx.content += "S\r";
  }
  void Show(float lx, float ly, const std::string& text) {
    Num(lx - lastX);
    ctx.content += ' ';
    Num(ly - lastY);
    ctx.content += " Td\r(";
    ctx.content += PDFFont::EscapeText(text);
    ctx.content += ")Tj\r";
    lastX = lx;
    lastY = ly;
  }
  void BeginText() {
    ctx.content += "BT\r0 g\rBX /GS1 gs EX\r";
    lastX = lastY = 0;
    doc.font->ResetStrokeColor();
    doc.font->ResetFillColor();
    doc.font->currentStyle = -1;
    doc.font->currentSize = -1;
  }
  // Hands the page's part of the card to the document and goes on at the
  // top of the document's next column or page, under the note.
  void Break() {
    doc.AppendContent(ctx.content, 0);
    ctx.content.clear();
    doc.EndPage();
    doc.NewPage();
    ctx.textColumn = doc.currentColumn;
    ctx.fillCache = -1;
    x = static_cast<float>(PDFTableColumnLeft(ctx));
    pos = pageHeight - doc.currentY;
    ctx.content += "0 G\r0 J 0 j 0.005 w 10 M []0 d\r";
    const PDFTableFont& data = ctx.layout->dataFont;
    BeginText();
    ctx.content += doc.font->SelectFont(data.style, data.size, data.colour);
    const float lh = doc.font->GetLineHeightForSize(data.size);
    const char* note = GetLangString(kCardContinuedText);
    Show(x + ctx.layout->cellMargin, pos - lh, note ? note : "");
    ctx.content += "ET\r";
    pos -= lh + 2;
    boxTop = pos;
    Line(x, boxTop, x + width, boxTop);
  }
};

// The icon beside a card's parts, square.
constexpr float kIcon = 32;

// Where a part breaks over a page end, as a typesetter keeps lines: a part
// starts only with room for its icon and its first two lines; a line goes
// on when it does not fit, or with the last line of its part when that one
// would stand alone. g: the gap after a part.
struct CardBreaks {
  float g, captionLH, textLH, bottom;
  bool BeforePart(float room, size_t lines) const {
    return room < std::max(kIcon + g, textLH * static_cast<float>(std::min<size_t>(lines, 2)));
  }
  bool BeforeLine(float room, size_t i, size_t lines) const {
    return i > 0 && (room < textLH || (lines - i == 2 && i >= 2 && room < 2 * textLH));
  }
  // Whether the card goes whole below `start` (a PDF y).
  bool FitsBelow(float start, const PDFStyledRuns& caption, const PDFStyledRuns (&sections)[3]) const {
    float pos = start - static_cast<float>(caption.size()) * captionLH - g;
    for (const PDFStyledRuns& runs : sections) {
      if (runs.empty()) continue;
      if (BeforePart(pos - bottom, runs.size())) return false;
      float y = pos;
      for (size_t i = 0; i < runs.size(); ++i, y -= textLH)
        if (BeforeLine(y - bottom, i, runs.size())) return false;
      pos = std::min(y, pos - kIcon) - g;
    }
    return true;
  }
};

// Places the icon of section part (1 to 3) with its lower left corner at
// (x, y), on the page being written.
void PlacePartIcon(PDFDocument& doc, int part, float x, float y) {
  PDFImageSet* icon = doc.iconSets[part - 1];
  if (!icon || !icon->image || icon->image->width <= 0) return;
  PDFImageSet placed = *icon;
  placed.column = doc.currentColumn;
  placed.placement.clear();
  doc.WriteImagePlacement(placed.placement, x, y, kIcon, kIcon);
  placed.draw = "/" + icon->image->resourceName + " Do\rQ\r";
  doc.pagePlacements.push_back(placed);
}

}  // namespace

void WritePDFSection(PDFTextContext& ctx, PDFDocument& doc, const PDFHelpCardText& card, int width,
                     int tableWanted, int graphWanted) {
  PDFFont& font = *doc.font;
  PDFTableLayout& layout = *ctx.layout;
  const PDFPageSetup& page = ctx.page;
  CardWriter w{ctx, doc, width};
  w.pageHeight = static_cast<float>(page.PDFPageHeight);
  w.bottom = static_cast<float>(page.PDFBottomMargin);
  w.x = static_cast<float>(PDFTableColumnLeft(ctx));
  w.pos = w.pageHeight - doc.currentY;
  const float m = static_cast<float>(layout.cellMargin);

  PDFStyledRuns caption = card.caption;
  PDFStyledRuns sections[3] = {card.overview, graphWanted ? card.graph : PDFStyledRuns(),
                               tableWanted ? card.table : PDFStyledRuns()};
  font.SelectFont(layout.dataFont.style, layout.dataFont.size, layout.dataFont.colour);
  for (PDFStyledRuns& runs : sections)
    if (!runs.empty()) WrapStyledRuns(runs, static_cast<float>(width) - 2 * m - kIcon, font);
  font.SelectFont(layout.titleFont.style, layout.titleFont.size, layout.titleFont.colour);
  WrapStyledRuns(caption, static_cast<float>(width) - 2 * m, font);

  const float g = (static_cast<float>(layout.titleFont.size) +
                   font.GetLeadingForSize(layout.dataFont.size)) * 0.2f;
  const float captionLH = font.GetLineHeightForSize(layout.titleFont.size);
  const float textLH = font.GetLineHeightForSize(layout.dataFont.size);
  const CardBreaks breaks{g, captionLH, textLH, w.bottom};
  // A card that fits on a page but not in the rest of the column starts
  // anew; one that fits stays where it is.
  if (!breaks.FitsBelow(w.pos, caption, sections) &&
      breaks.FitsBelow(w.pageHeight - static_cast<float>(page.PDFTopMargin), caption, sections)) {
    doc.AppendContent(ctx.content, 0);
    ctx.content.clear();
    doc.EndPage();
    doc.NewPage();
    ctx.textColumn = doc.currentColumn;
    w.x = static_cast<float>(PDFTableColumnLeft(ctx));
    w.pos = w.pageHeight - doc.currentY;
  }

  ctx.fillCache = -1;
  ctx.content += "0 G\r0 J 0 j 0.005 w 10 M []0 d\r";
  const int colour = CardColour(ctx.style.PDFTitleColor);
  PDFTableFillRect(ctx, w.x, w.pos - captionLH, colour, width, captionLH);
  w.Line(w.x, w.pos, w.x + width, w.pos);
  w.boxTop = w.pos;

  for (int part = 0; part < 4; ++part) {
    const bool isCaption = part == 0;
    const PDFStyledRuns& runs = isCaption ? caption : sections[part - 1];
    if (!isCaption && runs.empty()) continue;
    const PDFTableFont& f = isCaption ? layout.titleFont : layout.dataFont;
    const float lh = isCaption ? captionLH : textLH;
    if (!isCaption && breaks.BeforePart(w.pos - w.bottom, runs.size())) {
      w.CloseBox();
      w.Break();
    }
    const float partTop = w.pos;
    // Measured from the box's left edge, which moves with a page break.
    const float textIndent = isCaption ? m : m + kIcon + m;
    if (!isCaption) PlacePartIcon(doc, part, w.x + m, w.pageHeight - partTop + g);
    w.BeginText();
    ctx.content += font.SelectFont(f.style, f.size, f.colour);
    float y = partTop;
    for (size_t i = 0; i < runs.size(); ++i) {
      const PDFStyledRun& line = runs[i];
      if (!isCaption && breaks.BeforeLine(y - w.bottom, i, runs.size())) {
        ctx.content += "ET\r";
        w.pos = y;
        w.CloseBox();
        w.Break();
        y = w.pos;
        w.BeginText();
        ctx.content += font.SelectFont(f.style, f.size, f.colour);
      }
      y -= lh;
      w.Show(w.x + textIndent, y, line.text);
    }
    ctx.content += "ET\r";
    float used = partTop - y;
    // A part that continued on a new page is measured there.
    if (!isCaption && used < kIcon && used >= 0) y = partTop - kIcon;
    w.pos = y - g;
  }
  w.CloseBox();
  doc.currentY = w.pageHeight - w.pos;
  doc.AppendContent(ctx.content, 0);
  ctx.content.clear();
}
