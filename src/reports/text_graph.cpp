// One line per item: the name cut to 22 characters and a bar of '='
// characters, '+' at every fifth position. Names are log data, so they are
// escaped for the page and their control characters shown.
#include "reports/text_graph.h"

#include <cinttypes>
#include <algorithm>
#include <string>

#include "common/utf8.h"
#include "engine/statlist.h"
#include "reports/basefile.h"
#include "reports/html_escape.h"
#include "reports/live_output.h"
#include "settings/settings_record.h"

namespace {

void WriteScale(std::string& out) {
  out += "                    ---+";
  for (int i = 0; i < 10; ++i) out += "----+";
  out += "----\n";
}

}  // namespace

void WriteTextGraph(DomainStats*, FILE* file, StatList* list, uint32_t, int maxItems) {
  if (!file) return;
  const int barWidth = gSettings.wider ? 82 : 55;
  int count = CountStatsFiltered(list, nullptr);
  if (count > GetStatCount(list)) count = GetStatCount(list);
  if (maxItems < count) count = maxItems;
  int64_t max = 0;
  for (int i = 0; i < count; ++i) max = std::max(max, GetStatColumnValue(list, i, 2));

  std::string out = "<NOSCRIPT><PRE>\n                       |\n";
  WriteScale(out);
  for (int i = 0; i < count; ++i) {
    const int64_t hits = GetStatColumnValue(list, i, 2);
    // A zero maximum gives no bars rather than a division by zero; whole
    // numbers, so the maximum always gets the full bar.
    const int64_t pct = max > 0 ? hits * 100 / max : 0;
    const int64_t n = pct * barWidth / 100;
    const char* name = GetStatNameByIndex(list, i);
    // Control characters and stray bytes are shown ("\x1b"); neither they
    // nor a UTF-8 character are cut in half. The label is measured in
    // characters as shown, so the bars stay aligned.
    const std::string shown = VisibleText(name ? name : "");
    const size_t cut = Utf8Advance(shown.data(), shown.size(), 22);
    std::string label = shown.substr(0, cut);
    // A "\xhh" is never cut in half either.
    const size_t slash = label.rfind("\\x");
    if (slash != std::string::npos && slash + 4 > label.size() &&
        shown.compare(slash, 2, "\\x") == 0 && slash + 4 <= shown.size())
      label.resize(slash);
    AppendHtmlText(out, label.c_str());
    out.append(22 - Utf8CharCount(label.data(), label.size()), ' ');
    out += " |";
    if (n > 0 && n <= barWidth)
      for (int64_t k = 1; k <= n; ++k) out += k % 5 == 0 ? '+' : '=';
    out += '\n';
  }
  WriteScale(out);
  out += "                       |\n</PRE></NOSCRIPT>\n";
  if (file == kLiveReportHandle)
    SendLiveReportText(out.c_str(), out.size());
  else
    std::fwrite(out.data(), 1, out.size(), file);
}
