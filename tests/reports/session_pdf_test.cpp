// Session listings of PDF reports: the text-line blocks a visitor's walk
// leaves for the PDF writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dates.h"
#include "engine/lists/statlist.h"
#include "engine/records/timerec.h"
#include "report_test_support.h"
#include "reports/session_pdf.h"
#include "settings/report_flags_access.h"
#include "support/test_support.h"

namespace {

constexpr int32_t kDay = 86400;
// 20,000 days plus one hour is 1,728,003,600, which still fits an int32_t (at most 2,147,483,647).
constexpr int32_t kStart = 20000 * kDay + 3600;

// Expected texts take their dates from the same formatter the tests include, so they pin where a
// date stands in a line and not how it is written.
std::string Date(int32_t t) {
  char buf[64];
  FormatDateTime(t, buf, sizeof buf);
  return buf;
}

// The line of a block holding `text`, or null.
const PDFTextLine* Find(const PDFTextLineList& block, const std::string& text) {
  // The whole text must match, not a part of it. The result points into the block, so it is good
  // only while the block lives unchanged.
  for (const PDFTextLine& line : block)
    if (line.text == text) return &line;
  return nullptr;
}

class SessionPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    urls_ = domain_.AddList(kListUrl, 0);
    referrers_ = domain_.AddList(kListReferrer, 0);
    clients_ = domain_.AddList(kListClient, 0);
    client_ = FindOrAddStat(clients_, "10.0.0.1 (\\x)");
    client_->session = NewSessionRec();
  }
  void TearDown() override {
    FreeSessionRec(client_->session);
    // client_ is still an entry of clients_ when domain_ is destroyed after TearDown, so it must
    // not keep the freed pointer.
    client_->session = nullptr;
  }
  // Gives back the hash because a page view is recorded in the session as the page's hash paired
  // with its time.
  uint32_t Url(const char* name) {
    StatEntry* e = FindOrAddStat(urls_, name);
    e->kind = 1;
    e->bytes = 100;
    return e->hash;
  }
  // A session is a run of code and value pairs. Codes 1 to 4 serve as markers in these tests, and
  // another code is the hash of a page.
  void Event(uint32_t code, int32_t value) {
    SessionRecAdd(client_->session, static_cast<int32_t>(code), value);
  }
  bool List(CKPDFSessionWriter& w) {
    // The writer is handed a modifiable buffer with its size, so each call starts from a fresh
    // one.
    char name[256] = "Visitors";
    return w.WriteVisitorSessions(domain_.get(), clients_, name, sizeof name, "Visitors",
                                  "http://site.example", GetName(client_), 0) != nullptr;
  }

  ReportSettingsScope settings_;
  FixtureDomain domain_{"site.example"};
  StatList* urls_ = nullptr;
  StatList* referrers_ = nullptr;
  StatList* clients_ = nullptr;
  StatEntry* client_ = nullptr;
  PDFTableStyle style_;
};

}  // namespace

TEST_F(SessionPdfTest, OneBlockPerVisitorWithItsLines) {
  // Parentheses and backslashes are special inside PDF strings. The names hold them so that the
  // checks below show the lines keeping the raw, unescaped text.
  const uint32_t index = Url("/a(b)\\c.html");
  const uint32_t ref = FindOrAddStat(referrers_, "http://ref.example/?q=(x)")->hash;
  client_->sessions = 1;
  client_->duration = 60;
  client_->bytes = 3000;
  // The pairs tell one visit: 1 carries its start, 4 the referrer's hash, and the page's own hash
  // the time of the view, five seconds later.
  Event(1, kStart);
  Event(4, static_cast<int32_t>(ref));
  Event(index, kStart + 5);
  Event(2, 3000);
  Event(3, 0);

  CKPDFSessionWriter w(".pdf", nullptr, style_);
  ASSERT_TRUE(List(w));
  ASSERT_EQ(w.pendingBlocks.size(), 1u);
  const PDFTextLineList& block = w.pendingBlocks.front();
  // Asserted, not just expected, because block[0] and block[1] are read directly below.
  ASSERT_GT(block.size(), 8u);
  // The first line carries the visitor as a level-2 outline title.
  EXPECT_EQ(block[0].text, "10.0.0.1 (\\x)");
  EXPECT_EQ(block[0].align, 0);
  EXPECT_EQ(block[0].advance, -7);
  EXPECT_EQ(block[0].style, 1);
  EXPECT_EQ(block[0].size, 14);
  EXPECT_EQ(block[1].advance, -2);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves the average length itself open.
  EXPECT_EQ(block[1].text.rfind("Session listing for 10.0.0.1 (\\x), Average session length ", 0),
            0u);

  const PDFTextLine* referral = Find(block, "Referral:  http://ref.example/?q=(x)");
  ASSERT_NE(referral, nullptr);
  EXPECT_EQ(referral->style, 1);
  EXPECT_EQ(referral->align, -6);
  EXPECT_EQ(referral->size, 9);
  const PDFTextLine* page = Find(block, "1. " + Date(kStart + 5) + " /a(b)\\c.html");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->style, 0);
  EXPECT_NE(Find(block, "Session#1 - " + Date(kStart)), nullptr);
  EXPECT_NE(Find(block, "Total days 1"), nullptr);
  EXPECT_NE(Find(block, "Sessions list"), nullptr);
  // Spacing lines are empty and advance by their size.
  for (const PDFTextLine& line : block) {
    if (line.text.empty()) {
      EXPECT_EQ(line.advance, line.size);
    }
  }
  // The same visitor in another table of the document is not listed again
  // (nor does a line of it reach the earlier block); in a new document it is.
  const size_t lines = w.pendingBlocks.front().size();
  // The repeated call still succeeds, so only the two counts show that it added nothing.
  ASSERT_TRUE(List(w));
  EXPECT_EQ(w.pendingBlocks.size(), 1u);
  EXPECT_EQ(w.pendingBlocks.front().size(), lines);
  // Forgetting the listed visitors is what makes a new document here. The earlier block stays
  // pending, hence two blocks afterwards.
  w.listedVisitors.clear();
  ASSERT_TRUE(List(w));
  EXPECT_EQ(w.pendingBlocks.size(), 2u);
}

TEST_F(SessionPdfTest, LinesWithoutABlockAreDropped) {
  CKPDFSessionWriter w(".pdf", nullptr, style_);
  // No block has been started yet, so these three calls have nowhere to put a line and must
  // neither fail nor open a block themselves.
  w.WriteDetailLine(nullptr, "early");
  w.WriteSessionLine(nullptr, 0, nullptr, nullptr, "http://r.example", 0);
  w.AddSessionHeading("heading");
  EXPECT_TRUE(w.pendingBlocks.empty());
  w.StartSessionBlock("v");
  w.WriteDetailLine(nullptr, "late");
  ASSERT_EQ(w.pendingBlocks.size(), 1u);
  // The title line from StartSessionBlock and "late" make two; a line kept back from the earlier
  // calls would raise the count.
  EXPECT_EQ(w.pendingBlocks[0].size(), 2u);
}

TEST_F(SessionPdfTest, TotalsNoteOmittedSessionsOnlyWhenThereAreAny) {
  struct Case {
    int omitted;
    bool note;
  };
  for (const Case c : {Case{0, false}, Case{3, true}}) {
    CKPDFSessionWriter w(".pdf", nullptr, style_);
    w.StartSessionBlock("v");
    w.WriteVisitorTotals(nullptr, 2048, 1024, 2, c.omitted);
    const PDFTextLineList& block = w.pendingBlocks[0];
    EXPECT_EQ(Find(block, "Total sessions omitted from this listing 3") != nullptr, c.note);
    bool truncated = false;
    // Looks only at the start of the line, so the rest of the note may be reworded without
    // breaking the test.
    for (const PDFTextLine& line : block) truncated |= line.text.rfind("Note: ", 0) == 0;
    EXPECT_EQ(truncated, c.note);
    EXPECT_NE(Find(block, "Total days 2"), nullptr);
  }
}

TEST_F(SessionPdfTest, StreamingLossWithNothingSentIsZero) {
  gSettings.AnalysisMode = kAnalysisModeStreaming;
  struct Case {
    int64_t lost, sent;
    const char* line;
  };
  for (const Case c : {Case{0, 0, "Average Packet Loss 0.00%"},
                       Case{5, 0, "Average Packet Loss 0.00%"},
                       Case{1, 4, "Average Packet Loss 75.00%"}}) {
    CKPDFSessionWriter w(".pdf", nullptr, style_);
    w.StartSessionBlock("v");
    // One 64-bit argument carries two packet counts, 32 bits each. With 1 in the upper half and 4
    // in the lower, the expected loss is (4 - 1) / 4 = 75%, not 1 / 4. A lower half of 0 would be
    // a division by zero, so it must read 0.00%, even with 5 above it.
    w.WriteVisitorTotals(nullptr, 100, (c.lost << 32) | c.sent, 1, 0);
    EXPECT_NE(Find(w.pendingBlocks[0], c.line), nullptr) << c.line;
  }
}

TEST_F(SessionPdfTest, SizesScaleWithTheColumns) {
  // Set before the writer is built, because the style is handed over in the constructor.
  style_.scale_divisor = 2;
  CKPDFSessionWriter w(".pdf", nullptr, style_);
  EXPECT_EQ(w.TitleSize(), 8);
  EXPECT_EQ(w.HeadingSize(), 7);
  EXPECT_EQ(w.DataSize(), 6);  // not below 6 pt
}
