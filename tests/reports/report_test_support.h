// A report writer that records the calls the report logic makes, a small
// domain built from statistics lists, and a capture of the status lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/settings_access.h"
#include "common/state.h"
#include "engine/lists/statlist.h"
#include "reports/basefile.h"
#include "reports/domain_record.h"
#include "reports/report_state.h"
#include "engine/lists/report_domain.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

// The constructor points typesetting at the object itself, so output the base class sends through
// that pointer lands in the overrides below. A test runs the walk and then compares the vectors.
class RecordingWriter : public baseFile, public ReportTypesetting {
 public:
  RecordingWriter() { typesetting = this; }

  std::vector<std::string> calls;
  std::vector<int> reports;
  std::vector<std::string> headings;
  // Grows in step with reports: entry n tells whether the list passed with reports[n] had a filter
  // at that moment. It has to be noted during the call, because the filter is cleared once the
  // report is done.
  std::vector<std::string> filteredBy;  // "-" or the list's filter state seen
  int vdListResult = 0;
  // Reports counted as written for each domain after the real walk: a run
  // whose front pages hold none keeps no page.
  int reportsPerDomain = 0;

  int WriteAllReports(DomainStats* d) override {
    const int result = baseFile::WriteAllReports(d);
    // Added after the base call, so the walk's own counting is finished first: 6 reports counted
    // there and a reportsPerDomain of 2 leave 8.
    ReportsDone += reportsPerDomain;
    return result;
  }

  void WriteHeaderCell(ReportOutput, const char* text, int) override {
    calls.push_back(std::string("header:") + (text ? text : ""));
  }
  void WriteBoldLine(ReportOutput, const char* text) override {
    calls.push_back(std::string("bold:") + (text ? text : ""));
  }
  void WriteReportFile(DomainStats*, StatList* list, int id) override {
    // Ids go to their own vector and not into calls, so calls cannot show where a report fell
    // between two headings.
    reports.push_back(id);
    filteredBy.push_back(list && list->filter ? "filtered" : "-");
  }
  void AddOutlineText(const std::string& text, int level, int flag) override {
    headings.push_back(text);
    // Level and flag are joined without a separator: level 1 with flag 0 ends in ":10".
    calls.push_back("outline:" + text + ":" + std::to_string(level) + std::to_string(flag));
  }
  int BeginDocument(const std::string& title, ReportOutput) override {
    calls.push_back("begin:" + title);
    return 1;
  }
  void WriteFrontPage(DomainStats* d, ReportOutput, const char*, int logCount) override {
    calls.push_back(std::string("front:") + d->name + ":" + std::to_string(logCount));
  }
  void CloseReportFile(DomainStats* d, ReportOutput file, const char* path, int logCount) override {
    calls.push_back(std::string("close:") + d->name);
    baseFile::CloseReportFile(d, file, path, logCount);
  }
  void WriteReportPage(DomainStats*, ReportOutput file, const char*, int logCount) override {
    calls.push_back("page:" + std::to_string(logCount) + (file.file() ? ":file" : ":live"));
    WriteText(file, "page text");
  }
  int WriteReportVDList(int) override {
    calls.push_back("vdlist");
    return vdListResult;
  }
  void WriteIconFiles(DomainStats*) override { calls.push_back("icons"); }
  void RemoveIconFiles(DomainStats*) override { calls.push_back("remove-icons"); }
};

// Status lines shown while a test runs.
class StatusCapture {
 public:
  StatusCapture() {
    // The hook is a plain function pointer with no object argument, so Record finds its capture
    // through this static. Keep one capture alive at a time: a second one takes over the lines,
    // and its destructor leaves the pointer null.
    active_ = this;
    savedEcho_ = ConsoleEchoFlag;
    savedLevel_ = OutputLevel;
    // Starting from the saved hooks and replacing one member leaves the other hooks as they were.
    CommonLayerHooks hooks = hooks_.saved();
    hooks.console_status = Record;
    hooks_.Register(hooks);
    ConsoleEchoFlag = 1;
    OutputLevel = 0;
  }
  ~StatusCapture() {
    ConsoleEchoFlag = savedEcho_;
    OutputLevel = savedLevel_;
    // The body runs before hooks_ is destroyed, so Record may still be installed here; with a null
    // pointer it drops the text.
    active_ = nullptr;
  }
  std::vector<std::string> lines;

  bool Has(const std::string& part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  static int Record(const char* text) {
    if (active_) active_->lines.push_back(text ? text : "");
    return 1;
  }
  static inline StatusCapture* active_ = nullptr;
  testsupport::LayerHooksScope<RegisterCommonLayerHooks, RegisteredCommonLayerHooks> hooks_;
  int savedEcho_ = 0;
  int savedLevel_ = 0;
};

// A domain whose lists are freed with it.
class FixtureDomain {
 public:
  explicit FixtureDomain(const char* name, int index = 0) : domain_(new DomainStats{}) {
    domain_->index = index;
    snprintf(domain_->name, sizeof domain_->name, "%s", name);
  }
  ~FixtureDomain() {
    // The lists were initialised with a pointer to the domain, so they go before it.
    for (StatList* l : owned_) {
      DestroyStatList(l);
      delete l;
    }
    delete domain_;
  }
  FixtureDomain(const FixtureDomain&) = delete;
  FixtureDomain& operator=(const FixtureDomain&) = delete;

  DomainStats* get() { return domain_; }
  DomainStats* operator->() { return domain_; }

  // Installs a list of `count` entries named "<prefix>N"; kind set on each.
  StatList* AddList(ReportList role, int count, int kind = 0, const char* prefix = "e") {
    StatList* list = new StatList{};
    // An empty list still gets room for one entry; it is installed with no entries, which differs
    // from a role that has no list.
    InitStatList(list, domain_, count > 0 ? count : 1);
    for (int i = 0; i < count; ++i) {
      std::string name = std::string(prefix) + std::to_string(i);
      StatEntry* e = FindOrAddStat(list, name.c_str());
      if (e) e->kind = static_cast<uint8_t>(kind);
    }
    *GetDomainListSlot(domain_, role) = list;
    // Ownership is kept here and not in the slot, so a second list for the same role replaces the
    // first in the domain and both are still freed.
    owned_.push_back(list);
    return list;
  }

 private:
  DomainStats* domain_;
  std::vector<StatList*> owned_;
};

// The global settings reset to defaults with every report off, restored
// to defaults afterwards.
class ReportSettingsScope {
 public:
  ReportSettingsScope() {
    FreeSettingsLists(&gSettings);
    SetDefaultSettings(&gSettings, 0);
    LoadLanguage("English", 1);
    // Cleared after the defaults are loaded, so no report that they turn on remains on.
    for (auto& w : gSettings.ReportFlags) w = 0;
  }
  ~ReportSettingsScope() {
    FreeSettingsLists(&gSettings);
    SetDefaultSettings(&gSettings, 0);
  }
  static void Enable(int id, ReportFlagWord bits = kReportFlagOn | kReportFlagTable) {
    // An id without a flag word is ignored silently and stays off.
    ReportFlagWord* w = GetReportFlags(id);
    if (w) *w = bits;
  }
};
