#include "support/settings_support.h"

#include "settings/option_table.h"
#include "settings/settings_table.h"

namespace testsupport {

namespace {

bool ChainKnows(const OptionEntry* chain, const char* name) {
  for (const OptionEntry* entry = chain; entry->name; ++entry) {
    if (entry->prefix_length == 0 && !entry->handler) {
      if (entry->members && ChainKnows(entry->members, name)) return true;
    } else if (entry->prefix_length == 0) {
      if (OptionNameIs(name, entry->name)) return true;
    } else if (PrefixMatches(name, *entry)) {
      if (entry->handler) return true;
      for (const OptionEntry* row = entry->members; row && row->name; ++row)
        if (OptionNameIs(name, row->name)) return true;
    }
  }
  return false;
}

}  // namespace

bool IsKnownOption(const char* option) {
  if (!option || (*option != '-' && *option != '+')) return false;
  const char* name = option + 1;
  return ChainKnows(kFirstChain, name) || ChainKnows(kSecondChain, name) || FindSettingRow(name);
}

}  // namespace testsupport
