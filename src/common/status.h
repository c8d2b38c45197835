// How the program talks to the person who runs it: the overwritten status
// line on a terminal (copied to the debug log and, during a console-started
// run, to the console client), plain progress lines where standard output is
// no terminal, the closing summary line, notice and alert texts, catalogue
// messages by id, and the version line. Failures are told on standard error
// (common/run_failures.h), never here.
//
// Functions that take a format never get outside text as the format: pass
// it through "%s", or use the ready-text forms (ShowStatus,
// ShowMessageText, PrintUserMessage, ConsoleNotice/Alert), which print a
// text unchanged. Formatted output is cut at 3,999 characters.
#pragma once

#include <cstddef>

#define XVLTX_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// Product name with its edition word, and the version.
extern const char* const kProductName;
extern const char* const kProductVersion;

// ---- Status line --------------------------------------------------------

// Whether standard output is a terminal (StatusTerminalMode can force it).
bool StatusOnTerminal();

// Below OutputLevel 2: nothing. Otherwise the text goes to the debug log
// and, when standard output is a terminal, as many blanks as the last status
// line was long, a carriage return, the text and a carriage return are
// written and flushed; a pipe or file gets nothing (cron mail stays clean).
// When a console-started run is going the text is also sent to the console
// client, and the sender's result is returned; else the number of
// characters written. nullptr counts as an empty text.
int ShowStatus(const char* text);
// A progress step worth a line of its own (a log read, a domain written):
// on a terminal the status line; elsewhere, at OutputLevel 2, the text as
// one plain line ended by a line feed, without control bytes or trailing
// blanks.
int ShowProgressLine(const char* text);
int ProgressLinePrintf(const char* format, ...) XVLTX_PRINTF(1, 2);
// Blanks out a status line left on the terminal, so that what follows
// (an error line, the summary) starts on a clean line.
void EndStatusLine();
// The closing summary line: at OutputLevel 1 and above, on a clean line and
// ended by a line feed.
void ShowSummaryLine(const char* text);
// Formats and shows the result with ShowStatus; 1, or 0 for a nullptr format.
int StatusPrintf(const char* format, ...) XVLTX_PRINTF(1, 2);
// Progress callback: shows the text (the percentage is not shown); nothing
// for nullptr. Returns what ShowStatus returned, 0 when nothing was shown.
int ShowProgressStatus(int percent, const char* text);

// ---- Catalogue messages -------------------------------------------------

// The catalogue text of the id used as the format, shown as a status line.
// Id 0, or an id the catalogue lacks, shows nothing and gives 0; else 1.
int PrintCatalogMessage(int id, ...);
// As PrintCatalogMessage, shown as an alert line (ShowMessageText).
int ShowCatalogMessage(int id, ...);

// ---- Plain lines --------------------------------------------------------

// Passes a non-empty text to DebugLog (printed with -debugprint). Nothing
// goes to standard output: what failed is told on standard error by
// ReportFailure, once. kind 0 notice, 1 question, 2 alert: the same. Returns 0.
int PrintUserMessage(const char* text, int kind);
int ConsoleNotice(const char* text);
int ConsoleAlert(const char* text);
// Formatted notice; returns 0. nullptr format shows nothing.
int ShowNotice(const char* format, ...) XVLTX_PRINTF(1, 2);
// Formatted alert; returns 0.
int ShowMessage(const char* format, ...) XVLTX_PRINTF(1, 2);
// Alert of a ready text, printed unchanged; returns 0.
int ShowMessageText(const char* text);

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
