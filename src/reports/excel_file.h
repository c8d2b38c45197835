// The Excel worksheet writer (output type 5): each domain's report set as one
// BIFF2 worksheet. Every text, number and table cell becomes one cell record
// at an explicit row and column; the totals and averages rows of tables are
// live SUM and AVERAGE formulas over the data cells above them.
//
// All numbers in the file are written byte by byte, little-endian, in their
// record widths. Label texts are cut to the 255 bytes a BIFF2 length byte
// holds, and cells past the BIFF2 sheet (16,384 rows, 256 columns) are
// dropped rather than wrapping the 16-bit counters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "reports/basefile.h"
#include "reports/session_writer.h"

// The session writer of the worksheet formats: visitor listings have no form
// in a single worksheet, so it writes nothing.
class CKExcelSessionWriter : public CKSessionWriter {
 public:
  CKExcelSessionWriter(const char* extension, baseFile* owner)
      : extension_(extension), owner_(owner) {}
  char* WriteVisitorSessions(DomainStats*, StatList*, char*, size_t, const char*, const char*,
                             const char*, int32_t) override {
    return nullptr;
  }

 private:
  const char* extension_;
  baseFile* owner_;
};

// BIFF2 record numbers.
enum ExcelRecord : uint16_t {
  kXlsNumber = 0x0003,
  kXlsLabel = 0x0004,
  kXlsFormula = 0x0006,
  kXlsBof = 0x0009,
  kXlsEof = 0x000A,
  kXlsFooter = 0x0015,
  kXlsColWidth = 0x0024,
  kXlsFont = 0x0031,
  kXlsCodePage = 0x0042,
};

// The Windows code page that names the character set the language file
// declares ("ISO-8859-1" by default) for the CODEPAGE record; 1252 when the
// set is none of those known.
int ExcelCodePage(const char* charset);

constexpr int kXlsMaxRows = 16384;
constexpr int kXlsMaxColumns = 256;
constexpr size_t kXlsMaxLabel = 255;

// Builds the IEEE 754 binary64 pattern of `value` digit by digit, independent
// of the machine's floating-point layout; out[0] is the most significant
// byte. NaN is written as 0 (a worksheet has no NaN); infinities keep their
// pattern. `digits` (2102 bytes) and `bits` (64) are working space.
constexpr size_t kXlsDigitCount = 2102;
void EncodeIeeeDouble(double value, uint8_t* digits, uint8_t* bits, uint8_t out[8]);

class excelFile : public baseFile {
 public:
  excelFile();
  ~excelFile() override;

  int BeginDocument(const std::string& title, ReportOutput file) override;
  int IsReportEnabled(int id) override;
  void CloseReportFile(DomainStats* domain, ReportOutput file, const char* path,
                       int logCount) override;
  void BeginRow(ReportOutput file, int32_t colour, int cells) override;
  void EndRow(ReportOutput file) override;
  void EndTable(ReportOutput file) override;
  void WriteCaption(ReportOutput file, int columns, int number, const char* text) override;
  void WriteHeaderCell(ReportOutput file, const char* text, int columns) override;
  void WriteCountPercentCell(ReportOutput file, int64_t count, double percent) override;
  void WriteBytesPercentCell(ReportOutput file, int64_t bytes, double percent) override;
  void WriteBytesShareCell(ReportOutput file, int64_t bytes, int64_t total) override;
  void WritePageHead(DomainStats* domain, ReportOutput file, const char* title) override;
  void WriteFooter(DomainStats* domain, ReportOutput file) override;
  void WriteReportEnd(DomainStats* domain, ReportOutput file) override;
  void WriteLabelLink(ReportOutput file, const char* text, const char* link, int fontSize) override;
  void WriteLabelValue(ReportOutput file, const char* label, const char* value, int32_t colour,
                       int fontSize) override;
  void WriteLayoutTitle(ReportOutput file, const char* title, int32_t colour) override;
  void WriteLayoutSubtitle(ReportOutput file, const char* text) override;
  void WriteBoxedText(ReportOutput file, const char* text) override;
  void WriteValueCell(ReportOutput file, double value) override;
  void BeginTableData(int count, int flag) override;
  void BeginRowCells() override;
  void WriteTextCell(ReportOutput file, int span, int32_t colour, const char* text) override;
  void WriteBoldLine(ReportOutput file, const char* text) override;
  void WriteHeaderText(ReportOutput file, const char* text) override;
  void WriteNumberCell(ReportOutput file, int64_t number) override;
  void WriteRealCell(ReportOutput file, double value) override;
  void WriteLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                     const char* text) override;
  void WriteRightTextCell(ReportOutput file, int span, int32_t colour, const char* text) override;
  int WritesSingleFile() override;

  // Position of the next cell, counted from 0.
  int16_t column = 0;
  int16_t row = 0;
  int16_t firstDataRow = 0;
  int16_t rememberedColumn = 0;
  // The three BIFF2 attribute bytes of the next cell.
  uint8_t cellAttributes[3] = {0, 0, 0};
  // Working space of the number encoder.
  uint8_t digits[kXlsDigitCount];
  uint8_t bitPattern[64];
  uint8_t encodedNumber[8];

 protected:
  void RowStep();
  void ColumnStep();
  // One LABEL at the current cell with the current attributes (entities
  // decoded, cut to 255 bytes; null writes an empty label).
  void WriteLabel(ReportOutput file, const char* text);
  void WriteNumberRecord(ReportOutput file, double value);
  void WriteFormulaRecord(ReportOutput file, double value, int mode);
  // Appends the record head and body and sends it to the file.
  void WriteRecord(ReportOutput file, uint16_t number, const uint8_t* body, size_t length);
  bool CellInSheet() const;
  void EncodeNumber(double value);
  // What a SUM (totals) or AVERAGE formula over the data rows of the
  // current column computes; false when the range holds no number.
  bool FormulaValue(int mode, double* value) const;

  struct DataNumber {
    int16_t row;
    int16_t column;
    double value;
  };
  // The numbers written since the table's data began, for FormulaValue.
  std::vector<DataNumber> dataNumbers;
  // An average cell waits for the totals cell of its column: it is a live
  // AVERAGE only when that total is the sum of the rows shown.
  struct PendingAverage {
    int16_t row;
    int16_t column;
    uint8_t attributes[3];
    double value;
    double computed;
  };
  std::vector<PendingAverage> pendingAverages;
  // Writes the column's waiting average (every one when column < 0) as a
  // formula when `asFormula`, else as its number.
  void FlushAverages(ReportOutput file, int column, bool asFormula);
  int codePage = 1252;
};
