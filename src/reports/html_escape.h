// Making outside text (names from logs) safe in HTML pages.
#pragma once

#include <cstddef>
#include <string>

// Appends `text` with & < > " escaped. An '&' that already opens a character
// entity ("&lt;", "&#39;", "&#x41;") stays, so texts that carry entities of
// our own show as intended.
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
