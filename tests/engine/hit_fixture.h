// Shared set-up of the domain and hit tests: default settings, a fresh run
// and hits given as fields, fed through the hit preparation.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "common/dateranges.h"
#include "common/dates.h"
#include "engine/lists/domains.h"
#include "engine/core/engine_state.h"
#include "engine/hits/hitprep.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/run/process.h"
#include "engine/hits/run_context.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/settings_record.h"

// The defaults describe a hit that is counted under the default settings, so a test names just the
// fields it cares about. Designated initialisers must follow the order of these members. A null
// pointer stands for a column the line does not have.
struct FixtureHit {
  const char* date = "03/10/2002";
  const char* time = "10:00:00";
  const char* client = "10.0.0.1";
  const char* url = "/index.html";
  const char* status = "200";
  int64_t bytes = 100;
  const char* referrer = nullptr;
  const char* agent = nullptr;
  const char* vhost = nullptr;
  const char* cookie = nullptr;
  const char* user = nullptr;
};

class HitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDateTables();
    LoadLanguage(nullptr, 0);
    // Lists are released before the defaults are written, here and in TearDown, so patterns added
    // by one test do not reach the next.
    FreeSettingsLists(&gSettings);
    SetDefaultSettings(&gSettings, 0);
    gSettings.date = 1;
    gSettings.sessiontime = 30;
    SetProcessStatus(0);
    gRunTotals = RunTotals{};
    gRunCounters = RunCounters{};
    LogFormatCode = 1;
    ServerKind = 1;
  }
  void TearDown() override {
    FreeRunDomains();
    HighestDomainIndex = 0;
    FreeSettingsLists(&gSettings);
    SetDefaultSettings(&gSettings, 0);
    SetProcessStatus(0);
  }
  // Starts the run: the first domain, named after the log.
  DomainStats* Start(const char* log = "access.log") {
    StartHitPreparation();
    domain = CreateLogDomain(log);
    return domain;
  }
  // One line through the preparation; returns the domain that counted it.
  DomainStats* Feed(const FixtureHit& h) {
    LogEntry& e = entry;
    ClearLogEntry(&e);
    // The entry holds plain pointers, so the text needs an owner that outlives the call. A deque
    // does not move its elements when it grows; a vector would, and short strings would leave
    // dangling pointers. Null stays null.
    auto keep = [this](const char* text) -> char* {
      if (!text) return nullptr;
      texts.emplace_back(text);
      return texts.back().data();
    };
    e.date = keep(h.date);
    e.time = keep(h.time);
    e.client = keep(h.client);
    e.url = keep(h.url);
    e.status = keep(h.status);
    e.bytes = h.bytes;
    e.referrer = keep(h.referrer);
    e.agent = keep(h.agent);
    e.vhost = keep(h.vhost);
    e.cookie = keep(h.cookie);
    e.user = keep(h.user);
    e.file = keep("access.log");
    ctx.TakeLogFormat();
    // The first domain is passed each time; when the run is split, the result can be another one.
    return PrepareHit(ctx, domain, &e, 0);
  }
  // A list that was never created reads as empty, so a missing name and a missing list both give 0
  // hits.
  static StatEntry* Find(StatList* list, const char* name) { return list ? FindStat(list, name) : nullptr; }
  static uint32_t Hits(StatList* list, const char* name) {
    StatEntry* e = Find(list, name);
    return e ? e->hits : 0;
  }

  DomainStats* domain = nullptr;
  RunContext ctx;  // the reading thread's
  LogEntry entry;
  std::deque<std::string> texts;
};
