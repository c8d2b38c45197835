// Report tables of their own shape: click streams and mean paths, the time a
// visitor spends per page, key visitors, error traversals from the domain's
// client map and the search terms of each search engine. The tables are
// baseFile operations (detail_tables.cpp, search_tables.cpp); these are
// their helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DomainStats;
struct SessionRec;
struct StatEntry;
class baseFile;

// Time spent on one page by one visitor.
struct PageTimeRecord {
  int32_t visits = 0;
  int32_t sessions = 0;
  int32_t lastSession = 0;
  int64_t time = 0;
  const char* name = nullptr;
};

// Orders page-time records: keys 0 and 3 by name (byte-wise), 5 by
// sessions, 11 by time, any other by visits; larger counts first.
// Negative when `a` goes first.
int CompareByKey(int key, const PageTimeRecord& a, const PageTimeRecord& b);

// From `index` on, the index of the next page event (code above 20), -1 at
// the end; `sessionStarts` (may be null) gains the session starts passed.
int32_t NextPageEvent(const SessionRec* visitor, int32_t index, int32_t* sessionStarts);

// A client name in reading order: host names are kept with their labels
// reversed, addresses are not.
void ReadableClientName(const char* name, char* out, size_t outSize);

// A caption that holds names from logs, made safe for the writer: HTML
// writers write captions unchanged, so the text is escaped for them.
std::string CaptionText(const baseFile* writer, const char* text);

// The search address of an engine up to its query parameter, "" when none
// of the known keywords is in the name.
const char* FindSearchEngineQueryUrl(const char* engine);
