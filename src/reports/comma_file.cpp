/*
 * Writes report tables, captions and summary lines as comma-separated text. Text fields pass
 * through CsvField for decoding and quoting, while numbers are formatted directly. Output then
 * goes through WriteText, which first writes out any numbered-link cell still being collected.
 * Separators depend on two counters: WriteHeaderCell counts the columns, BeginDataCell uses that
 * count to find where a row starts, and EndTable clears both for the next table.
 */
#include "reports/comma_file.h"

#include <cinttypes>
#include <cstring>

#include "reports/html_escape.h"
#include "settings/entities.h"

namespace {

// "-12", "1,234", "3.50", "12%": numbers a formula guard must leave alone.
bool IsPlainNumber(const std::string& s) {
  // Commas and points are accepted anywhere, a percent sign only at the end, and at least one
  // digit is required. So "-5%" passes, while "-" and "-1+2" do not.
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  bool digit = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c == '%' && i + 1 == s.size())
      break;
    else if (c != ',' && c != '.')
      return false;
  }
  return digit;
}

}  // namespace

// The order of steps matters: entities are decoded first because they can produce quotes, commas
// or a leading "=", and quoting comes last so that it encloses everything added before it.
std::string CsvField(const char* text, bool keepTabs) {
  std::string s = text ? text : "";
  DecodeEntitiesInString(s);
  // Control characters from logs are shown, never passed on raw; the label
  // and value of a summary line keep the tab of our own between them.
  if (HasControlChars(s.c_str())) {
    std::string visible;
    size_t from = 0;
    for (;;) {
      // Without keepTabs no tab is looked for, so the whole text is converted in one piece and the
      // loop ends after its first pass.
      const size_t tab = keepTabs ? s.find('\t', from) : std::string::npos;
      AppendVisibleText(visible, s.substr(from, tab == std::string::npos ? tab : tab - from).c_str());
      if (tab == std::string::npos) break;
      visible += '\t';
      from = tab + 1;
    }
    s.swap(visible);
  }
  // "=A1" becomes "'=A1" while "-12" stays as it is. The size test leaves a lone "-" alone, which
  // tables use as an empty mark.
  if (s.size() > 1 && strchr("=+-@", s[0]) && !IsPlainNumber(s)) s.insert(0, 1, '\'');
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  // Quotes inside the field are doubled, so a "b" becomes "a ""b""".
  std::string quoted = "\"";
  for (char c : s) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

commaFile::commaFile() {
  outputType = kFormatComma;
  InitEntityMaps();  // texts are decoded before they are written
  // Must be set before the session writer is created, since its value is handed to the
  // constructor.
  extension = "csv";
  sessionWriter = new CKCommaSessionWriter(extension, this);
}

commaFile::~commaFile() = default;

// Calls the base WriteText directly, as the override would come back here. The collected text is
// escaped once, as a whole, so commas inside the list stay within one field.
void commaFile::FlushNumberedCell() {
  if (!numberedOpen) return;
  numberedOpen = false;
  baseFile::WriteText(numberedFile, CsvField(numberedCell.c_str()).c_str());
  numberedCell.clear();
  numberedFile = nullptr;
}

int commaFile::WriteText(ReportOutput file, const char* text) {
  FlushNumberedCell();
  return baseFile::WriteText(file, text);
}

void commaFile::WriteField(ReportOutput file, const char* text) {
  WriteText(file, CsvField(text).c_str());
}

// EndRow does not reset the count; a new row is recognised when the previous one has filled all
// columns. With 3 headers the fourth cell starts again without a comma, so each row must write
// exactly as many cells as there are headers. With no headers, the cells run on with commas until
// EndTable.
void commaFile::BeginDataCell(ReportOutput file) {
  if (rowCell == headerCells) rowCell = 0;
  if (rowCell != 0) WriteText(file, ",");
  ++rowCell;
}

void commaFile::CloseReportFile(DomainStats* d, ReportOutput file, const char* path, int logCount) {
  // A list cell still open has to reach the file before the base class finishes it.
  FlushNumberedCell();
  baseFile::CloseReportFile(d, file, path, logCount);
}

int commaFile::WritesSingleFile() { return 1; }

// ---- Lines ----

void commaFile::EndRow(ReportOutput file) { WriteText(file, "\n"); }

void commaFile::EndTable(ReportOutput file) {
  WriteText(file, "\n");
  headerCells = 0;
  rowCell = 0;
}

void commaFile::WriteCaption(ReportOutput file, int, int, const char* text) {
  WriteCsvLine(file, text);
}

void commaFile::WriteHeaderCell(ReportOutput file, const char* text, int) {
  if (headerCells != 0) WriteText(file, ",");
  WriteField(file, text);
  ++headerCells;
}

// Adds no text of its own; it ends the log files block, after which WriteBoldLine writes cells
// again instead of whole lines.
void commaFile::WriteFooter(DomainStats*, ReportOutput) {
  FlushNumberedCell();
  inLogFilesBlock = 0;
}

void commaFile::WriteLabelValue(ReportOutput file, const char* label, const char* value, int32_t,
                                int) {
  // Label and value in fields of their own, as the tables' cells.
  std::string line = CsvField(label);
  if (value) line.append(",").append(CsvField(value));
  WriteText(file, "\n");
  WriteText(file, line.c_str());
}

void commaFile::BeginLayoutTable(ReportOutput file, int, int) { WriteText(file, "\n"); }
void commaFile::EndLayoutTable(ReportOutput file) { WriteText(file, "\n"); }

void commaFile::WriteLayoutTitle(ReportOutput file, const char* title, int32_t) {
  WriteText(file, "\n");
  WriteCsvLine(file, title);
}

void commaFile::WriteLayoutSubtitle(ReportOutput file, const char* text) {
  WriteText(file, "\n\n");
  WriteCsvLine(file, text);
}

void commaFile::WriteLogFilesLine(ReportOutput file, int logCount, const char* name) {
  baseFile::WriteLogFilesLine(file, logCount, name);
  inLogFilesBlock = 1;
}

void commaFile::WriteBoldLine(ReportOutput file, const char* text) {
  if (inLogFilesBlock)
    WriteCsvLine(file, text);
  else
    WriteCsvCell(file, text);
}

void commaFile::WriteHeaderText(ReportOutput file, const char* text) { WriteCsvLine(file, text); }

// ---- Cells ----

void commaFile::WriteCsvCell(ReportOutput file, const char* text) {
  BeginDataCell(file);
  WriteField(file, text);
}

// Stands outside the cell counting: no separator is written and rowCell stays unchanged.
void commaFile::WriteCsvLine(ReportOutput file, const char* text) {
  WriteField(file, text);
  WriteText(file, "\n");
}

void commaFile::WriteHeadTextCell(ReportOutput file, const char* text, int) {
  WriteCsvCell(file, text);
}
void commaFile::WriteTextCell(ReportOutput file, int, int32_t, const char* text) {
  WriteCsvCell(file, text);
}

// Bypasses CsvField: plain digits with an optional minus need no quoting or formula guard. The
// separator still comes from BeginDataCell.
void commaFile::WriteNumberCell(ReportOutput file, int64_t number) {
  BeginDataCell(file);
  char text[32];
  snprintf(text, sizeof text, "%" PRId64, number);
  WriteText(file, text);
}

void commaFile::WriteRealCell(ReportOutput file, double value) {
  BeginDataCell(file);
  char text[64];
  snprintf(text, sizeof text, "%.2f", value);
  WriteText(file, text);
}

void commaFile::WriteLinkCell(ReportOutput file, int, int32_t, const char*, const char* text) {
  WriteCsvCell(file, text);
}
void commaFile::WriteRightTextCell(ReportOutput file, int, int32_t, const char* text) {
  WriteCsvCell(file, text);
}

// Entries 1 "a" and 2 "b" build the single cell "1.  a  2.  b". Number 1 always starts a new cell;
// a later number starts collecting afresh only if other output has closed the list.
void commaFile::WriteNumberedLink(ReportOutput file, int number, const char* link,
                                  const char* text) {
  (void)link;
  char entry[64];
  if (number == 1 || !numberedOpen) {
    FlushNumberedCell();
    // The separator must go out before numberedOpen is set, because writing it flushes any open
    // cell.
    if (number == 1) BeginDataCell(file);
    snprintf(entry, sizeof entry, "%d.  ", number);
    numberedCell = entry;
    numberedFile = file;
    numberedOpen = true;
  } else {
    snprintf(entry, sizeof entry, "  %d.  ", number);
    numberedCell += entry;
  }
  numberedCell += text ? text : "";
}
