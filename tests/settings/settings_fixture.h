// A settings record on the heap (it is large), reset to its defaults.
#pragma once

#include <memory>

#include "settings/settings_record.h"

struct RecordHolder {
  std::unique_ptr<SettingsRecord> record{new SettingsRecord{}};
  explicit RecordHolder(int language_flag = 0) { SetDefaultSettings(record.get(), language_flag); }
  ~RecordHolder() { FreeSettingsLists(record.get()); }
  SettingsRecord* operator->() { return record.get(); }
  SettingsRecord* get() { return record.get(); }
};
