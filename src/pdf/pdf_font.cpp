/*
 * Measures text, cuts it to a width and builds the font and colour operators of a PDF content
 * stream. Measuring ends in GetCharWidth, which multiplies a per-style table entry by the size;
 * the base class has no tables, so derived constructors fill them. Bold is style bit 1 and italic
 * bit 2, and the resulting number both indexes the tables and selects the font-name suffix.
 * SelectFont and the colour methods remember what they last returned and leave out what has not
 * changed, so their results must reach the stream in call order.
 */
#include "pdf/pdf_font.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

#include "pdf/pdf_font_widths.h"
#include "pdf/pdf_numbers.h"

namespace {

struct MarkupTag {
  const char* tag;
  // Combined with the running style by OR when positive and by AND when negative: -2 is ~1, so
  // "</b>" clears bold and leaves italic alone.
  int code;
};

// Bit on for a positive code; a negative code is the complement of the bit
// it clears.
constexpr MarkupTag kMarkupTags[] = {
    {"<b>", 1},  {"</b>", -2}, {"<i>", 2},  {"</i>", -3}, {"<u>", 8},  {"</u>", -9},
    {"<B>", 1},  {"</B>", -2}, {"<I>", 2},  {"</I>", -3}, {"<U>", 8},  {"</U>", -9},
};

constexpr const char* kLineBreakTags[] = {"<p>", "</p>", "<br>", "<P>", "</P>", "<BR>", "\n", "\r"};

// The reference "&#N;", "\xNN" or "\uNNNN" that holds position `at` of `text` after
// its first byte, as [start, end); {at, at} when there is none. Such a
// reference stands for one character and is never cut.
std::pair<size_t, size_t> ReferenceAround(std::string_view text, size_t at) {
  // Eleven bytes back is enough: the longest "&#N;" accepted has eight digits and its ';' lies ten
  // bytes after the '&'.
  const size_t from = at > 11 ? at - 11 : 0;
  for (size_t s = at; s-- > from;) {
    if (text[s] == '&' && s + 2 < text.size() && text[s + 1] == '#') {
      size_t e = s + 2;
      while (e < text.size() && e - s < 10 && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
      // `e` is the ';' itself here, so a cut just before it still counts as inside; in the
      // backslash case `e` is already one past the end.
      if (e < text.size() && e > s + 2 && text[e] == ';' && at <= e) return {s, e + 1};
    } else if (text[s] == '\\' && s + 1 < text.size()) {
      // "\xNN", "\uNNNN" or "\UNNNNNNNN": a byte or character shown escaped.
      const char kind = text[s + 1];
      const size_t digits = kind == 'x' ? 2 : kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
      size_t e = s + 2;
      while (e < text.size() && e < s + 2 + digits &&
             std::isxdigit(static_cast<unsigned char>(text[e])))
        ++e;
      if (digits && e == s + 2 + digits && at < e) return {s, e};
    }
  }
  return {at, at};
}

}  // namespace

// Must know each code of kMarkupTags: a length of 0 would leave TextWidth standing on the same tag
// for ever.
int MarkupTagLength(int code) {
  switch (code) {
    case 1:
    case 2:
    case 8: return 3;
    case -2:
    case -3:
    case -9: return 4;
    default: return 0;
  }
}

int NextMarkupTag(size_t& position, std::string_view text) {
  size_t lt = position < text.size() ? text.find('<', position) : std::string_view::npos;
  if (lt == std::string_view::npos) {
    // One past the end, a position that the index in TextWidth never reaches, so the StyleCurrent
    // returned with it is never applied as a style.
    position = text.size() + 1;
    return StyleCurrent;
  }
  size_t best = std::string_view::npos;
  int code = StyleCurrent;
  for (const MarkupTag& t : kMarkupTags) {
    size_t at = text.find(t.tag, lt);
    // Keeps the earliest hit of all tags; npos is the largest value, so a tag that is absent never
    // wins.
    if (at < best) {
      best = at;
      code = t.code;
    }
  }
  if (best == std::string_view::npos) {
    position = text.size() + 1;
    return StyleCurrent;
  }
  position = best;
  return code;
}

PDFFont::PDFFont(const std::string& fontName, int size, int extraValue)
    : currentSize(size), defaultSize(size), name(fontName), extra(extraValue) {
  // Called from a constructor, so this runs PDFFont's own InitStyles even when a derived class
  // overrides it.
  InitStyles();
}

PDFFont::~PDFFont() = default;

void PDFFont::InitStyles() {
  styles.clear();
  styles.emplace_back("", 0);
  styles.emplace_back("BldItlc", 3);
  styles.emplace_back("Bld", 1);
  styles.emplace_back("Itlc", 2);
}

float PDFFont::GetLeadingForSize(int size) const {
  float s = static_cast<float>(size);
  // A quarter of the size but at least 2 points: size 12 gives 3 and a line height of 15, size 6
  // gives 2 and 8.
  float leading = 1.25f * s - s;
  return leading < 2.0f ? 2.0f : leading;
}

float PDFFont::GetLineHeightForSize(int size) const {
  return static_cast<float>(size) + GetLeadingForSize(size);
}

float PDFFont::GetHalfLeadLineHeight(int size) const {
  return static_cast<float>(size) + 0.5f * GetLeadingForSize(size);
}

double PDFFont::GetCharWidth(unsigned char c, int size, int style) const {
  if (!widthTables) return 0;
  // currentStyle is -1 until a font is selected; such a value is measured with the regular table.
  if (style < 0 || style > 3) style = 0;
  return widthTables[style][c] * size;
}

double PDFFont::TextWidth(std::string_view text, int size, int style) {
  if (text.empty()) return 0;
  bool markup = false;
  if (style == StyleCurrent) style = currentStyle;
  // Markup starts as regular and changes style at each tag, which itself adds no width: in
  // "a<b>c</b>" only 'a' (regular) and 'c' (bold) count. currentStyle is not changed.
  if (style == StyleMarkup) {
    markup = true;
    style = 0;
  }
  size_t nextTag = 0;
  int nextCode = markup ? NextMarkupTag(nextTag, text) : StyleCurrent;
  if (!markup) nextTag = text.size() + 1;
  double width = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (i == nextTag) {
      if (nextCode >= 0)
        style |= nextCode;
      else
        style &= nextCode;
      i += static_cast<size_t>(MarkupTagLength(nextCode));
      nextTag = i;
      nextCode = NextMarkupTag(nextTag, text);
      continue;
    }
    // Texts are kept as shown and escaped only when drawn: every byte is a glyph.
    width += GetCharWidth(static_cast<unsigned char>(text[i]), size, style);
    ++i;
  }
  return width;
}

int PDFFont::StringWidth(std::string_view text, int size, int style) {
  // Not the bare width: leading and one point are added as slack. At size 10 a text of 41.7 gives
  // 41 + 2.5 + 1, returned as 44.
  double w = std::trunc(TextWidth(text, size, style));
  return static_cast<int>(w + GetLeadingForSize(size) + 1.0);
}

std::string PDFFont::FitTextToWidth(std::string_view text, double width, int size, int flags,
                                    int style) {
  if (style == StyleCurrent) style = currentStyle;
  if (size == 0) size = defaultSize;
  if (width > TextWidth(text, size, style)) return std::string(text);
  // Asking for both clears FitKeepHead as well, so the end of the text is kept, without dots.
  if ((flags & FitEllipsis) && (flags & FitWordBreak)) flags = 0;
  if (flags & FitEllipsis) {
    width -= TextWidth("...", size, style);
    if (width < 0) return "";
  }
  if (flags & FitKeepHead) {
    double sum = 0;
    size_t n = 0;
    while (n < text.size()) {
      double w = GetCharWidth(static_cast<unsigned char>(text[n]), size, style);
      if (sum + w > width) break;
      sum += w;
      ++n;
    }
    // Moves the cut back to the start of a reference it would split: "ab&#8364;" cut after five
    // bytes becomes "ab".
    if (n > 0 && n < text.size()) n = ReferenceAround(text, n).first;
    std::string piece(text.substr(0, n));
    if (flags & FitWordBreak) {
      size_t at = piece.find_last_of(breakChars);
      if (at != std::string::npos) {
        if (piece[at] == ' ') {
          // A space is dropped, while another break character stays on the piece: "red bl" becomes
          // "red", "a/bc" becomes "a/". With nothing but spaces before it the break is ignored, as
          // the piece would otherwise hold no visible text.
          if (piece.find_first_not_of(' ') < at) piece.resize(at);
        } else {
          piece.resize(at + 1);
        }
      }
    }
    if (flags & FitEllipsis) piece += "...";
    return piece;
  }
  double sum = 0;
  size_t n = 0;
  while (n < text.size()) {
    double w = GetCharWidth(static_cast<unsigned char>(text[text.size() - 1 - n]), size, style);
    if (sum + w > width) break;
    sum += w;
    ++n;
  }
  // Keeping the tail, the cut moves forward past a split reference, so the result gets shorter and
  // still fits.
  if (n > 0 && n < text.size()) n = text.size() - ReferenceAround(text, text.size() - n).second;
  std::string out = (flags & FitEllipsis) ? "..." : "";
  out.append(text.substr(text.size() - n));
  return out;
}

std::string PDFFont::SelectFont(int style, int size, int colour) {
  if ((size == SizeCurrent || size == currentSize) && size != SizeDefault && style == currentStyle) {
    // GetColor gives -1 when the two colours differ or were reset, so a requested -1 must not pass
    // as a match; SetColor then treats it as black.
    if (GetColor() == colour && colour != -1) return "";
    return SetColor(colour, false);
  }
  // The name plus suffix must be a key in the page's font resources, or the Tf operator finds no
  // font.
  std::string out = "/" + name + GetStyleSuffix(style) + " ";
  currentStyle = style;
  if (size == SizeDefault)
    size = defaultSize;
  else if (size == SizeCurrent)
    size = currentSize == -1 ? defaultSize : currentSize;
  currentSize = size;
  AppendPDFNumber(out, size);
  out += " Tf\r";
  out += SetColor(colour, false);
  return out;
}

namespace {

// Takes 0xRRGGBB, with a negative colour as black, and scales each byte by 1/255. `cache` is the
// caller's last written colour; its initial -1 matches no colour, so the first call always writes.
std::string ColourOperator(int colour, bool force, int& cache, const char* grey, const char* rgb) {
  if (colour < 0) colour = 0;
  if (colour == cache && !force) return "";
  cache = colour;
  const float unit = 0.003921569f;
  float r = static_cast<float>((colour >> 16) & 0xFF) * unit;
  float g = static_cast<float>((colour >> 8) & 0xFF) * unit;
  float b = static_cast<float>(colour & 0xFF) * unit;
  std::string out;
  // Exact comparison works because equal bytes go through the same multiplication: 0x808080 gives
  // one grey value of about 0.502.
  if (r == g && g == b) {
    AppendPDFNumber(out, r);
    out += grey;
    return out;
  }
  AppendPDFNumber(out, r);
  out += ' ';
  AppendPDFNumber(out, g);
  out += ' ';
  AppendPDFNumber(out, b);
  out += rgb;
  return out;
}

}  // namespace

std::string PDFFont::FillColorOperator(int colour, bool force) {
  return ColourOperator(colour, force, fillColor, " g\r", " rg\r");
}

std::string PDFFont::StrokeColorOperator(int colour, bool force) {
  return ColourOperator(colour, force, strokeColor, " G\r", " RG\r");
}

std::string PDFFont::SetColor(int colour, bool force) {
  std::string out = FillColorOperator(colour, force);
  out += StrokeColorOperator(colour, force);
  return out;
}

std::string PDFFont::SetPlotColor(int colour, bool force) { return SetColor(colour, force); }

// Forgets both colours, so that the next colour call writes its operators again. Needed where the
// stream's colours no longer match the caches, as after a Q operator or in a new content stream.
// The remembered font and size stay.
void PDFFont::ResetStrokeColor() {
  strokeColor = -1;
  fillColor = -1;
}

void PDFFont::ResetFillColor() {
  strokeColor = -1;
  fillColor = -1;
}

int PDFFont::GetColor() const { return strokeColor == fillColor ? fillColor : -1; }

std::string PDFFont::GetStyleSuffix(int style) const {
  for (const auto& [suffix, s] : styles)
    if (s == style) return suffix;
  return "";
}

// Only a quick test for '<': "a < b" also gives 1 though it holds no tag.
int PDFFont::CheckMarkupText(std::string_view text) {
  if (text.empty()) return 0;
  return text.find('<') != std::string_view::npos ? 1 : 0;
}

// Splits by one tag after another and appends the pieces to `out` in text order. Pieces between
// adjacent breaks are kept as empty lines, so "a\r\nb" gives three lines and an empty text gives
// one.
void PDFFont::SplitStyledRuns(std::string_view text, int size, int style,
                              std::vector<PDFCellLine>& out) {
  std::vector<std::string> pieces{std::string(text)};
  for (const char* tag : kLineBreakTags) {
    size_t tagLength = std::strlen(tag);
    std::vector<std::string> next;
    for (const std::string& piece : pieces) {
      size_t start = 0;
      for (size_t at = piece.find(tag); at != std::string::npos; at = piece.find(tag, start)) {
        next.push_back(piece.substr(start, at - start));
        start = at + tagLength;
      }
      next.push_back(piece.substr(start));
    }
    pieces.swap(next);
  }
  for (std::string& piece : pieces) {
    PDFCellLine line;
    // Measured before the text is moved out of `piece`. An empty line still gets the slack of
    // StringWidth, 3 at size 10.
    line.width = StringWidth(piece, size, style);
    line.text = std::move(piece);
    out.push_back(std::move(line));
  }
}

PDFCharScaleFont::PDFCharScaleFont(const std::string& fontName, int size, int extraValue)
    : PDFFont(fontName, size, extraValue) {
  ClearWidthTables();
  // Points into this object's own array, so it is valid only as long as this object lives.
  widthTables = widths;
}

PDFCharScaleFont::~PDFCharScaleFont() = default;

void PDFCharScaleFont::ClearWidthTables() { std::memset(widths, 0, sizeof widths); }

// Codes outside 1-255 are skipped, a repeated code takes its last width, and codes not listed keep
// what they had, which is 0 after ClearWidthTables.
void PDFCharScaleFont::LoadWidthList(int style, const PDFWidthPair* list) {
  if (style < 0 || style > 3 || !list) return;
  for (; list->code != 0; ++list)
    if (list->code > 0 && list->code < 256) widths[style][list->code] = list->width;
}

PDFHelveticaFont::PDFHelveticaFont(const std::string& fontName, int size, int extraValue)
    : PDFCharScaleFont(fontName, size, extraValue) {
  // The lists must be in style order, regular, bold, italic, bold italic, because GetCharWidth
  // uses the style as the index.
  for (int style = 0; style < 4; ++style) LoadWidthList(style, kHelveticaWidths[style]);
}

PDFHelveticaFont::~PDFHelveticaFont() = default;

PDFTimesNewRomanFont::PDFTimesNewRomanFont(const std::string& fontName, int size, int extraValue)
    : PDFCharScaleFont(fontName, size, extraValue) {
  for (int style = 0; style < 4; ++style) LoadWidthList(style, kTimesWidths[style]);
}

PDFTimesNewRomanFont::~PDFTimesNewRomanFont() = default;
