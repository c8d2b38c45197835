/*
 * Tests the block cipher, the password scrambling and stored form built on it, and the Base64
 * encoder with its byte buffer. The cipher is compared with fixed vectors first; the password
 * tests then rely on round trips and on the shape of the result, such as its length, prefix and
 * digits. The encoder tests compare exact text and the positions of line ends.
 */
#include "common/cipher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/base64.h"

namespace {

// Uses capital digits, as the vectors do, because the results are compared as strings.
std::string Hex(const unsigned char* b, size_t n) {
  static const char k[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += k[b[i] >> 4];
    s += k[b[i] & 15];
  }
  return s;
}

// Reads two digits per byte up to the terminator, so the digit count must be even and `out` must
// hold half as many bytes.
void FromHex(const char* hex, unsigned char* out) {
  for (size_t i = 0; hex[2 * i]; ++i)
    out[i] = static_cast<unsigned char>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
}

struct Vector {
  int level;
  const char* key;
  const char* plain;
  const char* cipher;
};

// The key length depends on the level: 16 digits fill 8 bytes of `key` at levels 0 and 1, and 32
// digits fill all 16 at level 2. Decrypting the result has to give the plain block back.
TEST(Ice, PublishedVectors) {
  const Vector vectors[] = {
      {0, "DEADBEEF01234567", "FEDCBA9876543210", "DE240D83A00A9CC0"},
      {1, "DEADBEEF01234567", "FEDCBA9876543210", "7D6EF1EF30D47A96"},
      {2, "00112233445566778899AABBCCDDEEFF", "FEDCBA9876543210", "F94840D86972F21C"},
  };
  for (const auto& v : vectors) {
    unsigned char key[16], plain[8], out[8], back[8];
    FromHex(v.key, key);
    FromHex(v.plain, plain);
    IceKey* ik = IceKeyCreate(v.level);
    ASSERT_NE(ik, nullptr);
    IceKeySet(ik, key);
    IceEncryptBlock(ik, plain, out);
    EXPECT_EQ(Hex(out, 8), v.cipher) << "level " << v.level;
    IceDecryptBlock(ik, out, back);
    EXPECT_EQ(Hex(back, 8), v.plain) << "level " << v.level;
    IceKeyDestroy(ik);
  }
}

TEST(Ice, SteppedPastZeroStaysInsideTheTables) {
  IceKey* ik = IceKeyCreate(0);
  ASSERT_NE(ik, nullptr);
  // Zero in every subkey word makes the step wrap around. The round trip below then shows that
  // encryption and decryption still agree with all bits set.
  for (int i = 0; i < ik->rounds; ++i)
    ik->subkeys[i][0] = ik->subkeys[i][1] = ik->subkeys[i][2] = 0;
  IceKeyStep(ik);  // every word becomes 0xFFFFFFFF
  EXPECT_EQ(ik->subkeys[0][0], 0xFFFFFFFFu);
  const unsigned char plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  unsigned char out[8], back[8];
  IceEncryptBlock(ik, plain, out);
  IceDecryptBlock(ik, out, back);
  EXPECT_EQ(Hex(back, 8), Hex(plain, 8));
  IceKeyDestroy(ik);
}

// Sizes are rounded up to whole 8-byte blocks, so 9 characters take 16 bytes while 8 take no extra
// block. In the last check a length of 3 uses only "abc", and 0 stands for the whole text.
TEST(ScrambleString, BlockSizes) {
  EXPECT_EQ(ScrambleString("12345678", 0).size(), 8u);
  EXPECT_EQ(ScrambleString("123456789", 0).size(), 16u);
  EXPECT_EQ(ScrambleString("1", 0).size(), 8u);
  EXPECT_EQ(ScrambleString("", 0).size(), 0u);
  EXPECT_EQ(ScrambleString("abcdefgh", 3), ScrambleString("abc", 0));
}

TEST(ScrambleString, RoundTripAndSteppedBlocks) {
  const char* texts[] = {"a", "secret", "12345678", "123456789", "p@ss w0rd:with/odd~chars!",
                         "\xe9\xe8\xff high bytes", "exactly sixteen!"};
  for (const char* t : texts) {
    std::string s = ScrambleString(t, 0);
    EXPECT_NE(s, std::string(t));
    // The size is passed along because scrambled bytes may include a zero.
    EXPECT_EQ(UnscrambleString(s.data(), s.size()), t);
    EXPECT_EQ(DecodeStoredPassword(EncodeStoredPassword(t).c_str()), t);
  }
  // Two equal plain blocks must scramble differently, which shows that the second is not treated
  // just like the first.
  std::string twice = ScrambleString("ABCDEFGHABCDEFGH", 0);
  ASSERT_EQ(twice.size(), 16u);
  EXPECT_NE(twice.substr(0, 8), twice.substr(8, 8));
  // The limits of the form: a text ending in 0x01 loses those bytes.
  std::string tail = ScrambleString("ab\x01\x01", 0);
  EXPECT_EQ(UnscrambleString(tail.data(), tail.size()), "ab");
}

TEST(StoredPassword, FormAndDamagedText) {
  std::string stored = EncodeStoredPassword("ninechars");
  // Nine characters fill two blocks, 16 bytes, which make 32 hex digits after the ':'.
  ASSERT_EQ(stored.size(), 1u + 32u);
  EXPECT_EQ(stored[0], ':');
  EXPECT_EQ(stored.find_first_not_of("0123456789abcdef", 1), std::string::npos);
  // Text without the leading ':' is not in the stored form and comes back unchanged.
  EXPECT_EQ(DecodeStoredPassword("plain text"), "plain text");
  EXPECT_EQ(DecodeStoredPassword(":"), "");

  std::string one = EncodeStoredPassword("12345678");
  // A partial last block or odd digit count reads the whole blocks only.
  EXPECT_EQ(DecodeStoredPassword((stored.substr(0, 17 + 6)).c_str()), "ninechar");
  EXPECT_EQ(DecodeStoredPassword((one + "a").c_str()), "12345678");
  EXPECT_EQ(DecodeStoredPassword((one + "zz00").c_str()), "12345678");
  EXPECT_EQ(DecodeStoredPassword(":abc"), "");
}

TEST(StoredPassword, KeyComesFromTheInstallation) {
  // Taken before the variable is set, so the test needs VLTX_PASSWORD_KEY to be unset when it
  // starts. The unsetenv near the end matters for other tests, since the environment belongs to
  // the whole process.
  std::string underDefault = EncodeStoredPassword("secret");
  ASSERT_EQ(setenv("VLTX_PASSWORD_KEY", "otherkey", 1), 0);
  std::string underOther = EncodeStoredPassword("secret");
  EXPECT_NE(underOther, underDefault);
  EXPECT_EQ(DecodeStoredPassword(underOther.c_str()), "secret");
  EXPECT_NE(DecodeStoredPassword(underDefault.c_str()), "secret");
  ASSERT_EQ(setenv("VLTX_PASSWORD_KEY", "", 1), 0);  // empty: the default again
  EXPECT_EQ(EncodeStoredPassword("secret"), underDefault);
  unsetenv("VLTX_PASSWORD_KEY");
  EXPECT_EQ(DecodeStoredPassword(underDefault.c_str()), "secret");
}

// Encodes `in` behind the bytes of `before`, which lets a test start in the middle of a line. The
// small starting size makes longer inputs grow the buffer, and the text is copied out before the
// release clears `data`.
std::string Encode(const std::string& in, const std::string& before = "") {
  ByteBuffer b;
  EXPECT_EQ(ByteBufferInit(&b, 4), 1);
  for (char c : before) ByteBufferAppend(&b, static_cast<unsigned char>(c));
  Base64EncodeLines(&b, reinterpret_cast<const unsigned char*>(in.data()), in.size());
  std::string out(reinterpret_cast<char*>(b.data), b.count);
  ByteBufferRelease(&b);
  EXPECT_EQ(b.data, nullptr);
  return out;
}

TEST(Base64EncodeLines, GroupsAndLineEnds) {
  EXPECT_EQ(Encode(""), "\r\n");
  EXPECT_EQ(Encode("M"), "TQ==\r\n");
  EXPECT_EQ(Encode("Ma"), "TWE=\r\n");
  EXPECT_EQ(Encode("Man"), "TWFu\r\n");
  EXPECT_EQ(Encode("user:pass"), "dXNlcjpwYXNz\r\n");
  // The explicit length keeps the zero byte, which would otherwise end the string after two bytes.
  EXPECT_EQ(Encode(std::string("\xff\xfe\x00", 3)), "//4A\r\n");

  // 54 bytes make 72 characters, exactly a full line. It gets its own line end and the closing one
  // follows, hence 76.
  std::string e54 = Encode(std::string(54, 'x'));
  ASSERT_EQ(e54.size(), 76u);
  EXPECT_EQ(e54.substr(72), "\r\n\r\n");

  // 100 bytes make 34 groups, or 136 characters: 72 on the first line and 64 on the second. The
  // second line starts at 74, so its line end is at 138.
  std::string e100 = Encode(std::string(100, 'y'));
  ASSERT_EQ(e100.size(), 72u + 2 + 64 + 2);
  EXPECT_EQ(e100.substr(72, 2), "\r\n");
  EXPECT_EQ(e100.find('\r', 74), 138u);

  // The count includes what the buffer held: a line end after 70 new characters.
  std::string after = Encode(std::string(60, 'z'), "ab");
  EXPECT_EQ(after.find("\r\n"), 72u);
}

TEST(ByteBuffer, GrowsAndResets) {
  ByteBuffer b;
  ASSERT_EQ(ByteBufferInit(&b, 0), 1);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(ByteBufferAppend(&b, static_cast<unsigned char>(i)), 1);
  EXPECT_EQ(b.count, 1000u);
  // Strictly greater: the buffer keeps at least one spare byte beyond its count.
  EXPECT_GT(b.capacity, 1000u);
  // The cast keeps the low 8 bits, so 999 is stored as 231.
  EXPECT_EQ(b.data[999], static_cast<unsigned char>(999));
  ByteBufferReset(&b);
  EXPECT_EQ(b.count, 0u);
  EXPECT_EQ(b.pos, 0u);
  EXPECT_EQ(b.data[0], 0);
  ByteBufferRelease(&b);
  EXPECT_EQ(b.capacity, 0u);
}

}  // namespace
