// The one option table, and the one description of every setting: each
// name the command line, a settings file, the console or the web may give
// has its row (options that only act have a row with their handler), and
// each setting its option name, the field it sets, how its value is read,
// what limits hold, where and how the settings file writes it, whether the
// web may set it, and where and how the settings XML and the web settings
// page show it. The option dispatcher (FindSettingRow), the settings-file
// writer (and so the readers, which are the dispatcher fed by lines), the
// "PDF..." keys, the settings XML and the settings page all walk it.
//
// To add a setting: add its field to SettingsRecord with its default in
// SetDefaultSettings, then one row to kSettingRows in settings_table.cpp at
// the place the settings file should write it. A plain switch, number or
// text needs nothing else; an option with its own behaviour names its
// handler (and, when it writes itself, its writer) in the row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "settings/settings_record.h"

struct OptionContext;

// The width of a field, so that one row reads and stores any of them.
enum class FieldKind : uint8_t {
  kNone,
  kInt8,
  kUInt8,
  kInt16,
  kUInt16,
  kInt32,
  kText,         // char[N]
  kPatterns,     // PatternList<500>
  kRules,        // PatternList<kNotifyRuleSlots>
  kKeyPages,     // KeyPageList
  kExtensions,   // ExtensionList
  kColours,      // int32_t[N], colours by index
};

struct FieldRef {
  void* (*at)(SettingsRecord*) = nullptr;
  FieldKind kind = FieldKind::kNone;
  uint16_t size = 0;  // bytes of a text field

  bool set() const { return at != nullptr; }
  long Number(const SettingsRecord* r) const;
  void SetNumber(SettingsRecord* r, long value) const;
  const char* Text(const SettingsRecord* r) const;
  char* Text(SettingsRecord* r) const;
};

template <typename T>
constexpr FieldKind KindOfField() {
  if constexpr (std::is_same_v<T, int8_t>) return FieldKind::kInt8;
  else if constexpr (std::is_same_v<T, uint8_t>) return FieldKind::kUInt8;
  else if constexpr (std::is_same_v<T, int16_t>) return FieldKind::kInt16;
  else if constexpr (std::is_same_v<T, uint16_t>) return FieldKind::kUInt16;
  else if constexpr (std::is_same_v<T, int32_t>) return FieldKind::kInt32;
  else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>) return FieldKind::kText;
  else if constexpr (std::is_same_v<T, PatternList500>) return FieldKind::kPatterns;
  else if constexpr (std::is_same_v<T, PatternList<kNotifyRuleSlots>>) return FieldKind::kRules;
  else if constexpr (std::is_same_v<T, KeyPageList>) return FieldKind::kKeyPages;
  else if constexpr (std::is_same_v<T, ExtensionList>) return FieldKind::kExtensions;
  else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, int32_t>) return FieldKind::kColours;
  else return FieldKind::kNone;
}

template <auto Member>
void* SettingFieldAt(SettingsRecord* r) {
  return &(r->*Member);
}

#define SETTING_FIELD(name)                                                                   \
  FieldRef {                                                                                  \
    &SettingFieldAt<&SettingsRecord::name>,                                                   \
        KindOfField<std::remove_cv_t<std::remove_reference_t<decltype(std::declval<SettingsRecord&>().name)>>>(), \
        static_cast<uint16_t>(sizeof(SettingsRecord::name))                                   \
  }

// How the option reads its value.
enum class SettingType : uint8_t {
  kNone,       // no option: a line of the file, or a field only the XML shows
  kSwitch,     // stores `value` (1 for a plain switch, 0 for its "no" form)
  kOrBits,     // adds the bits of `value`
  kNumber,     // a whole number (refused on the command line when it is none)
  kText,       // the rest of the line
  kToken,      // one token
  kPassword,   // one token, in the stored form or plain
  kLocation,   // an FTP URL whose password comes in the stored form
  kPatterns,   // each line adds one entry (rest of the line)
  kKeyPages,   // each line adds one key page (rest of the line)
  kOneOrZero,  // "1" turns it on, anything else off
  kSpecial,    // the row's handler reads it
  kPdf,        // a "PDF..." key: read by the PDF options (ParsePDFSetting), not by name here
};

// How the settings file writes it (nothing when the row's own writer is
// given, which writes instead).
enum class SettingSave : uint8_t {
  kNot,
  kWhenSet,     // a switch by its name, a number that is not 0, a text that is not empty
  kAlways,      // "name value" whatever the value
  kOnOrOff,     // the name when on, else `text` (the option of its "off" form)
  kOptionOff,   // the name when on, else "# Option Off: name"
  kIfValue,     // the name when (field & mask) == value
  kQuoted,      // always, the text in double quotes
  kLongText,    // rest-of-line text of at least two characters
  kHomePath,    // a path written relative to the home folder when below it
  kDefaultWord, // "name default" when the text equals `text` without case, else as kWhenSet
  kColours,     // `text`, then "name i rrggbb" for each index i from `low` to `high`
  kDateName,    // "name all" for range 1, "name NAME" for a named range, nothing for 0 (own dates)
  kStoredDate,  // with no named range (date 0): "name YYYY/MM/DD[,hh:mm:ss]" and `text`
  kPdf,         // "name value # Valid Range (...)", the value by one of its names when it has one
};

// How /settings.xml shows it.
enum class SettingXml : uint8_t {
  kNot,
  kInt,
  kBool,        // "true" when the field is not 0
  kString,      // the text, passwords of URLs masked
  kNumberText,  // the number as a string element
  kBoolIfValue, // only when (field & mask) == value, as "true"
  kEntries,     // one string element per entry
  kKeyPages,    // one string element per key page
  kList,        // the entries within one element
  kThousandths, // a float: the field / 1000
  kDefaultWord, // "default" when the text is exactly `xml_word`, nothing when empty, else the text
  kColours,     // one rgb element for each index from `low` to `high`
  kDateName,    // "all" for range 1, the range's name for a named range, nothing for 0
  kStoredDate,  // with no named range (date 0): the date in the settings file's form
};

// How the settings page (http_config/index.html) shows it.
enum class SettingPage : uint8_t {
  kNot,
  kText,      // the placeholder becomes the text
  kNumber,    // the placeholder becomes the number
  kRadio,     // the radio whose value is the number is checked
  kCheckbox,  // checked when on; the form sends only ticked boxes
};

// Row flags.
inline constexpr uint8_t kSettingWebRefused = 1;  // delete, compress, upload or mail files around a run
inline constexpr uint8_t kSettingLocalOnly = 2;   // reads files: the console and the web may not use it
inline constexpr uint8_t kSettingWholeLine = 4;   // kLocation: the rest of the line, not one token
inline constexpr uint8_t kSettingFileOnly = 8;    // a secret: refused on the command line (not in -h)
inline constexpr uint8_t kSettingPrefix = 16;     // answers every name that begins with it (case counts)

// The names a "PDF..." key takes for its values (beside numbers).
enum class PdfNames : uint8_t {
  kNone,      // a number only
  kSwitch,    // Yes/No, On/Off
  kTruncate,  // LeftEllipse, RightEllipse, LeftNoEllipse, RightNoEllipse
  kStyle,     // Normal, Bold, Italic, BoldItalic
  kWidth,     // paper names by their width (sets the height too)
  kHeight,    // paper names by their height
  kPosition,  // page number places
  kFont,      // TimesNewRoman, Helvetica
  kColour,    // colour names, or 0xRRGGBB
  kPath,      // a file name, taken whatever it looks like
};

// Where a "PDF..." key's value lies in PDFSettings, and its names.
struct PdfKeyField {
  uint16_t at = 0;  // byte offset in PDFSettings
  PdfNames names = PdfNames::kNone;
};

using SettingHandler = int (*)(OptionContext& ctx);
using SettingWriter = void (*)(FILE* file, SettingsRecord& record);

struct SettingRow {
  const char* name = nullptr;  // the option; nullptr for lines of the file only
  SettingType type = SettingType::kNone;
  FieldRef field;
  int32_t value = 1;           // kSwitch: what it stores; kIfValue: what the field holds;
                               // kPdf: the default (also stored for a value out of range)
  int32_t mask = -1;           // kIfValue: the bits compared
  int32_t low = 0, high = 0;   // kNumber, kPdf: the values taken (none given when equal);
                               // kColours: the first and last index shown
  uint8_t uses = 1;            // arguments the option counts when it finds no value
  uint8_t flags = 0;
  SettingSave save = SettingSave::kNot;
  const char* text = nullptr;  // kNone: the line(s) written; kOnOrOff: the "off" option;
                               // kDefaultWord: the value written as "default"; kStoredDate:
                               // what follows the date; otherwise a comment written before
                               // the lines of a set value
  const char* key = nullptr;   // the name the file writes when it differs from the option
  SettingHandler handler = nullptr;  // reads the option instead of the type's reader
  SettingWriter writer = nullptr;    // writes the file's lines instead of the save form
  SettingXml xml = SettingXml::kNot;
  uint8_t xml_at = 0;                // the element's place in the XML (readers rely on the order);
                                     // rows of one place keep the table's order
  const char* xml_word = nullptr;    // kDefaultWord: the value the XML shows as "default"
  SettingPage page = SettingPage::kNot;
  const char* page_tag = nullptr;    // the settings page's placeholder
  PdfKeyField pdf;                   // kPdf

  // The columns after the first three, set by name in the table.
  constexpr SettingRow Value(int32_t v, int32_t m = -1) const { SettingRow r = *this; r.value = v; r.mask = m; return r; }
  constexpr SettingRow Limits(int32_t lo, int32_t hi) const { SettingRow r = *this; r.low = lo; r.high = hi; return r; }
  constexpr SettingRow Uses(uint8_t n) const { SettingRow r = *this; r.uses = n; return r; }
  constexpr SettingRow Flags(uint8_t f) const { SettingRow r = *this; r.flags = f; return r; }
  constexpr SettingRow Save(SettingSave s, const char* t = nullptr) const {
    SettingRow r = *this; r.save = s; if (t) r.text = t; return r;
  }
  constexpr SettingRow Comment(const char* t) const { SettingRow r = *this; r.text = t; return r; }
  constexpr SettingRow Key(const char* k) const { SettingRow r = *this; r.key = k; return r; }
  constexpr SettingRow By(SettingHandler h) const { SettingRow r = *this; r.handler = h; return r; }
  constexpr SettingRow Writes(SettingWriter w) const { SettingRow r = *this; r.writer = w; return r; }
  constexpr SettingRow Xml(SettingXml x, uint8_t at, const char* word = nullptr) const {
    SettingRow r = *this; r.xml = x; r.xml_at = at; r.xml_word = word; return r;
  }
  constexpr SettingRow Page(SettingPage p, const char* tag) const {
    SettingRow r = *this; r.page = p; r.page_tag = tag; return r;
  }
};

// The rows, in the order the settings file writes them; ended by a row
// without name, text or writer.
extern const SettingRow kSettingRows[];

// The row that answers an option name (without its '-' or '+'): the row
// of that name (compared whole, without case), else a kSettingPrefix row
// the name begins with; nullptr when no row answers it. No two rows answer
// one name, so the table's order never decides.
const SettingRow* FindSettingRow(const char* name);

// Applies a row to ctx.record; the number of arguments it used, as an
// option handler returns it.
int ApplySettingRow(const SettingRow& row, OptionContext& ctx);
// The reader of the row's type alone (handlers that add to it call it).
int ApplySettingType(const SettingRow& row, OptionContext& ctx);

// Writes the lines of one row (its writer, or its save form).
void WriteSettingRow(FILE* file, SettingsRecord& record, const SettingRow& row);

// What the file and the XML show of the forms they share: colour `index`
// of a kColours row (0 outside the field); the word or range name of a
// kDateName row (nullptr for range 0, which the dates show); the date of a
// kStoredDate row as the settings file stores it.
unsigned SettingColour(const SettingRow& row, const SettingsRecord& record, int index);
const char* SettingDateName(const SettingRow& row, const SettingsRecord& record);
std::string SettingStoredDate(const SettingRow& row, const SettingsRecord& record);

// The rows the settings XML shows, in its order.
std::vector<const SettingRow*> SettingXmlRows();

// Calls visit for every row, in the table's order.
template <typename Visit>
void ForEachSettingRow(Visit visit) {
  for (const SettingRow* row = kSettingRows; row->name || row->text || row->writer; ++row) visit(*row);
}
