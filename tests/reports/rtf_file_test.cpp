// The RTF writer: colour table, rows and links, escaping of log text, and
// the joining of part documents and their images at close.
#include "reports/rtf_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/settings_record.h"
#include "common/written_files.h"
#include "support/test_support.h"

namespace {

// Each test writes to a temporary file and reads back through Take() what the last calls added.
// gSettings is global, so it is reset before and after each test; a changed headingonleft would
// otherwise carry over into the next one.
class RtfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultSettings(&gSettings, 1);
    file_ = tmpfile();
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    if (file_) fclose(file_);
    SetDefaultSettings(&gSettings, 1);
  }
  // Returns the text from taken_, the end of the previous call, to the current end, and moves
  // taken_ there: with 30 bytes taken and 12 more written it reads offsets 30 to 42. ftell gives
  // the end because the position is left at the end of the file between calls.
  std::string Take() {
    fflush(file_);
    long end = ftell(file_);
    std::string text(static_cast<size_t>(end - taken_), '\0');
    fseek(file_, taken_, SEEK_SET);
    text.resize(fread(text.data(), 1, text.size(), file_));
    taken_ = end;
    // C requires a positioning call between a read and the next write on the same stream, and the
    // next write has to append.
    fseek(file_, 0, SEEK_END);
    return text;
  }
  FILE* file_ = nullptr;
  long taken_ = 0;
};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const char kCellOpen[] = "\\intbl \\sb0\\sl\\sa0 \\plain\\f0\\fs16\\cf0 ";

}  // namespace

TEST(RtfText, EscapesEverythingThatCouldSpellRtf) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain text", "plain text"},
      {"a\\par b", "a\\\\par b"},
      {"}{\\rtf1", "\\}\\{\\\\rtf1"},
      {"tab\there\n", "tab\\\\x09here\\\\x0a"},  // shown as \x09, never raw
      {"caf&eacute; &quot;x&quot; &#123;", "caf\\u233? \"x\" &#123;"},  // language entities
      {"caf\xE9 \xC3\xA9 \xD0\xBB \xF0\x9F\x98\x80", "caf\\\\xe9 \\u233? \\u1083? \\u-10179?\\u-8704?"},  // 7-bit RTF
      {nullptr, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RtfText(c.in), c.out) << (c.in ? c.in : "(null)");
}

// The indexes are those the writer puts after \cf and \clcbpat: white is 1, and the link colour
// 0x3333FF is the 169 of \cf169. The table ends at 232, so 255 gives 0. A tie goes to the lowest
// index, and 0x111111 is one step per channel away from entry 218, 0x101010.
TEST(RtfColours, TableAndNearestColour) {
  EXPECT_EQ(RtfColorEntry(0), 0);
  EXPECT_EQ(RtfColorEntry(1), 0xFFFFFF);
  EXPECT_EQ(RtfColorEntry(169), 0x3333FF);
  EXPECT_EQ(RtfColorEntry(216), 0x000000);
  EXPECT_EQ(RtfColorEntry(218), 0x101010);
  EXPECT_EQ(RtfColorEntry(232), 0xF0F0F0);
  EXPECT_EQ(RtfColorEntry(255), 0);
  EXPECT_EQ(ClosestRtfColor(0x3333FF), 169);
  EXPECT_EQ(ClosestRtfColor(0xFFFFFF), 1);
  EXPECT_EQ(ClosestRtfColor(0x000000), 0);  // the first of the equal blacks
  EXPECT_EQ(ClosestRtfColor(0x111111), 218);

  const std::string& head = RtfDocumentHead();
  EXPECT_EQ(head.rfind("{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fnil\\charset0 Arial;}}"
                       "\\paperw12240\\paperh15840\\margl1200\\margr600\\margt840\\margb840\n"
                       "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;",
                       0),
            0u);
  EXPECT_EQ(Count(head, "\\red"), 233u);
  EXPECT_EQ(Count(head, "\n"), 1u + 35u + 2u + 2u);
  const std::string end = "}\n{\\comment !END_OF_COLOR_TABLE!}\n";
  EXPECT_EQ(head.substr(head.size() - end.size()), end);
}

// Each \cellx is a cell's right edge, and the last one is 10440 in every row here: the paper width
// 12240 less the margins 1200 and 600. With four cells the edges advance by 2646 after the second,
// yet the last is 10440 and not 7792 + 2646 = 10438, so rounding leaves no gap at the right.
TEST_F(RtfWriterTest, RowDefinitionsSpreadTheCells) {
  rtfFile w;
  gSettings.headingonleft = 1;
  w.WriteRowDefinition(file_, 0xFFFFFF, 4);
  const std::string cell = "\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\clbrdrl\\brdrs\\clbrdrr\\brdrs"
                           "\\brdrw0\\clcbpat1\\cellx";
  EXPECT_EQ(Take(), cell + "0500\n" + cell + "5146\n" + cell + "7792\n" + cell + "10440\n");
  gSettings.headingonleft = 0;
  w.WriteRowDefinition(file_, 0xFFFFFF, 1);
  EXPECT_EQ(Take(), cell + "10440\n");
  w.WriteRowDefinition(file_, 0xFFFFFF, 0);
  EXPECT_EQ(Take(), "");
  // BeginRow opens a group before the row definition and EndRow closes it after \row, so the two
  // must be paired or the document's braces do not balance.
  w.BeginRow(file_, 0xFFFFFF, 2);
  w.WriteNumberCell(file_, 1234567);
  w.WriteRealCell(file_, 1234.5);
  w.EndRow(file_);
  EXPECT_EQ(Take(), "{ " + cell + "0500\n" + cell + "10440\n" + kCellOpen + " 1,234,567 \\cell\n" +
                        kCellOpen + " 1,234.50 \\cell\n\\row}\n\n");
}

// A refused target still shows its text, escaped, but gets no field. Numbered links share one cell
// between BeginLeftCell and EndCell, with \par between them, and linkCount is 0 again after
// EndCell.
TEST_F(RtfWriterTest, LinksAreFieldsOnlyForSafeTargets) {
  rtfFile w;
  const std::string field = "{\\field\\fldedit{\\*\\fldinst {\\f1\\cf1  HYPERLINK \"";
  w.BeginLeftCell(file_);
  w.WriteNumberedLinkAlt(file_, 1, "http://a.example/", "A");
  w.WriteNumberedLinkAlt(file_, 2, "javascript:alert(1)", "B}");
  w.EndCell(file_);
  EXPECT_EQ(Take(), std::string(kCellOpen) + "{{ 1. \\field\\fldedit{\\*\\fldinst {\\f1\\cf1  "
                    "HYPERLINK \"http://a.example/\" }}{\\fldrslt {\\cs15\\b\\f1\\ul\\cf169 A}}}"
                    " \\par { 2. B\\}} }  \\cell\n");
  EXPECT_EQ(w.linkCount, 0);

  // An anchor target shows the text as the target.
  w.WriteLinkCell(file_, 1, -1, "#12", "http://b.example/x");
  EXPECT_EQ(Take(), std::string(kCellOpen) + " " + field +
                        "http://b.example/x\" }}{\\fldrslt {\\cs15\\b\\f1\\ul\\cf169 "
                        "http://b.example/x}}} \\cell\n");
  // A quote, backslash or blank cannot end the argument or add a switch.
  w.WriteLinkCell(file_, 1, -1, "http://c.example/\" \\l x{", "t");
  EXPECT_EQ(Take(), std::string(kCellOpen) + " " + field +
                        "http://c.example/%22%20%5Cl%20x\\{\" }}{\\fldrslt "
                        "{\\cs15\\b\\f1\\ul\\cf169 t}}} \\cell\n");
  w.WriteLinkCell(file_, 1, -1, "file:///etc/passwd", "p{");
  EXPECT_EQ(Take(), std::string(kCellOpen) + " p\\{ \\cell\n");
}

// A raw closing brace in the log text would end the comment or leave the cell's group early, and
// the reader would take the rest as RTF.
TEST_F(RtfWriterTest, TextOperationsEscapeLogText) {
  rtfFile w;
  const char* hostile = "x}{\\rtf1 \\field";
  const std::string safe = "x\\}\\{\\\\rtf1 \\\\field";
  w.WriteComment(file_, hostile);
  EXPECT_EQ(Take(), "\n{\\comment !!!! " + safe + " }\n");
  w.WriteTextCell(file_, 1, -1, hostile);
  EXPECT_EQ(Take(), std::string(kCellOpen) + " " + safe + " \\cell\n");
  w.WriteHeaderCell(file_, hostile, 1);
  EXPECT_EQ(Take(), std::string(kCellOpen) + " \\fs18\\b " + safe + " \\cell\n");
}

// The image is looked up beside the report, and the name may still carry the blank and brace that
// end a marker comment. One hundred bytes give lines of 40, 40 and 20, with no line break before
// the closing brace. The other two calls must add nothing, since the output has to end with the
// first picture.
TEST(RtfImages, PictureDataIsHexInLinesOfFortyBytes) {
  testsupport::TempDir dir;
  std::string png(100, '\0');
  for (int i = 0; i < 100; ++i) png[i] = static_cast<char>(i);
  ASSERT_TRUE(testsupport::WriteFile(dir.file("g.png"), png));
  ASSERT_TRUE(testsupport::WriteFile(dir.file("keep.png"), png));
  FILE* out = fopen(dir.file("out").c_str(), "w");
  ASSERT_NE(out, nullptr);
  const std::string report = dir.file("report.rtf");
  EmbedRtfImage(out, report.c_str(), "g.png }");
  EmbedRtfImage(out, report.c_str(), "../keep.png");  // never a path
  EmbedRtfImage(out, report.c_str(), "missing.png");
  fclose(out);
  const std::string text = testsupport::ReadFile(dir.file("out"));
  // The hex data begins after the first closing brace behind \blipuid; the tag and uid values
  // before it are not checked.
  const size_t data = text.find("}", text.find("\\blipuid\n")) + 1;
  ASSERT_EQ(text.rfind("{\\pict\\picscalex95\\picscaley95\\picwgoal7320\\pichgoal4000\\pngblip"
                       "\\bliptag",
                       0),
            0u);
  std::string hex;
  char two[3];
  for (int i = 0; i < 100; ++i) {
    snprintf(two, sizeof two, "%02x", i);
    hex += two;
    if (i == 39 || i == 79) hex += "\n";
  }
  EXPECT_EQ(text.substr(data), hex + "}\n");
  EXPECT_FALSE(testsupport::FileExists(dir.file("g.png")));
  EXPECT_TRUE(testsupport::FileExists(dir.file("keep.png")));
}

// The front page and the parts are each written as a whole document with head and footer, and
// CloseReportFile makes one of them. It is given only the report's path, so the parts have to come
// from the list of written files, which must be running before they are opened.
TEST(RtfJoining, PartsJoinIntoOneDocumentAndAreDeleted) {
  SetDefaultSettings(&gSettings, 1);
  testsupport::TempDir dir;
  StartWrittenFileList();
  // A report of an earlier domain, recorded before this one.
  ASSERT_TRUE(testsupport::WriteFile(dir.file("old.rtf"), "OLD DOCUMENT"));
  AddWrittenFile(dir.file("old.rtf").c_str());
  ASSERT_TRUE(testsupport::WriteFile(dir.file("Hourly.png"), std::string(50, 'P')));
  ASSERT_TRUE(testsupport::WriteFile(dir.file("victim.png"), "precious"));

  const std::string path = dir.file("report.rtf");
  {
    rtfFile w;
    FILE* report = OpenOutputFile(path.c_str(), "w");
    ASSERT_NE(report, nullptr);
    w.WritePageHead(nullptr, report, "Front");
    w.WriteHeaderText(report, "front body");
    w.WriteFooter(nullptr, report);
    for (int i = 1; i <= 3; ++i) {
      const std::string name = dir.file("Part" + std::to_string(i) + ".rtf");
      FILE* part = OpenOutputFile(name.c_str(), "w");
      ASSERT_NE(part, nullptr);
      w.WritePageHead(nullptr, part, ("Title " + std::to_string(i)).c_str());
      w.WriteHeaderText(part, ("part " + std::to_string(i)).c_str());
      if (i == 1) w.WriteGraphImage(nullptr, part, "Hourly", "Hourly", 1, 0);
      // Log text that names a marker must not pull in (and delete) a file.
      if (i == 2) w.WriteHeaderText(part, "IMGSRC=victim.png {\\comment !!!! IMGSRC=victim.png }");
      w.WriteFooter(nullptr, part);
      // Closing the part flushes its text to disk, where the join reads it. The report itself
      // stays open and is handed to CloseReportFile.
      fclose(part);
    }
    w.CloseReportFile(nullptr, report, path.c_str(), 1);
  }
  const std::string doc = testsupport::ReadFile(path);
  EXPECT_EQ(Count(doc, "{\\rtf1"), 1u);
  EXPECT_EQ(Count(doc, "!END_OF_COLOR_TABLE!"), 4u);  // the parts keep their comment
  const size_t front = doc.find("front body");
  const size_t p1 = doc.find("part 1"), p2 = doc.find("part 2"), p3 = doc.find("part 3");
  ASSERT_NE(p3, std::string::npos) << doc;
  EXPECT_TRUE(front < p1 && p1 < p2 && p2 < p3);
  EXPECT_EQ(doc.find("OLD DOCUMENT"), std::string::npos);
  EXPECT_EQ(Count(doc, "{\\pict"), 1u);
  EXPECT_NE(doc.find("{\\comment !!!! IMGSRC=Hourly.png }{\\pict"), std::string::npos);
  // 50 bytes of 'P': 40 on the first line, 10 on the second.
  std::string hex;
  for (int i = 0; i < 50; ++i) hex += i == 40 ? "\n50" : "50";
  EXPECT_NE(doc.find("}" + hex + "}\n"), std::string::npos);
  const std::string end =
      " \r\n\n{\\comment !!!! END OF REPORT }\n"
      "{ \\par \\pagebb {\\b \\par }} \\par {\\comment ! THE END !}\n}\n";
  EXPECT_EQ(doc.substr(doc.size() - end.size()), end);
  // Every group closes, the document's own last of all.
  int depth = 0;
  // closedAt keeps the first place where the depth falls back to 0. A backslash skips the
  // character after it, so escaped braces do not count: in {a\}b} the group closes at index 5, not
  // 3.
  size_t closedAt = std::string::npos;
  for (size_t i = 0; i < doc.size(); ++i) {
    if (doc[i] == '\\') {
      ++i;
    } else if (doc[i] == '{') {
      ++depth;
    } else if (doc[i] == '}' && --depth == 0 && closedAt == std::string::npos) {
      closedAt = i;
    }
    ASSERT_GE(depth, 0) << i;
  }
  EXPECT_EQ(depth, 0);
  // The document ends in a brace and a line break, so its last brace is at size - 2. An earlier
  // first close would leave the text after it outside the document.
  EXPECT_EQ(closedAt, doc.size() - 2);
  // The front page footer lost its closing "  }}\n\n", and so did the parts.
  EXPECT_EQ(Count(doc, "{ \\par \\pagebb{\\b \\par }}     "), 4u);
  EXPECT_EQ(Count(doc, "       }}"), 0u);

  for (const char* gone : {"Part1.rtf", "Part2.rtf", "Part3.rtf", "Hourly.png"})
    EXPECT_FALSE(testsupport::FileExists(dir.file(gone))) << gone;
  EXPECT_EQ(testsupport::ReadFile(dir.file("victim.png")), "precious");
  EXPECT_TRUE(testsupport::FileExists(dir.file("old.rtf")));
  // After the join the list holds the report alone. The entries of the parts and of old.rtf are
  // gone, although old.rtf is still on disk. Entries are numbered from 1.
  ASSERT_EQ(CountWrittenFiles(), 1);
  EXPECT_EQ(GetWrittenFile(1), path);
  StopWrittenFileList();
}
