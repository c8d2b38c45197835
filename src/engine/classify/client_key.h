// The key of a hit's client entry: a dotted IPv4 text, an IPv6 address text,
// or a host name with its labels in reverse order ("a.b.c" is keyed "c.b.a").
#pragma once

#include <cstddef>

struct LogEntry;

// Normalises the entry's client text in place (trailing '.', a port and an
// ".in-addr.arpa" form) and writes its key (at most keySize bytes with the
// NUL; a RunContext's clientKey). True for an IPv4 address. A line without
// a client text empties the key and gives false.
bool NormalizeClientName(LogEntry* entry, char* key, size_t keySize);
// The labels of a dotted text last first (at most 32 labels; a label over
// 254 characters is written empty); a text holding '=' is copied as it is.
char* ReverseDottedName(const char* text, char* out, size_t outSize);
// "4.3.2.1" (the part before ".in-addr.arpa") to "1.2.3.4".
char* ArpaNameToAddress(const char* text, char* out, size_t outSize);
