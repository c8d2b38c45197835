#include "common/hash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/settings_access.h"
#include "support/test_support.h"

namespace {

uint32_t CksumOf(const std::string& bytes) {
  auto r = testsupport::RunProgram({"/usr/bin/cksum"}, "", {}, bytes);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  return static_cast<uint32_t>(std::strtoul(r.out.c_str(), nullptr, 10));
}

int IgnoreCaseOn() { return 1; }

// The CRC a bit at a time, as cksum defines it: the reference for every
// faster way of working it out.
uint32_t BitwiseCksum(const std::string& bytes, bool fold) {
  uint32_t crc = 0;
  auto step = [&crc](unsigned char b) {
    crc ^= static_cast<uint32_t>(b) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  };
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    step(fold && b > 0x60 ? static_cast<unsigned char>(b - 32) : b);
  }
  for (size_t n = bytes.size(); n; n >>= 8) step(static_cast<unsigned char>(n & 0xFF));
  return ~crc;
}

// Texts of every length to 300 at every alignment, random bytes (no NUL).
std::vector<std::string> RandomTexts() {
  std::vector<std::string> texts;
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<unsigned char>(1 + (seed >> 16) % 255);
  };
  for (size_t n = 0; n <= 300; ++n) {
    std::string t;
    for (size_t i = 0; i < n; ++i) t += static_cast<char>(next());
    texts.push_back(t);
  }
  return texts;
}

class IgnoreCaseSetting : public ::testing::Test {
 protected:
  testsupport::LayerHooksScope<RegisterCommonLayerHooks, RegisteredCommonLayerHooks> hooks_;
};

TEST(Hashit, EqualsTheCksumProgram) {
  std::string high;
  for (int b = 0x80; b < 0x100; ++b) high += static_cast<char>(b);
  const std::string texts[] = {
      "a",
      "/index.html",
      "The quick brown fox jumps over the lazy dog",
      high,                      // bytes taken unsigned
      std::string(300, 'x'),     // a two-byte length
      std::string(70000, 'y'),   // a three-byte length: HashitName uses it whole
  };
  for (const auto& t : texts) {
    uint32_t expected = CksumOf(t);
    size_t len = 0;
    EXPECT_EQ(HashitName(t.c_str(), &len), expected) << t.size();
    EXPECT_EQ(len, t.size());
    if (t.size() < 65536) {
      EXPECT_EQ(Hashit(t.c_str(), t.size()), expected) << t.size();
    }
  }
  // Every remainder of the four-byte steps.
  const std::string fox = "The quick brown fox";
  for (size_t n = 2; n <= 9; ++n) {
    std::string t = fox.substr(0, n);
    EXPECT_EQ(HashitName(t.c_str(), nullptr), CksumOf(t)) << n;
    EXPECT_EQ(Hashit(fox.c_str(), n), CksumOf(t)) << n;
  }
  // Hashit takes the length modulo 65536, so it differs past that size.
  std::string big(70000, 'y');
  EXPECT_NE(Hashit(big.c_str(), big.size()), HashitName(big.c_str(), nullptr));
}

TEST(Hashit, EqualsTheBitwiseCrcAtEveryLengthAndAlignment) {
  for (const std::string& t : RandomTexts()) {
    const uint32_t expected = BitwiseCksum(t, false);
    ASSERT_EQ(HashitName(t.c_str(), nullptr), expected) << t.size();
    ASSERT_EQ(Hashit(t.c_str(), t.size() + 5), expected) << t.size();
    // Loaded from every offset of a buffer, so that blocks start unaligned.
    for (size_t shift = 1; shift < 16 && t.size() >= 16; shift += 5) {
      const std::string moved = std::string(shift, 'p') + t;
      ASSERT_EQ(HashitName(moved.c_str() + shift, nullptr), expected) << t.size() << " " << shift;
    }
  }
}

// The length-taking form gives HashitName's value under either setting,
// and reads only the bytes it is given (the text need not end there).
TEST(Hashit, KnownLengthEqualsHashitName) {
  for (const std::string& t : RandomTexts()) {
    ASSERT_EQ(HashitNameOfLength(t.c_str(), t.size(), false), BitwiseCksum(t, false)) << t.size();
    ASSERT_EQ(HashitNameOfLength(t.c_str(), t.size(), true), BitwiseCksum(t, true)) << t.size();
    const std::string longer = t + "tail";
    ASSERT_EQ(HashitNameOfLength(longer.c_str(), t.size(), false), BitwiseCksum(t, false)) << t.size();
  }
  const std::string big(70000, 'y');
  EXPECT_EQ(HashitNameOfLength(big.c_str(), big.size(), false), HashitName(big.c_str(), nullptr));
}

TEST(Hashit, EmptyTextAndBounds) {
  EXPECT_EQ(Hashit("", 10), 0xFFFFFFFFu);
  EXPECT_EQ(Hashit(nullptr, 10), 0xFFFFFFFFu);
  EXPECT_EQ(HashitName("", nullptr), 0xFFFFFFFFu);
  // At most n bytes, stopping at a NUL.
  EXPECT_EQ(Hashit("abcdef", 3), Hashit("abc", 100));
  EXPECT_EQ(Hashit("ab\0cd", 5), Hashit("ab", 2));
  EXPECT_EQ(Hashit("abc", 3), 0x48AA78A2u);  // printf abc | cksum
}

TEST_F(IgnoreCaseSetting, FoldsOnlyWhenOn) {
  EXPECT_NE(HashitName("Index.HTML", nullptr), HashitName("INDEX.HTML", nullptr));
  const uint32_t folded = Hashit("\xc9[", 2);
  CommonLayerHooks hooks;
  hooks.settings.ignoreCase = IgnoreCaseOn;
  hooks_.Register(hooks);
  EXPECT_EQ(HashitName("Index.HTML", nullptr), HashitName("INDEX.HTML", nullptr));
  // Folding subtracts 32 from every byte above 0x60, high bytes included.
  EXPECT_EQ(HashitName("\xe9{", nullptr), folded);
  // Names that need no folding still equal cksum.
  EXPECT_EQ(HashitName("/A/B.GIF", nullptr), CksumOf("/A/B.GIF"));
  // Every byte value, folded several at a time, at every start and length.
  std::string all;
  for (int b = 1; b < 0x100; ++b) all += static_cast<char>(b);
  for (size_t start = 0; start < 16; ++start)
    for (size_t n = 0; n <= 40 && start + n <= all.size(); ++n) {
      const std::string text = all.substr(start, n);
      std::string byHand = text;
      for (char& c : byHand)
        if (static_cast<unsigned char>(c) > 0x60) c = static_cast<char>(static_cast<unsigned char>(c) - 32);
      ASSERT_EQ(HashitName(text.c_str(), nullptr), Hashit(byHand.c_str(), byHand.size())) << start << " " << n;
    }
  for (const std::string& t : RandomTexts())
    ASSERT_EQ(HashitName(t.c_str(), nullptr), BitwiseCksum(t, true)) << t.size();
  for (size_t start = 0; start + 40 <= all.size(); start += 7) {
    const std::string text = all.substr(start, 40);
    std::string byHand = text;
    for (char& c : byHand)
      if (static_cast<unsigned char>(c) > 0x60) c = static_cast<char>(static_cast<unsigned char>(c) - 32);
    ASSERT_EQ(HashitName(text.c_str(), nullptr), Hashit(byHand.c_str(), byHand.size())) << start;
  }
}

}  // namespace
