// Field maps: which column of a data line holds which field, learned from a
// log's own header lines ("#Fields:", "!!LOG_FORMAT", "format=",
// "#!PARAMETER"). The header parsers cut the header line in place and write
// the map and the expected field count; the line parsers then read each field from
// the column the map names.
#pragma once

#include <cstdint>

struct LineFields;

// Slots of a LogFieldMap. Each holds a column number (from 1), 0 when the log
// has no such column.
enum FieldSlot : int {
  kSlotClient = 0,
  kSlotDate = 1,
  kSlotTime = 2,
  kSlotStatus = 3,
  kSlotUrl = 4,
  kSlotAgent = 5,
  kSlotBytes = 6,
  kSlotBytesIn = 7,
  kSlotReferrer = 8,
  kSlotUser = 9,
  kSlotServer = 10,
  kSlotMethod = 11,
  kSlotCookie = 12,
  kSlotQuery = 13,
  kSlotClientAddress = 14,  // when the log also has a client-name column
  kSlotProtocol = 15,
  kSlotPort = 16,
  kSlotTimeTaken = 17,
  kSlotEventFlag = 18,  // 1 (not a column) when the header names "s-event"
};

constexpr int kFieldMapSlots = 19;

struct LogFieldMap {
  int32_t column[kFieldMapSlots];
};

// The wider map of the streaming formats with player and network fields.
constexpr int kStreamFieldMapSlots = 64;

struct StreamFieldMap {
  int32_t column[kStreamFieldMapSlots];
};

// Slots of a StreamFieldMap.
enum StreamSlot : int {
  kStreamClientName = 0,
  kStreamClientAddress = 1,
  kStreamDate = 2,
  kStreamTime = 3,
  kStreamStatus = 4,
  kStreamUrl = 5,
  kStreamAgent = 6,
  kStreamBytes = 7,
  kStreamReferrer = 9,
  kStreamUser = 10,
  kStreamServer = 11,
  kStreamMethod = 12,
  kStreamCookie = 13,
  kStreamProtocol = 16,
  kStreamEventFlag = 19,
  kStreamClientCpu = 20,
  kStreamClientOs = 21,
  kStreamOsVersion = 22,
  kStreamPlayerId = 23,
  kStreamPlayerLanguage = 24,
  kStreamHostProgram = 25,
  kStreamPlayerVersion = 26,
  kStreamAudioCodec = 27,
  kStreamVideoCodec = 28,
  kStreamServerCpu = 29,
  kStreamFileLength = 30,
  kStreamFileSize = 31,
  kStreamBufferCount = 32,
  kStreamBufferTime = 33,
  kStreamQuality = 34,
  kStreamPacketsSent = 35,
  kStreamPacketsReceived = 36,
  kStreamPacketsLost = 37,
  kStreamTransport = 38,
  kStreamAverageBandwidth = 39,
  kStreamRate = 40,
  kStreamStartTimeQtss = 41,
  kStreamStartTimeWms = 42,
  kStreamPlayDuration = 43,
};

// A (field name, stream slot) pair of a name table; tables end with an
// entry whose name is null.
struct FieldNameSlot {
  const char* name;
  int slot;
};

extern const FieldNameSlot WindowsMediaFieldNames[];
extern const FieldNameSlot QtssFieldNames[];

// ---- Engine globals of the log being read --------------------------------
// Written by the header parsers and ParseLogLine, read by the line parsers
// and the known-log list.
extern LogFieldMap gLogFieldMap;
extern LogFieldMap SavedFieldMap;  // copy taken after header lines
extern StreamFieldMap gStreamFieldMap;
// Fields of the current line for the streaming parsers (entry 0 empty).
extern char* StreamTokens[64];

// Header parsers keep at most this many column names.
constexpr int kMaxHeaderColumns = 63;

// Every slot 0.
void ClearFieldMap(LogFieldMap* map);

// The layout of a "COMMON_LOG_FORMAT" header (kept only with the log).
void SetCommonFieldMap();

// "!!LOG_FORMAT" and "#Fields:" lines of upper-case names. Sets code 4.
void MapUpperFieldNames(LineFields& fields, char* line);
// W3C "#Fields:" lines. Clears the map first.
void MapW3CFields(LineFields& fields, char* line);
// "#Fields:" lines of NetCache logs.
void MapNetCacheFields(LineFields& fields, char* line);
// "format=" lines: code 2 for the common layout, else 6.
void MapNetscapeFormat(LineFields& fields, char* line);
// "#!PARAMETER" lines: code 2 for the common layouts, else 5.
void MapParameterFormat(LineFields& fields, char* line);
// "#Fields:" lines of the two streaming formats, into gStreamFieldMap.
void MapWindowsMediaFields(LineFields& fields, char* line);
void MapQtssFields(LineFields& fields, char* line);
// Columns 1 .. count-1 of StreamTokens named in the table go into the
// table's slots; the last matching column wins.
void MapFieldNamesFromTable(const FieldNameSlot* table, int count);
