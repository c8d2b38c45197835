// Where classification, reverse DNS and post-calculation join the counting
// of hits. Each function here does the least that keeps a run whole until
// its stage is built; that stage replaces these with the real ones.
#pragma once

#include <cstddef>

struct DomainStats;

// The operating-system name of an agent; family and code through the outs.
const char* ClassifyOperatingSystem(const char* agent, int* family, int* code);
// 1 with the browser name (and version) in out, 0 when none is recognised.
int ClassifyBrowser(char* out, size_t size, const char* agent);
// The robot name and its 1-based number, or NULL and 0.
const char* FindRobotAgent(const char* agent, int* number);
// 1 with the media-player name in out, or 0.
int ClassifyMediaPlayer(char* out, size_t size, const char* agent);
// out when a search phrase was found in the referrer's query, else NULL.
char* ExtractSearchPhrase(char* out, size_t size, const char* referrer, const char* query);
// The description of a status code; a text that lives as long as the program.
const char* StatusCodeMessageId(int status);
// One step of background reverse lookups for the domain's new clients.
void ResolveNewClients(DomainStats* domain);
// Visitors, sessions, organisations and paths of one domain after reading.
int PostProcessDomain(DomainStats* domain, int serverKind);
