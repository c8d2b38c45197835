// The name hash of every statistics list and domain: the CRC of the POSIX
// cksum utility (CRC-32, polynomial 0x04C11DB7, most significant bit first,
// the length appended low byte first, the result complemented).
#pragma once

#include <cstddef>
#include <cstdint>

// Over at most maxLength bytes of text, stopping at a NUL; the appended length
// is taken modulo 65536. Equals what cksum prints for texts below 64 KB.
uint32_t Hashit(const char* text, size_t maxLength);

// Over the whole name with its full length; with the ignore-case setting on,
// every byte above 0x60 counts 32 lower (so 'a'-'z' hash like 'A'-'Z').
// The name's length goes to lengthOut when given. One pass, no allocation.
uint32_t HashitName(const char* name, size_t* lengthOut);

// HashitName of a name whose length the caller knows (no NUL looked for),
// under the given ignore-case setting: the same value, without measuring
// the text or asking for the setting again.
uint32_t HashitNameOfLength(const char* name, size_t length, bool ignoreCase);
