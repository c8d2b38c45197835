#include "reports/session_html.h"

#include <string>

#include "common/dates.h"
#include "reports/basefile.h"
#include "reports/html_escape.h"
#include "reports/html_file.h"
#include "settings/lang_strings.h"
#include "settings/settings_record.h"

namespace {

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
  if (browser && os)
    WriteRaw(file, LangText(445) + " <b>" + HtmlText(browser) + "</b>, " + LangText(446) +
                       " <b>" + HtmlText(os) + "</b><br>");
  WriteRaw(file, "<ul><br><center><font size=\"6\"><b><i>" + LangText(432) +
                     "</i></b></font></center><br>\n\n");
  WriteRaw(file, "<table border=\"0\" width=\"90%\">\n");
}

void CKHTMLSessionWriter::WriteNoteLine(ReportOutput file, const char* text) {
  WriteRaw(file, "<i>" + HtmlText(text ? text : "") + "</i><br>\n");
}

void CKHTMLSessionWriter::WriteTimeOnline(ReportOutput file, int32_t total, int days) {
  WriteRaw(file, "\n<b>" + LangText(437) + " " + Clock(total) + "</b><br>\n");
  // Printed for a single day too; no day counts as one.
  WriteRaw(file, "\n<b>" + LangText(438) + " " + Clock(total / (days > 0 ? days : 1)) +
                     "</b><br>\n");
}

void CKHTMLSessionWriter::WriteSessionLength(ReportOutput file, const char* text) {
  WriteRaw(file, "\n<b>" + LangText(439) + " " + HtmlText(text ? text : "") + "</b><br>\n");
}

void CKHTMLSessionWriter::WriteSessionHead(ReportOutput file, int32_t colour, int number,
                                           const char* date) {
  WriteRaw(file, "<tr>\n\t<td><br><br></td>\n</tr>\n");
  if (colour == -1)
    WriteRaw(file, "<tr>\n\t<td colspan=\"2\">");
  else
    Printf(file, "<tr>\n\t<td bgcolor=\"#%06lx\" colspan=\"2\">",
           static_cast<unsigned long>(colour) & 0xFFFFFFUL);
  BeginSessionBody(file);
  WriteRaw(file, "<b>" + LangText(440) + " #" + std::to_string(number) + "</b> . <b>" +
                     HtmlText(date ? date : "") + "</b><br>\n");
}

void CKHTMLSessionWriter::WriteDaySeparator(ReportOutput file) {
  WriteRaw(file, "<tr>\n\t<td colspan=\"2\"><hr><br></td>\n</tr>\n");
}

void CKHTMLSessionWriter::EndSessionRow(ReportOutput file) { WriteRaw(file, "</td></tr>\n"); }

void CKHTMLSessionWriter::WriteDetailLine(ReportOutput file, const char* text) {
  WriteRaw(file, "<b>" + HtmlText(text ? text : "") + "</b><br>\n");
}

void CKHTMLSessionWriter::WriteSummaryLine(ReportOutput file, const char* text) {
  WriteRaw(file, "<b>" + HtmlText(text ? text : "") + "</b><br>\n");
}

void CKHTMLSessionWriter::WriteComment(ReportOutput file, const char* text) {
  std::string body;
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
  if (title) WriteRaw(file, PageHeadWithFrontPage(gSettings.htmlhead));
}

void CKHTMLSessionWriter::WriteListingPageEnd(DomainStats*, ReportOutput file) {
  WriteRaw(file, "<!-- Virtual Host tail --></table></center><br>\n");
  WriteRaw(file, gSettings.htmlfoot);
}
