// The /query? interface: name=value commands that set query parameters,
// change a few analysis settings for the length of the request, run an
// analysis of given logs on the connection's thread and ask for statistics.
// Process-wide state of this unit: the stored logs text, the help table's
// row colour and the progress-callback state of a query run. Requests are
// serialised through HttpRunLock; a query run leaves the input log list as
// it found it.
#pragma once

#include <cstdint>
#include <string>

#include "net/query_writers.h"

struct QueryCommand;

// The code of a query command; reportfile and reportdir share one.
enum QueryCode : int {
  kQueryEnd = -1,  // ends kQueryCommands
  kQueryDatabase = 1,
  kQueryFile = 2,
  kQueryProgress = 3,
  kQueryDomain = 4,
  kQueryMinHits = 5,
  kQueryDoTop = 6,
  kQueryPage = 7,
  kQuerySourcePage = 8,
  kQueryDestinationPage = 9,
  kQueryUniqueUrls = 10,
  kQueryReportFile = 11,
  kQueryDetail = 12,
  kQueryFormat = 13,
  kQueryStat = 14,
  kQueryDate = 15,
  kQueryToRaw = 16,
  kQueryFromRaw = 17,
  kQueryFrom = 18,
  kQueryTo = 19,
  kQueryIgnoreSelf = 20,
  kQueryIgnoreCase = 21,
  kQueryIgnoreUserName = 22,
  kQueryIgnoreZeroBytes = 23,
  kQueryCount = 25,
  kQueryMaxLength = 26,
  kQueryMinLength = 27,
  kQueryInfo = 28,
  kQuerySetWindow = 29,
  kQueryHelp = 30,
};

struct QueryValue {
  const char* name;
  const char* description;
};

struct QueryCommand {
  const char* name;
  const char* description;
  const char* value_type;
  const QueryValue* values;  // help-page sub-table, ended by a null name
  QueryCode code;
};

extern const QueryCommand kQueryCommands[];
inline constexpr const char* kQueryProductName = "Veltrax Riruzero Ambrel";
inline constexpr const char* kQueryInterfaceVersion = "106";
// The longest log list a file= command takes.
inline constexpr int kQueryMaxLogs = 512;
inline constexpr int kQueryLogNameSize = 8192;

// Answers one query; text is the request path after "/query?" (changed in
// place).
void HandleQuery(int socket, char* text);

// The text from *cursor up to the next '&' (or separator); a separator met
// is overwritten with NUL and the cursor moves behind it.
char* NextQueryItem(char** cursor, char separator);

void SendQueryHeader(int socket, int mode, char* buffer, const char* logs);
// 1 when at least one domain was processed.
int QueryProcessLogs(char* buffer, int socket, const char* logs, int mode, int progress, const char* database,
                     int count);
int QueryProgressCallback(int permille, int flag, const char* text, double start_time);
void SendQueryHelpPage(int socket, char* buffer);
void WriteQueryHelpTable(int socket, char* buffer, const QueryCommand* table);

// Whether a log named by file= may be read: a local regular file below the
// folders the server was started with, recognised as a log. The reason is
// written for a refusal.
bool IsQueryLogAllowed(const char* name, std::string* reason);
// Whether database= may name the file: below the start folders, and an
// existing statistics database or a new ".vdb" file in an existing folder.
bool IsQueryDatabaseAllowed(const char* name, std::string* reason);
