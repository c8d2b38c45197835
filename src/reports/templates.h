// Summary-page templates: HTML files under the home folder's Templates/Web
// (or Templates/Streaming) holding directives in comments, which keep or
// drop stretches by the reports that are on or written, and [$NAME] tokens,
// which are replaced by the domain's numbers, names and report links.
//
// Templates are outside input: a file is read up to kMaxTemplateBytes, and
// every file a template names itself (includes, images) must be a relative
// name inside the Templates folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "reports/report_output.h"

struct DomainStats;
struct StatList;

constexpr size_t kMaxTemplateBytes = 4 * 1024 * 1024;
constexpr size_t kLinkFormatSize = 1024;  // 1,023 characters and the end
constexpr int kLinkFormats = 10;

// Reads a template: an absolute name (from the settings) as it stands, else
// Templates/<Web|Streaming>/name, then Templates/name. Empty text and 0
// when none opens or the name is refused.
int LoadTemplateFile(const char* name, std::string& text);
// A name a template may use for a file of its own: relative, no "..", no
// backslash, no control characters.
bool IsSafeTemplateName(const char* name);
// The summary template of a domain (webcast or standard, else the default
// files); 0 when there is none.
int LoadSummaryTemplate(DomainStats* domain, std::string& text);

// Edits the text by its directives; returns the new length.
size_t ProcessTemplateDirectives(DomainStats* domain, std::string& text, int withDefinitions);
// Copies the images a template names into `folder`; returns the count.
int CopyTemplateImages(DomainStats* domain, const std::string& text, const char* folder);
// The text with every known token replaced.
std::string ExpandTemplateTokens(DomainStats* domain, const std::string& text, int logCount);
// One token by its NAME (without "[$" and "]"): appends to `out` and
// returns the length written (above 0); 0 when not expanded, -1 when it
// expands to nothing.
int ExpandTemplateToken(DomainStats* domain, const std::string& name, std::string& out,
                        int logCount);

// The statistics list a template keyword names (case-insensitive prefix
// match, first row wins), nullptr for none.
StatList* GetStatListByKeyword(DomainStats* domain, const char* keyword);
// The value code of a column keyword ("HITS" 2, "BYTES" 1, ...), 0 for none.
int GetColumnCodeByKeyword(const char* keyword);

// Directives, images and tokens of a loaded template, written to the file.
size_t ExpandTemplateText(DomainStats* domain, ReportOutput file, const char* outputPath,
                          int logCount, std::string& text);

// Writes the expanded summary template into the file; returns the length
// of the template after its directives, 0 when there is none.
size_t ExpandSummaryTemplate(DomainStats* domain, ReportOutput file, const char* outputPath,
                             int logCount);
size_t ExpandNamedTemplate(DomainStats* domain, ReportOutput file, const char* outputPath,
                           int logCount, const char* templateName);
// Marks the thumbnails the summary template shows; returns their count.
int TemplatePreScan(DomainStats* domain);

int MarkThumbnailWanted(const char* keyword);
int IsThumbnailWanted(const char* keyword);

// "%d Bytes", "%.2f KB", "%.2f MB", "%.3f GB".
void FormatByteAmount(int64_t bytes, char* out, size_t outSize);
// The first line class above the rate: its name into `out`, its capacity
// returned (0 and "" from 655,000,000 bits per second on).
double GetBandwidthClass(double bitsPerSecond, char* out, size_t outSize);

// A link format filled with a file name and a title: the first two "%s"
// take them, "%%" is a percent sign, any other '%' stands as written.
std::string FillLinkFormat(const char* format, const char* file, const char* title);
// A text with "%s" places filled by plain substitution: the first `count`
// "%s" take the texts in turn, "%%" is a percent sign, nothing else is read
// (a format from a template or language file is never handed to printf).
std::string FillTextFormat(const char* format, const char* const* texts, int count);
// Link format n (0 to 9) and thumbnail-link format n; the defaults until a
// "#define" in a template replaces them.
const char* GetLinkFormat(int n);
const char* GetThumbLinkFormat(int n);
void ResetLinkFormats();
