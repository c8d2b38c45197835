// Log format recognition: the one entry every log line goes through. It
// learns a log's format from its header lines or the shape of its first data
// line, keeps that decision for the log's later lines and hands each data line
// to the parser of the format.
#pragma once

#include <cstddef>
#include <cstdint>

struct LogEntry;

// ---- Engine globals of the log being read --------------------------------
// Process-wide, written on the run's thread by ParseLogLine, the header
// parsers and DetectLogFormat; read by the run, the block workers, the hit
// counting and the report writers (engine/hits/run_context.h).

// Format code of the log (a LogFormat; kFormatUnknown until recognised).
extern int16_t LogFormatCode;
// Server class derived from the code (a ServerClass).
extern int16_t ServerKind;
// Set on a thread that asks whether a file is a log (not to read it): the
// user-defined layout takes any line, so it is left out of the recognition.
extern thread_local bool RecogniseWithoutUserLayout;

// Fields of the line being parsed, cut in place: tokens[n] is the start of
// field n (from 1); tokens[0] is always empty, so a map slot of 0 yields no
// field. Also the fields a data line must have (set by header parsers and
// some line parsers), the fields the current line had, and the copy of the
// first kept after every data line handed over with an entry. Each reading
// thread has its own (in its RunContext); a block worker's last counts are
// handed to the run's thread with its block.
constexpr int kLogTokenCount = 64;
struct LineFields {
  char* tokens[kLogTokenCount] = {};
  int16_t expected = 0;
  int16_t last = 0;
  int16_t saved = 0;
  // Every token from this one on is absent. Only the common parser keeps it
  // (so it clears just what the line before set); the other parsers clear
  // every token and leave it at the end.
  int16_t absentFrom = kLogTokenCount;
};

// Date of the last "#Date:" header line, for W3C logs without a date column.
constexpr size_t kHeaderDateTextSize = 64;
extern char HeaderDateText[kHeaderDateTextSize];

// Format codes: those the recogniser gives, and those only named (known-log
// lists and stored databases carry them). A code's range gives its server
// class.
enum LogFormat : int16_t {
  kFormatNotProbed = -1,  // a known-log entry no probe gave a code
  kFormatUnknown = 0,
  kFormatWebFirst = 2,
  kFormatCommon = 2,
  kFormatCombined = 3,
  kFormatWebstar = 4,
  kFormatPurveyer = 5,
  kFormatNetscape = 6,
  kFormatIis = 7,
  kFormatNetPresenz = 8,
  kFormatWebsite = 9,
  kFormatFilemaker = 10,
  kFormatFirstClass = 11,
  kFormatW3C = 12,
  kFormatOpenMarket = 13,
  kFormatSendmail = 14,
  kFormatHomeDoor = 15,
  kFormatZeus = 16,
  kFormatBounce = 17,
  kFormatOracleWrb = 18,
  kFormatWelcome = 19,
  kFormatHotline = 20,
  kFormatNetCache = 21,
  kFormatW3CAlt = 22,
  kFormatUnixFtp = 41,
  kFormatWuFtpd = 42,
  kFormatWebLast = 43,
  kFormatProxyFirst = 51,
  kFormatSquid = 51,
  kFormatIsaProxy = 52,
  kFormatMsProxy = 53,
  kFormatWsProxy = 54,
  kFormatProxyLast = 55,
  kFormatStreamingFirst = 61,
  kFormatRealServer = 61,
  kFormatQtss = 62,
  kFormatWindowsMedia = 63,
  kFormatStreamingLast = 63,
  kFormatFirewallFirst = 71,
  kFormatRadius = 71,
  kFormatCisco = 72,
  kFormatFirewall1 = 73,
  kFormatRaptor = 74,
  kFormatFirewallLast = 74,
  kFormatDatabase = 76,
  kFormatCompactDatabase = 77,
  kFormatCustom = 300,
};

// Server classes (ServerKind, DomainStats::serverKind).
enum ServerClass : int16_t {
  kServerUnknown = 0,
  kServerWeb = 1,
  kServerProxy = 50,
  kServerStreaming = 60,
  kServerFirewall = 70,
};

// ---- Zero-byte hits --------------------------------------------------------
// A log whose layout has no bytes column cannot tell a zero-byte hit from any
// other, so its recognition keeps zero-byte hits for the rest of the run. The
// settings record keeps the user's ignorezerobyte value.
void KeepZeroByteHits();
// Ends that override; the start of a run calls it (FilterInputLogs does).
void ResetZeroByteOverride();
// 1 when hits of zero bytes are to be passed over in this run.
int IgnoreZeroByteHits();

// ---- Recognition and dispatch ----------------------------------------------

// What the parsing of a line gave.
enum ParsedLine : int {
  kLineUnrecognised = -3,  // a data line of a format that cannot be recognised
  kLineHeader = -2,
  kLineSkipped = -1,  // an empty line or a line the parser skips
  kLineNoHit = 0,     // a data line without a hit
  kLineHit = 1,       // also the database-dump header line
};

// Parses one NUL-terminated line of the line buffer, cut in place, into the
// entry (null when only the format is to be learned); a ParsedLine.
int ParseLogLine(LineFields& fields, char* line, LogEntry* entry);
// True for a line ParseLogLine reads as a header ('!', '#' or "format=").
bool IsLogHeaderLine(const char* line);

// 1 when the text reads "dd:dd:d" at its start (':' at 2 and 5, digits at
// 0, 3 and 6), else 0 (also for null).
int IsClockText(const char* text);

// 1 when the text starts with a digit and its first word (up to the first
// character below '!') holds exactly two '/', else 0.
int IsSlashDate(const char* text);
