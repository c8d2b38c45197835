// The entry of report generation: one writer of the configured format per
// run, the per-domain loop (baseFile::WriteDomains) and the lowest output
// layer that every writer's text goes through.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "reports/live_output.h"

class baseFile;
struct DomainStats;

// Writes the reports of every domain of the run; the result is not used.
int RunReportWriter(int16_t server_kind, int log_count);

// Writes the report page of domain 0 to a live connection through a sink that
// lives for this call only. Nothing for PDF output. Returns 0.
int RunLiveReportWriter(void* unused, int socket);

// A new writer of an output type (anything but 2 to 5 is HTML); nullptr when
// that format is not available.
baseFile* NewReportWriter(int output_type);
// What the reports layer takes from outside it, registered once at start-up
// (tests register theirs around a case and restore the one they found). A
// field left null keeps the layer's own behaviour; registering an empty
// record restores all of it.
struct ReportLayerHooks {
  // Builds the writer of an output type in place of the formats' own.
  baseFile* (*make_writer)(int output_type) = nullptr;
  // Sends live report text to its connection; the HTTP server's expands
  // template placeholders. Null writes the bytes as they are.
  LiveReportSender live_report_sender = nullptr;
};
void RegisterReportLayerHooks(const ReportLayerHooks& hooks);
const ReportLayerHooks& RegisteredReportLayerHooks();

// Writes the text (without its NUL) to the output. Returns 1.
int WriteOutput(const char* text, ReportOutput file);
// The same, 0 for a null file.
int WriteOutputChecked(ReportOutput file, const char* text);
// fclose.
void CloseOutputFile(FILE* file);
// Flush and close a report output; nothing for no file (a sink is not closed
// by its writer).
void CloseReportOutput(ReportOutput file);
// Flush a report output; nothing for no file.
void FlushReportOutput(ReportOutput file);

// The report file of a domain in a split run (its folder in `folder` when
// given).
std::string DomainReportPath(DomainStats* domain, std::string* folder = nullptr);

// True when the run writes one folder per domain (multidomains or
// multiwebcasts set).
bool IsMultiDomainRun();
