/*
 * Writes each listing as RTF groups, in the order in which the walk in the base class calls the
 * overrides. Log texts and language strings go through RtfText before they are joined with the
 * markup. The head and the end of the page are left to owner, which writes them to the same output
 * as the lines between them.
 */
#include "reports/session_rtf.h"

#include <string>

#include "common/dates.h"
#include "engine/classify/classify.h"
#include "reports/basefile.h"
#include "reports/rtf_file.h"
#include "settings/lang_strings.h"

namespace {

std::string LangText(int n) { return RtfText(GetLangString(n)); }

std::string Clock(int32_t seconds) {
  char buf[64];
  FormatClock(seconds, buf, sizeof buf);
  return buf;
}

}  // namespace

void CKRTFSessionWriter::WriteSessionLine(ReportOutput file, int number, const char* text,
                                          const char* baseUrl, const char* name, int index) {
  const char flag = index == -1 ? '*' : ' ';
  const std::string page = RtfText(name);
  const std::string num = std::to_string(number);
  const std::string time = RtfText(text);
  if (number == 0) {
    WriteRaw(file, "{\\fs14 {\\b " + LangText(236) + " " + page + " " + flag + "} \\par }\n");
  } else if (index >= 1 && index <= 15) {
    // The protocol table names the codes 1 to 8; higher codes are unknown.
    const char* protocol = index < kProtocolNameCount ? ProtocolNames[index] : ProtocolNames[0];
    // Index 12, for example, is past the table and prints ProtocolNames[0], while 16 or -1 misses
    // this branch and gets no protocol at all.
    WriteRaw(file, "{\\fs14 " + num + ". " + time + " {\\b " + protocol + "} " + page + " " +
                       flag + " \\par }\n");
  } else if (baseUrl && baseUrl[0]) {
    WriteRaw(file, "{\\fs14 " + num + ". " + time + " " + page + " " + flag + " \\par }\n");
  } else {
    // Without a base address, as for player controls, the line ends without the flag.
    WriteRaw(file, "{\\fs14 " + num + ". " + time + " " + page + " \\par }\n");
  }
}

void CKRTFSessionWriter::WriteListingHead(ReportOutput file, const char* visitor,
                                          const char* averageLength, const char*, const char*) {
  // This write leaves its outer group open, and the last brace of the next write closes it. The
  // two must stay together and in this order, or the braces of the document no longer match.
  WriteRaw(file, "{\\qc Session listing for {\\b " + RtfText(visitor) + "}, Average length " +
                     RtfText(averageLength) + " \\par ");
  WriteRaw(file, "{\\fi1\\b\\qc\\fs16\\b\\i Sessions list \\par } \\par \\par \\fs16}\n\n");
}

void CKRTFSessionWriter::WriteTimeOnline(ReportOutput file, int32_t total, int days) {
  WriteRaw(file, "\n{\\b Total online time " + Clock(total) + "} \\par \n");
  // The divisor is at least 1, so a count of 0 days yields the total itself.
  WriteRaw(file, "\n{\\b Average online time per day " + Clock(total / (days > 0 ? days : 1)) +
                     " } \\par \n");
}

void CKRTFSessionWriter::WriteOmittedPages(ReportOutput file, int count) {
  // RTF gives font sizes in half points, so 16 is 8 point text, against 7 points for the page
  // lines with 14.
  WriteRaw(file, "\n{\\fs16\\b " + LangText(447) + " " + std::to_string(count) + " } \\par \n");
}

void CKRTFSessionWriter::WriteSessionLength(ReportOutput file, const char* text) {
  WriteRaw(file, "\n{\\fs16\\b Estimated Session length " + RtfText(text) + " } \\par \n");
}

void CKRTFSessionWriter::WriteSessionHead(ReportOutput file, int32_t, int number,
                                          const char* date) {
  WriteRaw(file, " \\par {\\fs16\\b Session #" + std::to_string(number) + " " + RtfText(date) +
                     " } \\par \n");
}

void CKRTFSessionWriter::WriteDetailLine(ReportOutput file, const char* text) {
  WriteRaw(file, "{\\b " + RtfText(text) + " } \\par \n\n");
}

void CKRTFSessionWriter::WriteSummaryLine(ReportOutput file, const char* text) {
  WriteRaw(file, "{\\fs16\\b " + RtfText(text) + " } \\par \\par \n\n");
}

void CKRTFSessionWriter::WriteListingPageHead(DomainStats* domain, ReportOutput file,
                                              const char* title) {
  // Without an owner the listing gets neither head nor footer, but the lines between are still
  // written.
  if (owner) owner->WritePageHead(domain, file, title);
}

void CKRTFSessionWriter::WriteListingPageEnd(DomainStats* domain, ReportOutput file) {
  if (owner) owner->WriteFooter(domain, file);
}
