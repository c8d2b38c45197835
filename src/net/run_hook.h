// What the net layer takes from the layers above it: the console and the
// HTTP server start a batch run, which belongs to the shell.
#pragma once

// The starter: 1 when a run was made, 0 when none could start.
using ReportRunStarter = int (*)(int console_echo);

// Registered once at start-up, before any server thread runs (tests register
// theirs around a case and restore the one they found). A field left null
// keeps the layer's own behaviour; registering an empty record restores all
// of it.
struct NetLayerHooks {
  ReportRunStarter report_run_starter = nullptr;
};
void RegisterNetLayerHooks(const NetLayerHooks& hooks);
const NetLayerHooks& RegisteredNetLayerHooks();

// Starts a batch run through the starter handed in; 0 when there is none.
int StartServerReportRun(int console_echo);
