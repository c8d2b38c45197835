// The statistic writers of the query interface: each answers one stat=
// value from the domains of the last analysis, streaming its rows to the
// connection in the request's output mode. Names from logs are escaped for
// the mode: HTML text in html rows, %-escapes in xml attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct StatList;

// Output mode of a query answer.
enum OutputMode : int { kModeHtml = 0, kModeXml = 1, kModeRaw = 2, kModeHash = 3 };

// The answer buffer every piece is formatted into before it is sent.
inline constexpr int kQueryAnswerSize = 65365;
inline constexpr size_t kEscapeCut = 16380;

// For an xml attribute: '"' becomes %22, '&' %26, '<' %3C, '>' %3E and
// control characters %XX; the rest is copied, cut after 16,380 characters.
std::string EscapeQueryText(const char* text);

void SendStatAll(int slot, char* buffer, int socket, const char* page, int mode, int minhits);
// top > 0: only the top pages by hits, the most hit first (dotop=).
void SendStatHits(int slot, char* buffer, int socket, const char* page, int mode, int minhits,
                  int32_t window_start, int32_t window_end, int top = 0);
void SendStatErrors(int slot, char* buffer, int socket, const char* page, int mode, int minhits);
void SendStatEntries(int slot, char* buffer, int socket, const char* page, int mode, int minhits);
void SendStatExits(int slot, char* buffer, int socket, const char* page, int mode, int minhits);
void SendStatTraversals(int slot, char* buffer, int socket, const char* source, const char* destination,
                        int mode, int minhits);
void SendStatPages(int slot, char* buffer, int socket, int minhits, int mode);
void SendStatDomains(char* buffer, int socket, int mode);
void SendStatSummary(char* buffer, int socket, int mode);
void SendStatPaths(int slot, StatList* clients, char* buffer, int socket, int mode);
// listing 1: every session (allsessions); 0: unique paths (sessions).
void SendStatSessions(int slot, StatList* clients, char* buffer, int socket, int mode, int listing,
                      int count, int maxlength, int minlength, int32_t window_start, int32_t window_end);
void SendSessionPaths(int slot, StatList* clients, char* buffer, int socket, int mode, int count,
                      int32_t window_start, int32_t window_end);
// What stat=mostactive... answers with.
enum MostActiveKind : int { kMostActiveHourAndDay = 1, kMostActiveHour = 4, kMostActiveDay = 8 };
void SendStatMostActive(int slot, StatList* clients, char* buffer, int socket, int mode, int count,
                        int maxlength, int minlength, int minhits, int kind, int detail,
                        int32_t window_start, int32_t window_end);

// Sets the hits of every entry of the domain's page list to 0.
void ClearPageHits(int slot);
