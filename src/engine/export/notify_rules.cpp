/*
 * Checks a domain's statistics lists against the text rules in the settings and writes one line
 * for each entry that meets a rule to a message file. A rule is split at its blanks into list,
 * field, operator and value, and the first three are looked up by prefix in the name tables. The
 * position found there, plus one for lists and fields, selects the list to walk and the entry
 * member to compare. The message file is opened at the first match, so a run without matches
 * leaves an earlier file alone.
 */
#include "engine/export/notify_rules.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/dates.h"
#include "common/debuglog.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/wildcard.h"
#include "engine/lists/domains.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "settings/settings_record.h"
#include "common/written_files.h"

// The order is tied to the case numbers in GetNotifyList: index 0 is case 1, index 27 is case 28.
// A name that is moved or inserted must be moved there too.
const char* const NotifyListNames[kNotifyListCount] = {
    "Hour",         "Weekday",     "Month",          "Date",          "User",
    "Client",       "SourceAddress", "SecondDomain", "Country",       "Organization",
    "Region",       "File",        "Browser",        "OperatingSystem", "Referal",
    "ReferalSite",  "Directory",   "TopDirectory",   "FileType",      "Error",
    "ErrorURL",     "Page",        "Search String",  "SearchEngine",  "Download",
    "Advert",       "AdCamp",      "Billing"};

// Index plus one is the case number in GetNotifyFieldValue, so both must keep the same order.
const char* const NotifyFieldNames[kNotifyFieldCount] = {
    "Name", "Urls/Files", "Bytes", "Bytes-In", "Visits", "Errors", "VisitsTotal"};

const char* const NotifyOperators[kNotifyOperatorCount] = {">=", "<=", "==", "!="};

namespace {

constexpr char kNotifyFileName[] = "notify_msg.txt";

// The values are indexes into NotifyOperators.
enum NotifyOperator { kAtLeast = 0, kAtMost = 1, kEqual = 2, kDifferent = 3 };

// The longest name wins: "ReferalSite" must not stop at "Referal", nor
// "Bytes-In" at "Bytes".
int FindLongestPrefix(const char* const* names, int count, const char* text) {
  if (!text) return -1;
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < count; ++i) {
    // Only the start of the text has to agree, so the rest of the rule may follow the name
    // directly. For "Bytes-In >= 5" both "Bytes" (5) and "Bytes-In" (8) match, and the longer one
    // is kept.
    if (StrPrefixCompareNoCase(names[i], text) != 0) continue;
    const size_t length = std::strlen(names[i]);
    if (best < 0 || length > bestLength) {
      best = i;
      bestLength = length;
    }
  }
  return best;
}

// The text behind the first blank at or after `from`; none without one.
const char* AfterBlank(const char* from) {
  // Null passes through, so calls can be chained and checked once at the end. Just one blank is
  // skipped, so a doubled blank shifts the parts that follow.
  const char* blank = from ? std::strchr(from, ' ') : nullptr;
  return blank ? blank + 1 : nullptr;
}

// A rule's number: the leading decimal number, fraction dropped, held
// within the 64-bit range.
int64_t RuleNumber(const char* text) {
  const double value = std::strtod(text, nullptr);
  if (std::isnan(value)) return 0;
  // Converting a double outside the 64-bit range is undefined, so the limits are applied before
  // the cast. They lie slightly inside the range: 9.21e18 already becomes INT64_MAX.
  if (value >= 9.2e18) return INT64_MAX;
  if (value <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(value);
}

bool CompareNumbers(int op, int64_t entry, int64_t rule) {
  switch (op) {
    case kAtLeast: return entry >= rule;
    case kAtMost: return entry <= rule;
    case kEqual: return entry == rule;
    case kDifferent: return entry != rule;
    default: return false;
  }
}

// Log data must not add lines of its own or control the terminal that
// shows the file.
void MakePrintable(std::string& line) {
  for (char& c : line) {
    // Without the unsigned cast, bytes from 0x80 up could be negative and be replaced as control
    // characters, which would spoil UTF-8 names.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
}

struct NotifyFile {
  FILE* file = nullptr;
  bool failed = false;  // could not be opened: the evaluation ends
};

// False means either that the file could not be opened, with `failed` set, or that this one line
// was not fully written; the caller ends the evaluation only for the first.
bool WriteLine(NotifyFile& out, const std::string& line) {
  if (!out.file) {
    out.file = OpenOutputFile(kNotifyFileName, "w+");
    if (!out.file) {
      out.failed = true;
      return false;
    }
  }
  return std::fwrite(line.data(), 1, line.size(), out.file) == line.size();
}

}  // namespace

int FindNotifyList(const char* text) {
  return FindLongestPrefix(NotifyListNames, kNotifyListCount, text);
}
int FindNotifyField(const char* text) {
  return FindLongestPrefix(NotifyFieldNames, kNotifyFieldCount, text);
}
int FindNotifyOperator(const char* text) {
  return FindLongestPrefix(NotifyOperators, kNotifyOperatorCount, text);
}

// Takes the index from FindNotifyList plus one, so its -1 for an unknown name arrives as 0 and
// gives null.
StatList* GetNotifyList(DomainStats* d, int number) {
  if (!d) return nullptr;
  switch (number) {
    case 1: return d->hour;
    case 2: return d->wkday;
    case 3: return d->month;
    case 4: return d->date;
    case 5: return d->users;
    case 6: return d->client;
    case 7: return d->src;
    case 8: return d->secondDomains;
    case 9: return d->countries;
    case 10: return d->orgs;
    case 11: return d->regions;
    case 12: return d->url;
    case 13: return d->browser;
    case 14: return d->oper;
    case 15: return d->refer;
    case 16: return d->rsite;
    case 17: return d->dir;
    case 18: return d->topdir;
    case 19: return d->type;
    case 20: return d->errtoprefs;
    case 21: return d->errurl;
    case 22: return d->pages;
    case 23: return d->searchstr;
    case 24: return d->searchsite;
    case 25: return d->down;
    case 26: return d->advert;
    case 27: return d->adcamp;
    case 28: return d->billing;
    default: return nullptr;
  }
}

// Number fields return null and set the value; the name field returns text and leaves the value 0.
const char* GetNotifyFieldValue(const StatEntry* e, int number, int64_t* value) {
  int64_t v = 0;
  const char* text = nullptr;
  if (e) {
    switch (number) {
      case 1: text = GetName(e); break;
      case 2: v = e->hits; break;
      case 3: v = e->bytes; break;
      case 4: v = e->bytesIn; break;
      case 5: v = e->sessions; break;
      case 6: v = e->errors; break;
      case 7: v = e->duration; break;
      default: break;
    }
  }
  if (value) *value = v;
  return text;
}

// Returns the number of lines written. "Client Bytes >= 1000" gives the tails "Bytes >= 1000", ">=
// 1000" and "1000"; nothing is cut off, since the lookups read only the start of each.
int WriteNotifyMessage(DomainStats* domain, int32_t time, const char* const* rules, int count) {
  NotifyFile out;
  int written = 0;
  char when[64];
  FormatDateTime(time, when, sizeof when);
  std::string line;
  std::string last;
  line.reserve(1024);

  for (int r = 0; r < count && !out.failed; ++r) {
    const char* rule = rules[r];
    if (!rule) continue;
    const int listIndex = FindNotifyList(rule);
    // A list name may hold a blank ("Search String"): the field follows the
    // first blank behind the matched name.
    const char* fieldText =
        listIndex >= 0 ? AfterBlank(rule + std::strlen(NotifyListNames[listIndex])) : nullptr;
    StatList* list = GetNotifyList(domain, listIndex + 1);
    if (!list) break;  // unknown or missing list: nothing more is evaluated
    const char* opText = AfterBlank(fieldText);
    const char* valueText = AfterBlank(opText);
    if (!valueText) continue;  // fewer than four parts
    const int field = FindNotifyField(fieldText);
    const int op = FindNotifyOperator(opText);
    if (field < 0 || op < 0) continue;

    // The first character alone decides: "1000" is a number, while "-5" or "*.net" is a text
    // pattern.
    const bool numberRule = valueText[0] >= '0' && valueText[0] <= '9';
    const int64_t ruleNumber = numberRule ? RuleNumber(valueText) : 0;
    // A text rule needs a field with text; other fields never match one.
    if (!numberRule && field != 0) continue;

    last.clear();
    for (int32_t i = 0; i < list->used; ++i) {
      const StatEntry* e = &list->entries[i];
      int64_t number = 0;
      const char* text = GetNotifyFieldValue(e, field + 1, &number);
      bool hit;
      if (numberRule) {
        hit = CompareNumbers(op, number, ruleNumber);
      } else {
        const bool match = WildcardMatch(text ? text : "", valueText, 1) != 0;
        // For text, ">=" and "==" both mean that the pattern matches, "<=" and "!=" that it does
        // not.
        hit = (op == kAtLeast || op == kEqual) ? match : !match;
      }
      if (!hit) continue;

      char lastHit[64];
      FormatDateTime(e->lastHit, lastHit, sizeof lastHit);
      char value[32];
      if (numberRule) snprintf(value, sizeof value, "%lld", static_cast<long long>(number));
      // For a packed address, `text` and `name` share the per-thread buffer. This call is for the
      // same entry, so it leaves the same text there.
      const char* name = GetName(e);
      line.assign(when);
      line += " : (";
      line += name;
      line += ") ";
      line += NotifyListNames[listIndex];
      line += "->";
      // The tail still holds operator and value, so a line reads "(name) Client->Bytes >= 1000 =
      // '2048' last ...".
      line += fieldText;
      line += " = '";
      line += numberRule ? value : (text ? text : "");
      line += "' last ";
      line += lastHit;
      // Must run before the line end is added, which would otherwise become '?'.
      MakePrintable(line);
      // Cut lines keep their line end, so every message stays one line.
      if (line.size() > kNotifyLineLimit - 1) line.resize(kNotifyLineLimit - 1);
      // The longest message is thus kNotifyLineLimit bytes, line end included.
      line += '\n';
      // Drops a line equal to the one before it within the same rule, as when names differ only
      // behind the cut.
      if (line == last) continue;
      if (!WriteLine(out, line)) {
        if (out.failed) break;
        DebugPrintf("Notify: cannot write %s", kNotifyFileName);
      } else {
        ++written;
      }
      last = line;
    }
  }
  // Buffered data may reach the disk only here, so a write error can first show at the close;
  // lines already counted stay counted.
  if (out.file && std::fclose(out.file) != 0) DebugPrintf("Notify: cannot write %s", kNotifyFileName);
  return written;
}

// Type 0 turns the rules off and returns 0; type 1 beeps after writing, and other values only
// write.
int RunNotifyRules(DomainStats* domain, int32_t time, int /*flag*/) {
  if (gSettings.notify_type == 0) return 0;
  const auto& rules = gSettings.notifyrules;
  const char* texts[kNotifyRuleSlots];
  // Held within the size of `texts`, whatever count the settings carry.
  int count = rules.count < 0 ? 0 : (rules.count > kNotifyRuleSlots ? kNotifyRuleSlots : rules.count);
  for (int i = 0; i < count; ++i) texts[i] = rules.slot[i];
  const int written = WriteNotifyMessage(domain, time, texts, count);
  if (gSettings.notify_type == 1) Beep();
  return written;
}
