// The two base-14 font families of PDF documents (Times, Helvetica): font
// and colour operators, text measuring with built-in width tables, cutting
// text to a width, literal-string escaping, HTML entities and line breaks.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Style arguments beyond 0-3 (regular, bold, italic, bold italic).
constexpr int StyleMarkup = 4;     // the text carries <b>, <i>, <u> tags
constexpr int StyleCurrent = 240;  // the font's current style
// Size arguments of PDFFont::SelectFont.
constexpr int SizeDefault = -1;
constexpr int SizeCurrent = -2;
// Flags of PDFFont::FitTextToWidth (the truncation modes 0-3).
constexpr int FitKeepHead = 1;
constexpr int FitEllipsis = 2;
constexpr int FitWordBreak = 4;

// One line of a split cell text.
struct PDFCellLine {
  std::string text;
  double width = 0;
  std::string text2;
  double number = 0;
};

class PDFFont {
 public:
  PDFFont(const std::string& name, int defaultSize, int extra);
  virtual ~PDFFont();
  virtual void InitStyles();

  // Metrics. Sizes in points.
  float GetLeadingForSize(int size) const;
  float GetLineHeightForSize(int size) const;
  float GetHalfLeadLineHeight(int size) const;
  double GetCharWidth(unsigned char c, int size, int style) const;
  double TextWidth(std::string_view text, int size, int style);
  int StringWidth(std::string_view text, int size, int style);
  std::string FitTextToWidth(std::string_view text, double width, int size, int flags, int style);

  // Operators for a content stream; each line ends with "\r".
  std::string SelectFont(int style, int size, int colour);
  std::string FillColorOperator(int colour, bool force);
  std::string StrokeColorOperator(int colour, bool force);
  std::string SetColor(int colour, bool force);
  std::string SetPlotColor(int colour, bool force);
  void ResetStrokeColor();
  void ResetFillColor();
  int GetColor() const;
  std::string GetStyleSuffix(int style) const;
  const std::string& GetFontName() const { return name; }

  // Text for a PDF literal string (without the parentheses): a backslash
  // before \ ( ), control bytes and bytes above 126 as \ooo.
  static std::string EscapeText(std::string_view text);
  // Known entities become the byte of their character in the document's
  // encoding (WinAnsi); unknown ones stay. Run before EscapeText.
  static void DecodeEntities(std::string& text);
  static int CheckMarkupText(std::string_view text);
  void SplitStyledRuns(std::string_view text, int size, int style, std::vector<PDFCellLine>& out);

  int currentSize = -1;
  int defaultSize = 0;
  std::string name;
  int extra = 0;
  int strokeColor = -1;
  int fillColor = -1;
  int currentStyle = -1;
  std::vector<std::pair<std::string, int>> styles;
  // Word-break characters of FitTextToWidth.
  std::string breakChars = " /\\-";

 protected:
  // Width tables of the concrete font (4 styles x 256 codes), null in the base.
  const double (*widthTables)[256] = nullptr;
};

class PDFCharScaleFont : public PDFFont {
 public:
  PDFCharScaleFont(const std::string& name, int defaultSize, int extra);
  ~PDFCharScaleFont() override;

  void ClearWidthTables();
  // Applies a list of (code, width) pairs, ended by code 0, to one style.
  void LoadWidthList(int style, const struct PDFWidthPair* list);

  double widths[4][256];
};

class PDFHelveticaFont : public PDFCharScaleFont {
 public:
  PDFHelveticaFont(const std::string& name, int defaultSize, int extra);
  ~PDFHelveticaFont() override;
};

class PDFTimesNewRomanFont : public PDFCharScaleFont {
 public:
  PDFTimesNewRomanFont(const std::string& name, int defaultSize, int extra);
  ~PDFTimesNewRomanFont() override;
};

// Finds the next inline markup tag at or after `position`; returns its code
// (a style bit, or the complement of the bit it clears) and moves
// `position` to it, or returns StyleCurrent and moves past the end.
int NextMarkupTag(size_t& position, std::string_view text);
int MarkupTagLength(int code);

// "&amp;", "&lt;", "&gt;" and "&nbsp;" to their characters: done on report
// text before PDFFont::DecodeEntities.
void DecodeBasicEntities(std::string& text);
