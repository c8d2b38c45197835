// The entry of report generation: one writer of the configured format per
// run, the per-domain loop (baseFile::WriteDomains) and the lowest output
// layer that every writer's text goes through.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class baseFile;
struct DomainStats;

// Writes the reports of every domain of the run; the result is not used.
int RunReportWriter(int16_t server_kind, int log_count);

// Writes the report page of domain 0 to a live connection; the connection is
// cleared again before returning. Nothing for PDF output. Returns 0.
int RunLiveReportWriter(void* unused, int socket);

// A new writer of an output type (anything but 2 to 5 is HTML); nullptr when
// that format is not available.
baseFile* NewReportWriter(int output_type);
// Tests replace the writer the driver builds; nullptr restores the formats.
extern baseFile* (*ReportWriterFactory)(int output_type);

// Writes the text (without its NUL) to the file, or to the live connection
// for kLiveReportHandle. Returns 1.
int WriteOutput(const char* text, FILE* file);
// The same, 0 for a null file.
int WriteOutputChecked(FILE* file, const char* text);
// fclose.
void CloseOutputFile(FILE* file);
// Flush and close a report output; nothing for null and the live handle.
void CloseReportOutput(FILE* file);
// Flush a report output; nothing for null and the live handle.
void FlushReportOutput(FILE* file);

// The report file of a domain in a split run (its folder in `folder` when
// given).
std::string DomainReportPath(DomainStats* domain, std::string* folder = nullptr);

// True when the run writes one folder per domain (multidomains or
// multiwebcasts set).
bool IsMultiDomainRun();
