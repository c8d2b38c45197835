// Virtual-host path map: an ordered list of (pattern, path) pairs telling
// which folder the report of a virtual host goes to.
#pragma once

#include <cstdio>

struct VhostPathEntry {
  char pattern[512];
  char path[512];
  int position;  // 1-based, kept dense
  VhostPathEntry* next;
};

// The list holder kept in the settings record; it owns its entries.
struct VhostPathMap {
  VhostPathEntry* first;
};

// Appends (pattern, path); trailing CR and LF are removed from both given
// texts in place. Returns the new entry, nullptr without a holder.
VhostPathEntry* AddVhostPath(VhostPathMap* map, char* pattern, char* path);
int VhostPathCount(const VhostPathEntry* first);
void FreeVhostPathList(VhostPathMap* map);
// Empties the destination holder (its old entries must be freed already)
// and appends a copy of each source entry; returns the number copied.
int CopyVhostPathList(VhostPathMap* dest, const VhostPathMap* source);
// 1 when the name matches any pattern, case kept.
int VhostPathListMatches(const VhostPathEntry* first, const char* name);
// Puts the folder of the first applying entry in front of the buffer's file
// name; returns the buffer, or nullptr (buffer unchanged) when none applies.
char* LookupVhostPath(const VhostPathEntry* first, const char* host, char* buffer, size_t size);
// LookupVhostPath on the working settings' list.
char* GetVirtualHostPath(const char* host, char* buffer, size_t size);
void WriteVhostPathList(FILE* file, const VhostPathEntry* first);
