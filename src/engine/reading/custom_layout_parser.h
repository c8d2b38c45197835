// The parser of the user-defined log layout: the settings name the field
// separator, which column holds which field, and how dates and times are
// written (usecustomformat, custom_seperator, custom_dataIndex,
// custom_dateformat, custom_timeformat).
#pragma once

struct LineFields;
struct LogEntry;

// Field numbers of custom_dataIndex.
enum CustomField : int {
  kCustomDate = 0,
  kCustomTime = 1,
  kCustomStatus = 2,
  kCustomClient = 3,
  kCustomDestination = 4,
  kCustomRequest = 5,
  kCustomAgent = 6,
  kCustomBytes = 7,
  kCustomBytesIn = 8,
  kCustomDuration = 9,
  kCustomReferrer = 10,
  kCustomUser = 11,
  kCustomVhost = 12,
  kCustomMethod = 13,
  kCustomProtocol = 14,
  kCustomPort = 15,
  kCustomCookie = 16,
};

// custom_dateformat values.
enum CustomDateFormat : int {
  kCustomDateNone = 0,
  kCustomDateWeekday = 1,   // "Fri  07 Mar 1997"
  kCustomDateDayMonth = 2,  // "DD/MMM/YYYY"
  kCustomDateMdy = 3,       // "MM/DD/YY"
  kCustomDateDmy = 4,       // "DD/MM/YY"
  kCustomDateIso = 5,       // "YYYY-MM-DD"
  kCustomDateCtime = 6,     // "Thu Aug  1 10:32:18 1996"
  kCustomDateUnix = 7,      // seconds since 1970
  kCustomDateCommon = 8,    // "[06/Aug/2000:14:59:29 -0400]"
};

// custom_timeformat values.
enum CustomTimeFormat : int {
  kCustomTimeNone = 0,
  kCustomTimeClock = 1,   // "HH:MM:SS"
  kCustomTimeAmPm = 2,    // "1:40 PM"
  kCustomTimeUnix = 3,    // time of day of the Unix date
};

// Cuts the line in place into the fields' tokens (every token cleared first) by the
// layout of gSettings and fills the entry. 1 for every line of at least two
// fields (an unreadable date leaves the date absent), else 0.
int ParseCustomLogLine(LineFields& fields, char* line, LogEntry* entry);
