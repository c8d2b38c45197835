// A writer that records the rows and cells the table and block logic
// writes, as short texts, and helpers that set up settings and lists.
#pragma once

#include <string>
#include <vector>

#include "engine/lists/statlist.h"
#include "reports/basefile.h"
#include "reports/domain_record.h"
#include "engine/lists/report_domain.h"
#include "settings/lang_strings.h"
#include "settings/settings_record.h"

// The overrides replace the output hooks of baseFile, so its own layout logic runs and each hook
// appends one tagged text to out. Entries stand in call order, which lets tests check rows by
// position. The ReportOutput argument is ignored.
class CellRecorder : public baseFile {
 public:
  explicit CellRecorder(int type = kFormatRtf) { outputType = type; }
  std::vector<std::string> out;

  void Add(const std::string& s) { out.push_back(s); }
  // Building a std::string from a null pointer is undefined, so null gets a visible text that
  // tests can also search for.
  static std::string S(const char* t) { return t ? t : "(null)"; }

  void WriteHeaderCell(ReportOutput, const char* text, int) override { Add("hdr:" + S(text)); }
  void WriteHeadTextCell(ReportOutput, const char* text, int) override { Add("head:" + S(text)); }
  void WriteBoldLine(ReportOutput, const char* text) override { Add("bold:" + S(text)); }
  // The colour is recorded in decimal: 0x808080 appears as 8421504.
  void BeginRow(ReportOutput, int32_t colour, int cells) override {
    Add("row:" + std::to_string(colour) + ":" + std::to_string(cells));
  }
  void EndRow(ReportOutput) override { Add("end"); }
  void WriteCaption(ReportOutput, int, int, const char* text) override {
    Add("caption:" + S(text));
  }
  // A colour of -1 stands for none and adds no suffix, so "right:51" and "right:1@16711680" tell
  // plain and coloured cells apart.
  void WriteRightTextCell(ReportOutput, int, int32_t colour, const char* text) override {
    Add("right:" + S(text) + (colour != -1 ? "@" + std::to_string(colour) : ""));
  }
  // One call stands for two cells of the row, a value and its percentage, as in "split:12|15.4%".
  // Code that counts cells must count it twice.
  void WriteSplitCell(ReportOutput, const char* a, const char* b) override {
    Add("split:" + S(a) + "|" + S(b));
  }
  void WriteNumberCell(ReportOutput, int64_t n) override { Add("num:" + std::to_string(n)); }
  // std::to_string writes six decimals, so 2.5 is recorded as "real:2.500000".
  void WriteRealCell(ReportOutput, double v) override { Add("real:" + std::to_string(v)); }
  void WriteTextCell(ReportOutput, int, int32_t, const char* text) override {
    Add("text:" + S(text));
  }
  void WriteLinkCell(ReportOutput, int, int32_t, const char* link, const char* text) override {
    Add("link:" + S(link) + ">" + S(text));
  }
  void WriteLabelValue(ReportOutput, const char* label, const char* value, int32_t colour,
                       int) override {
    // A 32-bit colour needs at most eight hex digits, so 16 bytes are enough even for -1, which
    // prints as FFFFFFFF.
    char c[16];
    snprintf(c, sizeof c, "%06X", static_cast<unsigned>(colour));
    Add("lv:" + S(label) + "=" + S(value) + "#" + c);
  }
  void WriteLayoutSubtitle(ReportOutput, const char* text) override { Add("sub:" + S(text)); }
  void BeginLayoutTable(ReportOutput, int, int) override { Add("ltable"); }
  void EndLayoutTable(ReportOutput) override { Add("/ltable"); }
  void EndLayoutRow(ReportOutput) override { Add("/lrow"); }
  // This is a marker, not a cell; code that counts cells has to skip it.
  void BeginRowCells() override { Add("cells"); }
  void WriteBoxedText(ReportOutput, const char* text) override { Add("boxed:" + S(text)); }
  void WriteValueCell(ReportOutput, double v) override { Add("value:" + std::to_string(v)); }
  void WritePageHead(DomainStats*, ReportOutput, const char* title) override {
    Add("title:" + S(title));
  }
  void WriteComment(ReportOutput, const char* text) override { Add("comment:" + S(text)); }

  // Entries that start with a prefix, in order.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> r;
    for (const auto& s : out)
      if (s.rfind(prefix, 0) == 0) r.push_back(s);
    return r;
  }
  // The whole entry must match: "right:1" does not find "right:1@16711680". Use With for a prefix.
  bool Has(const std::string& s) const {
    for (const auto& o : out)
      if (o == s) return true;
    return false;
  }
};

// Default settings and the English texts for a test, restored afterwards.
class TableSettingsScope {
 public:
  // The lists are released before the record is reset, here and in the destructor. English is
  // loaded because tests compare labels such as "Subtotals" word for word.
  TableSettingsScope() {
    FreeSettingsLists(&gSettings);
    SetDefaultSettings(&gSettings, 0);
    LoadLanguage("English", 1);
  }
  // This sets the defaults again, not the values found on entry, so a setting changed before the
  // scope opened is lost.
  ~TableSettingsScope() {
    FreeSettingsLists(&gSettings);
    SetDefaultSettings(&gSettings, 0);
  }
};

// A domain whose lists are freed with it.
class TableDomain {
 public:
  TableDomain() : d_(new DomainStats{}) { snprintf(d_->name, sizeof d_->name, "%s", "site"); }
  // DestroyStatList comes before delete, which frees only the StatList object. The domain goes
  // last, since the lists were initialised with it.
  ~TableDomain() {
    for (StatList* l : lists_) {
      DestroyStatList(l);
      delete l;
    }
    delete d_;
  }
  // The class owns raw pointers; a copy would delete the domain and its lists a second time.
  TableDomain(const TableDomain&) = delete;
  TableDomain& operator=(const TableDomain&) = delete;
  DomainStats* get() { return d_; }
  DomainStats* operator->() { return d_; }

  // A list of `count` entries "e0".."eN" with hits count - i (so the list
  // is in report order) and 1,000 bytes per hit; totals kept in step.
  StatList* AddList(ReportList role, int count) {
    StatList* list = new StatList{};
    // The size passed is at least 1, even for a list that starts empty.
    InitStatList(list, d_, count > 0 ? count : 1);
    for (int i = 0; i < count; ++i) {
      std::string name = "e" + std::to_string(i);
      StatEntry* e = FindOrAddStat(list, name.c_str());
      // For a count of 12 the hits run from 12 down to 1, 78 in all, with 78,000 bytes.
      const uint32_t hits = static_cast<uint32_t>(count - i);
      e->hits = hits;
      e->bytes = hits * 1000;
      e->pages = static_cast<int32_t>(hits);
      list->hits += hits;
      list->bytes += hits * 1000;
      list->pages += static_cast<int32_t>(hits);
    }
    // Passing kReportListCount as the role leaves the list out of the domain's slots. It is still
    // owned and freed here.
    if (role != kReportListCount) *GetDomainListSlot(d_, role) = list;
    lists_.push_back(list);
    return list;
  }

 private:
  DomainStats* d_;
  std::vector<StatList*> lists_;
};
