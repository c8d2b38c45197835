/*
 * Finds a report's definition by id and turns its title and layout fields into shown titles, file
 * names and column texts. Title and file-name calls go through FindReportDef, while the column
 * test and the count scan the table themselves and ask IsReportOn about each row. A title of 0
 * ends each of those scans, so the end row must stay last. FindReportDef and GetReportFileName
 * write shared globals, so only one thread at a time may call them.
 */
#include "settings/report_definitions.h"

#include "common/strings.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"

namespace {

int g_last_definition_row = 0;
char g_file_name[256];

}  // namespace

uint32_t FourCharCode(const char* text) {
  uint32_t code = 0;
  bool ended = !text;
  for (int i = 0; i < 4; ++i) {
    // Testing ended first stops any read past the NUL; "ab" gives 0x61620000.
    ended = ended || text[i] == '\0';
    code = (code << 8) | (ended ? 0u : static_cast<unsigned char>(text[i]));
  }
  return code;
}

const char* FindColumnLayout(uint32_t code) {
  for (int i = 0; ColumnLayoutTable[i]; ++i)
    if (FourCharCode(ColumnLayoutTable[i]) == code) return ColumnLayoutTable[i];
  return ColumnLayoutTable[0];
}

const ReportDefinition* FindReportDef(int id) {
  const ReportDefinition& last = ReportDefinitionTable[g_last_definition_row];
  // Only the scan below or a reset to 0 sets the remembered row, so it is the first of its id. Id
  // 66 has rows 58 and 104, and both paths return 58.
  if (last.title != 0 && last.report_id == id) return &last;
  g_last_definition_row = 0;
  for (int i = 0; ReportDefinitionTable[i].title != 0; ++i) {
    if (ReportDefinitionTable[i].report_id == id) {
      g_last_definition_row = i;
      return &ReportDefinitionTable[i];
    }
  }
  return nullptr;
}

const char* GetReportTitle(int id) {
  const ReportDefinition* def = FindReportDef(id);
  if (!def) return nullptr;
  const char* title = def->title ? GetLangString(def->title) : nullptr;
  return title ? title : GetReportTableTitle(GlobalReportSettings(), id);
}

const char* GetReportFileName(int id) {
  // The catalogue title comes first here, the reverse of GetReportTitle, and the fallback is the
  // English string, so the shown language does not alter file names.
  const char* title = GetReportTableTitle(GlobalReportSettings(), id);
  if (!title) {
    const ReportDefinition* def = FindReportDef(id);
    if (def && def->title) title = GetEnglishLangString(def->title);
  }
  if (!title) return nullptr;
  SanitizeFileName(title, g_file_name, sizeof g_file_name);
  return g_file_name;
}

int SanitizeFileName(const char* text, char* out, size_t out_size) {
  if (!text || !out || out_size == 0) return 0;
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && n + 1 < out_size; ++p) {
    unsigned char c = *p;
    if (c == ' ') continue;
    // "Browsers / Operating Systems" becomes "Browsers-OperatingSystems".
    if (c == '/' || c == '\\')
      c = '-';
    else if (c < 32 || c >= 128 || strchr("\"*:<>?|", c))
      c = '_';
    out[n++] = static_cast<char>(c);
  }
  out[n] = '\0';
  return 1;
}

int AnyReportUsesColumn(const char* column) {
  if (!column) return 0;
  for (int i = 0; ReportDefinitionTable[i].title != 0; ++i) {
    const ReportDefinition& def = ReportDefinitionTable[i];
    if (IsReportOn(def.report_id) &&
        StrFindNoCase(FindColumnLayout(FourCharCode(def.layout_tag)), column) != nullptr)
      return 1;
  }
  return 0;
}

int CountDefinedReportsOn() {
  int count = 0;
  for (int i = 0; ReportDefinitionTable[i].title != 0; ++i)
    count += IsReportOn(ReportDefinitionTable[i].report_id);
  return count;
}

char* EscapeControlChars(const char* text, char* out, size_t out_size) {
  if (!text || !out || out_size == 0) return out;
  size_t n = 0;
  unsigned char prev = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
       *p && n < kEscapeControlCharsLimit; ++p) {
    unsigned char c = *p;
    if (c > ' ' && c < 128) {
      if (n + 1 >= out_size) break;
      out[n++] = static_cast<char>(c);
    } else if (c != prev) {
      // An escape takes three characters plus the closing NUL, so it is written whole or not at
      // all.
      if (n + 3 >= out_size) break;
      snprintf(out + n, out_size - n, "%%%02x", c);
      n += 3;
    }
    prev = c;
  }
  out[n] = '\0';
  return out;
}

