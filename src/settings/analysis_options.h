// Values derived from the output settings, and the helpers of the analysis
// and report options (the option rows live in settings/option_table.h).
#pragma once

#include <string>

#include "settings/settings_record.h"

// Report formats and graph image formats.
enum ReportFormat { kFormatHtml = 0, kFormatHtmlFramed = 1, kFormatPdf = 2, kFormatRtf = 3, kFormatComma = 4, kFormatExcel = 5 };
enum ImageFormat { kImageGif = 0, kImageJpeg = 1, kImagePng = 2, kImageBmp = 3 };

// HTML, framed or not (a value out of range reads as HTML too).
inline bool IsHtmlFormat(int format) { return format < kFormatPdf || format > kFormatExcel; }

// The extension of `out` (from the last '.' of its file name), or the one of
// `reportformat` when `out` has none: ".pdf", ".rtf", ".csv", ".xls", else
// ".html".
std::string GetOutputExtension(const SettingsRecord* record);

// The image format graphs are written in: PNG for RTF reports, JPEG for
// PDF reports, GIF for plain HTML reports asking for more than PNG, else
// `imageformat`.
int GetEffectiveImageFormat(const SettingsRecord* record);

// Gives `out` the extension of `reportformat` (a '.' is added when it has
// none); an extension that the new one begins (".htm" for ".html") is
// replaced, one that begins with the new one (".HTML") is kept.
void FitOutputExtension(SettingsRecord* record);

// The value of -reportformat as the command line gave it; empty without
// one. The report's name and format are settled from it and -o as a run
// starts (a name's extension picks the format only without it).
extern std::string ReportFormatOption;

// A path in colon form (":Disk:logs:a.log") as a '/' path ("/logs/a.log");
// other paths are left. In place.
void ColonPathToSlashPath(char* path);
