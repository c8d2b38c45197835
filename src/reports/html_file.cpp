/*
 * Writes the HTML form of the reports: page heads and feet, the front page, graph frames and the
 * pictures that pages refer to. The front page file is used twice: WriteFrontPage fills it with a
 * waiting page and rewinds it, and CloseReportFile later empties it, has WriteReportPage write the
 * real content and closes it. That content comes from frame pages, from the summary template or
 * from the built-in body, in this order of choice. The methods share the settings record, the
 * extension set in the constructor and a count of open tables that the frame methods must keep
 * balanced.
 */
#include "reports/html_file.h"

#include "graphics/graph_files.h"
#include "graphics/graph_layout.h"
#include "graphics/standard_plot.h"

#include <cstdarg>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <string>

#include "common/checked_output.h"
#include "common/debuglog.h"
#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/strings.h"
#include "engine/inputs/logprobe.h"
#include "settings/vhost_map.h"
#include "reports/domain_record.h"
#include "reports/html_escape.h"
#include "reports/html_images.h"
#include "engine/lists/report_domain.h"
#include "reports/report_driver.h"
#include "reports/report_state.h"
#include "reports/session_html.h"
#include "reports/templates.h"
#include "settings/analysis_options.h"
#include "settings/settings_record.h"
#include "common/written_files.h"

namespace {

// Indexed by the image format number, so the order of the entries must not change.
const char* const kImageExtensions[] = {".gif", ".jpg", ".png", ".bmp", ".svg"};

// The extension of the graph files as they are written: HTML pages get GIF
// in place of the formats a page cannot show.
const char* GraphImageExtension() {
  // The cast turns a negative format into a very large number, so the one range test sends it to
  // ".gif" as well.
  unsigned f = static_cast<unsigned>(GetEffectiveImageFormat(&gSettings));
  return f < sizeof kImageExtensions / sizeof kImageExtensions[0] ? kImageExtensions[f] : ".gif";
}

// Seconds of a real-time interval: codes up to 15 count minutes, larger
// values are seconds already.
long RefreshSeconds(int code) { return code <= 15 ? code * 60L : code; }

// The path of a picture in the report folder of a domain: per-domain folders
// in runs that write them, passed through the virtual-host path mapping.
std::string PicturePath(DomainStats* domain, const char* name) {
  char joined[2048];
  if (IsMultiDomainRun() && domain) {
    MakeDomainFilePath(domain, name, joined, sizeof joined);
    return joined;
  }
  PathJoin(joined, gSettings.out, name);
  return joined;
}

// The output folder of a domain, ending with '/'.
std::string DomainOutputDir(DomainStats* domain) {
  // Builds the path of a picture with a one-letter name and takes that letter off again, so the
  // folder goes through the same per-domain rules as the pictures in it.
  std::string path = PicturePath(domain, "x");
  path.pop_back();
  return path;
}

}  // namespace

htmlFile::htmlFile() {
  outputType = kFormatHtml;
  outputExtension = GetOutputExtension(&gSettings);
  // Points into outputExtension, so that string must be set first and stay unchanged as long as
  // the pointer is used. The session writer is given the same pointer.
  extension = outputExtension.c_str();
  sessionWriter = new CKHTMLSessionWriter(extension, this);
  // This object is its own graph and help card writer; calls through graphs and helpCards come
  // back here.
  graphs = this;
  helpCards = this;
}

htmlFile::~htmlFile() = default;

std::string htmlFile::FontTag() const {
  if (!gSettings.html_font[0]) return std::string();
  char tag[256];
  snprintf(tag, sizeof tag, "<font face=\"%s\" size=\"%d\">\n", gSettings.html_font,
           gSettings.html_fontsize);
  return tag;
}

const char* htmlFile::NarrowRule() const {
  // The picture is used only at a debug level other than 0, the same condition under which
  // WritePageImages puts it in the folder.
  return GetDebugLevel() ? "<img src=\"blackdot.gif\" width=\"100%\" height=\"5\">" : "<hr>";
}

const char* htmlFile::WideRule() const {
  return GetDebugLevel() ? "<img src=\"blackdot.gif\" width=\"100%\" height=\"10\">" : "<hr>";
}

std::string htmlFile::SiblingPath(const char* path, const char* name) const {
  char folder[1024];
  PathDirPart(path ? path : "", folder);
  // No separator is added between folder and name, so the folder part has to bring its own.
  return std::string(folder) + name + (extension ? extension : "");
}

// ---- Raw text ----

int htmlFile::Printf(ReportOutput file, const char* format, ...) {
  // The text is built in a buffer that belongs to the object and is overwritten by the next call,
  // so no argument may point into it. Texts of open length are joined as strings and go through
  // Write instead.
  va_list args;
  va_start(args, format);
  FormatBounded(printfBuffer, sizeof printfBuffer, format, args);
  va_end(args);
  return WriteText(file, printfBuffer);
}

// ---- Page skeleton ----

void htmlFile::WriteComment(ReportOutput file, const char* text) {
  std::string out = "\n<!-- ";
  AppendCommentText(out, text);
  out += " -->\n\n";
  Write(file, out);
}

// Makes links to "index.html" in the page head point to the front page's real name. With an output
// path ending in "stats.html", each quoted "index.html" in the head becomes "stats.html"; unquoted
// mentions stay as they are.
std::string PageHeadWithFrontPage(const char* head) {
  std::string text = head ? head : "";
  char out[sizeof gSettings.out];
  char path[sizeof gSettings.out + 512];
  snprintf(out, sizeof out, "%s", gSettings.out);
  if (!ExpandPathTokens(out, path, sizeof path)) snprintf(path, sizeof path, "%s", out);
  char* name = const_cast<char*>(PathFileName(path));
  if (!name || !*name) return text;
  const char* dot = strrchr(name, '.');
  // An output name with another extension is taken as its .html counterpart, so "stats.rtf" gives
  // "stats.html". A name without a dot is left alone.
  if (dot && strcasecmp(dot, ".html") != 0 && strcasecmp(dot, ".htm") != 0) ReplaceExtension(path, ".html");
  const std::string front = name;
  if (front == "index.html") return text;
  const std::string from = "\"index.html\"";
  std::string to = "\"";
  to += HtmlAttribute(front.c_str());
  to += '"';
  // The search goes on behind the inserted name, so a replacement is not searched again and the
  // loop ends.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void htmlFile::WritePageHead(DomainStats*, ReportOutput file, const char* title) {
  WriteText(file, kHtmlDoctype);
  WriteText(file, "<html>\n");
  WriteText(file, "<head>\n");
  Printf(file, "%s\n", generatorLine);
  Printf(file, "%s\n", contentTypeLine);
  Printf(file, "%s\n", expiryLine);
  // A null title leaves out the title line and, further down, puts a plain body tag in place of
  // the configured page head.
  if (title) Write(file, "<title>" + HtmlText(title) + "</title>\n");
  WriteText(file, "</head>\n\n");
  WriteCenterTag(file);
  if (title)
    Write(file, PageHeadWithFrontPage(gSettings.htmlhead));
  else
    WriteBodyTag(file);
  OpenQuickLinkColumn(file);
}

void htmlFile::WriteFooter(DomainStats*, ReportOutput file) { WriteText(file, gSettings.htmlfoot); }

void htmlFile::WriteReportEnd(DomainStats*, ReportOutput) {}

void htmlFile::WriteTotalsComment(ReportOutput file, DomainStats* d) {
  if (!d) return;
  char format[128];
  GetLogFormatName(d->formatCode, format, sizeof format);
  WriteText(file, "<!-- \n");
  Printf(file,
         "\tTotal Requests = %ld\n\tTotal Data In = %ld\n\ttime taken = %.02f\n"
         "\tstartTime = %d\n\tlastTime = %d\n\n",
         static_cast<long>(d->hits), static_cast<long>(d->bytesRead), d->processingTime,
         static_cast<int>(d->firstDay), static_cast<int>(d->lastDay));
  // The format name and the host are joined separately because they pass through
  // AppendCommentText, which keeps text such as "-->" from ending the comment early.
  std::string rest = "\tLogformat = ";
  AppendCommentText(rest, format);
  rest += "\n\tHost = ";
  AppendCommentText(rest, ReportDomainName(d));
  rest += "\n\n-->\n";
  Write(file, rest);
}

void htmlFile::WriteRefreshMeta(ReportOutput file) {
  if (gSettings.realtimeinterval < 1) return;
  std::string name = HtmlAttribute(PathFileName(gSettings.out));
  // The interval goes through RefreshSeconds: a setting of 5 reloads after 300 seconds, a setting
  // of 30 after 30.
  Printf(file, "<head><meta http-equiv=\"refresh\" content=\"%ld; url=%s\"></head>",
         RefreshSeconds(gSettings.realtimeinterval), name.c_str());
}

// CKHelpCard::Write asks this first and writes nothing for a writer that answers 0.
int htmlFile::HasHelpCards() { return 1; }

// Puts up a page that reloads itself every 2 seconds, so a browser opened during the run moves on
// to the finished report once CloseReportFile has replaced it.
void htmlFile::WriteFrontPage(DomainStats* domain, ReportOutput file, const char*, int) {
  // The shade pictures belong to the graph frames, which are left out under corporate_look.
  if (!gSettings.corporate_look) {
    StandardPlot plot;
    plot.WriteShadeImages(domain);
  }
  WriteText(file, kHtmlDoctype);
  Printf(file, "<html><head>%s<title>Summary Report</title>", contentTypeLine);
  Printf(file, "<head><meta http-equiv=\"refresh\" content=\"%ld\"></head><br><br><br><br>", 2L);
  if (gSettings.AnalysisMode == kAnalysisModeStreaming)
    WriteText(file,
              "<center><i><h2>Generating Streaming Reports<br><br>Please "
              "wait....</h2></i></center></html>");
  else
    WriteText(file,
              "<center><i><h2>Generating Reports<br><br>Please wait....</h2></i></center></html>");
  WriteText(file, "<br><br></html>");
  if (FILE* f = file.file()) {
    // The flush brings the waiting page to the disk while the reports are still being made; the
    // rewind makes later writing start at the top of the file.
    fflush(f);
    fseek(f, 0, SEEK_SET);
  }
  // The graphs the summary template shows as thumbnails are saved with them.
  TemplatePreScan(domain);
}

void htmlFile::CloseReportFile(DomainStats* domain, ReportOutput file, const char* path,
                               int logCount) {
  // The front page replaces the waiting page: empty the file first so that
  // no tail of the waiting page is left behind.
  if (FILE* f = file.file()) {
    fflush(f);
    // When the file cannot be emptied this is only logged, and the page is written all the same.
    if (fseek(f, 0, SEEK_SET) == 0 && TruncateOutputFile(f) != 0)
      DebugPrintf("Front page: cannot empty %s", path ? path : "");
  }
  WriteReportPage(domain, file, path, logCount);
  // The file is closed here, so the caller must not write to it afterwards.
  CloseReportOutput(file);
}

void htmlFile::WriteReportPage(DomainStats* domain, ReportOutput file, const char* path,
                               int logCount) {
  // Comes before the choice of layout, so the pictures are there for all three kinds of page.
  WritePageImages(domain);
  if (gSettings.html_frames) {
    WriteFramePages(domain, file, path, logCount);
    return;
  }
  // A result above 0 means that the template has supplied the page; otherwise the built-in body
  // below is written.
  if (ExpandSummaryTemplate(domain, file, path, logCount) > 0) {
    if (gSettings.html_quickindex) SpliceQuickLinks(domain, path, extension);
    return;
  }
  WriteReportPageBody(domain, file, path, logCount);
  WriteContentsList(domain, file, domain ? domain->days : 0, 620, kLinksBoxed);
  WriteFooter(domain, file);
  // SpliceQuickLinks is given the path and not the open file, so the text still held in the buffer
  // has to be out before it runs.
  FlushReportOutput(file);
  if (gSettings.html_quickindex) SpliceQuickLinks(domain, path, extension);
}

void htmlFile::WritePageImages(DomainStats* domain) {
  if (GetDebugLevel() != 0) {
    std::string path = PicturePath(domain, "blackdot.gif");
    WriteReportPicture("blackdot.gif", path.c_str());
  }
  // Only a page head that names this picture needs it in the report folder.
  if (std::strstr(gSettings.htmlhead, "Veltrax.gif")) {
    std::string path = PicturePath(domain, "Veltrax.gif");
    FILE* existing = fopen(HeldOutputPath(path).c_str(), "rb");
    // Stays 0 when the picture is missing, empty or cannot be measured, and each of these cases
    // leads to a new copy. A picture that has content is kept and only entered in the list of
    // written files.
    long size = 0;
    if (existing) {
      if (fseek(existing, 0, SEEK_END) == 0) size = ftell(existing);
      fclose(existing);
    }
    if (size > 0)
      AddWrittenFile(path.c_str());
    else
      WriteReportPicture("Veltrax.gif", path.c_str());
  }
}

void htmlFile::WriteIconFiles(DomainStats* domain) {
  static const char* const kIcons[] = {"Top.gif", "Help.gif", "OverviewIcon.gif", "GraphIcon.gif",
                                       "TableIcon.gif"};
  // The folder already ends with '/', so the icon names are added directly.
  std::string folder = DomainOutputDir(domain);
  for (const char* icon : kIcons) WriteReportPicture(icon, (folder + icon).c_str());
}

// ---- Graph frames ----

void htmlFile::BeginGraphFrame(ReportOutput file) {
  // The end methods test the same setting, so it must not change between the start and the end of
  // a frame; otherwise the table tags and openTables no longer match.
  if (gSettings.corporate_look) return;
  ++openTables;
  WriteText(file, "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n<tr>\n\t<td>\n");
}

// Closes the graph's cell and adds the shadow around it: a strip on the right as high as the
// graph, then a second row with a strip as wide as the graph and a square corner piece. For a
// graph of 620 by 310 the right strip is 310 high and the lower one 620 wide.
void htmlFile::EndGraphFrame(ReportOutput file, int width, int height) {
  if (gSettings.corporate_look) return;
  const char* ext = GraphImageExtension();
  const int s = kHtmlShadeSize;
  Printf(file, "</td>\n\t<td><img src=\"rshad%s\" width=\"%d\" height=\"%d\"></td>\n</tr>\n", ext,
         s, height);
  Printf(file, "<tr>\n\t<td><img src=\"bshad%s\" width=\"%d\" height=\"%d\"></td>\n", ext, width,
         s);
  Printf(file, "\t<td><img src=\"cshad%s\" height=\"%d\" width=\"%d\"></td>\n</tr></table>\n\n",
         ext, s, s);
  --openTables;
}

// For content whose size is not known in pixels: the strips stretch to 100 percent of their cells,
// and only their thickness and the corner are fixed.
void htmlFile::EndGraphFrameFull(ReportOutput file) {
  if (gSettings.corporate_look) return;
  const char* ext = GraphImageExtension();
  const int s = kHtmlShadeSize;
  Printf(file,
         "</td>\n\t<td height=\"100%%\"><img src=\"rshad%s\" width=\"%d\" "
         "height=\"100%%\"></td>\n</tr>\n",
         ext, s);
  Printf(file, "<tr>\n\t<td><img src=\"bshad%s\" width=\"100%%\" height=\"%d\"></td>\n", ext, s);
  Printf(file, "\t<td><img src=\"cshad%s\" height=\"%d\" width=\"%d\"></td>\n</tr></table>\n\n",
         ext, s, s);
  --openTables;
}

void htmlFile::WriteGraphImage(DomainStats*, ReportOutput file, const char* fileName,
                               const char* keyLabel, int graphFlag, int sorting) {
  // An empty label counts as no graph, since it also supplies the alternative text.
  if (!graphFlag || !fileName || !*fileName || !keyLabel || !*keyLabel) return;
  // The list pages of a run in another format show the graph in the type
  // that format draws it in (PNG beside RTF, GIF beside the others).
  const int listType = GraphFileType(gSettings.imageformat, -1);
  // The first case is for runs whose own pages are HTML. Otherwise the file type decides, and a
  // negative one falls back to ".gif".
  const char* ext = !vdPagesAsHtml ? GraphImageExtension() : listType < 0 ? ".gif" : ImageTypeExtension(listType);
  // The sort code -2 selects the session graphs, whose files carry this prefix: "Days" becomes
  // "SessionsDays" plus the extension.
  const char* prefix = sorting == -2 ? "Sessions" : "";
  if (gSettings.shadow) BeginGraphFrame(file);
  std::string src = HtmlAttribute((std::string(prefix) + fileName + ext).c_str());
  Write(file, "<img src=\"" + src + "\" alt=\"" + HtmlAttribute(keyLabel) + " Graph\">");
  if (gSettings.shadow) {
    // A file name that contains "World" gets a frame of 620 by 310 whatever graph size is set.
    if (std::strstr(fileName, "World"))
      EndGraphFrame(file, 620, 310);
    else
      EndGraphFrame(file, GetGraphWidth(), GetGraphHeight());
  }
}

// ---- Search engine logos ----

const char* htmlFile::GetSearchEngineLogo(const char* engine, char* out, size_t outSize) {
  // The first keyword found anywhere in the engine name decides, in any letter case. A longer
  // keyword therefore has to stand above a shorter one that it contains, or it would never be
  // reached.
  static const struct {
    const char* keyword;
    const char* logo;
  } kLogos[] = {
      {"altavista", "http://www.altavista.com/static/i/logo.gif"},
      {"google", "http://www.google.com/images/logo.gif"},
      {"yahoo", "http://us.i1.yimg.com/us.yimg.com/i/yahoo.gif"},
      {"lycos", "http://www.lycos.com/images/lycos_logo.gif"},
      {"webcrawler", "http://www.webcrawler.com/images/logo.gif"},
      {"infoseek", "http://www.infoseek.com/images/logo.gif"},
      {"excite", "http://www.excite.com/images/logo.gif"},
      {"hotbot", "http://www.hotbot.com/images/logo.gif"},
      {"anzwers", "http://www.anzwers.com/images/logo.gif"},
      {"aolsearch", "http://search.aol.com/images/logo.gif"},
      {"netfind", "http://search.aol.com/images/logo.gif"},
      {"aol", "http://search.aol.com/images/logo.gif"},
      {"freeserve", "http://www.freeserve.com/images/logo.gif"},
      {"search.cnet", "http://www.search.com/images/logo.gif"},
      {"metacrawler", "http://www.metacrawler.com/images/logo.gif"},
      {"cyber411", "http://www.cyber411.com/images/logo.gif"},
      {"northernlight", "http://www.northernlight.com/images/logo.gif"},
      {"alltheweb", "http://www.alltheweb.com/images/logo.gif"},
      {"looksmart", "http://www.looksmart.com/images/logo.gif"},
      {"evreka", "http://www.evreka.com/images/logo.gif"},
      {"infind", "http://www.infind.com/images/logo.gif"},
      {"goto", "http://www.goto.com/images/logo.gif"},
      {"overture", "http://www.overture.com/images/logo.gif"},
      {"thunderstone", "http://www.thunderstone.com/images/logo.gif"},
      {"mamma", "http://www.mamma.com/images/logo.gif"},
      {"smallbizsearch", "http://www.smallbizsearch.com/images/logo.gif"},
  };
  if (!engine) return nullptr;
  for (const auto& entry : kLogos) {
    if (!StrFindNoCase(engine, entry.keyword)) continue;
    // The image tag is written only when the caller gives a buffer, and is cut to its size. The
    // address is returned either way; without a match the buffer stays untouched and the result is
    // null.
    if (out && outSize) snprintf(out, outSize, "<center><img src=\"%s\"></center>\n", entry.logo);
    return entry.logo;
  }
  return nullptr;
}
