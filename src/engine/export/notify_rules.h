// Notification rules: after a run, every entry of the current domain that
// crosses a rule's limit becomes one line of "notify_msg.txt".
#pragma once

#include <cstdint>

struct DomainStats;
struct StatList;
struct StatEntry;

inline constexpr int kNotifyListCount = 28;
inline constexpr int kNotifyFieldCount = 7;
inline constexpr int kNotifyOperatorCount = 4;
// A message line holds at most this many characters, its line end included.
inline constexpr int kNotifyLineLimit = 207;

extern const char* const NotifyListNames[kNotifyListCount];
extern const char* const NotifyFieldNames[kNotifyFieldCount];
extern const char* const NotifyOperators[kNotifyOperatorCount];

// Evaluates the settings' rules over the domain with notify_type not 0;
// notify_type 1 also rings the bell once. Returns what WriteNotifyMessage
// gave, 0 when nothing ran.
int RunNotifyRules(DomainStats* domain, int32_t time, int flag);

// Evaluates `count` rule texts and writes every satisfied entry to
// "notify_msg.txt" in the current folder (emptied first; not touched when
// nothing is satisfied). Returns the number of lines written.
int WriteNotifyMessage(DomainStats* domain, int32_t time, const char* const* rules, int count);

// Index of the longest table name that is, case ignored, a leading part of
// the text; -1 for none or no text.
int FindNotifyList(const char* text);
int FindNotifyField(const char* text);
int FindNotifyOperator(const char* text);

// The list of table entry number - 1 (number 1 to 28); none for another
// number or a list the domain does not have.
StatList* GetNotifyList(DomainStats* domain, int number);

// For "Name" (number 1): the entry's name, value 0. Otherwise none, and the
// field's number in *value (0 for a number outside 1 to 7).
const char* GetNotifyFieldValue(const StatEntry* entry, int number, int64_t* value);
