// The four extension lists of the settings record: which requested files
// are pages, downloads, audio and video.
#pragma once

#include <cstdio>

#include "settings/settings_record.h"

void SetDefaultExtensionLists(SettingsRecord* record);
// Replaces the list by the comma-separated pieces (each cut to 7
// characters); an empty piece ends the list there. No text: no change.
void SetExtensionList(ExtensionList* list, const char* text);
// Adds one extension unless the list already holds 255.
void AddExtension(ExtensionList* list, const char* extension);
int ExtensionCount(const ExtensionList* list);
void WriteExtensionList(FILE* file, const ExtensionList* list, const char* key);
