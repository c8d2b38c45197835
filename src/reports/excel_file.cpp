/*
 * Writes reports as a single Excel sheet made of binary records, each holding a number, a length
 * and a body. The members row, column and cellAttributes act as a shared cursor: cell methods set
 * the attributes, write at the cursor and step on. BeginDocument has to come first, because it
 * writes the opening records and picks the code page for labels. Numbers written in normal totals
 * mode are remembered from BeginTableData on, so that summary cells can become live formulas when
 * these give the same value. Averages wait for the total of their column, and EndTable or
 * CloseReportFile writes those still waiting.
 */
#include "reports/excel_file.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/numbers.h"
#include "common/utf8.h"
#include "reports/html_escape.h"
#include "reports/report_driver.h"
#include "settings/entities.h"
#include "settings/lang_strings.h"
#include "settings/report_ids.h"

namespace {

// Cell attribute bytes: locked/hidden, font index (top two bits), alignment
// and borders.
constexpr uint8_t kPlain[3] = {0x00, 0x00, 0x00};
// The top two bits of the second byte pick one of the three fonts in the order BeginDocument
// writes them: 0x80 is index 2, the largest, and 0x40 is index 1.
constexpr uint8_t kTitle[3] = {0x00, 0x80, 0x00};
// The third byte joins the alignment in its low three bits with border bits. 0x7A combines the
// rules of kTopRule (0x20) and kBottomRule (0x40) with the side borders 0x18 of the boxed cells
// and 2 for centred text.
constexpr uint8_t kColumnHeading[3] = {0x00, 0x40, 0x7A};
constexpr uint8_t kSubHeading[3] = {0x00, 0x40, 0x20};
constexpr uint8_t kBoxedLeft[3] = {0x00, 0x00, 0x19};
constexpr uint8_t kBoxedRight[3] = {0x00, 0x00, 0x1B};
constexpr uint8_t kRightValue[3] = {0x00, 0x00, 0x03};
constexpr uint8_t kTopRule[3] = {0x00, 0x00, 0x20};
constexpr uint8_t kBottomRule[3] = {0x00, 0x00, 0x40};

// Formula tokens.
constexpr uint8_t kTokenArea = 0x25;
constexpr uint8_t kTokenAttr = 0x19;
constexpr uint8_t kAttrSum = 0x10;
constexpr uint8_t kTokenFuncVar = 0x22;
constexpr uint8_t kFunctionAverage = 5;

// Little-endian writes into a record body.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The binary64 bytes in file order (least significant first).
void PutDouble(uint8_t* p, const uint8_t encoded[8]) {
  // EncodeIeeeDouble puts the sign byte first, while the record wants it last, hence the reversal.
  for (int i = 0; i < 8; ++i) p[i] = encoded[7 - i];
}

double CappedPercent(double percent) {
  // NaN is the one value unequal to itself; it becomes 0 so that no such number reaches a cell.
  if (percent != percent) return 0.0;
  return percent >= 100.0 ? 100.0 : percent;
}

bool SameName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The tolerance grows with `b` but does not sink below 1e-9: for 1,000,000 it is 0.001, for 0.5 it
// stays 1e-9. This absorbs rounding from adding up doubles.
bool SameValue(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fmax(1.0, std::fabs(b)); }

// `text` (UTF-8) in the label's code page: a character the page lacks is
// written as "\uXXXX" (its code point, "\U" and six digits past the BMP),
// so different names stay different. `cut` gets the bytes that fit in a
// label without splitting a character or its fallback.
std::string ToLabelCodePage(const std::string& text, const char* charset, size_t* cut) {
  std::string out;
  *cut = 0;
  for (size_t i = 0; i < text.size();) {
    size_t n = Utf8CharLength(text.data() + i, text.size() - i);
    // Single bytes are copied, and a byte that starts no character becomes "?". Both cases move on
    // by one byte, so the loop ends on malformed text too.
    if (n <= 1) {
      out += n == 1 ? text[i] : '?';
      i += 1;
    } else {
      const std::string one = text.substr(i, n);
      std::string converted = FromUtf8ToCharset(one.c_str(), charset);
      // An empty result or "?" is taken as a character the page lacks. A real question mark is a
      // single byte and went through the branch above, so it cannot be mistaken for one.
      if (converted.empty() || converted == "?") {
        const uint32_t cp = Utf8Decode(one.data(), n);
        char fallback[16];
        snprintf(fallback, sizeof fallback, cp > 0xFFFF ? "\\U%06X" : "\\u%04X",
                 static_cast<unsigned>(cp));
        converted = fallback;
      }
      out += converted;
      i += n;
    }
    // Moves only after a whole character or fallback has been added, and stays put once the output
    // has passed the limit. With a limit of 255 and 254 bytes so far, a six-byte fallback leaves
    // the cut at 254.
    if (out.size() <= kXlsMaxLabel) *cut = out.size();
  }
  return out;
}

}  // namespace

int ExcelCodePage(const char* charset) {
  if (!charset || !charset[0]) return 1252;
  if (strncasecmp(charset, "windows-", 8) == 0 || strncasecmp(charset, "cp", 2) == 0) {
    // Skips the prefix that matched, eight characters for "windows-" or two for "cp".
    // "windows-1251" gives 1251; "cp437" is below the accepted range, is not in the table either
    // and ends as 1252.
    const char* digits = charset + (charset[0] == 'w' || charset[0] == 'W' ? 8 : 2);
    const int page = atoi(digits);
    if (page >= 874 && page <= 1258) return page;
  }
  struct Known {
    const char* name;
    int page;
  };
  static const Known kKnown[] = {
      {"UTF-8", 65001},     {"Shift_JIS", 932}, {"GB2312", 936},      {"GBK", 936},
      {"Big5", 950},        {"EUC-KR", 949},    {"KOI8-R", 20866},    {"ISO-8859-2", 1250},
      {"ISO-8859-5", 1251}, {"ISO-8859-7", 1253}, {"ISO-8859-9", 1254}, {"ISO-8859-8", 1255},
  };
  for (const Known& k : kKnown)
    if (SameName(charset, k.name)) return k.page;
  return 1252;  // ISO-8859-1, US-ASCII and anything unknown
}

// Builds the eight bytes from binary digits, most significant byte first. `digits` must hold
// kXlsDigitCount entries and `bits` 64; both are scratch space and cleared on entry. NaN is
// written as zero.
void EncodeIeeeDouble(double value, uint8_t* digits, uint8_t* bits, uint8_t out[8]) {
  memset(digits, 0, kXlsDigitCount);
  memset(bits, 0, 64);
  memset(out, 0, 8);
  if (std::isnan(value)) return;
  if (value < 0) {
    bits[0] = 1;
    value = -value;
  }
  int exponent;
  int start = 0;
  bool mantissa = true;
  // Infinity takes the highest exponent, 1024 + 1023 = 2047, and a mantissa left at zero.
  if (std::isinf(value)) {
    exponent = 1024;
    mantissa = false;
  } else {
    // Integer digits end at position 1024, fraction digits follow it. Both
    // loops are exact on a double: halving, doubling and taking off 1.
    double whole = std::floor(value);
    double fraction = value - whole;
    for (int pos = 1024; whole > 0 && pos >= 0; --pos) {
      digits[pos] = static_cast<uint8_t>(std::fmod(whole, 2.0));
      whole = std::floor(whole / 2.0);
    }
    for (size_t pos = 1025; fraction > 0 && pos < kXlsDigitCount; ++pos) {
      fraction *= 2.0;
      if (fraction >= 1.0) {
        digits[pos] = 1;
        fraction -= 1.0;
      }
    }
    int first = static_cast<int>(kXlsDigitCount);
    for (int i = 0; i < static_cast<int>(kXlsDigitCount); ++i)
      if (digits[i]) {
        first = i;
        break;
      }
    // Position 1024 weighs 1, the one before it 2, the one after it one half. For 2.5 the digits
    // at 1023 and 1025 are set, so the exponent is 1, the mantissa starts 01 and the bytes are 40
    // 04 followed by zeros.
    exponent = 1024 - first;
    if (exponent >= -1022 && exponent <= 1023) {
      // The leading 1 is implied by the format and not stored, so the mantissa begins one digit
      // later.
      start = first + 1;
    } else if (exponent < -1022) {
      exponent = -1023;  // subnormal, and zero
      // A subnormal has no implied 1, and its first mantissa bit weighs 2 to the power -1023,
      // which is position 1024 + 1023.
      start = 2047;
    } else {
      exponent = 1024;
      mantissa = false;
    }
  }
  if (mantissa)
    for (int k = 0; k < 52; ++k) {
      const int index = start + k;
      bits[12 + k] = index < static_cast<int>(kXlsDigitCount) ? digits[index] : 0;
    }
  const int biased = exponent + 1023;
  for (int k = 0; k < 11; ++k) bits[1 + k] = static_cast<uint8_t>((biased >> (10 - k)) & 1);
  for (int b = 0; b < 8; ++b) {
    uint8_t byte = 0;
    for (int j = 0; j < 8; ++j) byte = static_cast<uint8_t>((byte << 1) | bits[b * 8 + j]);
    out[b] = byte;
  }
}

excelFile::excelFile() {
  outputType = kFormatExcel;
  InitEntityMaps();  // texts are decoded before they are written
  extension = "xls";
  totalsMode = kTotalsModeNormal;
  memset(digits, 0, sizeof digits);
  memset(bitPattern, 0, sizeof bitPattern);
  memset(encodedNumber, 0, sizeof encodedNumber);
  sessionWriter = new CKExcelSessionWriter(extension, this);
}

excelFile::~excelFile() = default;

// ---- Records ----

void excelFile::WriteRecord(ReportOutput file, uint16_t number, const uint8_t* body,
                            size_t length) {
  // Without an open file nothing is written. A body larger than the buffer drops the whole record,
  // because a cut body would no longer match its length field and the records after it would be
  // misread.
  if (!file) return;
  uint8_t record[4 + 8 + 255 + 32];
  if (length > sizeof record - 4) return;
  Put16(record, number);
  Put16(record + 2, static_cast<uint16_t>(length));
  if (length) memcpy(record + 4, body, length);
  const size_t total = 4 + length;
  file.Write(reinterpret_cast<const char*>(record), total);
}

// The counters stop at the sheet's edge instead of wrapping.
void excelFile::RowStep() {
  if (row < kXlsMaxRows) ++row;
}

void excelFile::ColumnStep() {
  if (column < kXlsMaxColumns) ++column;
}

// row and column may rest one past the last valid index, where RowStep and ColumnStep stop. The
// test then fails and the cell writers drop the cell, so a table that is too long or too wide
// loses its outer cells and does not overwrite earlier ones.
bool excelFile::CellInSheet() const {
  return row >= 0 && row < kXlsMaxRows && column >= 0 && column < kXlsMaxColumns;
}

void excelFile::WriteLabel(ReportOutput file, const char* text) {
  if (!CellInSheet()) return;
  char copy[kXlsMaxLabel + 1];
  std::string decoded = text ? text : "";
  // Entities are decoded before the check for control characters, because an entity can itself
  // decode to one.
  DecodeEntitiesInString(decoded);
  if (HasControlChars(decoded.c_str())) decoded = VisibleText(decoded.c_str());
  size_t n = 0;
  // UTF-8 text is only cut at a character boundary; for other code pages ToLabelCodePage converts
  // it and finds the cut.
  if (codePage == 65001) {
    n = Utf8CutPoint(decoded.data(), decoded.size(), std::min(decoded.size(), kXlsMaxLabel));
  } else {
    // Page 1252 is also the fallback for charset names ExcelCodePage does not know, so the
    // conversion names windows-1252 itself to keep the bytes in line with the page declared in the
    // sheet.
    decoded = ToLabelCodePage(decoded, codePage == 1252 ? "windows-1252" : GetDeclaredCharset(), &n);
  }
  memcpy(copy, decoded.data(), n);
  uint8_t body[8 + kXlsMaxLabel];
  Put16(body, static_cast<uint16_t>(row));
  Put16(body + 2, static_cast<uint16_t>(column));
  memcpy(body + 4, cellAttributes, 3);
  // The length takes one byte, so kXlsMaxLabel must not exceed 255. Empty text still writes a
  // record, which is how the rules around tables are drawn.
  body[7] = static_cast<uint8_t>(n);
  memcpy(body + 8, copy, n);
  WriteRecord(file, kXlsLabel, body, 8 + n);
}

void excelFile::EncodeNumber(double value) {
  EncodeIeeeDouble(value, digits, bitPattern, encodedNumber);
}

void excelFile::WriteNumberRecord(ReportOutput file, double value) {
  if (!CellInSheet()) return;
  // Only data rows are remembered. Summary values would otherwise be counted again when the
  // formula result is worked out.
  if (totalsMode == kTotalsModeNormal) dataNumbers.push_back({row, column, value});
  EncodeNumber(value);
  uint8_t body[15];
  Put16(body, static_cast<uint16_t>(row));
  Put16(body + 2, static_cast<uint16_t>(column));
  memcpy(body + 4, cellAttributes, 3);
  PutDouble(body + 7, encodedNumber);
  WriteRecord(file, kXlsNumber, body, sizeof body);
}

// Works out what a formula over the current column would show, from the numbers written in the
// table's data rows. With a first row of 5 and 3 rows, rows 5 to 7 count; 10, 20 and 60 give a sum
// of 90 or an average of 30. Without a number in the column it returns false and leaves `value`
// alone.
bool excelFile::FormulaValue(int mode, double* value) const {
  const int last = firstDataRow + tableRowCount - 1;
  double sum = 0;
  int count = 0;
  for (const DataNumber& n : dataNumbers) {
    if (n.column != column || n.row < firstDataRow || n.row > last) continue;
    sum += n.value;
    ++count;
  }
  if (count == 0) return false;
  *value = mode == kTotalsModeTotals ? sum : sum / count;
  return true;
}

void excelFile::WriteFormulaRecord(ReportOutput file, double value, int mode) {
  if (!CellInSheet()) return;
  EncodeNumber(value);
  // Rows past the sheet's edge were never written, so the range ends at the last row that exists.
  int last = firstDataRow + tableRowCount - 1;
  if (last >= kXlsMaxRows) last = kXlsMaxRows - 1;
  uint8_t body[27];
  Put16(body, static_cast<uint16_t>(row));
  Put16(body + 2, static_cast<uint16_t>(column));
  memcpy(body + 4, cellAttributes, 3);
  // The result is stored beside the formula for readers that show it without recalculating.
  PutDouble(body + 7, encodedNumber);
  body[15] = 1;   // recalculate on load
  body[16] = 10;  // expression length
  uint8_t* x = body + 17;
  x[0] = kTokenArea;
  Put16(x + 1, static_cast<uint16_t>(firstDataRow));
  Put16(x + 3, static_cast<uint16_t>(last));
  x[5] = static_cast<uint8_t>(column);
  x[6] = static_cast<uint8_t>(column);
  // A SUM of one range has a short attribute token, while AVERAGE needs the general function token
  // with its argument count and function index. Both take three bytes, which with the seven of the
  // range make the expression length of 10.
  if (mode == kTotalsModeTotals) {
    x[7] = kTokenAttr;
    x[8] = kAttrSum;
    x[9] = 0;
  } else {
    x[7] = kTokenFuncVar;
    x[8] = 1;
    x[9] = kFunctionAverage;
  }
  WriteRecord(file, kXlsFormula, body, sizeof body);
}

// ---- Document ----

int excelFile::BeginDocument(const std::string&, ReportOutput file) {
  if (!file) return 0;
  const uint8_t bof[4] = {0x02, 0x00, 0x10, 0x00};
  WriteRecord(file, kXlsBof, bof, sizeof bof);
  // The code page of the label bytes, so that a reader needs no guess.
  codePage = ExcelCodePage(GetDeclaredCharset());
  uint8_t page[2];
  Put16(page, static_cast<uint16_t>(codePage));
  WriteRecord(file, kXlsCodePage, page, sizeof page);
  // The first byte is the length of the text that follows.
  const uint8_t footer[7] = {6, 'R', 'e', 'p', 'o', 'r', 't'};
  WriteRecord(file, kXlsFooter, footer, sizeof footer);
  // Holds the first column, the last column and the width, low byte first, in 1/256 of a
  // character: columns 0 to 2 get just under 23 characters, and columns 3 to 10 below just under
  // 12.
  const uint8_t wide[4] = {0, 2, 0xFF, 0x16};
  WriteRecord(file, kXlsColWidth, wide, sizeof wide);
  const uint8_t narrow[4] = {3, 10, 0xFF, 0x0B};
  WriteRecord(file, kXlsColWidth, narrow, sizeof narrow);
  // Heights are in twentieths of a point, so 10, 12 and 14 points. The order of these records
  // defines the font indexes used in the cell attributes; reordering them would change the look of
  // the cells.
  const uint16_t heights[3] = {200, 240, 280};
  const uint16_t bold[3] = {0x0000, 0x0001, 0x0001};
  static const char kFontName[] = "Times New Roman";
  for (int i = 0; i < 3; ++i) {
    uint8_t font[20];
    Put16(font, heights[i]);
    Put16(font + 2, bold[i]);
    font[4] = 15;
    memcpy(font + 5, kFontName, 15);
    WriteRecord(file, kXlsFont, font, sizeof font);
  }
  return 1;
}

int excelFile::IsReportEnabled(int id) {
  static const ReportId kAlwaysOn[] = {
      kReportHourlyHistory, kReportServerErrorsHistory, kReportFailedUrlsHistory,
      kReportPagesHistory, kReportEntryPagesHistory, kReportExitPagesHistory,
      kReportTopDirectoriesHistory, kReportContentGroupsHistory, kReportDownloadsHistory,
      kReportVisitorsHistory, kReportUsersHistory, kReportReferralSitesHistory,
      kReportImpressionsHistory, kReportCampaignsHistory};
  for (int on : kAlwaysOn)
    if (id == on) return 1;
  return baseFile::IsReportEnabled(id);
}

void excelFile::CloseReportFile(DomainStats*, ReportOutput file, const char*, int) {
  // Averages of a table that was not ended have to be written before the end record, as nothing
  // may follow it.
  FlushAverages(file, -1, false);
  WriteRecord(file, kXlsEof, nullptr, 0);
  CloseReportOutput(file);
}

int excelFile::WritesSingleFile() { return 1; }

// ---- Lines and headings ----

void excelFile::WriteCaption(ReportOutput file, int, int, const char* text) {
  column = 1;
  RowStep();
  RowStep();
  memcpy(cellAttributes, kTitle, 3);
  WriteLabel(file, text);
  column = 0;
  RowStep();
}

void excelFile::WriteHeaderCell(ReportOutput file, const char* text, int) {
  memcpy(cellAttributes, kColumnHeading, 3);
  WriteLabel(file, text);
  ColumnStep();
}

void excelFile::WritePageHead(DomainStats*, ReportOutput, const char*) {}
void excelFile::WriteReportEnd(DomainStats*, ReportOutput) {}
void excelFile::WriteLayoutTitle(ReportOutput, const char*, int32_t) {}

void excelFile::WriteFooter(DomainStats*, ReportOutput file) {
  RowStep();
  memcpy(cellAttributes, kBottomRule, 3);
  // Twelve empty labels with a bottom border draw the closing rule. The loop leaves column at 12,
  // so the next writer has to set its own column.
  for (column = 0; column <= 11; ++column) WriteLabel(file, "");
  RowStep();
}

void excelFile::WriteLabelLink(ReportOutput file, const char* text, const char*, int) {
  column = 0;
  RowStep();
  memcpy(cellAttributes, kPlain, 3);
  WriteLabel(file, text);
}

void excelFile::WriteLabelValue(ReportOutput file, const char* label, const char* value, int32_t,
                                int) {
  column = 0;
  RowStep();
  memcpy(cellAttributes, kPlain, 3);
  WriteLabel(file, label);
  // A null value writes the label alone; an empty string still writes a second cell.
  if (value) {
    column = 1;
    memcpy(cellAttributes, kRightValue, 3);
    WriteLabel(file, value);
  }
}

void excelFile::WriteLayoutSubtitle(ReportOutput file, const char* text) {
  RowStep();
  RowStep();
  RowStep();
  column = 0;
  memcpy(cellAttributes, kSubHeading, 3);
  WriteLabel(file, text);
  RowStep();
}

void excelFile::WriteBoldLine(ReportOutput file, const char* text) {
  column = 0;
  RowStep();
  memcpy(cellAttributes, kPlain, 3);
  WriteLabel(file, text);
}

void excelFile::WriteHeaderText(ReportOutput file, const char* text) {
  // A single space stands for a filler cell: it is boxed in column 1 of the current row, without
  // moving to a new line as other text does.
  if (text && strcmp(text, " ") == 0) {
    column = 1;
    WriteBoxedText(file, " ");
    return;
  }
  column = 0;
  RowStep();
  memcpy(cellAttributes, kPlain, 3);
  WriteLabel(file, text);
  RowStep();
  RowStep();
}

// ---- Rows and tables ----

void excelFile::BeginRow(ReportOutput, int32_t, int) {
  // EndRow does not reset the column, so here it still shows where the previous row ended. After
  // cells in columns 1 to 5 it is 6, and EndTable then draws its rule under columns 1 to 5.
  rememberedColumn = column;
  column = 1;
}

void excelFile::EndRow(ReportOutput) { RowStep(); }

void excelFile::EndTable(ReportOutput file) {
  // Writes the averages whose column never got a total, before the closing rule moves the cursor.
  FlushAverages(file, -1, false);
  memcpy(cellAttributes, kTopRule, 3);
  for (column = 1; column < rememberedColumn; ++column) WriteLabel(file, "");
  RowStep();
}

void excelFile::BeginTableData(int, int) {
  pendingAverages.clear();  // a table without an end leaves none behind
  // Formula ranges begin at the cursor's row, so this has to be called after the heading, with the
  // cursor on the first data row.
  firstDataRow = row;
  dataNumbers.clear();
}
void excelFile::BeginRowCells() { column = 1; }

// ---- Cells ----

void excelFile::WriteBoxedText(ReportOutput file, const char* text) {
  memcpy(cellAttributes, kBoxedRight, 3);
  WriteLabel(file, text);
  ColumnStep();
}

void excelFile::WriteValueCell(ReportOutput file, double value) {
  memcpy(cellAttributes, kBoxedRight, 3);
  // A total is a live SUM only where it is the sum of the rows shown;
  // visitors, sessions of a week day and rows cut by the row limit are not,
  // and go in as numbers. The average of the column follows its total.
  double computed = 0;
  const bool summary = totalsMode == kTotalsModeTotals || totalsMode == kTotalsModeAverage;
  // Ordinary rows, tables without a row count and columns without remembered numbers take the
  // plain route.
  if (!summary || tableRowCount <= 0 || !FormulaValue(totalsMode, &computed)) {
    WriteNumberRecord(file, value);
  } else if (totalsMode == kTotalsModeAverage) {
    // Whether the column can carry live formulas is known only once its total arrives, so the
    // cell's place, look and both values are kept until then.
    if (CellInSheet())
      pendingAverages.push_back({row, column, {cellAttributes[0], cellAttributes[1], cellAttributes[2]},
                                 value, computed});
  } else {
    // With rows of 10, 20 and 60, a total of 90 becomes a SUM. A total of 120 from a table cut by
    // the row limit stays a number, and the waiting average of that column then goes in as a
    // number too.
    const bool sum = SameValue(computed, value);
    if (sum)
      WriteFormulaRecord(file, computed, totalsMode);
    else
      WriteNumberRecord(file, value);
    FlushAverages(file, column, sum);
  }
  ColumnStep();
}

// A negative `which` writes the waiting averages of all columns, otherwise just those of one
// column. The cells lie in rows already passed, so cursor, attributes and mode are saved and put
// back; the average mode set meanwhile keeps WriteNumberRecord from remembering these values as
// data.
void excelFile::FlushAverages(ReportOutput file, int which, bool asFormula) {
  const int16_t savedRow = row, savedColumn = column;
  uint8_t savedAttributes[3];
  memcpy(savedAttributes, cellAttributes, 3);
  const int32_t savedMode = totalsMode;
  for (size_t i = 0; i < pendingAverages.size();) {
    const PendingAverage p = pendingAverages[i];
    if (which >= 0 && p.column != which) {
      ++i;
      continue;
    }
    // The entry was copied before the erase, and the index stays because the next entry moves into
    // its place.
    pendingAverages.erase(pendingAverages.begin() + static_cast<long>(i));
    row = p.row;
    column = p.column;
    memcpy(cellAttributes, p.attributes, 3);
    // A formula only where it gives the value the other formats show: the
    // program's average is over every entry in whole numbers, the formula's
    // over the rows written.
    totalsMode = kTotalsModeAverage;
    // A column without a total may still get a formula if the values agree. A whole-number average
    // of 33 against a computed 33.33 is written as the number 33.
    if ((asFormula || which < 0) && SameValue(p.value, p.computed))
      WriteFormulaRecord(file, p.computed, kTotalsModeAverage);
    else
      WriteNumberRecord(file, p.value);
  }
  row = savedRow;
  column = savedColumn;
  memcpy(cellAttributes, savedAttributes, 3);
  totalsMode = savedMode;
}

// Count and percentage take two cells, so the column moves on by two, matching a heading pair.
void excelFile::WriteCountPercentCell(ReportOutput file, int64_t count, double percent) {
  WriteValueCell(file, static_cast<double>(count));
  WriteValueCell(file, CappedPercent(percent));
}

void excelFile::WriteBytesPercentCell(ReportOutput file, int64_t bytes, double percent) {
  WriteValueCell(file, static_cast<double>(bytes));
  WriteValueCell(file, CappedPercent(percent));
}

void excelFile::WriteBytesShareCell(ReportOutput file, int64_t bytes, int64_t total) {
  WriteValueCell(file, static_cast<double>(bytes));
  // A total of zero gives a share of 0 instead of a division by zero; 25 of 200 gives 25 / 2 =
  // 12.5.
  const double share =
      total != 0 ? static_cast<double>(bytes) / (static_cast<double>(total) * 0.01) : 0.0;
  WriteValueCell(file, CappedPercent(share));
}

void excelFile::WriteTextCell(ReportOutput file, int, int32_t, const char* text) {
  memcpy(cellAttributes, kBoxedLeft, 3);
  WriteLabel(file, text);
  ColumnStep();
}

void excelFile::WriteNumberCell(ReportOutput file, int64_t number) {
  WriteValueCell(file, static_cast<double>(number));
}

void excelFile::WriteRealCell(ReportOutput file, double value) {
  // Goes straight to a number record, so it keeps the attributes of the cell before it and does
  // not turn into a formula in a summary row.
  WriteNumberRecord(file, value);
  ColumnStep();
}

// The address is dropped and only the text is written, boxed and aligned right.
void excelFile::WriteLinkCell(ReportOutput file, int, int32_t, const char*, const char* text) {
  WriteBoxedText(file, text);
}

void excelFile::WriteRightTextCell(ReportOutput file, int, int32_t, const char* text) {
  WriteBoxedText(file, text);
}
