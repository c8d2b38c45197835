// Making outside text (names from logs) safe in HTML pages.
#pragma once

#include <cstddef>
#include <string>

// Control characters (bytes below 32 and 127) and bytes that belong to no
// well-formed UTF-8 character never reach a page raw: texts show them as
// "\x1b", attribute values (often links) %-code them. Well-formed UTF-8
// passes as it stands (pages are written in UTF-8).
//
// Appends `text` with & < > " escaped, every '&' included: text that reads
// like an entity ("&lt;" in a logged URL) shows as it was logged.
void AppendHtmlText(std::string& out, const char* text);
std::string HtmlText(const char* text);

// Appends `text` for a double-quoted attribute value: & < > " always escaped,
// so no entity in the text can spell out another value.
void AppendHtmlAttribute(std::string& out, const char* text);
std::string HtmlAttribute(const char* text);

// True when a link target may be written as a link: http, https or ftp
// addresses and relative paths (no scheme). Anything else (javascript:,
// data:, vbscript:, schemes with control characters) is refused.
bool IsSafeLinkTarget(const char* url);

// Appends `text` for the inside of an HTML comment: "--" never survives and
// no '<' or '>' can close or open a comment.
void AppendCommentText(std::string& out, const char* text);

// Appends `text` with every control character and every byte outside a
// well-formed UTF-8 character shown as "\xhh" and nothing else changed: for the formats other than HTML and for text whose width is
// counted before it is escaped.
void AppendVisibleText(std::string& out, const char* text);
std::string VisibleText(const char* text);
bool HasControlChars(const char* text);
