/*
 * Turns the settings table into text for the web: one walk writes table rows as XML elements, the
 * other fills the tags in a chunk of the settings page. Values are read through the field
 * reference of a row, and strings are masked by SettingText before they are escaped. The XML comes
 * from the record handed in, the page from gSettings. SelectSettingsXml reads no settings, but
 * picks elements out of XML that has already been written.
 */
#include "net/settings_xml.h"

#include "common/url.h"


#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/strings.h"
#include "net/http_server.h"
#include "reports/html_escape.h"
#include "settings/input_logs.h"
#include "settings/settings_table.h"

namespace {

// Appends to a string the caller owns, so a writer must not outlive it. Names go out unescaped and
// must be plain attribute text.
struct XmlWriter {
  std::string& out;
  void Int(const char* name, long value) {
    out += FormatText("<setting name=\"%s\" type=\"int\" value=\"%ld\"/>\n", name, value);
  }
  void Bool(const char* name, long value) {
    out += FormatText("<setting name=\"%s\" type=\"bool\" value=\"%s\"/>\n", name, value ? "true" : "false");
  }
  void Str(const char* name, const char* value) {
    // The value is appended outside FormatText, so a long one is not cut. Masking comes before
    // escaping, so the masker sees the URL as it is stored.
    out += FormatText("<setting name=\"%s\" type=\"string\" value=\"", name);
    out += HtmlAttribute(SettingText(value).c_str());
    out += "\"/>\n";
  }
  void Rgb(const char* name, long index, long value) {
    // Only the low 24 bits are kept, which gives six digits: 255 becomes 0000ff and -1 becomes
    // ffffff.
    out += FormatText("<setting name=\"%s\" type=\"rgb\" index=\"%ld\" value=\"%06lx\"/>\n", name, index,
                  static_cast<unsigned long>(value) & 0xffffffUL);
  }
  void Float(const char* name, double value) {
    out += FormatText("<setting name=\"%s\" type=\"float\" value=\"%lf\"/>\n", name, value);
  }
  void List(const char* name, const PatternList500& list) {
    out += FormatText("<setting name=\"%s\">", name);
    for (int i = 0; i < list.count && i < kPatternListSlots; ++i) {
      out += FormatText("\t<%s index=\"%d\" type\"string\" value=\"", name, i + 1);
      // A slot filled to its last byte has no terminator, so strnlen bounds the read.
      out += HtmlAttribute(SettingText(std::string(list.slot[i], strnlen(list.slot[i], kPatternSlotSize)).c_str()).c_str());
      out += "\"/>\n";
    }
    out += "</setting>";
  }
  // Entries become sibling elements that share one name, where List nests numbered ones in an
  // outer element.
  template <int N>
  void Entries(const char* name, const PatternList<N>& list) {
    for (int i = 0; i < list.count && i < N; ++i)
      Str(name, std::string(list.slot[i], strnlen(list.slot[i], kPatternSlotSize)).c_str());
  }
  void KeyPages(const char* name, const KeyPageList& list) {
    for (int i = 0; i < list.count && i < kKeyPageSlots; ++i)
      Str(name, std::string(list.slot[i], strnlen(list.slot[i], kKeyPageSlotSize)).c_str());
  }

  // The element of a row, in the form its xml column gives.
  void Row(const SettingRow& row, SettingsRecord* r) {
    const FieldRef& field = row.field;
    const char* name = row.name;
    switch (row.xml) {
      case SettingXml::kInt: Int(name, field.Number(r)); break;
      case SettingXml::kBool: Bool(name, field.Number(r)); break;
      case SettingXml::kString: Str(name, field.Text(r)); break;
      case SettingXml::kNumberText: Str(name, std::to_string(field.Number(r)).c_str()); break;
      // The element appears only on a match and is never written as false: with mask 6 and value
      // 4, a setting of 5 gives true and a setting of 2 gives nothing.
      case SettingXml::kBoolIfValue:
        if ((field.Number(r) & row.mask) == row.value) Bool(name, 1);
        break;
      case SettingXml::kEntries:
        if (field.kind == FieldKind::kPatterns) Entries(name, *static_cast<const PatternList500*>(field.at(r)));
        break;
      // The cast goes by the xml column alone, so the row's field must really be a KeyPageList.
      case SettingXml::kKeyPages: KeyPages(name, *static_cast<const KeyPageList*>(field.at(r))); break;
      case SettingXml::kList: List(name, *static_cast<const PatternList500*>(field.at(r))); break;
      // A stored 1500 is written as 1.500000.
      case SettingXml::kThousandths: Float(name, field.Number(r) / 1000.0); break;
      // The row's special word is shown as "default"; other text goes out as it is, and an empty
      // one gives no element.
      case SettingXml::kDefaultWord: {
        const char* text = field.Text(r);
        if (row.xml_word && std::strcmp(text, row.xml_word) == 0)
          Str(name, "default");
        else if (text[0])
          Str(name, text);
        break;
      }
      case SettingXml::kColours:
        for (int i = row.low; i <= row.high; ++i) Rgb(name, i, SettingColour(row, *r, i));
        break;
      case SettingXml::kDateName:
        if (const char* range = SettingDateName(row, *r)) Str(name, range);
        break;
      case SettingXml::kStoredDate:
        if (r->date == 0) Str(name, SettingStoredDate(row, *r).c_str());
        break;
      case SettingXml::kNot: break;
    }
  }
};

// The input logs, one a line, for the settings page's logs field.
std::string InputLogsText() {
  // Two logs give two lines with no newline at the end, the form ReplaceInputLogs splits again on
  // saving.
  std::string text;
  for (int i = 0; i < gInputLogs.count; ++i) {
    if (!gInputLogs.names[i]) continue;
    if (!text.empty()) text += '\n';
    text += gInputLogs.names[i];
  }
  return text;
}

}  // namespace

std::string FormatText(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The search goes on behind each match in the source, so inserted text is never expanded again:
// "aa" to "b" in "aaa" gives "ba" and 1. The search text must not be empty, or the loop would not
// advance, and out must not be the source, as it is cleared first.
int ReplaceAllText(const std::string& chunk, const std::string& what, const std::string& with, std::string& out) {
  out.clear();
  int count = 0;
  size_t from = 0;
  size_t at;
  while ((at = chunk.find(what, from)) != std::string::npos) {
    out.append(chunk, from, at - from);
    out += with;
    from = at + what.size();
    ++count;
  }
  out.append(chunk, from, std::string::npos);
  return count;
}

namespace {

// One placeholder of the page in the chunk: the replacements made.
int ExpandPlaceholder(const std::string& chunk, size_t at, const SettingRow& row, std::string& produced) {
  const SettingsRecord* s = &gSettings;
  const long number = row.field.set() ? row.field.Number(s) : 0;
  bool on = number != 0;
  switch (row.page) {
    case SettingPage::kText:
      return ReplaceAllText(chunk, row.page_tag, HtmlAttribute(SettingText(row.field.Text(s)).c_str()), produced);
    case SettingPage::kNumber:
      return ReplaceAllText(chunk, row.page_tag, std::to_string(number), produced);
    case SettingPage::kRadio: {
      // The first value= after the tag decides, with or without a quote: value="2" is ticked when
      // the setting is 2. Without a value= the button stays off.
      size_t value = chunk.find("value=", at);
      on = false;
      if (value != std::string::npos) {
        const char* p = chunk.c_str() + value + 6;
        if (*p == '"') ++p;
        on = std::atoi(p) == number;
      }
      break;
    }
    default:
      break;
  }
  // The row's tag stays in the text, and each "unchecked" of the chunk is turned on, so a chunk
  // should hold one button. A switch that is off returns 0, and the chunk is used unchanged.
  return on ? ReplaceAllText(chunk, "unchecked", "  checked", produced) : 0;
}

}  // namespace

void MaskUrlCredentials(std::string& text) { MaskUrlPasswords(text); }

std::string SettingText(const char* text) {
  // Masking works on a copy, so the setting keeps its password; null gives an empty text.
  std::string value(text ? text : "");
  MaskUrlCredentials(value);
  return value;
}

void WriteSettingsXml(std::string& out, const SettingsRecord* r) {
  XmlWriter x{out};
  SettingsRecord* record = const_cast<SettingsRecord*>(r);
  out += "<settings>\n";
  for (const SettingRow* row : SettingXmlRows()) x.Row(*row, record);
  out += "</settings>\n";
}

void SelectSettingsXml(std::string& out, const std::string& xml, const char* query) {
  if (!query || !*query) return;
  size_t at = 0;
  while ((at = xml.find('<', at)) != std::string::npos) {
    const char* element = xml.c_str() + at + 1;
    if (StrPrefixCompareNoCase(query, element) == 0) {
      size_t end = xml.find('>', at);
      size_t length = (end == std::string::npos ? xml.size() : end) - at;
      // At most 512 characters of an element are copied.
      out.append(xml, at, std::min<size_t>(length, 512));
    }
    ++at;
  }
}

int ExpandPlaceholders(const char* chunk_text, std::string& out) {
  const std::string chunk(chunk_text ? chunk_text : "");
  int result = 0;
  bool applied = false;
  std::string produced;
  // Each row searches the original chunk, so with two tags in one chunk the later expansion
  // replaces the earlier in out.
  ForEachSettingRow([&](const SettingRow& row) {
    if (row.page == SettingPage::kNot) return;
    size_t at = chunk.find(row.page_tag);
    if (at == std::string::npos) return;
    applied = true;
    result = ExpandPlaceholder(chunk, at, row, produced);
    if (result > 0) out = produced;
  });
  // The logs field's label names the folders its logs may lie below.
  if (chunk.find("[LOGS_LABEL]") != std::string::npos) {
    applied = true;
    result = ReplaceAllText(chunk, "[LOGS_LABEL]", HtmlText(WebLogsLabel().c_str()), produced);
    if (result > 0) out = produced;
  }
  // The logs field is no setting: the input log list.
  if (chunk.find("[LOGS]") != std::string::npos) {
    applied = true;
    // Going on from out keeps a label expanded just before, when label and field share a chunk.
    const std::string from = result > 0 && out.find("[LOGS]") != std::string::npos ? out : chunk;
    result = ReplaceAllText(from, "[LOGS]", HtmlAttribute(SettingText(InputLogsText().c_str()).c_str()), produced);
    if (result > 0) out = produced;
  }
  return applied ? result : 0;
}
