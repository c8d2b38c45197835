#include "net/settings_xml.h"

#include "common/url.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/dateranges.h"
#include "common/dates.h"
#include "common/strings.h"
#include "reports/html_escape.h"
#include "settings/input_logs.h"
#include "settings/settings_table.h"

namespace {

struct XmlWriter {
  std::string& out;
  void Int(const char* name, long value) {
    out += FormatText("<setting name=\"%s\" type=\"int\" value=\"%ld\"/>\n", name, value);
  }
  void Bool(const char* name, long value) {
    out += FormatText("<setting name=\"%s\" type=\"bool\" value=\"%s\"/>\n", name, value ? "true" : "false");
  }
  void Str(const char* name, const char* value) {
    out += FormatText("<setting name=\"%s\" type=\"string\" value=\"", name);
    out += HtmlAttribute(SettingText(value).c_str());
    out += "\"/>\n";
  }
  void Rgb(const char* name, long index, long value) {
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
      out += HtmlAttribute(SettingText(std::string(list.slot[i], strnlen(list.slot[i], kPatternSlotSize)).c_str()).c_str());
      out += "\"/>\n";
    }
    out += "</setting>";
  }
  template <int N>
  void Entries(const char* name, const PatternList<N>& list) {
    for (int i = 0; i < list.count && i < N; ++i)
      Str(name, std::string(list.slot[i], strnlen(list.slot[i], kPatternSlotSize)).c_str());
  }
  void KeyPages(const char* name, const KeyPageList& list) {
    for (int i = 0; i < list.count && i < kKeyPageSlots; ++i)
      Str(name, std::string(list.slot[i], strnlen(list.slot[i], kKeyPageSlotSize)).c_str());
  }

  // One element of a row, in the form its xml column gives.
  void Row(const char* name, const SettingRow& row, SettingXml form, SettingsRecord* r) {
    const FieldRef& field = row.field;
    switch (form) {
      case SettingXml::kInt: Int(name, field.Number(r)); break;
      case SettingXml::kBool: Bool(name, field.Number(r)); break;
      case SettingXml::kString: Str(name, field.Text(r)); break;
      case SettingXml::kNumberText: Str(name, std::to_string(field.Number(r)).c_str()); break;
      case SettingXml::kBoolIfValue:
        if ((field.Number(r) & row.mask) == row.value) Bool(name, 1);
        break;
      case SettingXml::kEntries:
        if (field.kind == FieldKind::kPatterns) Entries(name, *static_cast<const PatternList500*>(field.at(r)));
        break;
      case SettingXml::kKeyPages: KeyPages(name, *static_cast<const KeyPageList*>(field.at(r))); break;
      case SettingXml::kList: List(name, *static_cast<const PatternList500*>(field.at(r))); break;
      case SettingXml::kThousandths: Float(name, field.Number(r) / 1000.0); break;
      case SettingXml::kNot: break;
    }
  }
};

std::string StoredDateText(TimeValue t) {
  char text[64];
  FormatStoredDateTime(t, text, sizeof text, t % 86400 != 0);
  return text;
}

// The elements whose form is not one row's.
void WriteHtmlFont(XmlWriter& x, const SettingsRecord* r) {
  if (std::strcmp(r->html_font, "DEFAULT_FONT") == 0)
    x.Str("html_font", "default");
  else if (r->html_font[0])
    x.Str("html_font", r->html_font);
}

void WriteColours(XmlWriter& x, const SettingsRecord* r) {
  for (int i = 1; i <= 11; ++i) x.Rgb("rgb", i, r->rgb[i]);
  for (int i = 1; i <= 9; ++i) x.Rgb("graphrgb", i, r->graphrgb[i]);
}

void WriteDateRange(XmlWriter& x, const SettingsRecord* r) {
  if (r->date == 1) {
    x.Str("date", "all");
  } else if (r->date == 0) {
    x.Str("start_date", StoredDateText(r->start_date).c_str());
    x.Str("end_date", StoredDateText(r->end_date).c_str());
  } else {
    x.Str("date", GetDateRangeName(r->date, nullptr, nullptr));
  }
}

// The order and the names of the XML's elements (readers of it rely on
// both); each names the table row whose field and form it shows, or a
// writer of its own. `form` replaces the row's form where the element
// shows the field another way.
struct XmlElement {
  const char* element;
  const char* row;  // nullptr: the element's writer
  SettingXml form = SettingXml::kNot;
  void (*write)(XmlWriter&, const SettingsRecord*) = nullptr;
};

const XmlElement kXmlElements[] = {
    {"stat_style", "stat_style"}, {"preproc_on", "preproc_on"}, {"preproc_location", "preproc_location"},
    {"preproc_tmp", "preproc_tmp"}, {"preproc_downloc", "preproc_downloc"}, {"preproc_delete", "preproc_delete"},
    {"searchfor", "searchfor"}, {"replacewith", "replacewith"}, {"out", "out"},
    {"summary_template", "summary_template"}, {"language", "language"}, {"html_fontsize", "html_fontsize"},
    {"html_font", nullptr, SettingXml::kNot, WriteHtmlFont}, {"reportformat", "reportformat"},
    {"imageformat", "imageformat"}, {"html_css", "html_css"}, {"html_frames", "html_frames"},
    {"bandwidth", "bandwidth"}, {"headtitle", "headtitle"}, {"timestat", "timestat"},
    {"headingonleft", "headingonleft"}, {"html_quickindex", "html_quickindex"}, {"footer_label", "footer_label"},
    {"footer_label_trailing", "footer_label_trailing"}, {"shadow", "shadow"}, {"report_title", "report_title"},
    {"theme", "theme"}, {"row_oddlevel", "row_oddlevel"}, {"rgb", nullptr, SettingXml::kNot, WriteColours},
    {"weekstartday", "weekstartday"}, {"date", nullptr, SettingXml::kNot, WriteDateRange},
    {"multimonths", "multimonths"}, {"multiweeks", "multiweeks"}, {"ignorezerobyte", "ignorezerobyte"},
    {"ignorerobots", "ignorerobots"}, {"ignoreself", "ignoreself"}, {"ignorecase", "ignorecase"},
    {"ignoreusernames", "ignoreusernames"}, {"ignorebookmark", "ignorebookmark"},
    {"ignoreipvhosts", "ignoreipvhosts"}, {"siteurl", "siteurl"}, {"indexfile", "indexfile"}, {"dnr", "dnr"},
    {"dnrfile", "dnrfile"}, {"dnsAmount", "dnsAmount"}, {"ftp_passive", "ftp_passive"}, {"usecgi", "usecgi"},
    {"retain_variable", "retain_variable"}, {"retain_varlist", "retain_varlist"},
    {"flushclients", "flushclients"}, {"server_bandwidth", "server_bandwidth"}, {"timeslot", "timeslot"},
    {"useplayerGUID", "useplayerGUID"}, {"filterIn", "filterIn"}, {"style", "style"}, {"wider", "wider"},
    {"webpalette", "webpalette"}, {"corporate_look", "corporate_look"}, {"useplayerGUID", "useplayerGUID"},
    {"useplayerGUID", "useplayerGUID"}, {"dollar", "dollar"}, {"sessiontime", "sessiontime"},
    {"cookievar", "cookievar"}, {"urlsessionvar", "urlsessionvar"}, {"sessionLimit", "sessionLimit"},
    {"time_adjust", "time_adjust"}, {"orgmap", "orgmap"}, {"groups", "groups"}, {"kvismap", "kvismap"},
    {"kpag_depth", "kpag_depth"}, {"kpag_maxrows", "kpag_maxrows"}, {"kpafmap", "kpafmap"},
    {"kpaf_depth", "kpaf_depth"}, {"kpaf_maxrows", "kpaf_maxrows"}, {"advert", "advert"},
    {"advertcampaign", "advertcampaign"}, {"internalnetwork", "internalnetwork"}, {"referralmap", "referralmap"},
    {"database_file", "database_file"}, {"forcedateformat", "forcedateformat"},
    {"database_active", "database_active"}, {"database_extended", "database_extended"},
    {"database_no_report", "database_no_report"}, {"database_excluded", "database_excluded"},
    {"multireport_path", "multireport_path"}, {"virtualhostbymode", "multidomains", SettingXml::kInt},
    {"vdsortby", "vdsortby"}, {"sequencedir", "sequencedir"}, {"multidomains", "multidomains"},
    {"vhostmap", "vhostmap"}, {"clustering_enabled", "clustering_enabled"}, {"clusters", "clusters"},
    {"defineCluster", "defineCluster"}, {"post_compresslog", "post_compresslog"},
    {"post_zipreport", "post_zipreport"}, {"post_upreport", "post_upreport"}, {"post_delreport", "post_delreport"},
    {"post_uplog", "post_uplog"}, {"post_reportloc", "post_reportloc"}, {"post_emailon", "post_emailon"},
    {"postproc_emailattachreport", "post_emailattachreport"}, {"post_email", "post_email"},
    {"post_emailfrom", "post_emailfrom"}, {"post_emailsub", "post_emailsub"},
    {"post_emailsmtp", "post_emailsmtp"}, {"post_emailmsg", "post_emailmsg"},
};

const SettingRow* RowNamed(const char* name) {
  const SettingRow* found = nullptr;
  ForEachSettingRow([&](const SettingRow& row) {
    if (!found && row.name && std::strcmp(row.name, name) == 0) found = &row;
  });
  return found;
}

// The input logs, one a line, for the settings page's logs field.
std::string InputLogsText() {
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
  return on ? ReplaceAllText(chunk, "unchecked", "  checked", produced) : 0;
}

}  // namespace

void MaskUrlCredentials(std::string& text) { MaskUrlPasswords(text); }

std::string SettingText(const char* text) {
  std::string value(text ? text : "");
  MaskUrlCredentials(value);
  return value;
}

void WriteSettingsXml(std::string& out, const SettingsRecord* r) {
  XmlWriter x{out};
  SettingsRecord* record = const_cast<SettingsRecord*>(r);
  out += "<settings>\n";
  for (const XmlElement& e : kXmlElements) {
    if (e.write) {
      e.write(x, r);
    } else if (const SettingRow* row = RowNamed(e.row)) {
      x.Row(e.element, *row, e.form != SettingXml::kNot ? e.form : row->xml, record);
    }
  }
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
  ForEachSettingRow([&](const SettingRow& row) {
    if (row.page == SettingPage::kNot) return;
    size_t at = chunk.find(row.page_tag);
    if (at == std::string::npos) return;
    applied = true;
    result = ExpandPlaceholder(chunk, at, row, produced);
    if (result > 0) out = produced;
  });
  // The logs field is no setting: the input log list.
  if (chunk.find("[LOGS]") != std::string::npos) {
    applied = true;
    result = ReplaceAllText(chunk, "[LOGS]", HtmlAttribute(SettingText(InputLogsText().c_str()).c_str()), produced);
    if (result > 0) out = produced;
  }
  return applied ? result : 0;
}
