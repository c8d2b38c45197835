#include "reports/html_escape.h"

#include <cctype>
#include <cstring>

#include "common/utf8.h"

namespace {

bool IsControl(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

void AppendHex(std::string& out, const char* lead, char c) {
  static const char kDigits[] = "0123456789abcdef";
  const unsigned char u = static_cast<unsigned char>(c);
  out += lead;
  out += kDigits[u >> 4];
  out += kDigits[u & 15];
}

// Bytes of the well-formed multi-byte character at p, 0 for a byte that
// starts none (ASCII is handled by the callers).
size_t MultiByte(const char* p) {
  return static_cast<unsigned char>(*p) < 0x80 ? 0 : Utf8CharLength(p, 4);
}

// A byte that is a control character or part of no UTF-8 character.
bool IsShownAsHex(const char* p) {
  return IsControl(*p) || (static_cast<unsigned char>(*p) >= 0x80 && MultiByte(p) == 0);
}

// Printable ASCII that passes as it stands in texts and attributes alike.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (int c = 32; c < 127; ++c) plain[c] = c != '&' && c != '<' && c != '>' && c != '"';
  }
};
constexpr PlainBytes kPlain;

// Texts show control bytes as "\xhh", attributes %-code them. Every '&' is
// escaped: a text that reads like an entity ("&lt;" in a logged URL) shows
// as it was logged.
void AppendEscaped(std::string& out, const char* text, bool asText) {
  if (!text) return;
  const char* p = text;
  for (;;) {
    // Most names are plain: each run of them is copied at once.
    const char* run = p;
    while (kPlain.plain[static_cast<unsigned char>(*p)]) ++p;
    if (p != run) out.append(run, static_cast<size_t>(p - run));
    if (!*p) return;
    if (size_t n = MultiByte(p)) {
      out.append(p, n);
      p += n;
      continue;
    }
    if (IsShownAsHex(p)) {
      // Shown, never passed on: as the \xhh a log writer would use in text,
      // %-coded in attributes, where the text may be a link.
      AppendHex(out, asText ? "\\x" : "%", *p);
      ++p;
      continue;
    }
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += *p;
    }
    ++p;
  }
}

}  // namespace

void AppendHtmlText(std::string& out, const char* text) { AppendEscaped(out, text, true); }

std::string HtmlText(const char* text) {
  std::string out;
  AppendHtmlText(out, text);
  return out;
}

void AppendHtmlAttribute(std::string& out, const char* text) { AppendEscaped(out, text, false); }

std::string HtmlAttribute(const char* text) {
  std::string out;
  AppendHtmlAttribute(out, text);
  return out;
}

bool IsSafeLinkTarget(const char* url) {
  if (!url) return false;
  // The scheme, if any, is what comes before the first ':' that precedes any
  // '/', '?' or '#'. Browsers drop blanks and control characters inside a
  // scheme, so a scheme is accepted only when it is exactly one we allow.
  size_t n = std::strcspn(url, ":/?#");
  if (url[n] != ':') {
    for (size_t i = 0; i < n; ++i)
      if (static_cast<unsigned char>(url[i]) <= ' ' || url[i] == '&' || url[i] == '\\')
        return false;
    return true;
  }
  static const char* const kAllowed[] = {"http", "https", "ftp"};
  for (const char* scheme : kAllowed) {
    if (std::strlen(scheme) != n) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i)
      same = std::tolower(static_cast<unsigned char>(url[i])) == scheme[i];
    if (same) return true;
  }
  return false;
}

void AppendVisibleText(std::string& out, const char* text) { AppendVisibleUtf8(out, text); }

std::string VisibleText(const char* text) {
  std::string out;
  AppendVisibleText(out, text);
  return out;
}

bool HasControlChars(const char* text) {
  for (const char* p = text; p && *p; ++p) {
    if (size_t n = MultiByte(p))
      p += n - 1;
    else if (IsShownAsHex(p))
      return true;
  }
  return false;
}

void AppendCommentText(std::string& out, const char* text) {
  if (!text) return;
  for (const char* p = text; *p; ++p) {
    if (size_t n = MultiByte(p)) {
      out.append(p, n);
      p += n - 1;
    } else if (IsShownAsHex(p)) {
      AppendHex(out, "\\x", *p);
    } else if (*p == '<') {
      out += "&lt;";
    } else if (*p == '>') {
      out += "&gt;";
    } else if (*p == '-' && !out.empty() && out.back() == '-') {
      out += " -";
    } else {
      out += *p;
    }
  }
}
