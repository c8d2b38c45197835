// Which files a web request may name: the folders the server was started
// with, after ".." and links are resolved. What the program writes (report
// output, the DNS cache, the database, the billing file) must lie below the
// output, database or DNS cache folder given at start, never in a folder
// that holds only logs, and never replace an existing log; logs may also
// lie below the folders of the logs given at start; the templates a
// request names may also come from the home folder's Templates.
// Process-wide state of this unit: the start folders (set once by
// FixWebStartFolders before the first connection thread runs, then only
// read) and the names of the logs the web has named.
#pragma once

#include <string>
#include <vector>

#include "settings/settings_record.h"

// Takes the start folders and the start values of the path settings from
// the record and the input log list.
void FixWebStartFolders(const SettingsRecord& settings);
// The real path of the output folder fixed at start, and the output file's
// name in it ("/report/" serves only that folder).
const std::string& WebReportFolder();
const std::string& WebReportFileName();
// The folders fixed at start that logs named from the web may lie below.
const std::vector<std::string>& WebReadFolders();

// The absolute path a run would use for `path` (relative to the current
// folder): links and ".." resolved as far as the path exists, the rest
// taken as written. Empty when a part that does not exist is a link.
std::string ResolveWebPath(const char* path);

// Whether a web request may have the program write (or, for a template,
// read) `path`. The reason is written for a refusal.
bool IsWebPathAllowed(const char* path, bool template_file, std::string* reason);

// Checked again as a run from the web starts (not only when saved): every
// path the run will write, resolved anew, is still allowed, and a start
// value still leads where it led at start. A query's run (report_run
// false) writes no report: only its DNS cache and database are checked.
// 0 with the refusals told.
int CheckWebRunPaths(const SettingsRecord& settings, bool report_run, std::string* refused);

// The folders a web run's files are opened below, resolved at start: the
// write folders and the folders the start values of the written paths led
// to. For SetOutputConfinement around the run.
std::vector<std::string> WebRunWriteFolders();

// Whether a log named from the web may be read: a local regular file below
// a start folder that is recognised as a log.
bool IsWebLogAllowed(const char* name, std::string* reason);
// Whether database= may name the file: below a start folder, and an
// existing statistics database or a new ".vdb" file in an existing folder.
bool IsWebDatabaseAllowed(const char* name, std::string* reason);

// The path settings a web request changed, checked: every one that leaves
// the start folders is set back to `before` and named in `refused`.
// `before` is taken with TakeWebPathSettings.
struct WebPathSettings {
  std::string values[8];
};
WebPathSettings TakeWebPathSettings(const SettingsRecord& settings);
// 1 when every changed path is allowed; else 0 with the refusals told.
int CheckWebPathSettings(SettingsRecord* settings, const WebPathSettings& before, std::string* refused);

// Logs named from the web: post-processing never touches them.
void NoteWebNamedLog(const char* name);
bool IsWebNamedLog(const char* name);
