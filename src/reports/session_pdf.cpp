/*
 * Collects session listings as styled text lines in memory, one block in pendingBlocks for each
 * newly listed visitor. The walk in the base class decides the order of the calls; the overrides
 * here turn them into text and mostly end in AddSessionLine, which appends to the newest block.
 * WriteListingHead has to come first, because it opens the block and settles through
 * skippingListing whether the rest of the listing is kept or dropped. Nothing goes to the output
 * argument, as OpenSessionFile hands out a null file.
 */
#include "reports/session_pdf.h"

#include <string>

#include "common/dates.h"
#include "common/utf8.h"
#include "engine/classify/classify.h"
#include "pdf/pdf_font.h"
#include "reports/report_utils.h"
#include "settings/report_flags_access.h"
#include "settings/settings_record.h"

namespace {

constexpr int kStyleRegular = 0;
constexpr int kStyleBold = 1;
constexpr int kStyleItalic = 2;
constexpr int kStyleBoldItalic = 3;

// Horizontal codes of the listing lines (see the text flow).
constexpr int kCodeLine = -8;
constexpr int kCodeSessionLine = -6;
constexpr int kCodeHeading = -4;

// A language text with its HTML entities turned into the document's bytes.
// Log text is never passed through here: it reaches the page as logged.
std::string L(int n) {
  std::string text = Lang(n);
  DecodeBasicEntities(text);
  PDFFont::DecodeEntities(text);
  return text;
}

// Log text as logged: literal, in the font's encoding, what the font lacks
// escaped (as the tables show it).
std::string Shown(const char* text) { return WinAnsiShownText(text ? text : ""); }

std::string Clock(int32_t seconds) {
  char buf[64];
  FormatClock(seconds, buf, sizeof buf);
  return buf;
}

}  // namespace

CKPDFSessionWriter::CKPDFSessionWriter(const char* ext, baseFile* ownerWriter,
                                       const PDFTableStyle& style)
    : CKSessionWriter(ext, ownerWriter), tableStyle(14, 1, 0, 12, 1, 0, 9, 0, 0) {
  // The numbers in the initializer list never reach a line: the caller's style replaces the whole
  // record before the constructor ends.
  tableStyle = style;
}

CKPDFSessionWriter::~CKPDFSessionWriter() = default;

int CKPDFSessionWriter::TitleSize() const {
  return ScalePDFTextSize(tableStyle.PDFTitleSize, tableStyle.scale_divisor);
}
int CKPDFSessionWriter::HeadingSize() const {
  return ScalePDFTextSize(tableStyle.PDFColHeadingSize, tableStyle.scale_divisor);
}
int CKPDFSessionWriter::DataSize() const {
  return ScalePDFTextSize(tableStyle.PDFDataSize, tableStyle.scale_divisor);
}

// ---- Blocks ----

void CKPDFSessionWriter::StartSessionBlock(const std::string& text) {
  // The insert reports false when this text is listed already. The block at the back then belongs
  // to another listing, so the flag has to drop the lines up to the next StartSessionBlock, or
  // they would be appended to that block. Visitors are compared by the text shown, not by the raw
  // log text.
  skippingListing = !listedVisitors.insert(text).second;
  if (skippingListing) return;
  PDFTextLine line;
  line.text = text;
  line.align = 0;
  line.advance = kAdvanceOutlineTitle;
  line.style = kStyleBold;
  line.size = TitleSize();
  pendingBlocks.emplace_back();
  pendingBlocks.back().push_back(line);
}

void CKPDFSessionWriter::AddSessionHeading(const std::string& text) {
  if (pendingBlocks.empty() || skippingListing) return;
  PDFTextLine line;
  line.text = text;
  line.align = 0;
  line.advance = -2;
  line.style = kStyleBold;
  line.size = TitleSize();
  line.keepWithNext = 1;
  pendingBlocks.back().push_back(line);
}

// The code ends up in align, and the size can serve twice: an empty string of size 12 gets an
// advance of 12 and so becomes a gap, while a text of size 12 gets the advance -1.
void CKPDFSessionWriter::AddSessionLine(const std::string& text, int size, int code, int style,
                                        int keep) {
  if (pendingBlocks.empty() || skippingListing) return;
  PDFTextLine line;
  line.text = text;
  line.align = code;
  // An empty line is vertical space of its size.
  line.advance = text.empty() ? size : -1;
  line.style = style;
  line.size = size;
  line.keepWithNext = keep;
  pendingBlocks.back().push_back(line);
}

// ---- Listing primitives ----

int CKPDFSessionWriter::OpenSessionFile(DomainStats*, FILE** file, char*, size_t, int32_t) {
  // Success without a file makes WriteVisitorSessions go on to the listing; a return of 0 would
  // end it there and the visitor would get no block.
  if (file) *file = nullptr;
  return 1;
}

void CKPDFSessionWriter::WriteSessionLine(ReportOutput, int number, const char* text, const char*,
                                          const char* name, int index) {
  const std::string page = Shown(name);
  if (number == 0) {
    AddSessionLine(L(236) + ":  " + page, DataSize(), kCodeSessionLine, kStyleBold);
    return;
  }
  std::string line = std::to_string(number) + ". " + Shown(text);
  // Index 0 or an index outside the table yields a plain space, so the name array is never read
  // out of range.
  line += index >= 1 && index < kProtocolNameCount ? ProtocolNames[index] : " ";
  line += page;
  AddSessionLine(line, DataSize(), kCodeSessionLine, kStyleRegular);
}

void CKPDFSessionWriter::WriteListingHead(ReportOutput, const char* visitor,
                                          const char* averageLength, const char* browser,
                                          const char* os) {
  const std::string who = Shown(visitor);
  StartSessionBlock(who);
  AddSessionHeading(L(430) + " " + who + ", " + L(431) + " " + Shown(averageLength));
  // The listing's head stays with its first session.
  if (browser && os)
    AddSessionLine(L(445) + " " + Shown(browser) + ", " + L(446) + " " + Shown(os), HeadingSize(),
                   kCodeLine, kStyleBold, 1);
  // The blank lines carry the keep mark as well, since a single line without it would break the
  // chain from the heading to the first session.
  AddSessionLine("", TitleSize(), kCodeLine, kStyleRegular, 1);
  AddSessionLine(L(432), TitleSize(), kCodeHeading, kStyleBoldItalic, 1);
  AddSessionLine("", TitleSize(), kCodeLine, kStyleRegular, 1);
}

void CKPDFSessionWriter::WriteNoteLine(ReportOutput, const char* text) {
  AddSessionLine(Shown(text), DataSize(), kCodeSessionLine, kStyleItalic);
}

void CKPDFSessionWriter::WriteOmittedSessions(ReportOutput, int) {}

// `bytesSent` holds two counts in streaming analysis: lost (high half) of
// sent (low half).
void CKPDFSessionWriter::WriteVisitorTotals(ReportOutput file, int64_t bytesUsed, int64_t bytesSent,
                                            int days, int omitted) {
  AddSessionLine("", HeadingSize(), kCodeLine, kStyleRegular);
  if (omitted) {
    AddSessionLine(L(449), DataSize() + 2, kCodeHeading, kStyleBoldItalic, 1);
    AddSessionLine("", HeadingSize(), kCodeLine, kStyleRegular, 1);
    WriteDetailCount(file, L(448).c_str(), omitted);
  }
  WriteDetailCount(file, L(433).c_str(), days);
  WriteDetailSize(file, L(434).c_str(), bytesUsed);
  if (gSettings.AnalysisMode == kAnalysisModeStreaming) {
    const uint64_t pair = static_cast<uint64_t>(bytesSent);
    // The shift works on the unsigned pair, so no sign bits come in from the left. With 5 in the
    // high half and 200 in the low half the percentage is (200 - 5) * 100 / 200 = 97.5.
    const int64_t first = static_cast<int64_t>(pair >> 32);
    const int64_t second = static_cast<int64_t>(pair & 0xFFFFFFFFu);
    // No packets sent: no loss to show, not a division by zero.
    const double percent =
        second > 0 ? static_cast<double>(second - first) * 100.0 / static_cast<double>(second)
                   : 0.0;
    WriteDetailPercent(file, L(326).c_str(), percent);
  } else {
    WriteDetailSize(file, L(435).c_str(), bytesSent);
  }
  if (days > 0) WriteDetailSize(file, L(436).c_str(), bytesUsed / days);
}

void CKPDFSessionWriter::WriteTimeOnline(ReportOutput, int32_t totalSeconds, int days) {
  AddSessionLine(L(437) + " " + Clock(totalSeconds), DataSize(), kCodeLine, kStyleBold);
  if (days > 0)
    AddSessionLine(L(438) + " " + Clock(totalSeconds / days), DataSize(), kCodeLine, kStyleBold);
}

void CKPDFSessionWriter::WriteSessionLength(ReportOutput, const char* text) {
  AddSessionLine(L(439) + " " + (text ? text : ""), DataSize(), kCodeSessionLine, kStyleBold);
}

void CKPDFSessionWriter::WriteSessionHead(ReportOutput, int32_t, int number, const char* date) {
  AddSessionLine(L(440) + "#" + std::to_string(number) + " - " + Shown(date), DataSize(),
                 kCodeSessionLine, kStyleBold);
}

// The base would route the note through WriteNoteLine, and so through Shown and into italics; here
// the text is kept as it came and set in bold.
void CKPDFSessionWriter::WriteNoteText(ReportOutput, const std::string& text) {
  AddSessionLine(text, DataSize(), kCodeLine, kStyleBold);
}

void CKPDFSessionWriter::EndSession(ReportOutput) {
  AddSessionLine("", DataSize(), kCodeSessionLine, kStyleRegular);
}

void CKPDFSessionWriter::WriteDetailLine(ReportOutput, const char* text) {
  AddSessionLine(text ? text : "", DataSize(), kCodeLine, kStyleBold);
}

void CKPDFSessionWriter::WriteSummaryLine(ReportOutput, const char* text) {
  AddSessionLine(text ? text : "", DataSize(), kCodeSessionLine, kStyleBold);
}

// A nonzero answer keeps WriteListing from calling CloseOutputFile on the null file of
// OpenSessionFile.
int CKPDFSessionWriter::KeepsFileOpen() { return 1; }

void CKPDFSessionWriter::WriteListingPageHead(DomainStats*, ReportOutput, const char*) {}
