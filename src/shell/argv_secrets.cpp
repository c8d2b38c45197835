/*
 * Walks the arguments once and overwrites secret bytes where they lie, after moving what the
 * program still needs into heap copies. KindOf sorts each argument as an option name; one that
 * brings no secret value with it is then searched for addresses holding passwords. Wiped options
 * are noted in gWipedOptions, which TellArgvSecrets turns into warnings and empties.
 */
#include "shell/argv_secrets.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/run_failures.h"
#include "common/url.h"
#include "settings/option_table.h"
#include "settings/settings_table.h"

namespace {

std::vector<std::string> gWipedOptions;

enum SecretKind { kNoSecret, kRefused, kWholeValue };

SecretKind KindOf(const char* arg) {
  if (!arg || (arg[0] != '-' && arg[0] != '+')) return kNoSecret;
  const char* name = arg + 1;
  // Tested before the settings table, so these names are refused even if a row there marks them as
  // passwords.
  if (OptionNameIs(name, "remotelogin_pass") || OptionNameIs(name, "remotelogin_passwd")) return kRefused;
  // A front-end switch: '-' and the whole name, in any case.
  if (strcasecmp(arg, "-proxy_password") == 0) return kWholeValue;
  if (OptionNameIs(name, "access_token")) return kWholeValue;  // refused by the option itself
  const SettingRow* row = FindSettingRow(name);
  if (row && row->type == SettingType::kPassword) return kWholeValue;
  return kNoSecret;
}

// argv[i] points to a copy from now on; the original bytes become '*'.
char* MoveToCopy(char** argv, int i) {
  const size_t length = std::strlen(argv[i]);
  char* copy = new char[length + 1];  // lives as long as the process
  std::memcpy(copy, argv[i], length + 1);
  char* original = argv[i];
  argv[i] = copy;
  // The secret is still in these bytes; the caller has to overwrite them.
  return original;
}

void NoteWiped(const char* option) {
  for (const std::string& o : gWipedOptions)
    if (o == option) return;
  gWipedOptions.emplace_back(option);
}

}  // namespace

void ProtectArgvSecrets(int argc, char** argv) {
  if (!argv) return;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    const SecretKind kind = KindOf(argv[i]);
    const bool has_value = i + 1 < argc && argv[i + 1];
    if (kind == kRefused) {
      // Copied, because argv[i] is replaced before the message names the option.
      std::string option = argv[i];
      if (has_value) std::memset(argv[i + 1], '*', std::strlen(argv[i + 1]));
      // Neither the option nor its value is read any further.
      static char skipped[] = "#";
      argv[i] = skipped;
      if (has_value) argv[++i] = skipped;
      ReportFailure(kExitSettings, (option + " is not taken on the command line").c_str(), nullptr,
                    "put remotelogin_passwd in a settings file or the password in XVLTX_CONSOLE_PASSWORD");
      continue;
    }
    if (kind == kWholeValue && has_value) {
      char* original = MoveToCopy(argv, i + 1);
      std::memset(original, '*', std::strlen(original));
      NoteWiped(argv[i]);
      // Steps over the value, so that it is not examined as an option or an address itself.
      ++i;
      continue;
    }
    // The password of an address, as an option's value or a log.
    std::string word = argv[i];
    size_t scheme = word.find("://");
    size_t begin = 0, end = 0;
    bool any = false;
    // One argument may hold several addresses, so every "://" is tried, and one password among
    // them is enough.
    while (scheme != std::string::npos) {
      if (UrlPasswordSpan(word, scheme + 3, &begin, &end)) any = true;
      scheme = word.find("://", scheme + 3);
    }
    if (!any) continue;
    std::string shown = word;
    MaskUrlPasswords(shown);
    char* original = MoveToCopy(argv, i);
    // No terminator is written: the masked text must not be longer than the argument, whose own
    // '\0' still ends it.
    std::memcpy(original, shown.data(), shown.size());
    const bool is_value = i > 1 && argv[i - 1] && (argv[i - 1][0] == '-' || argv[i - 1][0] == '+');
    NoteWiped(is_value ? argv[i - 1] : "a log address");
  }
}

void TellArgvSecrets() {
  for (const std::string& option : gWipedOptions)
    ReportWarning("a password on the command line is readable by every local account", option.c_str(),
                  "it was wiped from the process's arguments; put it in a settings file instead");
  // Emptied, so that a second call does not repeat the warnings.
  gWipedOptions.clear();
}
