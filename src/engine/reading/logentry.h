// One parsed log line. A reader owns one entry and reuses it for every line;
// the text fields point into the reader's line buffer (cut in place by the
// parsers) and stay valid only until the next line is read. The entry owns
// only its date buffer and its event list.
#pragma once

#include <cstdint>
#include <vector>

struct LogEntry {
  char* file = nullptr;  // log file name without its folder
  char* date = nullptr;  // "MM/DD/YYYY" once normalised
  char* time = nullptr;  // "HH:MM:SS"
  char* status = nullptr;
  char* client = nullptr;
  char* url = nullptr;
  char* agent = nullptr;
  int64_t bytes = 0;      // -1 for a "-" in the log
  uint64_t bytes_in = 0;  // bytes received
  char* referrer = nullptr;
  char* cookie = nullptr;
  char* user = nullptr;
  char* vhost = nullptr;
  char* method = nullptr;
  char date_buffer[32] = {};  // own storage for a rewritten date text
  char time_buffer[16] = {};  // own storage for a rewritten time text
  char* destination = nullptr;
  char* protocol = nullptr;
  int32_t port = 0;
  int32_t duration = 0;
  char* client_cpu = nullptr;
  char* client_os = nullptr;
  char* os_version = nullptr;
  char* player_id = nullptr;
  char* player_language = nullptr;
  char* player_version = nullptr;
  char* audio_codec = nullptr;
  char* video_codec = nullptr;
  int32_t server_cpu = 0;
  int32_t file_length = 0;
  int32_t file_size = 0;
  int32_t buffer_count = 0;
  int32_t buffer_time = 0;
  int32_t quality = 0;
  int32_t packets_sent = 0;
  int32_t packets_received = 0;
  int32_t average_bandwidth = 0;
  int32_t start_time = 0;
  int32_t play_duration = 0;
  int32_t rate = 0;
  std::vector<int32_t> events;  // (code, value) pairs ended by a code 0
  int32_t line_number = 0;
  int32_t hit_time = 0;
};

// Every text absent, every number 0, date buffer and event list empty (the
// event list keeps its storage).
void ClearLogEntry(LogEntry* entry);

// As ClearLogEntry, but keeps the log file name and the line number: what a
// line parser calls before it fills a reused entry.
void ClearParsedFields(LogEntry* entry);

// Copies the text (at most 15 characters) into the entry's own time buffer
// and points the time there; a null text leaves the time absent.
void StoreEntryTime(LogEntry* entry, const char* text);

// Copies every field: texts by reference, the date buffer as a text (a date
// or time pointing into the source's buffers is pointed at the target's), the events
// element by element. Returns the target.
LogEntry* CopyLogEntry(LogEntry* target, const LogEntry* source);
