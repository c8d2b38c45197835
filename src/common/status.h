// How the program talks to the person who runs it: the overwritten status
// line on standard output (copied to the debug log and, during a
// console-started run, to the console client), plain notice and alert lines,
// catalogue messages by id, and the version line.
//
// Functions that take a format never get outside text as the format: pass
// it through "%s", or use the ready-text forms (ShowStatus, PrintStatusText,
// ShowMessageText, PrintUserMessage, ConsoleNotice/Ask/Alert), which print a
// text unchanged. Formatted output is cut at 3,999 characters.
#pragma once

#include <cstddef>

#define XVLTX_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// Product name with its edition word, and the version.
extern const char* const kProductName;
extern const char* const kProductVersion;

// ---- Status line --------------------------------------------------------

// Below OutputLevel 2: one line feed. Otherwise: the text goes to the debug
// log, then as many blanks as the last status line was long, a carriage
// return, the text and a carriage return are written and flushed. When a
// console-started run is going the text is also sent to the console client,
// and the sender's result is returned; else the number of characters
// written. nullptr counts as an empty text.
int ShowStatus(const char* text);
// ShowStatus of a ready text.
int PrintStatusText(const char* text);
// Formats and shows the result with ShowStatus; 1, or 0 for a nullptr format.
int StatusPrintf(const char* format, ...) XVLTX_PRINTF(1, 2);
// Progress callback: shows the text (the percentage is not shown); nothing
// for nullptr. Returns what ShowStatus returned, 0 when nothing was shown.
int ShowProgressStatus(int percent, const char* text);
int ShowProgressStatusAlias(int percent, const char* text);

// ---- Catalogue messages -------------------------------------------------

// The catalogue text of the id used as the format, shown as a status line.
// Id 0, or an id the catalogue lacks, shows nothing and gives 0; else 1.
int PrintCatalogMessage(int id, ...);
// As PrintCatalogMessage, shown as an alert line (ShowMessageText).
int ShowCatalogMessage(int id, ...);

// ---- Plain lines --------------------------------------------------------

// Prints a non-empty text on standard output unchanged (no line feed added)
// and passes it to DebugLog. kind 0 notice, 1 question, 2 alert: the output
// is the same. Returns 0.
int PrintUserMessage(const char* text, int kind);
int ConsoleNotice(const char* text);
int ConsoleAsk(const char* text);
int ConsoleAlert(const char* text);
// Formatted notice; returns 0. nullptr format shows nothing.
int ShowNotice(const char* format, ...) XVLTX_PRINTF(1, 2);
// Formatted question; no answer is read: always 0, so callers go on as on
// "no".
int AskYesNo(const char* format, ...) XVLTX_PRINTF(1, 2);
// Formatted alert; returns 0.
int ShowMessage(const char* format, ...) XVLTX_PRINTF(1, 2);
// Alert of a ready text, printed unchanged; returns 0.
int ShowMessageText(const char* text);
// Alert of the text, then "\nErr = <code> (<code in 4 hex digits>)\n".
int ShowErrorCode(const char* text, int code);

// ---- Version ------------------------------------------------------------

// Days from 1 January 2001 to the build date, plus one; computed once.
int GetBuildNumber();
// "Jun 26 2003 17:29:50": build date (catalogue month abbreviation) and time.
// Returns the length plus one, 0 for a nullptr buffer.
int GetBuildDateText(char* buf, size_t size);
// "Veltrax Riruzero Ambrel 5.0.1 (Build 907 - Built on Jun 26 2003 17:29:50)".
// Returns the length plus one, 0 for a nullptr buffer.
int FormatVersionLine(char* buf, size_t size);

// The same for a given build date ("Jun 26 2003", the compiler's form) and
// time ("17:29:50"); the functions above pass the program's own.
int BuildNumberOf(const char* buildDate);
int FormatBuildDateText(const char* buildDate, const char* buildTime, char* buf, size_t size);
int FormatVersionLineOf(const char* buildDate, const char* buildTime, char* buf, size_t size);
