// xvltx: web-server log analyser.
#include <cstdio>

#include "common/state.h"
#include "settings/option_dispatch.h"
#include "settings/settings_record.h"

int main(int argc, char** argv) {
  OutputLevel = 2;
  SetDefaultSettings(&gSettings, 1);
  for (int i = 1; i < argc;) i += ParseSettingOption(argc, argv, nullptr, i, &gSettings, kCallerLocal);
  std::printf("Done.\n");
  FreeSettingsLists(&gSettings);
  return 0;
}
