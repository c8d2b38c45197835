/*
 * Keeps one process-wide record of hooks, through which the net layer starts a batch run without
 * depending on the layers above it.
 */
#include "net/run_hook.h"

namespace {
// Set by RegisterNetLayerHooks only.
NetLayerHooks gNetLayerHooks;
}  // namespace

void RegisterNetLayerHooks(const NetLayerHooks& hooks) { gNetLayerHooks = hooks; }
const NetLayerHooks& RegisteredNetLayerHooks() { return gNetLayerHooks; }

int StartServerReportRun(int console_echo) {
  const ReportRunStarter starter = RegisteredNetLayerHooks().report_run_starter;
  return starter ? starter(console_echo) : 0;
}
