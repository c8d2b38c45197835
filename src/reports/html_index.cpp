// The report index, contents boxes, quick links, frames pages and the
// virtual-domain list pages of the HTML writer.
#include <cstring>
#include <string>

#include "common/checked_output.h"
#include "common/paths.h"
#include "common/strings.h"
#include "common/written_files.h"
#include "engine/lists/report_domain.h"
#include "graphics/graph_layout.h"
#include "reports/domain_record.h"
#include "reports/html_escape.h"
#include "reports/html_file.h"
#include "reports/report_driver.h"
#include "reports/report_walker.h"
#include "reports/templates.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
#include "settings/settings_record.h"

namespace {

const char kFrameNotice[] = "Report list: use a browser that shows frames.";
// A prefix of the tag that OpenQuickLinkColumn writes; the two must keep matching, or
// SpliceQuickLinks finds no page to fill.
const char kQuickLinkMarker[] = "<INCLUDE_QUICKLINK";

const char* LangOr(int n, const char* fallback) {
  const char* text = GetLangString(n);
  return text && *text ? text : fallback;
}

// The language string of a report group named by its heading, 0 when the
// group is not listed in the boxes.
int GroupLangString(const char* heading) {
  static const struct {
    const char* name;
    int lang;
  } kGroups[] = {{"Traffic", 44},     {"Diagnostic", 45}, {"Server", 46},
                 {"Demographic", 47}, {"Referrals", 48},  {"Multimedia", 49},
                 {"Streaming", 49},   {"Systems", 50},    {"Advertising", 51},
                 {"Marketing", 52},   {"Clustering", 54}};
  for (const auto& g : kGroups)
    if (std::strcmp(heading, g.name) == 0) return g.lang;
  return 0;
}

bool ReadWhole(const std::string& path, std::string& text) {
  FILE* file = fopen(HeldOutputPath(path).c_str(), "rb");
  if (!file) return false;
  text.clear();
  char chunk[8192];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  FILE* file = OpenOutputFile(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
  return fclose(file) == 0 && ok;
}

// The inside of a page's body (the whole text when it has none).
std::string BodyContent(const std::string& page) {
  // The search is case-sensitive and takes the first opening tag and the last closing one; what
  // lies between them is returned. A page with an opening tag but no closing one after it comes
  // back whole.
  size_t body = page.find("<body");
  if (body == std::string::npos) return page;
  size_t start = page.find('>', body);
  size_t end = page.rfind("</body>");
  if (start == std::string::npos || end == std::string::npos || end < start) return page;
  return page.substr(start + 1, end - start - 1);
}

}  // namespace

void htmlFile::WriteCenterTag(ReportOutput file) { WriteText(file, "<CENTER>"); }

void htmlFile::WriteReportIndexList(DomainStats* domain, ReportOutput file) {
  WriteLabelValue(file, LangOr(3, "Detailed Reports"), nullptr, -1, 2);
  static const struct {
    int lang;
    int (*has)(DomainStats*, const SettingsRecord&);
  } kGroups[] = {{44, TrafficGroupHasReports},      {45, DiagnosticGroupHasReports},
                 {46, ServerGroupHasReports},       {47, DemographicsGroupHasReports},
                 {48, ReferralsGroupHasReports},    {49, StreamingGroupHasReports},
                 {50, SystemsGroupHasReports},      {52, MarketingGroupHasReports},
                 {54, ClusteringGroupHasReports}};
  for (const auto& g : kGroups)
    if (g.has(domain, gSettings)) WriteLabelLink(file, LangOr(g.lang, ""), nullptr, 2);
}

void htmlFile::WriteQuickLinkMenu(ReportOutput file, const char* text, const char* link, int mode) {
  const std::string font = HtmlAttribute(gSettings.html_font);
  // Report names come without an extension: daily and .htm give daily.htm. The menu mode does not
  // use this target but writes link as it stands.
  const std::string target = HtmlAttribute((std::string(link ? link : "") + extension).c_str());
  const std::string label = HtmlText(text);
  if (mode == kLinksMenu) {
    ++openTables;
    Printf(file, "<table border=\"0\" width=\"%d\"><tr><td>\n", GetGraphWidth());
    WriteText(file, "<form name=\"mjump\">\n");
    Write(file, "<center><font face=\"" + font + "\" size=\"-5\">");
    // The menu navigates to the value of the option chosen.
    WriteText(file,
              "Quick Link Index <select name=\"go\" "
              "onchange=\"location.href=document.mjump.go.options[document.mjump.go.selectedIndex].value\">");
    Write(file, "<option value=\"" + HtmlAttribute(link) + "\">Main Page Index</option>\n");
    WriteText(file, "</select></form></font></center></td></tr></table>\n");
    --openTables;
    return;
  }
  WriteText(file, "\n<!-- SUMMARY TABLE ENTRY -->\n");
  if (mode == kLinksBoxed) {
    // Two entries share a row: entry 0 opens it and entry 1 closes it. With three entries the
    // third opens a row that this method leaves unclosed, and the count must be even when a box
    // begins or its first cell gets no row.
    if (boxEntryCount % 2 == 0) WriteText(file, "<tr>");
    Write(file, "\n\t<td width=\"50%\"><p align=\"left\"><font face=\"" + font +
                    "\" size=\"2\">" + "<a href=\"" + target + "\">" + label + "</a></font>");
    WriteLineBreaks(file, 1);
    WriteText(file, NarrowRule());
    WriteText(file, "</td>\n");
    if (boxEntryCount % 2 == 1) WriteText(file, "</tr>");
    ++boxEntryCount;
  } else if (mode == kLinksFrameList) {
    // The target must equal the name WriteFrameset gives its second frame, or the report does not
    // open beside the list.
    Write(file, "<tr>\n\t<td width=\"100%\"><p align=\"left\"><font face=\"" + font +
                    "\" size=\"2\">" + "<a href=\"" + target + "\" target=\"reportstat\">" +
                    label + "</a></font></td>\n</tr>\n");
  } else if (mode == kLinksPlain) {
    Write(file, "<font face=tohoma size=\"3\"><a href=\"" + target + "\">" + label +
                    "</a></font><br>\n");
  }
}

// The quick-link column opens inside the body, so the page head writes it
// (OpenQuickLinkColumn) once it has opened the body.
void htmlFile::WriteQuickLinkPlaceholder(DomainStats*, ReportOutput file, const char*) {
  // Only notes the request. The state goes to 1 here, to 2 in OpenQuickLinkColumn and back to 0 in
  // EndQuickLinkLayout.
  if (file) quickLinkState = 1;
}

void htmlFile::OpenQuickLinkColumn(ReportOutput file) {
  if (!file || quickLinkState != 1) return;
  quickLinkState = 2;
  BeginSpacedTable(file, 0, 0);
  BeginLayoutColumn(file, 20);
  // SpliceQuickLinks later replaces this text up to its newline, so anything else written on the
  // same line after it would be lost.
  WriteText(file, "<INCLUDE_QUICKLINKS>\n");
  EndDataColumn(file);
  BeginDataColumn(file, 80);
}

void htmlFile::EndQuickLinkLayout(ReportOutput file) {
  // The state is remembered and cleared before the file test, so a request that never opened a
  // column, or a call without a file, does not carry over to the next page.
  const bool open = quickLinkState == 2;
  quickLinkState = 0;
  if (!file || !open) return;
  EndLayoutRow(file);
  EndLayoutTable(file);
}

void htmlFile::WriteFrameset(ReportOutput file, const char* listPage, const char* startPage) {
  WriteHtmlStart(file, true);
  WriteText(file, "<title>");
  WriteText(file, "Veltrax Riruzero Report");
  WriteText(file, "</title>\n</head>\n\n");
  WriteText(file,
            "<frameset cols=\"205,*\" frameborder=\"1\" framespacing=\"3\" border=\"3\">\n");
  Printf(file,
         "\t<frame src=\"%s%s\" name=\"list\" marginwidth=\"0\" marginheight=\"0\" "
         "frameborder=\"0\" alt=\"",
         listPage ? listPage : "", extension);
  WriteText(file, kFrameNotice);
  WriteText(file, "\">\n");
  std::string start = startPage ? startPage : "";
  // Cut at the first dot, so a start page may come with or without an extension: daily.htm becomes
  // daily and gets the writer's own extension. listPage is not cut and must come without one.
  start = start.substr(0, start.find('.'));
  Printf(file, "\t<frame src=\"%s%s\" name=\"reportstat\" resize>\n", start.c_str(), extension);
  WriteText(file, "</frameset>\n</html>\n");
}

int htmlFile::WriteListPage(DomainStats* domain, const char* path) {
  // The list of the frames: a page of its own with one entry per report,
  // each opening in the report frame.
  FILE* list = OpenOutputFile(SiblingPath(path, "findex").c_str(), "wb+");
  if (!list) return 0;
  // A result above 0 means the template has supplied the page, so the built-in one below is
  // skipped. The file is closed on both paths, which SpliceQuickLinks needs because it reads the
  // page back right after.
  if (ExpandNamedTemplate(domain, list, path, 0, "default_framelist.html") > 0) {
    fclose(list);
    return 1;
  }
  WriteText(list, kHtmlDoctype);
  WriteText(list, "<html>\n<head>\n");
  Printf(list, "%s\n%s\n", generatorLine, contentTypeLine);
  WriteText(list, "<title>Reports</title>\n</head>\n");
  WriteBodyTag(list);
  WriteText(list, "<table width=\"100%\" border=\"0\">\n");
  // SpliceQuickLinks searches for this link by its opening quote and the name fstart; a change
  // here has to be made there too.
  if (IsReportOn(kReportSummary))
    Printf(list,
           "<tr>\n\t<td><a href=\"fstart%s\" target=\"reportstat\"><b>%s</b></a></td>\n</tr>\n",
           extension, LangOr(1, "Summary"));
  WriteText(list, "</table>\n");
  WriteContentsList(domain, list, domain ? domain->days : 0, 200, kLinksFrameList);
  WriteHtmlEnd(list);
  WriteText(list, "\n");
  fclose(list);
  return 1;
}

void htmlFile::WriteFramePages(DomainStats* domain, ReportOutput frontFile, const char* path,
                               int logCount) {
  const bool summaryOn = IsReportOn(kReportSummary) != 0;
  if (frontFile) {
    // The front page holds just the two frames. With the summary off no start page is written
    // below, so the right frame begins with the page named daily instead.
    WriteFrameset(frontFile, "findex", summaryOn ? "fstart" : "daily");
    FlushReportOutput(frontFile);
  }
  WriteListPage(domain, path);
  if (summaryOn) {
    FILE* start = OpenOutputFile(SiblingPath(path, "fstart").c_str(), "w");
    if (start) {
      if (ExpandSummaryTemplate(domain, start, path, logCount) == 0) {
        WriteReportPageBody(domain, start, path, logCount);
        WriteFooter(domain, start);
      }
      fclose(start);
    }
  }
}

void htmlFile::WriteContentsList(DomainStats*, ReportOutput file, int, int width, int mode) {
  const int analysisMode = gSettings.AnalysisMode;
  for (int row = 0; row < kReportTableRows; ++row) {
    const ReportTableRow& heading = ReportTable[row];
    // A title that starts with a greater-than sign marks a group heading; the rows after it, up to
    // the next heading or an untitled row, are its reports.
    if (!heading.title || heading.title[0] != '>' || !IsReportKindInMode(heading.kind, analysisMode))
      continue;
    int lang = GroupLangString(heading.title + 1);
    if (!lang) continue;
    // The group's written reports, in catalogue order.
    std::vector<int> ids;
    for (int r = row + 1; r < kReportTableRows && ReportTable[r].title &&
                          ReportTable[r].title[0] != '>';
         ++r) {
      if (!IsReportKindInMode(ReportTable[r].kind, analysisMode)) continue;
      // "Weekdays" shares its flag word with the seven day pages and has no
      // page of its own.
      if (ReportTable[r].report_id == kReportWeekdays) continue;
      if (IsReportWritten(ReportTable[r].report_id)) ids.push_back(ReportTable[r].report_id);
    }
    // The ids are gathered before the box begins, so a group with nothing written leaves no empty
    // box behind.
    if (ids.empty()) continue;
    BeginBox(file, width, LangOr(lang, heading.title + 1), mode);
    for (int id : ids) {
      std::string title = GetReportTitle(id) ? GetReportTitle(id) : "";
      const char* name = GetReportFileName(id);
      if (name) WriteQuickLinkMenu(file, title.c_str(), name, mode);
    }
    EndBox(file);
  }
}

// Writes the list page, reads it back, points its links away from the frames and copies its body
// over the marker in the written pages. Those pages must be complete on disk by then, since they
// are read and rewritten as files. If the list page cannot be written or read, the pages keep
// their markers.
void htmlFile::SpliceQuickLinks(DomainStats* domain, const char* path, const char* ext) {
  if (!path || !ext || !*ext) return;
  const std::string listPath = SiblingPath(path, "findex");
  std::string list;
  if (!WriteListPage(domain, path) || !ReadWhole(listPath, list)) return;

  // The list's link to the start page leads to the front page instead, and
  // no link opens in another frame.
  size_t at = list.find("\"fstart");
  if (at != std::string::npos) {
    size_t close = list.find('>', at);
    if (close != std::string::npos) {
      // Everything from the quote before fstart up to the closing bracket is replaced, so the
      // frame target goes with it: if the front page is index.htm, the link is left with that name
      // and no target.
      std::string front = std::string("\"") + HtmlAttribute(PathFileName(path)) + "\"";
      list = list.substr(0, at) + front + list.substr(close);
    }
  }
  // Overwriting the first letter leaves an attribute name that browsers do not know and ignore.
  // The length stays the same, so the search can go on at t + 1, and the changed text no longer
  // matches.
  for (size_t t = list.find("target="); t != std::string::npos; t = list.find("target=", t + 1))
    list[t] = '_';
  WriteWhole(listPath, list);
  const std::string insert = BodyContent(list);

  const int count = CountWrittenFiles();
  std::vector<std::string> pages;
  // Entry 0 is not looked at. The names are copied first, so the rewriting below, which goes
  // through OpenOutputFile, does not depend on the list of written files while it runs.
  for (int n = count - 1; n >= 1; --n) {
    const char* written = GetWrittenFile(n);
    if (written && std::strstr(written, ext)) pages.emplace_back(written);
  }
  for (const std::string& page : pages) {
    std::string text;
    if (!ReadWhole(page, text)) continue;
    size_t marker = text.find(kQuickLinkMarker);
    if (marker == std::string::npos) continue;
    size_t lineEnd = text.find('\n', marker);
    // Only the first marker counts, and everything from it to the end of its line goes; the
    // newline stays. Without a newline the rest is empty and the page ends with the inserted list.
    std::string rest = lineEnd == std::string::npos ? std::string() : text.substr(lineEnd);
    WriteWhole(page, text.substr(0, marker) + insert + rest);
  }
}

// ---- Virtual-domain list pages ----

void htmlFile::WriteVDListFrameset(ReportOutput file) {
  // The left frame shows frm_index, the right one the virtual host report. Links in the list reach
  // the right frame through its name, report, so WriteVDListHead and WriteVDListEntry must use the
  // same name.
  WriteHtmlStart(file, true);
  WriteText(file, "<title>");
  Write(file, HtmlText(LangOr(153, "Veltrax Riruzero Virtual Domain Report")));
  WriteText(file, "</title>\n</head>\n\n");
  WriteText(file,
            "<frameset cols=\"205,*\" frameborder=\"1\" framespacing=\"3\" border=\"3\">\n");
  Printf(file,
         "\t<frame src=\"frm_index%s\" name=\"list\" marginwidth=\"0\" marginheight=\"0\" "
         "frameborder=\"0\" alt=\"",
         extension);
  WriteText(file, kFrameNotice);
  WriteText(file, "\">\n");
  const char* name = GetReportFileName(kReportVirtualHosts);
  Printf(file, "\t<frame src=\"%s%s\" name=\"report\" resize>\n", name ? name : "", extension);
  WriteText(file, "</frameset>\n</html>\n");
}

void htmlFile::WriteVDListHead(ReportOutput file) {
  WriteHtmlStart(file);
  WriteText(file, "<title>");
  WriteText(file, "Domains");
  WriteText(file, "</title>\n</head>\n\n");
  WriteBodyTag(file);
  const char* name = GetReportFileName(kReportVirtualHosts);
  Printf(file,
         "<a href=\"%s%s\" target=\"report\"><img src=\"VirtualBanner.gif\" "
         "border=\"0\"></a><hr>\n",
         name ? name : "", extension);
  WriteText(file, "<ol>\n");
}

void htmlFile::WriteVDListEntry(ReportOutput file, int, const char* folder, const char* fileName,
                                DomainStats* d, int16_t flag) {
  if (!d) return;
  // The domain with index 1 on a webcast run stands for the standard reports: it gets its own
  // caption and no list item, and the list is restarted after it.
  const bool webcastStandard = d->index == 1 && d->webcast;
  std::string text = webcastStandard ? HtmlText(LangOr(360, "Standard Reports"))
                                     : HtmlText(ReportDomainName(d));
  const char* item = webcastStandard ? "" : "<li>";
  // The list pages of a run in another format are HTML; the domains'
  // documents keep that format's extension.
  std::string document = fileName ? fileName : "";
  if (vdPagesAsHtml) {
    const char* outName = PathFileName(gSettings.out);
    const char* outDot = outName ? std::strrchr(outName, '.') : nullptr;
    const size_t dot = document.rfind('.');
    // The dot comes along with outDot: daily.htm with an output named report.pdf becomes
    // daily.pdf. If either name has no dot, the document name is kept.
    if (outDot && dot != std::string::npos) document = document.substr(0, dot) + outDot;
  }
  std::string target = HtmlAttribute(folder) + "/" + HtmlAttribute(document.c_str());
  // With flag 1 the link is a file address, so folder has to be an absolute path; otherwise the
  // link is relative to the list page.
  if (flag == 1)
    Write(file, std::string("\t") + item + "<a href=\"file:///" + target +
                    "\" target=\"report\">" + text + "</a><br>\n");
  else
    Write(file, std::string("\t") + item + "<a href=\"" + target + "\" target=\"report\">" + text +
                    "</a><br>\n");
  // Ends the numbered list and begins a new one, so the webcasts count from 1 and the end tag of
  // WriteVDListEnd still has a list to close.
  if (webcastStandard)
    Printf(file,
           "<br>\n\t<i><font color=\"#008080\"><b><small>%s:</small></b></font></i><br>\n</ol>\n"
           "<ol>\n\n",
           LangOr(361, "Webcast Reports"));
}

void htmlFile::WriteVDListEnd(ReportOutput file) {
  WriteText(file, "</ol>\n");
  WriteHtmlEnd(file);
}
