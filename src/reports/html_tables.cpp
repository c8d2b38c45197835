// Tables, rows, cells and the page layout table of the HTML writer.
#include <cstring>
#include <string>

#include "common/numbers.h"
#include "graphics/graph_layout.h"
#include "common/wildcard.h"
#include "reports/html_escape.h"
#include "reports/html_file.h"
#include "settings/lang_strings.h"
#include "settings/settings_record.h"

namespace {

// " bgcolor=..." of a cell, nothing for -1.
std::string Colour(int32_t colour, bool hash) {
  if (colour == -1) return std::string();
  char text[32];
  // The mask keeps the low 24 bits, so a negative value still prints six digits: 255 gives
  // "0000ff" and -2 gives "fffffe". Only the value is returned; the attribute name and its quotes
  // are up to the caller.
  snprintf(text, sizeof text, hash ? "#%06lx" : "%06lx",
           static_cast<unsigned long>(colour) & 0xFFFFFFUL);
  return text;
}

// Gives the bare number, or "" for one column or fewer. The callers test for more than 1
// themselves before writing the attribute, so an empty colspan is not written.
std::string Span(int columns) {
  if (columns <= 1) return std::string();
  char text[32];
  snprintf(text, sizeof text, "%d", columns);
  return text;
}

// The readable, escaped text of a name from the logs.
std::string Readable(const char* text) { return HtmlText(UrlDecodeForDisplay(text).c_str()); }

// An opening <a> for a link from the logs, "" when it may not be a link.
std::string LinkOpen(const char* link, const char* extra) {
  // An empty result also tells the caller that no tag was opened: WriteLinkCell then leaves out
  // the closing tag, and WriteNumberedLink puts a bare <a> in its place.
  if (!link || !*link || !IsSafeLinkTarget(link)) return std::string();
  // `extra` is added as it stands after the href, so it has to be finished markup that starts with
  // a space, or "".
  return "<a href=\"" + HtmlAttribute(link) + "\"" + extra + ">";
}

}  // namespace

// ---- Tables and rows ----

void htmlFile::BeginTable(ReportOutput file, int width) {
  // The grid lines are not borders: a black cell lies behind the inner table and shows through its
  // cell spacing of 1. Style 1 nests two tables for this, the other styles three, and openTables
  // counts the ones left open for EndTable.
  if (gSettings.table_style == 1) {
    Printf(file,
           "<table border=\"0\" width=\"%d\" cellspacing=\"0\" cellpadding=\"0\">\n<tr>\n\t<td "
           "bgcolor=\"#000000\">\n",
           width);
    Printf(file, "<table border=\"0\" width=\"100%%\" cellspacing=\"%d\" cellpadding=\"2\" >\n", 1);
    openTables += 2;
    return;
  }
  Printf(file,
         "<table border=\"0\" width=\"%d\" cellspacing=\"0\" cellpadding=\"0\">\n<tr>\n\t<td "
         "bgcolor=black>\n",
         width);
  // The middle table adds a white cell inside the black one. Its spacing of 1 leaves a thin black
  // frame, and rows written without a colour of their own appear on white.
  WriteText(file,
            "<table border=\"0\" width=100% cellspacing=1 cellpadding=\"0\">\n<tr>\n\t<td "
            "bgcolor=white>\n");
  WriteText(file, "<table border=\"0\" width=100% cellspacing=1 cellpadding=\"2\" >\n");
  openTables += 3;
}

// Opens two tables whatever the table style is. The caller's spacing sets how wide the black
// ground shows between the cells.
void htmlFile::BeginTableSpacing(ReportOutput file, int width, int spacing) {
  Printf(file,
         "<table border=\"0\" width=\"%d\" cellspacing=\"0\" cellpadding=\"0\">\n<tr>\n\t<td "
         "bgcolor=\"#000000\">\n",
         width);
  Printf(file, "<table border=\"0\" cellspacing=\"%d\" cellpadding=\"2\" width=\"100%%\">\n",
         spacing);
  openTables += 2;
}

void htmlFile::EndTable(ReportOutput file) {
  // The count has to match what BeginTable opened, so table_style must stay the same between the
  // two calls. The cells and rows around the inner tables get no end tags; HTML lets </table>
  // close them.
  int n = gSettings.table_style == 1 ? 2 : 3;
  for (int i = 0; i < n; ++i) WriteText(file, "</table>\n");
  openTables -= n;
}

void htmlFile::BeginRow(ReportOutput file, int32_t colour, int) {
  // -1 means no colour of its own, so the row shows what lies behind the table. Other values are
  // cut to 24 bits, so 255 becomes "#0000ff".
  if (colour == -1)
    WriteText(file, "<tr>\n");
  else
    Printf(file, "<tr bgcolor=\"#%06x\">\n", static_cast<unsigned>(colour) & 0xFFFFFFu);
}

void htmlFile::EndRow(ReportOutput file) {
  WriteText(file, "</tr>\n");
  WriteText(file, "\n");
}

void htmlFile::WriteCaption(ReportOutput file, int columns, int, const char* text) {
  std::string out = "<th";
  if (columns > 1) out += " colspan=\"" + Span(columns) + "\"";
  // The text goes in as ready HTML, so markup in it takes effect. Null gives an empty caption.
  out += " align=left>" + FontTag() + "<font size=\"3\">" + (text ? text : "") + "</font></th>\n";
  Write(file, out);
}

void htmlFile::WriteHeaderCell(ReportOutput file, const char* text, int columns) {
  std::string out = "<th";
  if (columns > 1) out += " colspan=\"" + Span(columns) + "\"";
  out += ">";
  // A browser collapses a lone space and would treat the cell as empty; the non-breaking space
  // keeps it drawn. Only the exact string " " is replaced.
  if (text && std::strcmp(text, " ") == 0)
    out += "&nbsp; ";
  else
    out += FontTag() + (text ? text : "");
  out += "</th>";
  Write(file, out);
}

void htmlFile::WriteHeaderText(ReportOutput file, const char* text) {
  // A lone space writes a complete header cell. Other text is escaped and ends with a line break,
  // without a cell of its own.
  if (text && std::strcmp(text, " ") == 0)
    WriteText(file, "<th>&nbsp;</th>");
  else
    Write(file, HtmlText(text) + "<br>\n");
}

void htmlFile::WriteSectionHeading(ReportOutput file, const char* title) {
  // With another output type nothing is written, not even the anchor.
  if (outputType != kFormatHtml) return;
  Printf(file,
         "<tr>\n\t<td colspan=\"3\"><br><b><i><font face=\"%s\" color=\"#000050\" size=\"3\">\n",
         gSettings.html_font);
  // The title is also the anchor name, escaped as WriteLabelLink escapes the text of a link inside
  // the page, so a label with the same text leads here.
  Write(file, "<a name=\"" + HtmlAttribute(title) + "\">" + HtmlText(title) +
                  "</a></font></i></b></td>\n</tr>\n");
}

void htmlFile::BeginCentered(ReportOutput file) { WriteText(file, "<center>\n"); }
void htmlFile::EndCentered(ReportOutput file) { WriteText(file, "</center>\n"); }

// ---- Layout table of a report page ----

void htmlFile::BeginLayoutTable(ReportOutput file, int width, int lead) {
  if (lead) WriteText(file, "\n\n");
  // Width 0 stands for the full width of the page and also changes the cell padding from 0 to 1.
  // One table is opened, against two or three in BeginTable, so it has to be closed with
  // EndLayoutTable.
  if (width)
    Printf(file, "<table width=\"%d\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n", width);
  else
    WriteText(file, "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\">\n");
  ++openTables;
}

void htmlFile::EndLayoutTable(ReportOutput file) {
  WriteText(file, "</table>\n");
  --openTables;
}

void htmlFile::WriteLayoutTitle(ReportOutput file, const char* title, int32_t colour) {
  // The title is escaped twice because it is used twice: as the anchor name inside quotes and as
  // the visible text.
  std::string anchor = HtmlAttribute(title), text = HtmlText(title);
  std::string font = HtmlAttribute(gSettings.html_font);
  // Without a colour the title is black on the page's ground; with one it is white on a band of
  // that colour.
  if (colour == -1) {
    Write(file, "<tr>\n\t<td></td>\n\t<td colspan=\"2\"><b><font face=\"" + font +
                    "\" color=\"#000000\" size=\"3\"><a name=\"" + anchor + "\">" + text +
                    "</a></font></b></td>\n</tr>\n");
  } else {
    Write(file, "<tr>\n\t<td></td>\n\t<td colspan=\"2\" bgcolor=\"" + Colour(colour, true) +
                    "\"><a name=\"" + anchor + "\"><b><font face=\"" + font +
                    "\" color=\"#ffffff\" size=\"3\">" + text + "</font></b></a></td>\n</tr>\n");
  }
  // The rule gets a row of its own across all three columns: the empty first one and the two that
  // the title spans.
  Write(file, std::string("<tr>\n\t<td colspan=\"3\">") + WideRule() + "</td>\n</tr>\n");
}

void htmlFile::WriteLayoutSubtitle(ReportOutput file, const char* text) {
  WriteText(file, "<tr>\n\t<td height=\"17\" colspan=\"2\"><p align=\"left\"><br><b>");
  Write(file, "<font face=\"" + HtmlAttribute(gSettings.html_font) + "\" color=\"#000000\">" +
                  HtmlText(text) + "</font></b><hr></td>\n</tr>\n");
}

void htmlFile::BeginLayoutColumn(ReportOutput file, int widthPercent) {
  // A width also starts the row, so the first column of a row needs one; 0 adds a further column
  // to the row already open. BeginDataColumn differs here: it leaves the row alone in both cases.
  if (widthPercent)
    Printf(file, "<tr>\n\t<td width=\"%d%%\" valign=\"top\">\n", widthPercent);
  else
    WriteText(file, "\t<td valign=\"top\">\n");
  // A font tag opened in one cell does not carry over to the next, so each column sets the font
  // again.
  Write(file, FontTag());
}

void htmlFile::EndLayoutRow(ReportOutput file) { WriteText(file, "</tr>\n<!-- ROW END -->\n"); }

void htmlFile::BeginDataColumn(ReportOutput file, int widthPercent) {
  if (widthPercent)
    Printf(file, "\t<td width=\"%d%%\" valign=\"top\">\n<!-- DATA START -->\n", widthPercent);
  else
    WriteText(file, "\t<td valign=\"top\">\n<!-- DATA START -->\n");
  Write(file, FontTag());
}

void htmlFile::EndDataColumn(ReportOutput file) { WriteText(file, "</td>\n<!-- DATA END -->\n\n"); }

void htmlFile::BeginSpacedTable(ReportOutput file, int width, int) {
  WriteText(file, "\n\n");
  // The gap of 8 between cells separates the blocks placed in them. A single table is opened,
  // which EndLayoutTable closes.
  Printf(file, "<table width=\"%d\" border=\"0\" cellspacing=\"8\" cellpadding=\"0\">\n", width);
  ++openTables;
}

void htmlFile::WriteLabelLink(ReportOutput file, const char* text, const char* link, int fontSize) {
  // A font size of 0 selects -2, which HTML reads as two steps below the base size.
  Printf(file, "<tr>\n\t<td width=\"50%%\"><font face=\"%s\" size=\"%d\">\n", gSettings.html_font,
         fontSize ? fontSize : -2);
  // Without a usable link the label points into the same page: the text "Hits" gives href="#Hits",
  // the anchor that a title "Hits" gets from WriteLayoutTitle or WriteSectionHeading.
  if (link && *link && IsSafeLinkTarget(link))
    Write(file, "<a href=\"" + HtmlAttribute(link) + "\">" + HtmlText(text) + "</a>");
  else
    Write(file, "<a href=\"#" + HtmlAttribute(text) + "\">" + HtmlText(text) + "</a>");
  WriteText(file, "</font><br></td>\n</tr>\n");
}

void htmlFile::WriteLabelValue(ReportOutput file, const char* label, const char* value, int32_t,
                               int fontSize) {
  int size = fontSize ? fontSize : -2;
  Printf(file,
         "<tr>\n\t<td width=\"50%%\" valign=top><font face=\"%s\" size=\"%d\">%s</font></td>\n",
         gSettings.html_font, size, label ? label : "");
  // A null value leaves out the second cell, while "" still writes an empty one. Label and value
  // are both inserted as ready HTML.
  if (value)
    Printf(file,
           "\t<td valign=\"top\"><p align=\"right\"><font face=\"%s\" size=\"%d\">%s</font></td>\n",
           gSettings.html_font, size, value);
  WriteText(file, "</tr>\n");
}

// ---- Cells ----

void htmlFile::BeginLeftCell(ReportOutput file) {
  // The font is set here but not in BeginRightCell, whose callers add FontTag themselves, as
  // WriteNumberCell does.
  WriteText(file, "\t<td align=\"left\">");
  Write(file, FontTag());
}

void htmlFile::BeginRightCell(ReportOutput file) { WriteText(file, "\t<td align=\"right\">"); }

void htmlFile::EndCell(ReportOutput file) { WriteText(file, "</td>\n"); }

void htmlFile::WriteTextCell(ReportOutput file, int span, int32_t colour, const char* text) {
  // Background and colspan are added only when they differ from the default: -1 for the colour, 1
  // or less for the span. The text is escaped here, so callers pass it plain.
  std::string out = "\t<td align=\"left\" ";
  if (colour != -1) out += "bgcolor=\"" + Colour(colour, true) + "\" ";
  if (span > 1) out += "colspan=\"" + Span(span) + "\" ";
  out += std::string(">") + FontTag() + HtmlText(text) + "</td>\n";
  Write(file, out);
}

void htmlFile::WriteRightTextCell(ReportOutput file, int span, int32_t colour, const char* text) {
  std::string out = "\t<td align=\"right\" ";
  if (colour != -1) out += "bgcolor=\"" + Colour(colour, true) + "\" ";
  if (span > 1) out += "colspan=\"" + Span(span) + "\" ";
  out += std::string(">") + FontTag() + HtmlText(text) + "</td>\n";
  Write(file, out);
}

void htmlFile::WriteNumberCell(ReportOutput file, int64_t number) {
  // The formatter is given no length, so the buffer has to keep the size kNumberTextSize.
  char text[kNumberTextSize];
  FormatInt64Grouped(number, text);
  BeginRightCell(file);
  // The cell is closed here, so no EndCell may follow.
  Write(file, FontTag() + text + "</td>\n");
}

void htmlFile::WriteRealCell(ReportOutput file, double value) {
  char text[kNumberTextSize];
  FormatRealGrouped(value, text);
  BeginRightCell(file);
  Write(file, FontTag() + text + "</td>\n");
}

void htmlFile::WriteSplitCell(ReportOutput file, const char* text1, const char* text2) {
  // The cell spans two columns and holds a table of two equal halves, so both texts line up from
  // row to row. Each inner cell needs the font again. The inner table is closed in the same
  // string, so openTables stays as it is.
  std::string font = FontTag();
  Printf(file, "\t<td align=\"right\" colspan=\"%d\">", 2);
  Write(file, font +
                  "<TABLE width=100% cellspacing=0 cellpadding=0><TR><TD align=right width=50%>" +
                  font + HtmlText(text1) + "</TD><TD align=right width=50%>" + font +
                  "<font size=\"-4\">&nbsp;&nbsp;&nbsp;" + HtmlText(text2) +
                  "</font></TD></TR></TABLE>" + "</td>\n");
}

void htmlFile::WriteLinkCell(ReportOutput file, int span, int32_t colour, const char* link,
                             const char* text) {
  std::string out = "\t<td align=\"left\"";
  // The colour is written without "#"; browsers read six hex digits in bgcolor either way.
  if (colour != -1) out += " bgcolor=\"" + Colour(colour, false) + "\"";
  if (span > 1) out += " colspan=\"" + Span(span) + "\"";
  out += std::string(">") + FontTag();
  std::string open = LinkOpen(link, "");
  // The href keeps the link as passed, while the visible text is decoded first and then escaped.
  out += open + "<font color=\"#000000\">" + Readable(text) + "</font>";
  if (!open.empty()) out += "</a>";
  Write(file, out + "</td>\n");
}

void htmlFile::WriteNumberedLink(ReportOutput file, int number, const char* link,
                                 const char* text) {
  Printf(file, "%d.  ", number);
  std::string open = LinkOpen(link, "");
  // A bare <a> is not clickable, but it gives the closing tag below its partner.
  if (open.empty()) open = "<a>";
  Write(file, open + Readable(text) + "</a><br>");
}

void htmlFile::WriteLineBreaks(ReportOutput file, int count) {
  for (int i = 0; i < count; ++i) WriteText(file, "<br>\n");
}

void htmlFile::WriteAnchorNumber(ReportOutput file, int number) {
  Printf(file, "<a name=\"%d\"></a>\n", number);
}

void htmlFile::WriteAnchorName(ReportOutput file, const char* text) {
  Write(file, "<a name=\"" + HtmlAttribute(text) + "\"></a>\n");
}

void htmlFile::WriteBoldLine(ReportOutput file, const char* text) {
  Write(file, "<b>" + HtmlText(text) + "</b><br>\n");
}

void htmlFile::WriteIconCell(ReportOutput file, const char* text, const char* icon,
                             const char* altText) {
  // The inner table keeps the icon in a narrow column of 5%, so long text wraps beside it rather
  // than under it. It is opened and closed here and not counted in openTables.
  WriteText(file, "\t<TD colspan=1>\n");
  WriteText(file, "\t<table width=100% cellspacing=0 cellpadding=0><tr>\n");
  Printf(file,
         "\t\t<TD colspan=1 align=left valign=top width=5%%><img src=\"%s\" alt=\"%s\"></TD>\n",
         icon ? icon : "", altText ? altText : "");
  Printf(file, "\t\t<TD colspan=1 align=left width=95%%><font face=\"%s\" size=\"%d\">",
         gSettings.html_font, gSettings.html_fontsize);
  WriteText(file, text);
  WriteText(file, "</font></TD>\n");
  WriteText(file, "\t</tr></table>\n");
  WriteText(file, "\t</TD>\n");
}

void htmlFile::WriteHelpImageLink(ReportOutput file, const char* image, const char* page,
                                  const char* anchor, const char* title, int left) {
  // The table is as wide as the graphs, so the image lines up with the left or right edge of a
  // graph.
  Printf(file, "<table border=\"0\" cellspacing=\"0\" cellpadding=\"2\" width=%d>\n",
         GetGraphWidth());
  Printf(file, "<TD colspan=1 align=%s valign=top>\n", left ? "left" : "right");
  bool linked = page && *page;
  if (linked) {
    // With an anchor, `page` is a name without extension: "help" and "hits" give "help.html#hits".
    // Without one, `page` is used unchanged as the whole target.
    if (anchor && *anchor)
      Write(file, "\t<a href=\"" + HtmlAttribute(page) + ".html#" + HtmlAttribute(anchor) +
                      "\">\n");
    else
      Write(file, "\t<a href=\"" + HtmlAttribute(page) + "\">\n");
  }
  Write(file, "\t<img src=\"" + HtmlAttribute(image) + "\" alt=\"" + HtmlAttribute(title) +
                  "\" border=0>\n");
  // The same flag decides on the opening and the closing tag, so an image without a page stands
  // alone.
  if (linked) WriteText(file, "\t</a>\n");
  WriteText(file, "</TD>\n</table>\n");
}
