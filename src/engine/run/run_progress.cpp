/*
 * Turns a run's progress, given in thousandths, into one line of text and shows it. ShowProgress
 * has FormatProgressLine build the line, hands it to ShowProgressStatus and only then stores the
 * percentage in LastProgressPercent. A negative value is a reset: it stores 0 and shows nothing.
 */
#include "engine/run/run_progress.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/numbers.h"
#include "common/status.h"
#include "engine/run/process.h"

std::atomic<int> BusyFlag{0};
std::atomic<int> LastProgressPercent{0};

namespace {

void AppendText(char* out, int out_size, const char* text) {
  size_t used = strnlen(out, static_cast<size_t>(out_size));
  // A full buffer or a null text leaves the string as it is; a text that is too long is cut to
  // fit, terminator included.
  if (used + 1 >= static_cast<size_t>(out_size) || !text) return;
  snprintf(out + used, static_cast<size_t>(out_size) - used, "%s", text);
}

}  // namespace

int FormatProgressLine(int permille, int lines, const char* text, double start_time, double now,
                       char* out, int out_size) {
  if (out_size > 0) out[0] = 0;
  int percent = permille / 10;
  if (permille < 0) return -1;
  char main_text[1024] = "";
  char rate_text[64] = "";
  if (permille > 0 && start_time != 0) {
    double elapsed = now - start_time;
    int64_t elapsed_ms = static_cast<int64_t>(elapsed * 1000);
    // Projects the whole run from the share done, then takes off the time already spent. At 250
    // permille after 30 seconds, 30000 * 1000 / 250 gives 120000 ms in all, so 90 seconds remain
    // and the text reads 1:30.
    int64_t remaining = (elapsed_ms * 1000 / permille - elapsed_ms) / 1000;
    if (remaining != 0) {
      if (remaining < 60)
        snprintf(main_text, sizeof main_text, "      %2d sec remaining", static_cast<int>(remaining));
      else
        snprintf(main_text, sizeof main_text, "    %2d:%02d Time remaining",
                 static_cast<int>((remaining / 60) % 60), static_cast<int>(remaining % 60));
      // No rate in the first second: it would divide by (almost) nothing.
      if (lines != 0 && elapsed >= 1.0)
        snprintf(rate_text, sizeof rate_text, "   (%d/sec)", static_cast<int>(lines / elapsed));
    }
  }
  if (lines != 0) {
    FormatIntGrouped(lines, main_text);
    AppendText(main_text, sizeof main_text, " lines ...");
  }
  if (text) AppendText(main_text, sizeof main_text, text);
  snprintf(out, static_cast<size_t>(out_size), "%d%%, %s %s", percent, main_text, rate_text);
  return percent;
}

int ShowProgress(int permille, int lines, const char* text, double start_time) {
  char line[1200];
  int percent = FormatProgressLine(permille, lines, text, start_time, TimeOfDaySeconds(), line,
                                   sizeof line);
  if (permille < 0) {
    LastProgressPercent = 0;
    return 0;
  }
  int result = ShowProgressStatus(percent, line);
  LastProgressPercent = percent;
  return result;
}

