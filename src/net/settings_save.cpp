#include "net/settings_save.h"

#include <cstring>
#include <vector>

#include "net/http_server.h"
#include "net/web_paths.h"
#include "reports/html_escape.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_table.h"

namespace {

// What a save did: the names saved, and each refusal with its reason.
struct SaveOutcome {
  std::vector<std::string> saved;
  std::vector<std::string> refused;  // "name: reason", one a line
  void Refuse(const std::string& what, const std::string& reason) { refused.push_back(what + ": " + reason); }
};

// The logs field of the settings page: its lines replace the input logs,
// each one checked as every log named from the web is.
void ReplaceInputLogs(const std::string& lines, SaveOutcome& outcome) {
  gInputLogs.count = 0;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find_first_of("\r\n", start);
    if (end == std::string::npos) end = lines.size();
    std::string name = lines.substr(start, end - start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    size_t lead = name.find_first_not_of(" \t");
    name = lead == std::string::npos ? "" : name.substr(lead);
    start = end + 1;
    if (name.empty()) continue;
    std::string reason;
    if (IsWebLogAllowed(name.c_str(), &reason)) {
      NoteWebNamedLog(name.c_str());
      AddInputLog(name.c_str(), gInputLogs.count);
      outcome.saved.push_back("log " + name);
    } else {
      outcome.Refuse("log " + name, reason);
    }
  }
}

bool IsLogOption(const char* name) {
  return std::strcmp(name, "log") == 0 || std::strcmp(name, "l") == 0 || std::strcmp(name, "input") == 0;
}

// A secret the settings table takes from settings files only (one that
// the web may not use at all is refused as such).
bool IsSettingsFileOnly(const char* name) {
  if (*name == '-' || *name == '+') ++name;
  const SettingRow* row = FindSettingRow(name);
  return row && (row->flags & kSettingFileOnly) && !(row->flags & (kSettingLocalOnly | kSettingWebRefused));
}

// One name=value pair applied as an option from the web.
void ApplyPair(const char* name, const char* value, SaveOutcome& outcome) {
  if (IsSettingsFileOnly(name)) {
    outcome.Refuse(name, "taken only from a settings file");
    return;
  }
  const char* argv[2] = {name, value};
  const int argc = value ? 2 : 1;
  WebPathSettings before = TakeWebPathSettings(gSettings);
  const int logs_before = gInputLogs.count;
  OptionReader reader;  // a pair is one line: no block goes on to the next
  const OptionOutcome applied = ParseSettingOption(reader, argc, argv, nullptr, 0, &gSettings, kCallerWeb);
  std::string why;
  if (applied.status == OptionStatus::kRefused) {
    outcome.Refuse(name, "not allowed from the web");
  } else if (applied.status == OptionStatus::kBadValue) {
    // The command line's own checks: what it would refuse is refused here.
    outcome.Refuse(name, applied.reason.empty() ? "value out of range" : applied.reason);
  } else if (applied.status == OptionStatus::kUnknown && !IsLogOption(name)) {
    // A bare name of an existing log is taken as the log it names.
    if (gInputLogs.count > logs_before)
      outcome.saved.push_back(std::string("log ") + name);
    else
      outcome.Refuse(name, "unknown setting");
  } else if (!CheckWebPathSettings(&gSettings, before, &why)) {
    outcome.Refuse(name, why);
  } else if (IsLogOption(name) && gInputLogs.count == logs_before) {
    outcome.Refuse(std::string("log ") + (value ? value : ""), "not a log below the start folders");
  } else {
    outcome.saved.push_back(name);
  }
}

}  // namespace

bool SaveSettings(const char* query, std::string& message) {
  SaveOutcome outcome;
  std::string pairs(query);
  // A browser sends only the check boxes that are ticked: the settings
  // form marks itself, and its switches start off.
  if (("&" + pairs + "&").find("&form=settings&") != std::string::npos) {
    ForEachSettingRow([](const SettingRow& row) {
      if (row.page == SettingPage::kCheckbox) row.field.SetNumber(&gSettings, 0);
    });
  }
  size_t start = 0;
  while (start <= pairs.size()) {
    size_t amp = pairs.find('&', start);
    std::string pair = pairs.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    if (!pair.empty()) {
      size_t equals = pair.find('=');
      std::vector<char> name(pair.begin(), equals == std::string::npos ? pair.end() : pair.begin() + equals);
      name.push_back(0);
      UrlDecodeQueryInPlace(name.data());
      std::vector<char> value;
      if (equals != std::string::npos) {
        value.assign(pair.begin() + equals + 1, pair.end());
        value.push_back(0);
        UrlDecodeQueryInPlace(value.data());
      }
      if (std::strcmp(name.data(), "form") == 0) {
        // the settings form's mark
      } else if (std::strcmp(name.data(), "logs") == 0) {
        ReplaceInputLogs(value.empty() ? "" : value.data(), outcome);
      } else if (name[0]) {
        ApplyPair(name.data(), value.empty() ? nullptr : value.data(), outcome);
      }
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  // The settings page shows these lines (HTML-escaped here): what was
  // saved, then every refusal on a line of its own.
  message.clear();
  if (!outcome.saved.empty()) {
    std::string names;
    for (const std::string& n : outcome.saved) names += (names.empty() ? "" : ", ") + n;
    message += "<P CLASS=ok>Saved: " + HtmlText(names.c_str()) + "</P>";
  }
  for (const std::string& line : outcome.refused) message += "<P CLASS=error>Refused: " + HtmlText(line.c_str()) + "</P>";
  if (message.empty()) message = "<P CLASS=ok>Nothing to save.</P>";
  return outcome.refused.empty();
}
