/*
 * Writes the HTML listing of visitor sessions as one table spread over several calls. The page
 * head opens the centred block, the listing head opens the table, and the page end closes both. In
 * between, each session head opens a row and cell that stay open for the session's lines until
 * EndSessionRow. Visitor and language text is escaped on its way out. The frequently written lines
 * share the buffer line_, which each method refills from scratch before writing.
 */
#include "reports/session_html.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "common/dates.h"
#include "reports/basefile.h"
#include "reports/html_escape.h"
#include "reports/html_file.h"
#include "settings/lang_strings.h"
#include "settings/settings_record.h"

namespace {

// A missing language string becomes empty text, because a std::string can't be built from a null
// pointer.
std::string LangText(int n) {
  const char* s = GetLangString(n);
  return HtmlText(s ? s : "");
}

std::string Clock(int32_t seconds) {
  char buf[64];
  FormatClock(seconds, buf, sizeof buf);
  return buf;
}

}  // namespace

void CKHTMLSessionWriter::WriteListingHead(ReportOutput file, const char* visitor,
                                           const char* averageLength, const char* browser,
                                           const char* os) {
  WriteRaw(file, LangText(430) + " <b>" + HtmlText(visitor ? visitor : "") + "</b>, " +
                     LangText(431) + " " + HtmlText(averageLength ? averageLength : "") + "<br>");
  // This line needs both values; if either one is null, the whole line is left out.
  if (browser && os)
    WriteRaw(file, LangText(445) + " <b>" + HtmlText(browser) + "</b>, " + LangText(446) +
                       " <b>" + HtmlText(os) + "</b><br>");
  WriteRaw(file, "<ul><br><center><font size=\"6\"><b><i>" + LangText(432) +
                     "</i></b></font></center><br>\n\n");
  // The table stays open here: session rows and day separators are written into it, and
  // WriteListingPageEnd closes it.
  WriteRaw(file, "<table border=\"0\" width=\"90%\">\n");
}

void CKHTMLSessionWriter::WriteNoteLine(ReportOutput file, const char* text) {
  WriteRaw(file, "<i>" + HtmlText(text ? text : "") + "</i><br>\n");
}

// The second line is the daily average in whole seconds: 7200 seconds over 4 days shows the clock
// for 1800.
void CKHTMLSessionWriter::WriteTimeOnline(ReportOutput file, int32_t total, int days) {
  WriteRaw(file, "\n<b>" + LangText(437) + " " + Clock(total) + "</b><br>\n");
  // Printed for a single day too; no day counts as one.
  WriteRaw(file, "\n<b>" + LangText(438) + " " + Clock(total / (days > 0 ? days : 1)) +
                     "</b><br>\n");
}

void CKHTMLSessionWriter::WriteSessionLength(ReportOutput file, const char* text) {
  const char* label = GetLangString(439);
  line_.assign("\n<b>");
  AppendHtmlText(line_, label ? label : "");
  line_ += ' ';
  AppendHtmlText(line_, text ? text : "");
  line_ += "</b><br>\n";
  WriteRaw(file, line_);
}

void CKHTMLSessionWriter::WriteSessionHead(ReportOutput file, int32_t colour, int number,
                                           const char* date) {
  // Each session writes these lines: built in the kept line buffer, the
  // colour as six hex digits, without a printf.
  line_.assign("<tr>\n\t<td><br><br></td>\n</tr>\n");
  // -1 means no background colour. It must be tested before the mask below, which would turn it
  // into ffffff, a white background.
  if (colour == -1) {
    line_ += "<tr>\n\t<td colspan=\"2\">";
  } else {
    static constexpr char kHex[] = "0123456789abcdef";
    const uint32_t rgb = static_cast<uint32_t>(colour) & 0xFFFFFFu;
    char hex[6];
    // Takes the digits from the highest down, with shifts 20, 16 and so on to 0: 0x1A2B3C gives
    // 1a2b3c, and leading zeros are kept.
    for (int i = 0; i < 6; ++i) hex[i] = kHex[(rgb >> (20 - 4 * i)) & 0xF];
    line_ += "<tr>\n\t<td bgcolor=\"#";
    line_.append(hex, sizeof hex);
    line_ += "\" colspan=\"2\">";
  }
  // The open cell is written out first, so that anything BeginSessionBody writes lands inside it
  // and line_ is free for the heading.
  WriteRaw(file, line_);
  BeginSessionBody(file);
  const char* label = GetLangString(440);
  line_.assign("<b>");
  AppendHtmlText(line_, label ? label : "");
  line_ += " #";
  char num[16];
  // to_chars adds no terminator, so the length comes from its end pointer. Sixteen bytes hold any
  // 32-bit int with its sign.
  line_.append(num, static_cast<size_t>(std::to_chars(num, num + sizeof num, number).ptr - num));
  line_ += "</b> . <b>";
  AppendHtmlText(line_, date ? date : "");
  line_ += "</b><br>\n";
  WriteRaw(file, line_);
}

void CKHTMLSessionWriter::WriteDaySeparator(ReportOutput file) {
  WriteRaw(file, "<tr>\n\t<td colspan=\"2\"><hr><br></td>\n</tr>\n");
}

// Closes the cell and row left open by WriteSessionHead, so call it once per session, after its
// last line.
void CKHTMLSessionWriter::EndSessionRow(ReportOutput file) { WriteRaw(file, "</td></tr>\n"); }

// A detail or summary line, built in the kept line buffer.
void CKHTMLSessionWriter::WriteBoldLine(ReportOutput file, const char* text) {
  // The assign overwrites line_ before text is read, so text must not point into that buffer.
  line_.assign("<b>");
  AppendHtmlText(line_, text ? text : "");
  line_ += "</b><br>\n";
  WriteRaw(file, line_);
}

void CKHTMLSessionWriter::WriteDetailLine(ReportOutput file, const char* text) {
  WriteBoldLine(file, text);
}

void CKHTMLSessionWriter::WriteSummaryLine(ReportOutput file, const char* text) {
  WriteBoldLine(file, text);
}

void CKHTMLSessionWriter::WriteComment(ReportOutput file, const char* text) {
  std::string body;
  // Entities aren't decoded inside an HTML comment, so this text takes its own routine instead of
  // HtmlText.
  AppendCommentText(body, text ? text : "");
  WriteRaw(file, "\n<!-- " + body + " -->\n\n");
}

void CKHTMLSessionWriter::WriteListingPageHead(DomainStats*, ReportOutput file, const char* title) {
  WriteRaw(file, kHtmlDoctype);
  WriteRaw(file, "<html>\n");
  WriteRaw(file, "<head>\n");
  // Listings hold log text in UTF-8, like the report pages.
  if (owner) WriteRaw(file, std::string(owner->contentTypeLine) + "\n");
  if (title) WriteRaw(file, "<title>" + HtmlText(title) + "</title>\n");
  WriteRaw(file, "</head>\n\n");
  WriteRaw(file, "<CENTER>");
  // The configured page head appears only on a titled page; a null title drops it together with
  // the title element.
  if (title) WriteRaw(file, PageHeadWithFrontPage(gSettings.htmlhead));
}

void CKHTMLSessionWriter::WriteListingPageEnd(DomainStats*, ReportOutput file) {
  WriteRaw(file, "<!-- Virtual Host tail --></table></center><br>\n");
  // The configured footer is written as it stands, so markup in it takes effect.
  WriteRaw(file, gSettings.htmlfoot);
}
