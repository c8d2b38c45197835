/*
 * Drives the report writers over small hand-made domain tables and checks which pages appear, in
 * which order the writer is called and what status text results. Most fixture tests use a
 * RecordingWriter, either called directly or built through the make_writer hook, so calls can be
 * compared without real report content. The driver reads its input from globals: DomainTable,
 * HighestDomainIndex, gSettings and the process status, which is why the fixture resets the table
 * and the status around each test. The remaining tests call NewReportWriter to compare file and
 * live pages and to check the optional jobs of each format.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "common/checked_output.h"
#include "engine/core/diagnostics.h"
#include "report_test_support.h"
#include "reports/live_output.h"
#include "reports/report_driver.h"
#include "reports/report_state.h"
#include "common/run_failures.h"
#include "support/test_support.h"

using namespace testsupport;

namespace {

RecordingWriter* LastBuilt = nullptr;
std::vector<int> BuiltTypes;

// Notes the requested format before building, so BuiltTypes shows both the order of formats asked
// for and, when it stays empty, that no writer was built.
baseFile* BuildRecording(int type) {
  BuiltTypes.push_back(type);
  LastBuilt = new RecordingWriter;
  return LastBuilt;
}

class ReportDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProcessStatus(0);
    ClearOutputFailure();  // an earlier test's unwritable page stops no page here
    BuiltTypes.clear();
    hooks_.Register({.make_writer = BuildRecording});
    snprintf(gSettings.out, sizeof gSettings.out, "%s", dir.file("index.html").c_str());
    for (auto& slot : DomainTable) slot = nullptr;
    HighestDomainIndex = 0;
  }
  void TearDown() override {
    // The slots hold pointers to FixtureDomain locals of the test body, which are gone by now, so
    // none may stay in the table.
    for (auto& slot : DomainTable) slot = nullptr;
    HighestDomainIndex = 0;
    SetProcessStatus(0);
    // Nor does this test's unwritable page stop the next test's pages.
    ClearOutputFailure();
    ClearRunFailures();
  }
  ReportSettingsScope settings;
  testsupport::LayerHooksScope<RegisterReportLayerHooks, RegisteredReportLayerHooks> hooks_;
  StatusCapture status;
  TempDir dir;
};

TEST_F(ReportDriverTest, DomainWithoutHitsWritesNoFile) {
  FixtureDomain empty("empty.com", 0);
  FixtureDomain busy("busy.com", 1);
  busy->hits = 10;
  busy->firstDay = 86400 * 3;
  busy->lastDay = 86400 * 5 + 100;
  DomainTable[0] = empty.get();
  DomainTable[1] = busy.get();
  // This is the index of the last used slot, not a count: two domains sit in slots 0 and 1.
  HighestDomainIndex = 1;

  RecordingWriter w;
  w.reportsPerDomain = 1;
  EXPECT_EQ(w.WriteDomains(0, 4), 1);
  EXPECT_TRUE(status.Has("Zero Requests"));
  // The numbering covers only domains with hits, so busy.com is 1 of 1 although it sits in slot 1.
  EXPECT_TRUE(status.Has("Writing Domain 1 of 1 : 'busy.com'..."));
  EXPECT_FALSE(status.Has("'empty.com'"));
  EXPECT_EQ(ReportDomainCount, 1);
  // Days are counted with both ends included: firstDay falls on day 3 and lastDay 100 seconds into
  // day 5, so days 3, 4 and 5 make 3.
  EXPECT_EQ(busy->days, 3);
  EXPECT_NE(busy->processingTime, 0.0);
  // Nothing about the empty domain reached the writer.
  std::vector<std::string> expected = {"begin:",      "front:busy.com:4", "icons",
                                       "outline::00", "remove-icons",     "close:busy.com"};
  EXPECT_EQ(w.calls, expected);
  EXPECT_TRUE(FileExists(dir.file("index.html")));
  EXPECT_EQ(CurrentReportFile, nullptr);  // closed by the writer
}

TEST_F(ReportDriverTest, UnopenableOutputSkipsTheDomain) {
  FixtureDomain busy("busy.com", 0);
  busy->hits = 1;
  DomainTable[0] = busy.get();
  // The parent folders do not exist, so the open fails. The empty call list and the absent status
  // line show that the file is opened before the domain is announced or the writer is touched.
  snprintf(gSettings.out, sizeof gSettings.out, "%s", dir.file("missing/folder/index.html").c_str());
  RecordingWriter w;
  w.WriteDomains(0, 1);
  EXPECT_TRUE(w.calls.empty());
  EXPECT_FALSE(status.Has("Writing Domain"));
}

TEST_F(ReportDriverTest, MultiDomainRunCountsDomainsAndUsesTheIndexTotal) {
  gSettings.multidomains = 10;
  FixtureDomain a("a.com", 0), b("b.com", 1), c("c.com", 2);
  a->hits = 1;
  b->hits = 0;
  c->hits = 2;
  DomainTable[0] = a.get();
  DomainTable[1] = b.get();
  DomainTable[2] = c.get();
  HighestDomainIndex = 2;
  RecordingWriter w;
  // The index step reports two domains, and that result becomes the "of 2" in the status lines
  // below, while b.com with no hits gets neither a number nor a page.
  w.vdListResult = 2;
  w.reportsPerDomain = 1;
  w.WriteDomains(0, 1);
  EXPECT_EQ(w.calls.front(), "vdlist");
  EXPECT_TRUE(status.Has("Writing Domain 1 of 2 : 'a.com'..."));
  EXPECT_TRUE(status.Has("Writing Domain 2 of 2 : 'c.com'..."));
  EXPECT_TRUE(FileExists(dir.file("a.com/index.html")));
  EXPECT_TRUE(FileExists(dir.file("c.com/index.html")));
  EXPECT_FALSE(FileExists(dir.file("b.com/index.html")));
}

TEST_F(ReportDriverTest, StopOrderEndsTheDomainLoop) {
  FixtureDomain busy("busy.com", 0);
  busy->hits = 1;
  DomainTable[0] = busy.get();
  // A nonzero status set before the run stops the loop ahead of its first domain, even though
  // busy.com has hits.
  SetProcessStatus(7);
  RecordingWriter w;
  w.WriteDomains(0, 1);
  EXPECT_TRUE(w.calls.empty());
}

TEST_F(ReportDriverTest, RunBuildsTheWriterOfTheFormat) {
  for (int format : {0, 1, 3, 5, 9}) {
    gSettings.reportformat = static_cast<uint8_t>(format);
    EXPECT_EQ(RunReportWriter(0, 1), 1);
  }
  EXPECT_EQ(BuiltTypes, (std::vector<int>{0, 1, 3, 5, 9}));
}

// A live page is the page a report file gets: every format the live report
// serves writes it whole to the sink, nothing rewound, flushed or closed.
TEST_F(ReportDriverTest, LivePageIsThePageAFileGets) {
  // Joins the chunks into one string, so the comparison does not depend on how a writer splits its
  // output.
  struct Text : ReportSink {
    std::string text;
    void Write(const char* data, size_t length) override { text.append(data, length); }
  };
  FixtureDomain busy("busy.com", 0);
  busy->hits = 10;
  busy->firstDay = 86400 * 3;
  busy->lastDay = 86400 * 5 + 100;
  DomainTable[0] = busy.get();
  for (int format : {kFormatHtml, kFormatRtf, kFormatComma, kFormatExcel}) {
    gSettings.reportformat = static_cast<uint8_t>(format);
    std::string filed;
    Text live;
    // The page shows the clock: the two must be written within one second.
    for (int attempt = 0; attempt < 3 && (filed.empty() || live.text != filed); ++attempt) {
      FILE* file = tmpfile();
      ASSERT_NE(file, nullptr);
      // The temporary writer is destroyed at the end of this statement, and the live page gets a
      // new one, so no writer state carries over between the two pages.
      std::unique_ptr<baseFile>(NewReportWriter(format))->WriteReportPage(busy.get(), file, nullptr, 1);
      fflush(file);
      // After the last write the file position equals the page length, so it must be read before
      // rewind sets it back to 0.
      filed.assign(static_cast<size_t>(ftell(file)), '\0');
      rewind(file);
      ASSERT_EQ(fread(filed.data(), 1, filed.size(), file), filed.size());
      fclose(file);
      // The sink appends, so without this a second attempt would compare two joined pages with
      // one.
      live.text.clear();
      std::unique_ptr<baseFile>(NewReportWriter(format))->WriteReportPage(busy.get(), &live, nullptr, 1);
    }
    EXPECT_FALSE(filed.empty()) << format;
    EXPECT_EQ(live.text, filed) << format;
  }
}

TEST_F(ReportDriverTest, LiveReportGoesToTheConnection) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FixtureDomain busy("busy.com", 0);
  DomainTable[0] = busy.get();
  // This format goes through the registered hook, so the text read from the pipe is the
  // RecordingWriter's page.
  gSettings.reportformat = 4;
  EXPECT_EQ(RunLiveReportWriter(nullptr, fds[1]), 0);
  char buffer[64] = {};
  ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
  EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), "page text");

  // PDF answers nothing and builds no writer.
  BuiltTypes.clear();
  gSettings.reportformat = 2;
  EXPECT_EQ(RunLiveReportWriter(nullptr, fds[1]), 0);
  // The check rests on BuiltTypes because a read would block: the pipe is empty and its write end
  // is still open.
  EXPECT_TRUE(BuiltTypes.empty());
  close(fds[0]);
  close(fds[1]);
}

// A sink gets every chunk as it was written (binary records included); the
// close and flush of a report file leave it alone.
TEST(ReportOutputTest, SinkGetsEachChunkAndIsNeverClosed) {
  struct Chunks : ReportSink {
    std::vector<std::string> got;
    void Write(const char* data, size_t length) override { got.emplace_back(data, length); }
  } sink;
  ReportOutput out(&sink);
  EXPECT_EQ(WriteOutput("one", out), 1);
  // The explicit length carries the chunk past its zero byte; measured as a C string it would end
  // after "a".
  out.Write("a\0b", 3);
  CloseReportOutput(out);
  FlushReportOutput(out);
  EXPECT_EQ(WriteOutput("two", out), 1);
  EXPECT_EQ(sink.got, (std::vector<std::string>{"one", std::string("a\0b", 3), "two"}));
  EXPECT_EQ(out.file(), nullptr);

  LiveReportSink closed(-1);
  // No descriptor has the number -1, so the send fails and reports 0.
  EXPECT_EQ(closed.Send("lost", 4), 0);
  EXPECT_EQ(WriteOutputChecked(nullptr, "x"), 0);
}

}  // namespace

// A format does the optional jobs it writes and reaches the shared defaults,
// which write nothing, for the others.
TEST(ReportJobsTest, EachFormatDoesTheJobsItWrites) {
  // A true flag means the writer itself must implement that job; false means its pointer must lead
  // to the shared default.
  struct Case {
    int format;
    bool graphs, helpCards, typesetting;
  };
  const Case cases[] = {{kFormatHtml, true, true, false},   {kFormatHtmlFramed, true, true, false},
                        {kFormatPdf, true, true, true},     {kFormatRtf, true, false, false},
                        {kFormatExcel, false, false, false}, {kFormatComma, false, false, false}};
  for (const Case& c : cases) {
    std::unique_ptr<baseFile> w(NewReportWriter(c.format));
    ASSERT_NE(w, nullptr) << c.format;
    // The pointers are compared by address. For RTF, graphs must be the writer itself seen as
    // ReportGraphs, while helpCards and typesetting must be the shared defaults. A writer lacking
    // an expected interface makes dynamic_cast give null, which fails the check unless the job
    // pointer is null too.
    EXPECT_EQ(w->graphs, c.graphs ? dynamic_cast<ReportGraphs*>(w.get()) : &NoReportGraphs())
        << c.format;
    EXPECT_EQ(w->helpCards,
              c.helpCards ? dynamic_cast<ReportHelpCards*>(w.get()) : &NoReportHelpCards())
        << c.format;
    EXPECT_EQ(w->typesetting,
              c.typesetting ? dynamic_cast<ReportTypesetting*>(w.get()) : &NoReportTypesetting())
        << c.format;
  }
}
