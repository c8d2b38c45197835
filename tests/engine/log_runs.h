// In-process runs of the engine over a small log with a given thread count
// and blocks cut small, and a digest of what a run counted: the totals and
// every entry of the main lists, in order (the order of first sight, so a
// hit counted out of log order would show).
#pragma once

#include <cstdlib>
#include <string>

#include "engine/hits/block_front.h"
#include "engine/lists/domains.h"
#include "engine/run/process.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

namespace logruns {

inline std::string Digest() {
  std::string out = "hits " + std::to_string(gRunTotals.hits) + " bytes " + std::to_string(gRunTotals.bytes) +
                    " errors " + std::to_string(gRunTotals.errors) + " 404 " + std::to_string(gRunTotals.not_found) +
                    " 304 " + std::to_string(gRunTotals.not_modified) + " days " +
                    std::to_string(gRunTotals.first_day) + "-" + std::to_string(gRunTotals.last_day) + " lines " +
                    std::to_string(gRunCounters.lines_read) + " bad " +
                    std::to_string(gRunCounters.unrecognised_lines) + " times " +
                    std::to_string(gRunCounters.log_first_time) + "-" + std::to_string(gRunCounters.log_last_time) +
                    "\n";
  const DomainStats* d = DomainTable[0];
  if (!d) return out + "no domain\n";
  out += "domain " + std::to_string(d->hits) + " " + std::to_string(d->bytes) + " " + std::to_string(d->errors) +
         " " + std::to_string(d->badLines) + " " + std::to_string(d->firstDay) + "-" + std::to_string(d->lastDay) +
         "\n";
  const StatList* lists[] = {d->url,      d->pages,  d->down,       d->refer,     d->rsite,     d->client,
                             d->browser,  d->oper,   d->robot,      d->unrecagent, d->mplayers, d->date,
                             d->hour,     d->type,   d->dir,        d->errurl,    d->errtoprefs, d->searchstr,
                             d->searchsite, d->broklnk, d->src,     d->prot};
  for (const StatList* list : lists) {
    if (!list) {
      out += "-\n";
      continue;
    }
    out += "list " + std::to_string(list->used) + " " + std::to_string(list->hits) + " " +
           std::to_string(list->sessions) + " " + std::to_string(list->pages) + " " +
           std::to_string(list->visitors) + "\n";
    for (int32_t i = 0; i < list->used; ++i) {
      const StatEntry& e = list->entries[i];
      char packed[16];
      out += std::string(GetNameInto(&e, packed)) + " " + std::to_string(e.hits) + " " + std::to_string(e.bytes) +
             " " + std::to_string(e.sessions) + " " + std::to_string(e.pages) + " " + std::to_string(e.visitors) +
             " " + std::to_string(e.errors) + "\n";
    }
  }
  return out;
}

// Default settings and blocks of two line buffers (a few hundred lines make
// many blocks) while it lives; XVLTX_THREADS as it was after.
class LogRuns {
 public:
  LogRuns() {
    const char* saved = getenv("XVLTX_THREADS");
    saved_ = saved ? saved : "";
    had_ = saved != nullptr;
    SetDefaultSettings(&gSettings, 0);
    BlockBytes = 1;
  }
  ~LogRuns() {
    BlockBytes = 0;
    if (had_) setenv("XVLTX_THREADS", saved_.c_str(), 1);
    else unsetenv("XVLTX_THREADS");
    FreeAllDomains();
    SetDefaultSettings(&gSettings, 0);
  }
  LogRuns(const LogRuns&) = delete;
  LogRuns& operator=(const LogRuns&) = delete;

  // The digest of a run over the log with that many threads, and how many
  // of its lines were read in blocks.
  std::string Count(const std::string& log, int threads, int64_t* inBlocks = nullptr) {
    setenv("XVLTX_THREADS", std::to_string(threads).c_str(), 1);
    const std::string path = dir_.file("a.log");
    EXPECT_TRUE(testsupport::WriteFile(path, log));
    const char* names[] = {path.c_str()};
    ProcessParams params;
    params.log_names = names;
    params.log_count = 1;
    params.query_run = 1;
    const int64_t before = BlockLines;
    EXPECT_EQ(RunProcess(&params), 0);
    if (inBlocks) *inBlocks = BlockLines - before;
    std::string digest = Digest();
    FreeAllDomains();
    return digest;
  }

 private:
  testsupport::TempDir dir_;
  std::string saved_;
  bool had_ = false;
};

}  // namespace logruns
