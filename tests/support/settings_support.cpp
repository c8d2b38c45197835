/*
 * Looks an option up in the settings table by the text after its sign.
 */
#include "support/settings_support.h"

#include "settings/settings_table.h"

namespace testsupport {

bool IsKnownOption(const char* option) {
  if (!option || (*option != '-' && *option != '+')) return false;
  return FindSettingRow(option + 1) != nullptr;
}

}  // namespace testsupport
