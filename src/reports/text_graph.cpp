// One line per item: the name cut to 22 characters and a bar of '='
// characters, '+' at every fifth position. Names are log data, so they are
// escaped for the page and their control characters shown.
#include "reports/text_graph.h"

#include <cinttypes>
#include <algorithm>
#include <string>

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
    // A zero maximum gives no bars rather than a division by zero.
    const int64_t pct = max > 0 ? static_cast<int64_t>(hits / (max * 0.01)) : 0;
    const int64_t n = pct * barWidth / 100;
    const char* name = GetStatNameByIndex(list, i);
    // Control characters are shown ("\x1b") and never cut in half; the
    // label is measured as shown, so the bars stay aligned.
    std::string label;
    for (const char* p = name ? name : ""; *p; ++p) {
      const char one[2] = {*p, '\0'};
      const std::string shown = VisibleText(one);
      if (label.size() + shown.size() > 22) break;
      label += shown;
    }
    AppendHtmlText(out, label.c_str());
    out.append(22 - label.size(), ' ');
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
