/*
 * Writes reports as RTF and joins the separate part files into one document. The rtfFile methods
 * turn cells, rows and links into RTF code, with text passing through RtfText and colours through
 * ClosestRtfColor, whose indexes fit the colour table in RtfDocumentHead. A graph is first written
 * as a comment that names its image. When the report file is closed, AssembleRtfReport appends the
 * body of each part, EmbedRtfImage puts the pictures in after their comments, and the joined files
 * are deleted. The markers and the footer's last bytes are a contract between the writing and the
 * joining side.
 */
#include "reports/rtf_file.h"

#include <cstring>
#include <strings.h>
#include <ctime>
#include <string>
#include <vector>

#include "common/checked_output.h"
#include "common/debuglog.h"
#include "common/numbers.h"
#include "common/paths.h"
#include "common/status.h"
#include "common/utf8.h"
#include "reports/html_escape.h"
#include "reports/report_driver.h"
#include "reports/session_rtf.h"
#include "settings/entities.h"
#include "settings/settings_record.h"
#include "common/written_files.h"

namespace {

constexpr int kRtfColourCount = 256;
// The right edge less the 500 of the first column and the 2000 of extra heading width, 10440 - 500
// - 2000. WriteRowDefinition depends on this to keep the inner edges left of the last one.
constexpr int kRowWidth = 7940;
constexpr int kRowRightEdge = 10440;
// Graph size of the RTF format in pixels; the picture goal is in twips / 10.
constexpr int kRtfGraphWidth = 732;
constexpr int kRtfGraphHeight = 400;
constexpr size_t kRtfPathSize = 1024;

// The end-of-colour-table comment: a part's body starts here.
constexpr const char kPartBodyMark[] = "{\\comment";
// The graph marker as WriteComment writes it. Log text cannot produce it,
// since its braces and backslashes are escaped.
constexpr const char kImageMark[] = "{\\comment !!!! IMGSRC=";

// Index 0 is black, 1 to 216 are the six-level colour cube from white down to black, 217 to 232
// are greys in steps of 16, and the rest is black. A cube colour sits at 1 + 36r + 6g + b, counted
// in positions of levels: 0xFFCC00 has the positions 0, 1 and 5 and so index 12.
struct ColourTable {
  int32_t rgb[kRtfColourCount];
  ColourTable() {
    static const int levels[6] = {255, 204, 153, 102, 51, 0};
    rgb[0] = 0;
    int i = 1;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) rgb[i++] = (levels[r] << 16) | (levels[g] << 8) | levels[b];
    for (int k = 0; k < 16; ++k) rgb[i++] = (k * 16) * 0x010101;
    while (i < kRtfColourCount) rgb[i++] = 0;
  }
};

const ColourTable& Colours() {
  static const ColourTable table;
  return table;
}

std::string Num(long value) { return std::to_string(value); }

std::string Grouped(int64_t value) {
  char text[kNumberTextSize];
  FormatInt64Grouped(value, text);
  return text;
}

// A link target for a field instruction, or "" when it is not plainly safe:
// quotes, backslashes, blanks and control bytes are %-encoded so that the
// target can neither end the quoted argument nor add a field switch.
std::string FieldTarget(const char* url) {
  if (!url || !url[0] || !IsSafeLinkTarget(url)) return std::string();
  std::string out;
  for (const char* p = url; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= ' ' || c == '"' || c == '\\' || c == 0x7F) {
      // Four bytes hold the percent sign, two hex digits and the closing zero; a blank becomes
      // %20. Bytes above 0x7F are copied and left to RtfText.
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return RtfText(out.c_str());
}

// The target goes in as it is, so it must come from FieldTarget, while the text is escaped here.
// Colour 169 is 0x3333FF in the table above. WriteNumberedLinkAlt cuts off the first character, so
// the result must begin with its opening brace.
std::string Field(const std::string& target, const char* text) {
  return "{\\field\\fldedit{\\*\\fldinst {\\f1\\cf1  HYPERLINK \"" + target +
         "\" }}{\\fldrslt {\\cs15\\b\\f1\\ul\\cf169 " + RtfText(text) + "}}}";
}

// A small generator of its own, so that the C library's sequence (which
// the sorts use) is left alone.
uint32_t NextRandom() {
  // The lowest bit is set because a shift-and-xor generator that starts at zero stays at zero.
  static uint32_t state = static_cast<uint32_t>(time(nullptr)) | 1u;
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state & 0x7FFF;
}

// A plain file name: not empty, no separator, not "." or "..".
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

// Appends to out and fails only if the file cannot be opened. An empty file also gives true, which
// is why the joining tests for empty text as well.
bool ReadWholeFile(const char* path, std::string& out) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return true;
}

void Put(FILE* file, const char* data, size_t n) {
  if (n) fwrite(data, 1, n, file);
}

}  // namespace

std::string RtfText(const char* text) {
  std::string decoded = text ? text : "";
  // Entities are decoded before the escaping, so a brace or backslash that comes out of one is
  // escaped like any other.
  if (decoded.find('&') != std::string::npos) {
    InitEntityMaps();
    DecodeEntitiesInString(decoded);
  }
  std::string out;
  out.reserve(decoded.size() + 8);
  for (size_t i = 0; i < decoded.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(decoded[i]);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (size_t n = c > 0x7F ? Utf8CharLength(decoded.data() + i, decoded.size() - i) : 0) {
      // RTF is 7-bit: a character above 127 goes as \uN (signed 16 bits,
      // two of them for a character past U+FFFF) with '?' for old readers.
      const uint32_t cp = Utf8Decode(decoded.data() + i, n);
      auto unit = [&out](uint32_t u) {
        char code[16];
        snprintf(code, sizeof code, "\\u%d?", static_cast<int>(static_cast<int16_t>(u)));
        out += code;
      };
      if (cp > 0xFFFF) {
        unit(0xD800 + ((cp - 0x10000) >> 10));
        unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        unit(cp);
      }
      // The loop adds the last step itself, so only the other bytes of the character are skipped
      // here.
      i += n - 1;
    } else if (c < 0x20 || c >= 0x7F) {
      // A control byte or one of no UTF-8 character from a log is shown,
      // never passed on.
      char hex[8];
      // The doubled backslash is an RTF escape, so a line feed is displayed as \x0a. Line feeds
      // and tabs are treated this way too, which keeps the result on one line.
      snprintf(hex, sizeof hex, "\\\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int32_t RtfColorEntry(int index) {
  // An index outside the table gives black instead of a read past its end.
  if (index < 0 || index >= kRtfColourCount) return 0;
  return Colours().rgb[index];
}

// Finds the table entry with the least weighted distance. 0xAAAAAA, for example, lies between the
// greys 0xA0 and 0xB0 and is nearer to the second, so the result is 217 + 11 = 228.
int ClosestRtfColor(int32_t colour) {
  const int r1 = (colour >> 16) & 0xFF, g1 = (colour >> 8) & 0xFF, b1 = colour & 0xFF;
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < kRtfColourCount; ++i) {
    const int32_t c = Colours().rgb[i];
    const int r2 = (c >> 16) & 0xFF, g2 = (c >> 8) & 0xFF, b2 = c & 0xFF;
    const long m = (r1 + r2) / 2;
    const long dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
    // The mean red m shifts the weight: the redder the two colours, the more a difference in red
    // counts and the less one in blue. Green has the fixed weight 4.
    const long distance = ((dr * dr * (m + 512)) >> 8) + 4 * dg * dg + (((767 - m) * db * db) >> 8);
    // An equal distance does not replace the earlier find. Black therefore gives 0, and the black
    // filler from 233 on, which the document's colour table does not list, is never returned.
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// Built on first use and shared afterwards. The group opened by {\rtf1 is left open for the body,
// and the closing comment must remain the first {\comment in the text, because the joining looks
// for it.
const std::string& RtfDocumentHead() {
  static const std::string head = [] {
    std::string h = "{\\rtf1\\ansi\\deff0\\deftab720";
    h += "{\\fonttbl{\\f0\\fnil\\charset0 Arial;}}";
    h += "\\paperw12240\\paperh15840\\margl1200\\margr600\\margt840\\margb840\n";
    h += "{\\colortbl";
    h += "\\red0\\green0\\blue0;";
    auto entry = [&h](int index, int i) {
      const int32_t c = RtfColorEntry(index);
      h += "\\red" + Num((c >> 16) & 0xFF) + "\\green" + Num((c >> 8) & 0xFF) + "\\blue" +
           Num(c & 0xFF) + ";";
      if (i != 0 && i % 6 == 0) h += "\n";
    };
    // After the black entry written above, the order must follow ColourTable exactly: RTF counts
    // colours by their position, and the cells use the table's indexes.
    for (int i = 0; i < 216; ++i) entry(1 + i, i);
    for (int i = 0; i < 16; ++i) entry(217 + i, i);
    h += "}\n{\\comment !END_OF_COLOR_TABLE!}\n";
    return h;
  }();
  return head;
}

// ---- The writer ----

rtfFile::rtfFile() {
  outputType = kFormatRtf;
  // With the dot, so that parts and listings are named "Hourly.rtf" and the
  // joining finds them.
  extension = ".rtf";
  linkCount = 0;
  // Takes the extension, so that has to be set first.
  sessionWriter = new CKRTFSessionWriter(extension, this);
  // The writer serves as its own graph object.
  graphs = this;
}

rtfFile::~rtfFile() = default;

void rtfFile::CloseReportFile(DomainStats*, ReportOutput file, const char* path, int) {
  ShowStatus("Building RTF report...");
  // Must come before the file is closed, since the parts are appended to it.
  IncludePartFiles(file, path);
  if (path) AddWrittenFile(path);
  CloseReportOutput(file);
}

void rtfFile::WriteComment(ReportOutput file, const char* text) {
  // WriteGraphImage uses this to write its marker, so the opening up to the exclamation marks and
  // the blank must agree with kImageMark. With other wording the joining would find no images.
  Write(file, "\n{\\comment !!!! " + RtfText(text) + " }\n");
}

void rtfFile::BeginRow(ReportOutput file, int32_t colour, int cells) {
  Write(file, "{ ");
  // Zero cells means that the caller writes the cell edges itself, as WriteLabelValue does. The
  // group opened above is closed by EndRow.
  if (cells != 0) WriteRowDefinition(file, colour, cells);
}

void rtfFile::EndRow(ReportOutput file) { Write(file, "\\row}\n\n"); }

void rtfFile::BeginTable(ReportOutput file, int) {
  // Leaves one group open, which EndTable closes.
  Write(file, " \\par { \\pard \\trowd\\trgaph0\\trleft0\n");
}

void rtfFile::BeginTableSpacing(ReportOutput file, int width, int) { BeginTable(file, width); }

void rtfFile::EndTable(ReportOutput file) { Write(file, "}\n\n"); }

void rtfFile::WriteCaption(ReportOutput file, int, int, const char* text) {
  BeginLeftCell(file);
  Write(file, "{\\fs18\\qc\\b " + RtfText(text) + " \\par }");
  EndCell(file);
}

void rtfFile::WriteHeaderCell(ReportOutput file, const char* text, int) {
  WriteRawCell(file, "\\fs18\\b " + RtfText(text));
}

void rtfFile::WritePageHead(DomainStats*, ReportOutput file, const char* title) {
  Write(file, RtfDocumentHead());
  Write(file, "{\\plain\\f0\\fs20\\cf0\\n");
  Write(file, "\n \\par \\qc\\widctlpar\\adjustright \\cbpat0 \\f4\\cgrid{\\b\\cf" +
                  Num(ClosestRtfColor(0xAAAAAA)) + "\\fs32 " + RtfText(title) +
                  " \\par } }\\pard \n");
}

void rtfFile::WriteGraphImage(DomainStats*, ReportOutput file, const char* fileName,
                              const char* keyLabel, int graphFlag, int) {
  if (!graphFlag || !fileName || !keyLabel) return;
  Write(file, " \\par {\\qc\\b } \\par \\par \n");
  // Only a note of the image name goes into the part; the picture data replaces nothing and is
  // added behind this comment during the joining.
  WriteComment(file, ("IMGSRC=" + std::string(fileName) + ".png").c_str());
  Write(file, " \\par {\\qc\\b } \\par \\par \n");
}

void rtfFile::WriteFooter(DomainStats*, ReportOutput file) {
  // The joining cuts the last six bytes, two blanks, two braces and two line feeds, from the front
  // page and from each part. A change to this ending has to be made there too.
  Write(file, "{ \\par \\pagebb{\\b \\par }}       }}\n\n");
}

void rtfFile::WriteReportEnd(DomainStats*, ReportOutput) {}

void rtfFile::WriteLabelLink(ReportOutput file, const char* text, const char*, int) {
  Write(file, "{\\fs17\\b " + RtfText(text) + " \\par }\n");
}

void rtfFile::WriteLabelValue(ReportOutput file, const char* label, const char* value,
                              int32_t colour, int) {
  BeginRow(file, colour, 0);
  const std::string index = Num(ClosestRtfColor(colour));
  char edge[32];
  // Two edges for the two cells written below; the number of \cellx entries has to equal the
  // number of cells in the row.
  for (long x : {6420L, 10440L}) {
    snprintf(edge, sizeof edge, "%04ld", x);
    Write(file, "\\clbrdrt\\clbrdrb\\clbrdrl\\clbrdrr\\brdrw0\\clcbpat" + index + "\\cellx" +
                    edge + "\n");
  }
  WriteCellText(file, label);
  WriteCellText(file, value);
  EndRow(file);
}

void rtfFile::WriteLayoutSubtitle(ReportOutput file, const char* text) {
  WriteLineBreaks(file, 2);
  WriteBoldLine(file, text);
}

void rtfFile::IncludePartFiles(ReportOutput file, const char* reportPath) {
  AssembleRtfReport(this, file, reportPath);
}

void rtfFile::BeginLeftCell(ReportOutput file) {
  Write(file, "\\intbl \\sb0\\sl\\sa0 \\plain\\f0\\fs16\\cf0 ");
}

void rtfFile::EndCell(ReportOutput file) {
  // The first numbered link of a cell opens a group around all its links, and this closes it. The
  // count returns to zero so that the next cell starts without one.
  if (linkCount != 0) Write(file, " } ");
  linkCount = 0;
  Write(file, " \\cell\n");
  FlushReportOutput(file);
}

// Expects finished RTF and escapes nothing, so plain text has to go through WriteCellText or
// RtfText first.
void rtfFile::WriteRawCell(ReportOutput file, const std::string& rtf) {
  BeginLeftCell(file);
  Write(file, " " + rtf);
  EndCell(file);
}

void rtfFile::WriteCellText(ReportOutput file, const char* text) {
  WriteRawCell(file, RtfText(text));
}

void rtfFile::WriteTextCell(ReportOutput file, int, int32_t, const char* text) {
  WriteCellText(file, text);
}

void rtfFile::WriteRightTextCell(ReportOutput file, int, int32_t, const char* text) {
  WriteCellText(file, text);
}

void rtfFile::WriteLineBreaks(ReportOutput file, int count) {
  for (int i = 0; i < count; ++i) Write(file, " \\par \n");
}

void rtfFile::WriteBoldLine(ReportOutput file, const char* text) {
  Write(file, "\\b " + RtfText(text) + " \\b0 \\par \n");
}

void rtfFile::WriteHeaderText(ReportOutput file, const char* text) {
  Write(file, RtfText(text) + " \\par \n");
}

void rtfFile::WriteNumberCell(ReportOutput file, int64_t number) {
  WriteRawCell(file, Grouped(number));
}

void rtfFile::WriteRealCell(ReportOutput file, double value) {
  char text[kNumberTextSize];
  FormatRealGrouped(value, text);
  WriteRawCell(file, text);
}

// The target is dropped and the text becomes an ordinary cell, as in WriteAnchorLinkCell below.
void rtfFile::WriteInternalLinkCell(ReportOutput file, int span, int32_t colour, const char*,
                                    const char* text) {
  WriteTextCell(file, span, colour, text);
}

void rtfFile::WriteAnchorLinkCell(ReportOutput file, int span, int32_t colour, const char*,
                                  const char* text) {
  WriteTextCell(file, span, colour, text);
}

void rtfFile::WriteNumberedLink(ReportOutput file, int number, const char*, const char* text) {
  Write(file, std::string("{") + Num(number) + ". \\uldb " + RtfText(text) + " }");
}

void rtfFile::WriteNumberedLinkAlt(ReportOutput file, int number, const char* link,
                                   const char* text) {
  // The first link opens the group that EndCell closes; later ones start a new paragraph inside
  // it.
  Write(file, linkCount ? " \\par " : "{");
  const std::string target = FieldTarget(link);
  // With a target, the field's own opening brace is cut off by substr(1), because the brace before
  // the number takes its place and the field's last brace closes it. Without a target the number
  // and text stay plain.
  if (target.empty())
    Write(file, "{ " + Num(number) + ". " + RtfText(text) + "}");
  else
    Write(file, "{ " + Num(number) + ". " + Field(target, text).substr(1));
  ++linkCount;
}

void rtfFile::WriteLinkCell(ReportOutput file, int, int32_t, const char* link, const char* text) {
  // A link that starts with # points inside a page, so the shown text is tried as the target
  // instead. If that is refused too, the cell holds the text alone.
  const std::string target = FieldTarget(link && link[0] == '#' ? text : link);
  WriteRawCell(file, target.empty() ? RtfText(text) : Field(target, text));
}

void rtfFile::WriteRowDefinition(ReportOutput file, int32_t colour, int cells) {
  if (cells <= 0) return;
  // The first column ends at 500 and the others share kRowWidth. Five cells give a step of 1985
  // and the edges 500, 2485, 4470, 6455 and 10440. The test for two or more cells avoids a
  // division by zero.
  const long step = cells >= 2 ? kRowWidth / (cells - 1) : kRowWidth;
  const std::string index = Num(ClosestRtfColor(colour));
  char edge[32];
  auto cell = [&](long x) {
    snprintf(edge, sizeof edge, "%04ld", x);
    Write(file, "\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\clbrdrl\\brdrs\\clbrdrr\\brdrs\\brdrw0\\clcbpat" +
                    index + "\\cellx" + edge + "\n");
  };
  long x = 0;
  for (int i = 1; i < cells; ++i) {
    // Widens the second column alone; the later edges move along with it. Five cells then end at
    // 500, 4485, 6470, 8455 and 10440.
    if (i == 2 && gSettings.headingonleft) x += 2000;
    x += i == 1 ? 500 : step;
    cell(x);
  }
  cell(kRowRightEdge);
}

// ---- Joining ----

void EmbedRtfImage(ReportOutput output, const char* reportPath, const char* nameText) {
  // Images are joined into a report file only.
  FILE* file = output.file();
  if (!file || !nameText) return;
  std::string name(nameText);
  // The name arrives with the end of its comment attached, so it is cut at the first blank, brace
  // or line end.
  const size_t end = name.find_first_of(" }\n\r\t");
  if (end != std::string::npos) name.resize(end);
  // Only an image beside the report: a name from the part is never a path.
  if (!IsPlainFileName(name)) {
    DebugPrintf("RTF: image name refused %s", name.c_str());
    return;
  }
  char folder[kRtfPathSize];
  PathDirPart(reportPath ? reportPath : "", folder);
  char path[kRtfPathSize * 2];
  snprintf(path, sizeof path, "%s%s", folder, name.c_str());
  // If the image cannot be opened, the document keeps the comment and goes on without a picture.
  FILE* image = fopen(HeldOutputPath(path).c_str(), "rb");
  if (!image) return;
  DebugPrintf("RTF: including image %s", path);
  char head[256];
  // The products wrap at 32 bits, which is well defined for unsigned values; they serve as picture
  // identifiers.
  const uint32_t tag = NextRandom() * 10000000u;
  const uint32_t u[4] = {NextRandom() * 10000000u, NextRandom() * 10000000u,
                         NextRandom() * 10000000u, NextRandom() * 10000000u};
  snprintf(head, sizeof head,
           "{\\pict\\picscalex95\\picscaley95\\picwgoal%d\\pichgoal%d\\pngblip\\bliptag%d"
           "{\\*\\blipuid\n%08x%08x%08x%08x}",
           kRtfGraphWidth * 10, kRtfGraphHeight * 10, static_cast<int32_t>(tag), u[0], u[1], u[2],
           u[3]);
  fputs(head, file);
  static const char digits[] = "0123456789abcdef";
  unsigned char buf[4096];
  // Two hex digits for each byte, plus a line feed after every 40 bytes: a block of 4096 holds at
  // most 103 of those, within the 128 spare places.
  char line[4096 * 2 + 128];
  size_t n;
  long count = 0;
  while ((n = fread(buf, 1, sizeof buf, image)) > 0) {
    size_t used = 0;
    for (size_t i = 0; i < n; ++i) {
      line[used++] = digits[buf[i] >> 4];
      line[used++] = digits[buf[i] & 15];
      // The count runs on across blocks, so the lines keep their 80 digits where one block ends
      // and the next begins.
      if (++count % 40 == 0) line[used++] = '\n';
    }
    Put(file, line, used);
  }
  fputs("}\n", file);
  fclose(image);
  RemoveOutputFile(path);
  DebugPrintf("RTF: deleting image %s", path);
}

void AssembleRtfReport(baseFile* writer, ReportOutput output, const char* reportPath) {
  // The parts are joined into a report file only.
  FILE* file = output.file();
  if (!file) return;
  // Drop the front page footer's closing "  }}\n\n".
  fflush(file);
  // Later writes start on top of these six bytes. The text that follows is longer than that, so
  // nothing of the old ending remains.
  if (ftell(file) >= 6) fseek(file, -6, SEEK_CUR);

  // The parts are the entries recorded after the report file; older
  // entries (an earlier domain's report) are never parts of this one.
  int first = CountWrittenFiles();
  for (int n = 1; n <= CountWrittenFiles(); ++n) {
    const char* p = GetWrittenFile(n);
    if (p && reportPath && strcasecmp(p, reportPath) == 0) {
      // Lower numbers are newer entries. With Pages.rtf at 1, Hourly.rtf at 2 and the report at 3,
      // first becomes 2. If the report is not in the list, all entries are considered.
      first = n - 1;
      break;
    }
  }
  // The names are copied before any part is joined, because the joining removes entries from the
  // list that is being read.
  std::vector<std::string> parts;
  // Counting down goes from the oldest part to the newest, so the document keeps the order in
  // which the parts were recorded.
  for (int n = first; n >= 1; --n) {
    const char* p = GetWrittenFile(n);
    if (!p || !strstr(p, ".rtf")) continue;
    if (reportPath && strcasecmp(p, reportPath) == 0) continue;
    parts.push_back(p);
  }

  int position = 0;
  for (const std::string& part : parts) {
    ++position;
    std::string text;
    if (!ReadWholeFile(HeldOutputPath(part).c_str(), text) || text.empty()) continue;
    DebugPrintf("RTF: including file %d %s", position, part.c_str());
    // The image search ends a marker at a line feed, so carriage returns are turned into one. The
    // length stays the same.
    for (char& c : text)
      if (c == '\r') c = '\n';
    size_t at = text.find(kPartBodyMark);
    if (at == std::string::npos) {
      // Not a part of ours: left in place rather than joined headless.
      DebugPrintf("RTF: no document body in %s", part.c_str());
      continue;
    }
    // Leaves out the part's own footer ending, so its braces cannot close the joined document
    // early. If fewer than six bytes follow the mark, stop equals at and nothing is copied.
    const size_t stop = text.size() >= at + 6 ? text.size() - 6 : at;
    while (at < stop) {
      size_t mark = text.find(kImageMark, at);
      if (mark == std::string::npos || mark >= stop) break;
      size_t lineEnd = text.find('\n', mark);
      if (lineEnd == std::string::npos || lineEnd > stop) lineEnd = stop;
      // The marker comment itself is copied too, and the picture follows it.
      Put(file, text.data() + at, lineEnd - at);
      const size_t nameAt = mark + sizeof kImageMark - 1;
      EmbedRtfImage(file, reportPath, text.substr(nameAt, lineEnd - nameAt).c_str());
      // Continues at the line feed behind the marker. This lies past the old position, so the loop
      // always moves forward.
      at = lineEnd;
    }
    if (stop > at) Put(file, text.data() + at, stop - at);
    RemoveOutputFile(part);
    // The entry goes together with the file, so the list does not name a part that has been
    // joined.
    RemoveWrittenFile(part.c_str());
    DebugPrintf("RTF: deleting file %s", part.c_str());
  }

  fputs(" \r\n", file);
  // The writer may be null; the document is then closed without this comment.
  if (writer) writer->WriteComment(file, "END OF REPORT");
  // One brace closes the document: the page head's group is closed in the head.
  fputs("{ \\par \\pagebb {\\b \\par }} \\par {\\comment ! THE END !}\n}\n", file);
  DebugPrintf("RTF: writing footer");
  StartWrittenFileList();
}
