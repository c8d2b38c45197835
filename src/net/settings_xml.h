// The settings as the web shows them: /settings.xml and the fields of the
// settings page, both walked from the settings table.
#pragma once

#include <string>

#include "settings/settings_record.h"

// The whole settings record as XML (string values escaped, passwords in
// locations masked) appended to out.
void WriteSettingsXml(std::string& out, const SettingsRecord* settings);
// The elements of the XML whose text after '<' the query begins.
void SelectSettingsXml(std::string& out, const std::string& xml, const char* query);

// Masks "user:password@" of every URL in the text.
void MaskUrlCredentials(std::string& text);
// A setting's text as the web may show it (URL passwords masked).
std::string SettingText(const char* text);

// Expands the settings placeholders of one chunk of the settings page into
// out; the number of replacements of the last placeholder that applied (0:
// out is not used).
int ExpandPlaceholders(const char* chunk, std::string& out);

// out = text with every `what` replaced by `with`; the number replaced.
int ReplaceAllText(const std::string& text, const std::string& what, const std::string& with, std::string& out);
// printf into a string, cut at 2,047 characters.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
