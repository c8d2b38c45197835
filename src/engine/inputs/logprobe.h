// Probing a log for its format, first date and size without reading it all,
// and the display names of the format codes.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the log (showing its failure message), detects its format and closes
// it again. Outs may be null. Format gets LogFormatCode, with bit 0x1000
// when the log names virtual hosts; first date is the time value of the
// first dated line (0 without one); field count is the count the log's
// recognition left for its data lines (0 for a compact database) and the
// compact flag 1 or 2 for a compact database, else 0.
// Returns the data size, 0 for a network log, -1 when the log cannot be
// opened. LogFormatCode is 0 afterwards.
int64_t ProbeLogFile(const char* name, int* format, int* first_date, int* field_count,
                     int* compact);

// True for an existing, non-empty regular file that the format recognition
// reads as a log without the user-defined layout; a statistics database
// (either kind) and a file this program writes (pages, documents, settings,
// DNS cache) are none. Outputs are checked with it, so that no written file
// replaces a log.
bool IsExistingLogFile(const char* path);

// The display name of a format code's low eight bits ("[Unknown]" for codes
// without one); with a debug level above 0 and bit 0x1000 set, " Vhost" is
// appended. Returns the buffer.
char* GetLogFormatName(int code, char* buffer, size_t size);
