// One line per item: the name as the report's table shows it, cut to 22
// columns, and a bar of '=' characters, '+' at every fifth position. Names
// are log data, so they are escaped for the page and their control
// characters and stray bytes shown.
#include "reports/text_graph.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "common/wildcard.h"
#include "engine/classify/client_key.h"
#include "engine/lists/statlist.h"
#include "reports/basefile.h"
#include "reports/html_escape.h"
#include "reports/report_tables.h"
#include "settings/column_codes.h"
#include "settings/report_definitions.h"
#include "settings/settings_record.h"

namespace {

constexpr size_t kLabelColumns = 22;

void WriteScale(std::string& out) {
  out += "                    ---+";
  for (int i = 0; i < 10; ++i) out += "----+";
  out += "----\n";
}

// The key column of the kind's layout: its last item.
uint32_t KeyColumnOf(uint32_t kind) {
  const char* layout = FindColumnLayout(kind);
  if (!layout) return 0;
  const char* last = strrchr(layout, ',');
  if (!last) return 0;
  ++last;
  while (*last == ' ') ++last;
  return ColumnWordCode(last, strlen(last));
}

}  // namespace

int TextDisplayWidth(uint32_t cp) {
  // Combining marks and zero-width characters take no column.
  if ((cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x200B && cp <= 0x200F) || cp == 0xFEFF) return 0;
  // East Asian wide and full-width characters take two.
  if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
      (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
      (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
      (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD))
    return 2;
  return 1;
}

std::string TextGraphLabel(const char* name, uint32_t keyCode) {
  const char* raw = name ? name : "";
  std::vector<char> buffer(strlen(raw) + 2);
  const bool host = keyCode == kColumnDomain || keyCode == kColumnClient ||
                    keyCode == kColumnNameLinked;
  if (host && !std::isdigit(static_cast<unsigned char>(raw[0])))
    ReverseDottedName(raw, buffer.data(), buffer.size());
  else
    UrlDecode(raw, buffer.data(), buffer.size());
  return VisibleText(buffer.data());
}

size_t CutToColumns(const std::string& text, size_t columns, size_t* used) {
  size_t at = 0, width = 0;
  while (at < text.size()) {
    size_t length = 1;
    int w = 1;
    if (IsShownByteEscape(text.data() + at, text.size() - at)) {
      length = 4;  // an escape is shown whole or not at all
      w = 4;
    } else if (const size_t n = Utf8CharLength(text.data() + at, text.size() - at)) {
      length = n;
      w = TextDisplayWidth(Utf8Decode(text.data() + at, n));
    }
    if (width + static_cast<size_t>(w) > columns) break;
    width += static_cast<size_t>(w);
    at += length;
  }
  if (used) *used = width;
  return at;
}

void WriteTextGraph(DomainStats*, ReportOutput file, StatList* list, uint32_t kind, int maxItems) {
  if (!file) return;
  const int barWidth = gSettings.wider ? 82 : 55;
  int count = CountStatsFiltered(list, nullptr);
  if (count > GetStatCount(list)) count = GetStatCount(list);
  if (maxItems < count) count = maxItems;
  int64_t max = 0;
  for (int i = 0; i < count; ++i) max = std::max(max, GetStatColumnValue(list, i, 2));
  const uint32_t keyCode = KeyColumnOf(kind);

  // The page is centred: the block keeps its place, its lines start at its
  // left edge so the bars line up.
  std::string out = "<NOSCRIPT><PRE style=\"display:inline-block; text-align:left\">\n                       |\n";
  WriteScale(out);
  for (int i = 0; i < count; ++i) {
    const int64_t hits = GetStatColumnValue(list, i, 2);
    // A zero maximum gives no bars rather than a division by zero; whole
    // numbers, so the maximum always gets the full bar.
    const int64_t pct = max > 0 ? hits * 100 / max : 0;
    const int64_t n = pct * barWidth / 100;
    // The label as the table shows it, cut by the columns it takes, so the
    // bars stay aligned.
    const std::string shown = TextGraphLabel(GetStatNameByIndex(list, i), keyCode);
    size_t width = 0;
    const size_t cut = CutToColumns(shown, kLabelColumns, &width);
    AppendHtmlText(out, shown.substr(0, cut).c_str());
    out.append(kLabelColumns - width, ' ');
    out += " |";
    if (n > 0 && n <= barWidth)
      for (int64_t k = 1; k <= n; ++k) out += k % 5 == 0 ? '+' : '=';
    out += '\n';
  }
  WriteScale(out);
  out += "                       |\n</PRE></NOSCRIPT>\n";
  file.Write(out.data(), out.size());
}
