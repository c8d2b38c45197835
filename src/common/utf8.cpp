#include "common/utf8.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// windows-1252 0x80-0x9f; 0 where the code page leaves a hole.
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

bool AnyName(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (SameName(name, n)) return true;
  return false;
}

}  // namespace

size_t Utf8CharLength(const char* p, size_t avail) {
  if (!p || avail == 0 || *p == 0) return 0;
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  if (u[0] < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (u[0] >= 0xC2 && u[0] <= 0xDF) {
    n = 2;
  } else if (u[0] >= 0xE0 && u[0] <= 0xEF) {
    n = 3;
    if (u[0] == 0xE0) lo = 0xA0;  // over-long
    if (u[0] == 0xED) hi = 0x9F;  // surrogates
  } else if (u[0] >= 0xF0 && u[0] <= 0xF4) {
    n = 4;
    if (u[0] == 0xF0) lo = 0x90;  // over-long
    if (u[0] == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (avail < n) return 0;
  if (u[1] < lo || u[1] > hi) return 0;
  for (size_t i = 2; i < n; ++i)
    if (u[i] < 0x80 || u[i] > 0xBF) return 0;
  return n;
}

uint32_t Utf8Decode(const char* p, size_t len) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  switch (len) {
    case 1: return u[0];
    case 2: return ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu);
    case 3: return ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
    case 4:
      return ((u[0] & 0x07u) << 18) | ((u[1] & 0x3Fu) << 12) | ((u[2] & 0x3Fu) << 6) |
             (u[3] & 0x3Fu);
    default: return 0xFFFD;
  }
}

void Utf8Append(std::string& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t Utf8CutPoint(const char* text, size_t len, size_t limit) {
  if (limit >= len) return len;
  size_t i = 0;
  while (i < limit) {
    size_t n = Utf8CharLength(text + i, len - i);
    if (n == 0) n = 1;
    if (i + n > limit) break;
    i += n;
  }
  return i;
}

size_t Utf8Advance(const char* text, size_t len, size_t chars) {
  size_t i = 0;
  for (size_t c = 0; c < chars && i < len; ++c) {
    size_t n = Utf8CharLength(text + i, len - i);
    i += n ? n : 1;
  }
  return i;
}

std::string ToUtf8FromCharset(const char* text, const char* charset, bool* known) {
  if (known) *known = true;
  if (!text) return std::string();
  const char* name = charset ? charset : "";
  if (AnyName(name, {"utf-8", "utf8", "us-ascii", "ascii", ""})) return text;
  std::string out;
  if (AnyName(name, {"iso-8859-1", "iso8859-1", "latin1", "latin-1", "l1", "iso_8859-1"})) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
      Utf8Append(out, *p);
    return out;
  }
  iconv_t cd = iconv_open("UTF-8", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (known) *known = false;
    return text;
  }
  size_t inLeft = std::strlen(text);
  char* in = const_cast<char*>(text);
  char block[4096];
  while (inLeft > 0) {
    char* o = block;
    size_t outLeft = sizeof block;
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    out.append(block, static_cast<size_t>(o - block));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A byte the set does not define.
      Utf8Append(out, 0xFFFD);
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

unsigned char Cp1252FromCodePoint(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] && kCp1252High[i] == cp) return static_cast<unsigned char>(0x80 + i);
  return 0;
}

std::string FromUtf8ToCharset(const char* text, const char* charset) {
  std::string out;
  if (!text) return out;
  const char* name = charset && *charset ? charset : "windows-1252";
  const bool cp1252 = AnyName(name, {"windows-1252", "cp1252", "iso-8859-1", "latin1", "us-ascii"});
  iconv_t cd = cp1252 ? reinterpret_cast<iconv_t>(-1) : iconv_open(name, "UTF-8");
  const size_t len = std::strlen(text);
  for (size_t i = 0; i < len;) {
    size_t n = Utf8CharLength(text + i, len - i);
    if (n == 0) {
      out += '?';
      ++i;
      continue;
    }
    if (n == 1) {
      out += text[i++];
      continue;
    }
    if (cp1252 || cd == reinterpret_cast<iconv_t>(-1)) {
      const char byte = static_cast<char>(Cp1252FromCodePoint(Utf8Decode(text + i, n)));
      out += byte ? byte : '?';
    } else {
      char* in = const_cast<char*>(text + i);
      size_t inLeft = n;
      char buf[8];
      char* o = buf;
      size_t outLeft = sizeof buf;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) && o > buf)
        out.append(buf, static_cast<size_t>(o - buf));
      else
        out += '?';
    }
    i += n;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return out;
}

bool IsShownByteEscape(const char* text, size_t avail) {
  return avail >= 4 && text[0] == '\\' && text[1] == 'x' && std::isxdigit(static_cast<unsigned char>(text[2])) &&
         std::isxdigit(static_cast<unsigned char>(text[3]));
}

void AppendVisibleUtf8(std::string& out, const char* text) {
  static const char kDigits[] = "0123456789abcdef";
  if (!text) return;
  for (const char* p = text; *p; ++p) {
    const unsigned char u = static_cast<unsigned char>(*p);
    if (u >= 0x80) {
      if (size_t n = Utf8CharLength(p, 4)) {
        out.append(p, n);
        p += n - 1;
        continue;
      }
    } else if (u >= 32 && u != 127) {
      out += *p;
      continue;
    }
    out += "\\x";
    out += kDigits[u >> 4];
    out += kDigits[u & 15];
  }
}

std::string WinAnsiShownText(const char* text) {
  std::string visible;
  AppendVisibleUtf8(visible, text);
  std::string out;
  out.reserve(visible.size());
  for (size_t i = 0; i < visible.size();) {
    const size_t n = Utf8CharLength(visible.data() + i, visible.size() - i);
    if (n <= 1) {
      out += visible[i++];
      continue;
    }
    const uint32_t cp = Utf8Decode(visible.data() + i, n);
    if (const unsigned char byte = Cp1252FromCodePoint(cp)) {
      out += static_cast<char>(byte);
    } else {
      // Escaped like a bad byte, never as entity text that reads as markup.
      char ref[16];
      std::snprintf(ref, sizeof ref, cp > 0xFFFF ? "\\U%08x" : "\\u%04x", static_cast<unsigned>(cp));
      out += ref;
    }
    i += n;
  }
  return out;
}
