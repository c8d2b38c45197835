// The PDF report writer's primitives: icons, bookmarks, graphs, tables,
// label lines, listings and help cards, on a real document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lists/statlist.h"
#include "pdf/pdf_table_layout.h"
#include "report_test_support.h"
#include "reports/help_cards.h"
#include "reports/pdf_report_writer.h"
#include "reports/report_utils.h"
#include "reports/session_pdf.h"
#include "settings/layout_tags.h"
#include "common/written_files.h"
#include "support/test_support.h"

namespace {

PDFSettings OneColumnSettings() {
  PDFSettings s = gSettings.pdf;
  s.scale_divisor = 1;
  return s;
}

bool Written(const std::string& path) {
  for (int i = 1; i <= CountWrittenFiles(); ++i)
    if (path == GetWrittenFile(i)) return true;
  return false;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::vector<std::string> Titles(const std::vector<PDFLinkObject*>& items) {
  std::vector<std::string> out;
  for (const PDFLinkObject* item : items) out.push_back(item->title);
  return out;
}

class PdfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("report.pdf");
    snprintf(gSettings.out, sizeof gSettings.out, "%s", path_.c_str());
    writer_ = std::make_unique<PDFReportWriter>(OneColumnSettings());
    ASSERT_EQ(writer_->BeginDocument("", fopen(path_.c_str(), "w")), 1);
  }
  void TearDown() override { writer_.reset(); }
  PDFDocument& doc() { return writer_->Document(); }
  void Close() { writer_->CloseReportFile(nullptr, nullptr, path_.c_str(), 1); }

  // A table with a caption, three headings and `rows` rows of three cells.
  void Table(const char* caption, int rows) {
    PDFReportWriter& w = *writer_;
    w.BeginTable(nullptr, 600);
    w.BeginRow(nullptr, -1, 1);
    w.WriteCaption(nullptr, 3, rows, caption);
    w.EndRow(nullptr);
    w.BeginRow(nullptr, -1, 3);
    for (const char* h : {"Key", "Hits", "Bytes"}) w.WriteHeaderCell(nullptr, h, 1);
    w.EndRow(nullptr);
    for (int r = 0; r < rows; ++r) {
      w.BeginRow(nullptr, -1, 3);
      w.WriteTextCell(nullptr, 1, -1, ("row" + std::to_string(r)).c_str());
      w.WriteNumberCell(nullptr, 1000 + r);
      w.WriteNumberCell(nullptr, 2000 + r);
      w.EndRow(nullptr);
    }
    w.EndTable(nullptr);
  }

  ReportSettingsScope settings_;
  testsupport::TempDir dir_;
  std::string path_;
  std::unique_ptr<PDFReportWriter> writer_;
};

}  // namespace

// The icons are decoded from memory: no file is written, so none can still
// be held under a temporary name while the document reads it.
TEST_F(PdfWriterTest, IconsAreLoadedFromMemoryWithoutFiles) {
  StartWrittenFileList();
  writer_->WriteIconFiles(nullptr);
  const char* const names[3] = {"OverviewIcon.jpg", "GraphIcon.jpg", "TableIcon.jpg"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_FALSE(testsupport::FileExists(dir_.file(names[i])));
    EXPECT_FALSE(Written(dir_.file(names[i])));
    PDFImageSet* set = doc().iconSets[i];
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->image, nullptr);
    EXPECT_EQ(set->image->width, 128);
    EXPECT_EQ(set->image->height, 128);
    // Drawn with its own Q; placed (and given its q) only by a help card.
    EXPECT_EQ(set->draw, std::string("/") + names[i] + " Do\rQ\r");
    EXPECT_EQ(set->placement, "");
  }
  StopWrittenFileList();
  Close();
  EXPECT_EQ(testsupport::RunProgram({"qpdf", "--check", path_}).exit_code, 0);
}

TEST_F(PdfWriterTest, HelpCardDrawsEachIconOnceAtIconSize) {
  writer_->WriteIconFiles(nullptr);
  CKHelpCard card;
  card.name = "Help Card: <b>Hourly (x)</b>";
  for (StyledRuns* runs : {&card.overview, &card.graph, &card.table}) {
    StyledTextRun run;
    run.text = "Section text &copy; (a) \\ b";
    runs->push_back(run);
  }
  doc().NewPage();
  writer_->WriteHelpCardBlock(nullptr, &card, 1, 1);
  writer_->RemoveIconFiles(nullptr);
  Close();

  EXPECT_EQ(testsupport::RunProgram({"qpdf", "--check", path_}).exit_code, 0);
  const std::string pdf = testsupport::ReadPdfDecoded(path_);
  for (const char* name : {"OverviewIcon.jpg", "GraphIcon.jpg", "TableIcon.jpg"})
    EXPECT_EQ(Count(pdf, std::string("/") + name + " Do\rQ\r"), 1u) << name;
  // Every saved graphics state is restored.
  int saves = 0, restores = 0;
  std::string line;
  for (char c : pdf) {
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    saves += line == "q";
    restores += line == "Q";
    line.clear();
  }
  EXPECT_EQ(saves, restores);
  EXPECT_GE(saves, 3);
  // pdfimages lists the three 128-pixel icons shown 32 points wide (288 ppi).
  testsupport::RunResult images = testsupport::RunProgram({"pdfimages", "-list", path_});
  EXPECT_EQ(Count(images.out, "  128   128  rgb"), 3u) << images.out;
  EXPECT_EQ(Count(images.out, "  288   288 "), 3u) << images.out;
  testsupport::RunResult text = testsupport::RunProgram({"pdftotext", path_, "-"});
  EXPECT_NE(text.out.find("Hourly (x)"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Section text \xc2\xa9 (a) \\ b"), std::string::npos) << text.out;
}

TEST_F(PdfWriterTest, SummaryPageOnlyWhenTheSummaryReportIsOn) {
  writer_->WriteReportPage(nullptr, nullptr, path_.c_str(), 1);
  EXPECT_TRUE(doc().textQueue.empty());
  EXPECT_EQ(doc().pageCount, 0);
  EXPECT_EQ(doc().outlineRoot, nullptr);

  ReportSettingsScope::Enable(1);
  writer_->WriteReportPage(nullptr, nullptr, path_.c_str(), 1);
  EXPECT_GE(doc().pageCount, 2);  // the title page, then the summary
  ASSERT_NE(doc().outlineRoot, nullptr);
  EXPECT_EQ(Titles(doc().outlineRoot->topLevel), std::vector<std::string>{"Summary"});
  // The walker's closing empty call adds no entry.
  writer_->AddOutlineText(EmptyReportText, 0, 0);
  Close();
  const std::string pdf = testsupport::ReadFile(path_);
  // The summary's bookmark and the document information.
  EXPECT_EQ(Count(pdf, "/Title ("), 2u);
  EXPECT_EQ(Count(pdf, "/Title (Summary)"), 1u);
  EXPECT_EQ(Count(pdf, "<LINK"), 0u);
}

TEST_F(PdfWriterTest, GraphsStartPagesAndTakeTheirOutlineLevels) {
  FixtureDomain domain("site.example");
  StatList* hours = domain.AddList(kListHour, 24);
  for (int i = 0; i < 24; ++i) GetStatEntry(hours, i)->hits = 10 + i;
  writer_->AddOutlineText("Traffic", 0, 0);
  writer_->SetReportStarted(1);
  writer_->SetTableOutlineOff(1);
  EXPECT_EQ(writer_->DrawReportGraphHook(domain.get(), hours, kReportHourly, kLayoutHours, "Hourly", "Hour",
                                         "Hourly (&amp;)", 2, 24, 0),
            1);
  const int firstPage = doc().currentPage->objectNumber;
  EXPECT_GT(doc().columnText[0].size(), 1000u);
  // The report's table asks for a level-1 entry of the same title: none.
  Table("Hourly (&amp;)", 3);
  writer_->EndTableBlock();
  writer_->SetTableFlag(0);
  writer_->SetReportStarted(1);
  writer_->DrawReportGraphHook(domain.get(), hours, kReportMonday, kLayoutHours, "Monday", "Hour", "Monday",
                               2, 24, 0);
  EXPECT_NE(doc().currentPage->objectNumber, firstPage);  // each graph starts a page
  writer_->SetTableFlag(0);

  ASSERT_NE(doc().outlineRoot, nullptr);
  const auto& top = doc().outlineRoot->topLevel;
  ASSERT_EQ(Titles(top), std::vector<std::string>{"Traffic"});
  ASSERT_EQ(Titles(top[0]->children), std::vector<std::string>{"Hourly \\(&\\)"});
  EXPECT_EQ(Titles(top[0]->children[0]->children), std::vector<std::string>{"Monday"});
  Close();
  EXPECT_EQ(testsupport::RunProgram({"qpdf", "--check", path_}).exit_code, 0);
}

TEST_F(PdfWriterTest, TableCellsGoToTheirRowsAndColumns) {
  PDFReportWriter& w = *writer_;
  w.BeginTable(nullptr, 600);
  w.BeginRow(nullptr, -1, 1);
  w.BeginRow(nullptr, -1, 3);
  for (const char* h : {"A", "B", "C"}) w.WriteHeaderCell(nullptr, h, 1);
  w.BeginRow(nullptr, -1, 3);
  for (const char* t : {"1", "2", "3", "4"}) w.WriteText(nullptr, t);
  PDFTableLayout& layout = *doc().tableLayout;
  EXPECT_EQ(w.headerColumns, 3);
  // A fourth cell after one row start wraps to column 0 of the same row.
  EXPECT_EQ(w.cellColumn, 1);
  EXPECT_EQ(layout.RowCount(), 1);
  EXPECT_EQ(layout.rows.at(0).cells.at(2).lines.at(0).text, "3");

  // The next cells follow on in the row of the latest row start.
  w.BeginRow(nullptr, -1, 3);
  w.WriteNumberCell(nullptr, 7);
  w.WriteNumberCell(nullptr, 1234);
  EXPECT_EQ(layout.rows.at(1).cells.at(1).lines.at(0).text, "7");
  EXPECT_EQ(layout.rows.at(1).cells.at(2).lines.at(0).text, "1,234");

  // A flush with no rows writes nothing and adds no bookmark, but resets.
  w.ResetPdfTable();
  w.WriteHeaderCell(nullptr, "A", 1);
  w.FlushPdfTable(1);
  EXPECT_EQ(w.headerColumns, 0);
  EXPECT_EQ(doc().outlineRoot, nullptr);
  EXPECT_EQ(doc().pageCount, 0);
}

TEST_F(PdfWriterTest, TableBookmarksFollowTheOutlineSwitch) {
  writer_->AddOutlineText("Server", 0, 0);
  writer_->SetReportStarted(1);
  writer_->SetTableOutlineOff(1);
  Table("Pages", 3);
  writer_->EndTableBlock();
  ASSERT_NE(doc().outlineRoot, nullptr);
  EXPECT_TRUE(doc().outlineRoot->topLevel.at(0)->children.empty());

  writer_->SetTableFlag(0);
  writer_->SetReportStarted(1);
  writer_->SetTableOutlineOff(0);
  Table("Directories", 60);  // long enough for a second page
  writer_->EndTableBlock();
  EXPECT_EQ(Titles(doc().outlineRoot->topLevel.at(0)->children),
            std::vector<std::string>{"Directories"});
  Close();
  const std::string pdf = testsupport::ReadFile(path_);
  EXPECT_EQ(Count(pdf, "<LINK"), 0u);
  testsupport::RunResult text = testsupport::RunProgram({"pdftotext", path_, "-"});
  EXPECT_NE(text.out.find("row59"), std::string::npos);
  EXPECT_NE(text.out.find("1,059"), std::string::npos);
}

TEST_F(PdfWriterTest, LinkCellsNeedAnAbsoluteAddress) {
  PDFReportWriter& w = *writer_;
  for (int links : {0, 1}) {
    SCOPED_TRACE(links);
    doc().pageSetup.PDFLinks = links;
    doc().uriLinks.clear();
    // Address links only with the switch on, and only to an address.
    w.WriteLinkCell(nullptr, 1, -1, "http://x.example/a(b)", "a(b)");
    w.WriteLinkCell(nullptr, 1, -1, "Visitors-3pdf", "10.0.0.1");
    EXPECT_EQ(doc().uriLinks.size(), links ? 1u : 0u);
  }
}

TEST_F(PdfWriterTest, LabelLinesDecodeEntitiesAndListingsEndTheColumn) {
  writer_->WriteLabelValue(nullptr, "R&amp;D &copy;", "5", -1, 2);
  ASSERT_FALSE(doc().textQueue.empty());
  EXPECT_EQ(doc().textQueue.front().text, "R&D \xa9");

  doc().NewPage();
  // Line breaks move by the font's line height, also when the last text
  // object left the font without a size.
  for (int size : {12, -1}) {
    doc().font->currentSize = size;
    const float y = doc().currentY;
    writer_->WriteLineBreaks(nullptr, 2);
    EXPECT_FLOAT_EQ(doc().currentY - y, size == 12 ? 30.0f : 22.5f) << size;
  }
  CKPDFSessionWriter* sessions = writer_->SessionWriter();
  sessions->StartSessionBlock("10.0.0.1");
  sessions->WriteSessionLine(nullptr, 0, nullptr, nullptr, "http://ref.example/", 0);
  writer_->FlushSessionListings();
  EXPECT_TRUE(sessions->pendingBlocks.empty());
  EXPECT_EQ(doc().currentY, static_cast<float>(doc().pageSetup.PDFPageHeight));
  ASSERT_NE(doc().outlineRoot, nullptr);
  Close();
  testsupport::RunResult text = testsupport::RunProgram({"pdftotext", path_, "-"});
  EXPECT_NE(text.out.find("Referral: http://ref.example/"), std::string::npos) << text.out;
}
