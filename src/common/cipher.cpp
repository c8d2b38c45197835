/*
 * Enciphers 8-byte blocks with ICE and chains them into whole strings, which are then written as
 * hex text or read back from it. A schedule is created, filled by IceKeySet, used block by block
 * and destroyed; until it is filled its subkeys are zero. ScrambleString and UnscrambleString both
 * step the schedule after each block and must keep doing so at the same places, or the blocks
 * after the first come out wrong. The lookup tables are built once and shared by all schedules.
 */
#include "common/cipher.h"

#include <cstring>
#include <new>

#include "common/settings_access.h"
#include "common/wildcard.h"

namespace {

// The published ICE constants: S-box moduli and XOR values, P-box and the
// key rotation schedule.
constexpr int kSMod[4][4] = {
    {333, 313, 505, 369}, {379, 375, 319, 391}, {361, 445, 451, 397}, {397, 425, 395, 505}};
constexpr int kSXor[4][4] = {{0x83, 0x85, 0x9b, 0xcd},
                             {0xcc, 0xa7, 0xad, 0x41},
                             {0x4b, 0x2e, 0xd4, 0x33},
                             {0xea, 0xcb, 0x2e, 0x04}};
constexpr uint32_t kPBox[32] = {
    0x00000001, 0x00000080, 0x00000400, 0x00002000, 0x00080000, 0x00200000, 0x01000000,
    0x40000000, 0x00000008, 0x00000020, 0x00000100, 0x00004000, 0x00010000, 0x00800000,
    0x04000000, 0x20000000, 0x00000004, 0x00000010, 0x00000200, 0x00008000, 0x00020000,
    0x00400000, 0x08000000, 0x10000000, 0x00000002, 0x00000040, 0x00000800, 0x00001000,
    0x00040000, 0x00100000, 0x02000000, 0x80000000};
constexpr int kKeyRot[16] = {0, 1, 2, 3, 2, 1, 3, 0, 1, 3, 2, 0, 3, 1, 0, 2};

// Multiplication in GF(2^8) modulo m.
uint32_t GfMult(uint32_t a, uint32_t b, uint32_t m) {
  uint32_t res = 0;
  while (b) {
    if (b & 1) res ^= a;
    a <<= 1;
    b >>= 1;
    // The moduli in kSMod all have bit 8 set, so this XOR brings a back below 256 after each
    // shift: with m = 333, 0x80 doubled is 256, and 256 ^ 333 = 77.
    if (a >= 256) a ^= m;
  }
  return res;
}

// The seventh power in four products: b^2, b^3, b^6, b^7.
uint32_t GfExp7(uint32_t b, uint32_t m) {
  if (b == 0) return 0;
  uint32_t x = GfMult(b, b, m);
  x = GfMult(b, x, m);
  x = GfMult(x, x, m);
  return GfMult(b, x, m);
}

uint32_t Perm32(uint32_t x) {
  uint32_t res = 0;
  for (int i = 0; x; ++i, x >>= 1)
    if (x & 1) res |= kPBox[i];
  return res;
}

struct SBoxes {
  uint32_t box[4][1024];
  SBoxes() {
    for (int i = 0; i < 1024; ++i) {
      // The middle eight bits of the index are the column, bits 9 and 0 the row: index 0x201 gives
      // column 0 and row 3.
      const uint32_t col = (i >> 1) & 0xff;
      const int row = (i & 0x1) | ((i & 0x200) >> 8);
      for (int s = 0; s < 4; ++s) {
        uint32_t x = GfExp7(col ^ static_cast<uint32_t>(kSXor[s][row]),
                            static_cast<uint32_t>(kSMod[s][row]));
        // Each box fills its own byte before the permutation, so the four results share no bit and
        // RoundF can join them with OR.
        box[s][i] = Perm32(x << (24 - 8 * s));
      }
    }
  }
};

const SBoxes& Boxes() {
  static const SBoxes boxes;  // built on the first key creation
  return boxes;
}

// The round function. Indices are masked to 10 bits: stepped subkeys may carry
// bits above 20, which must never reach outside the tables.
uint32_t RoundF(const SBoxes& sb, uint32_t p, const uint32_t sk[3]) {
  // The 32 bits are spread to four groups of ten, each sharing two bits with its neighbours: bits
  // 24 and 25 of p, for instance, land in both halves of tl.
  const uint32_t tl = ((p >> 16) & 0x3ff) | (((p >> 14) | (p << 18)) & 0xffc00);
  const uint32_t tr = (p & 0x3ff) | ((p << 2) & 0xffc00);
  // A set bit in sk[2] swaps that bit between the two halves; the other two words are then mixed
  // in by XOR.
  uint32_t al = sk[2] & (tl ^ tr);
  uint32_t ar = al ^ tr;
  al ^= tl;
  al ^= sk[0];
  ar ^= sk[1];
  return sb.box[0][(al >> 10) & 0x3ff] | sb.box[1][al & 0x3ff] | sb.box[2][(ar >> 10) & 0x3ff] |
         sb.box[3][ar & 0x3ff];
}

// Fills the eight rounds from n on. The words of kb are changed on the way, so a second call with
// the same kb continues from where the first left it.
void BuildSchedule(IceKey* key, uint16_t kb[4], int n, const int* keyRot) {
  for (int i = 0; i < 8; ++i) {
    const int kr = keyRot[i];
    uint32_t* isk = key->subkeys[n + i];
    isk[0] = isk[1] = isk[2] = 0;
    for (int j = 0; j < 15; ++j) {
      // Fifteen passes of four bits over three words give each word 5 x 4 = 20 bits.
      uint32_t& curr = isk[j % 3];
      for (int k = 0; k < 4; ++k) {
        uint16_t& ckb = kb[(kr + k) & 3];
        const int bit = ckb & 1;
        curr = (curr << 1) | static_cast<uint32_t>(bit);
        // The bit taken from the bottom returns at the top inverted, so an all-zero word does not
        // stay zero.
        ckb = static_cast<uint16_t>((ckb >> 1) | ((bit ^ 1) << 15));
      }
    }
  }
}

uint32_t Load32(const unsigned char* b) {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

void Store32(uint32_t v, unsigned char* b) {
  for (int i = 3; i >= 0; --i, v >>= 8) b[i] = static_cast<unsigned char>(v & 0xff);
}

// The caller owns the filled schedule and must hand it to IceKeyDestroy.
IceKey* CreateStoredPasswordSchedule() {
  IceKey* key = IceKeyCreate(0);
  if (!key) return nullptr;
  unsigned char bytes[8];
  GetStoredPasswordKey(bytes);
  IceKeySet(key, bytes);
  std::memset(bytes, 0, sizeof bytes);
  return key;
}

}  // namespace

IceKey* IceKeyCreate(int level) {
  (void)Boxes();
  IceKey* key = new (std::nothrow) IceKey;
  if (!key) return nullptr;
  if (level < 1) {
    key->size = 1;
    key->rounds = 8;
  } else {
    key->size = level;
    key->rounds = level * 16;
  }
  // The closing () zeroes the words, so they are defined before IceKeySet runs.
  key->subkeys = new (std::nothrow) uint32_t[static_cast<size_t>(key->rounds)][3]();
  if (!key->subkeys) {
    delete key;
    return nullptr;
  }
  return key;
}

// keyBytes must hold 8 x size bytes. The byte pairs go into kb from the last word to the first.
void IceKeySet(IceKey* key, const unsigned char* keyBytes) {
  if (!key || !keyBytes) return;
  if (key->rounds == 8) {
    uint16_t kb[4];
    for (int i = 0; i < 4; ++i)
      kb[3 - i] = static_cast<uint16_t>((keyBytes[i * 2] << 8) | keyBytes[i * 2 + 1]);
    BuildSchedule(key, kb, 0, kKeyRot);
    return;
  }
  for (int i = 0; i < key->size; ++i) {
    uint16_t kb[4];
    for (int j = 0; j < 4; ++j)
      kb[3 - j] =
          static_cast<uint16_t>((keyBytes[i * 8 + j * 2] << 8) | keyBytes[i * 8 + j * 2 + 1]);
    BuildSchedule(key, kb, i * 8, kKeyRot);
    // Each 8-byte part fills rounds from both ends: at level 2, part 0 sets rounds 0-7 and 24-31,
    // part 1 sets 8-15 and 16-23.
    BuildSchedule(key, kb, key->rounds - 8 - i * 8, &kKeyRot[8]);
  }
}

// Two rounds per pass save swapping the halves; the swap is made once, by storing r first. Both
// halves are loaded before anything is stored, so in and out may be the same block.
void IceEncryptBlock(const IceKey* key, const unsigned char in[8], unsigned char out[8]) {
  const SBoxes& sb = Boxes();
  uint32_t l = Load32(in);
  uint32_t r = Load32(in + 4);
  for (int i = 0; i < key->rounds; i += 2) {
    l ^= RoundF(sb, r, key->subkeys[i]);
    r ^= RoundF(sb, l, key->subkeys[i + 1]);
  }
  Store32(r, out);
  Store32(l, out + 4);
}

void IceDecryptBlock(const IceKey* key, const unsigned char in[8], unsigned char out[8]) {
  const SBoxes& sb = Boxes();
  uint32_t l = Load32(in);
  uint32_t r = Load32(in + 4);
  // The same walk with the subkeys reversed: for 8 rounds, 7 and 6, then 5 and 4, down to 1 and 0.
  for (int i = key->rounds - 1; i > 0; i -= 2) {
    l ^= RoundF(sb, r, key->subkeys[i]);
    r ^= RoundF(sb, l, key->subkeys[i - 1]);
  }
  Store32(r, out);
  Store32(l, out + 4);
}

void IceKeyStep(IceKey* key) {
  if (!key) return;
  for (int i = 0; i < key->rounds; ++i)
    for (int j = 0; j < 3; ++j) key->subkeys[i][j] -= 1;
}

void IceKeyDestroy(IceKey* key) {
  if (!key) return;
  // Written through volatile so that the clearing is not dropped as a dead store before the
  // delete.
  volatile uint32_t* words = &key->subkeys[0][0];
  for (int i = 0; i < key->rounds * 3; ++i) words[i] = 0;
  delete[] key->subkeys;
  delete key;
}

std::string ScrambleString(const char* text, size_t length) {
  std::string out;
  if (!text) return out;
  if (length == 0) length = std::strlen(text);
  IceKey* key = CreateStoredPasswordSchedule();
  if (!key) return out;
  out.reserve((length + 7) / 8 * 8);
  for (size_t pos = 0; pos < length; pos += 8) {
    unsigned char block[8];
    const size_t k = length - pos < 8 ? length - pos : 8;
    std::memcpy(block, text + pos, k);
    // A 9-byte text makes two blocks, the second with one text byte and seven fill bytes; a full
    // block gets none.
    std::memset(block + k, 0x01, 8 - k);
    unsigned char enc[8];
    IceEncryptBlock(key, block, enc);
    out.append(reinterpret_cast<const char*>(enc), 8);
    IceKeyStep(key);
  }
  IceKeyDestroy(key);
  return out;
}

std::string UnscrambleString(const char* data, size_t length) {
  std::string out;
  if (!data) return out;
  if (length == 0) length = std::strlen(data);
  length -= length % 8;  // a partial last block is not read
  IceKey* key = CreateStoredPasswordSchedule();
  if (!key) return out;
  for (size_t pos = 0; pos < length; pos += 8) {
    unsigned char dec[8];
    IceDecryptBlock(key, reinterpret_cast<const unsigned char*>(data + pos), dec);
    size_t take = 8;
    // NUL bytes in earlier blocks are kept as data.
    if (pos + 8 == length) {
      const void* nul = std::memchr(dec, 0, 8);
      if (nul) take = static_cast<size_t>(static_cast<const unsigned char*>(nul) - dec);
    }
    out.append(reinterpret_cast<const char*>(dec), take);
    IceKeyStep(key);
  }
  IceKeyDestroy(key);
  while (!out.empty() && out.back() == '\x01') out.pop_back();
  return out;
}

std::string EncodeStoredPassword(const char* password) {
  static const char kHex[] = "0123456789abcdef";
  std::string scrambled = ScrambleString(password, 0);
  std::string out = ":";
  for (unsigned char c : scrambled) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string DecodeStoredPassword(const char* text) {
  if (!text) return std::string();
  if (*text != ':') return std::string(text);
  std::string bytes;
  // p[1] is looked at once p[0] has proved to be a hex digit, so the scan does not pass the final
  // NUL.
  for (const char* p = text + 1; HexDigitValue(p[0]) >= 0 && HexDigitValue(p[1]) >= 0; p += 2)
    bytes += static_cast<char>(HexPairToByte(p[0], p[1]));
  bytes.resize(bytes.size() - bytes.size() % 8);  // whole blocks only
  // A length of 0 would tell UnscrambleString to measure the data itself.
  if (bytes.empty()) return std::string();
  return UnscrambleString(bytes.data(), bytes.size());
}
