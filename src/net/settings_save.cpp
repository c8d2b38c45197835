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

// The logs field of the settings page: its lines replace the input logs,
// each one checked as every log named from the web is.
void ReplaceInputLogs(const std::string& lines, std::string& saved, std::string& refused) {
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
      saved += (saved.empty() ? "" : ", ") + std::string("log ") + name;
    } else {
      refused += (refused.empty() ? "" : "; ") + std::string("log ") + name + " refused: " + reason;
    }
  }
}

}  // namespace

bool SaveSettings(const char* query, std::string& message) {
  std::string saved, refused;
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
        ReplaceInputLogs(value.empty() ? "" : value.data(), saved, refused);
      } else if (name[0]) {
        const char* argv[2] = {name.data(), value.empty() ? nullptr : value.data()};
        int argc = value.empty() ? 1 : 2;
        WebPathSettings before = TakeWebPathSettings(gSettings);
        const int logs_before = gInputLogs.count;
        ParseSettingOption(argc, argv, nullptr, 0, &gSettings, kCallerWeb);
        std::string why;
        if (!CheckWebPathSettings(&gSettings, before, &why)) {
          refused += (refused.empty() ? "" : "; ") + why;
        } else if (gInputLogs.count == logs_before && (std::strcmp(name.data(), "log") == 0 ||
                                                       std::strcmp(name.data(), "l") == 0 ||
                                                       std::strcmp(name.data(), "input") == 0)) {
          refused += (refused.empty() ? "" : "; ") + std::string("log ") + (value.empty() ? "" : value.data()) +
                     " refused: not a log below the folders the server was started with";
        } else {
          saved += (saved.empty() ? "" : ", ") + std::string(name.data());
        }
      }
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  // The settings page shows this line (HTML-escaped here).
  message.clear();
  if (!saved.empty()) message += "<P CLASS=ok>Saved: " + HtmlText(saved.c_str()) + "</P>";
  if (!refused.empty()) message += "<P CLASS=error>Refused: " + HtmlText(refused.c_str()) + "</P>";
  if (message.empty()) message = "<P CLASS=ok>Nothing to save.</P>";
  return refused.empty();
}

