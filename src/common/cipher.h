// The ICE block cipher (64-bit blocks; level 0 is Thin-ICE with 8 rounds) and
// the scrambling of passwords kept in settings files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct IceKey {
  int size = 1;                 // key length in 8-byte units
  int rounds = 8;               // 8 for level 0, 16 x level otherwise
  uint32_t (*subkeys)[3] = nullptr;  // three words per round
};

// A new key schedule of the level (0 in this system); NULL without memory.
IceKey* IceKeyCreate(int level);

// The key schedule of 8 x size key bytes.
void IceKeySet(IceKey* key, const unsigned char* keyBytes);

// One 8-byte block, most significant byte first.
void IceEncryptBlock(const IceKey* key, const unsigned char in[8], unsigned char out[8]);
void IceDecryptBlock(const IceKey* key, const unsigned char in[8], unsigned char out[8]);

// Lowers every subkey word by one (modulo 2^32): block i of a scrambled string
// is enciphered under the schedule stepped i times.
void IceKeyStep(IceKey* key);

// Clears and frees the schedule.
void IceKeyDestroy(IceKey* key);

// Scrambles length bytes (0 = up to the NUL) under the stored-password key:
// a last partial block is filled with 0x01 bytes. The result is whole 8-byte
// blocks and may hold NUL bytes; empty when no key schedule can be had.
std::string ScrambleString(const char* text, size_t length);

// The clear text of scrambled bytes (0 = up to the first NUL). Only whole
// blocks are read; the last block ends at its first NUL and trailing 0x01
// bytes are dropped.
std::string UnscrambleString(const char* data, size_t length);

// The stored form of a password in a settings file: ':' followed by two
// lower-case hex digits per scrambled byte (":" alone for an empty password).
std::string EncodeStoredPassword(const char* password);

// A stored password back to clear text: a text beginning with ':' is read as
// hex (up to the first non-hex character; whole blocks only), anything else
// is a plain password and given back as it is.
std::string DecodeStoredPassword(const char* text);
