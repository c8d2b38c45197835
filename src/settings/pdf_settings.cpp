#include "settings/pdf_settings.h"

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "settings/settings_table.h"

namespace {

// The "PDF..." rows of the settings table, in its order.
template <typename Visit>
void ForEachPdfRow(Visit visit) {
  ForEachSettingRow([&](const SettingRow& row) {
    if (row.type == SettingType::kPdf) visit(row);
  });
}

int32_t* Field(PDFSettings* s, const SettingRow& k) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(s) + k.pdf.at);
}

const int32_t* Field(const PDFSettings* s, const SettingRow& k) {
  return Field(const_cast<PDFSettings*>(s), k);
}

// The banner file is the one path key.
constexpr size_t kPathSize = sizeof(PDFPageSetup::PDFBannerFile);

char* PathField(PDFSettings* s, const SettingRow& k) { return reinterpret_cast<char*>(s) + k.pdf.at; }

// The fourteen choice records; a key's names are a run of them.
constexpr PDFSettingChoice kChoices[] = {
    {"Yes", 1, "No", 0},
    {"On", 1, "Off", 0},
    {"LeftEllipse", 0, "RightEllipse", 1},
    {"LeftNoEllipse", 2, "RightNoEllipse", 3},
    {"Normal", 0, "Bold", 1},
    {"Italic", 2, "BoldItalic", 3},
    {"A4", 595, "USLetter", 612},
    {"A4Landscape", 842, "USLetterLandscape", 792},
    {"USLetter", 792, "A4", 842},
    {"USLetterLandscape", 612, "A4Landscape", 595},
    {"BottomCenter", 5, "BottomRight", 6},
    {"TopCenter", 3, "TopRight", 4},
    {"TopAndBottomCenter", 1, "TopAndBottomRight", 2},
    {"TimesNewRoman", 0, "Helvetica", 1},
};

PDFChoiceList ChoicesFor(PdfNames names) {
  size_t first = 0, count = 0;
  switch (names) {
    case PdfNames::kSwitch: first = 0, count = 2; break;
    case PdfNames::kTruncate: first = 2, count = 2; break;
    case PdfNames::kStyle: first = 4, count = 2; break;
    case PdfNames::kWidth: first = 6, count = 2; break;
    case PdfNames::kHeight: first = 8, count = 2; break;
    case PdfNames::kPosition: first = 10, count = 3; break;
    case PdfNames::kFont: first = 13, count = 1; break;
    case PdfNames::kColour: {
      PDFChoiceList colours;
      BuildColorNameTable(colours);
      return colours;
    }
    case PdfNames::kNone:
    case PdfNames::kPath: break;
  }
  return PDFChoiceList(kChoices + first, kChoices + first + count);
}

// The four papers a page-size name stands for, whichever key it is given
// to: the name sets the whole page (and one column or two).
struct PDFPaper {
  const char* name;
  int32_t width;
  int32_t height;
};
constexpr PDFPaper kPapers[] = {
    {"A4", 595, 842},
    {"USLetter", 612, 792},
    {"A4Landscape", 842, 595},
    {"USLetterLandscape", 792, 612},
};

const PDFPaper* PaperNamed(const char* name) {
  for (const PDFPaper& p : kPapers)
    if (std::strcmp(p.name, name) == 0) return &p;
  return nullptr;
}

bool IsNamedPaper(int32_t width, int32_t height) {
  for (const PDFPaper& p : kPapers)
    if (p.width == width && p.height == height) return true;
  return false;
}

// Applies a value name (an unknown one stores the key's default); false
// when the key takes no names or the name is none of its own.
bool ApplyName(PDFSettings* s, const SettingRow& k, const char* name) {
  if (k.pdf.names == PdfNames::kNone) return false;
  int32_t* f = Field(s, k);
  const PDFChoiceList names = ChoicesFor(k.pdf.names);
  LookupNamedValue(f, name, k.value, names);
  if (k.pdf.names == PdfNames::kWidth || k.pdf.names == PdfNames::kHeight) {
    if (const PDFPaper* paper = PaperNamed(name)) {
      s->page.PDFPageWidth = paper->width;
      s->page.PDFPageHeight = paper->height;
      s->page.column_count = paper->width > paper->height ? 2 : 1;
    } else {
      s->page.column_count = 1;  // the key's default is portrait
    }
  }
  for (const PDFSettingChoice& c : names)
    if (std::strcmp(c.firstName, name) == 0 || std::strcmp(c.secondName, name) == 0) return true;
  return false;
}

// The number of a value text: "0x" and hex digits, else decimal (leading
// blanks, a sign, digits). `whole` is set when nothing but blanks follows
// the digits; a bare "0x" is no number.
int64_t ReadNumber(const char* value, bool* whole) {
  *whole = false;
  const bool hex = value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
  const char* digits = hex ? value + 2 : value;
  if (hex && !std::isxdigit(static_cast<unsigned char>(*digits))) return 0;
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(digits, &end, hex ? 16 : 10);
  if (end == digits || errno == ERANGE) return 0;
  while (*end == ' ' || *end == '\t') ++end;
  *whole = *end == '\0';
  return static_cast<int64_t>(n);
}

std::string JoinNames(const PDFChoiceList& list) {
  std::string out;
  for (const PDFSettingChoice& c : list) {
    if (!out.empty()) out += ", ";
    out += c.firstName;
    out += ", ";
    out += c.secondName;
  }
  return out;
}

// What the key takes, for the message about a value it refuses.
std::string ExpectedValue(const SettingRow& k) {
  char range[64];
  if (k.pdf.names == PdfNames::kColour)
    std::snprintf(range, sizeof range, "0x%06X - 0x%06X", static_cast<unsigned>(k.low),
                  static_cast<unsigned>(k.high));
  else
    std::snprintf(range, sizeof range, "%d - %d", k.low, k.high);
  if (k.pdf.names == PdfNames::kNone) return std::string("a number in ") + range;
  return std::string("a number in ") + range + " or one of " + JoinNames(ChoicesFor(k.pdf.names));
}

}  // namespace

int SetRangedSetting(const char* key, const char* candidate, int32_t* target, int64_t value,
                     int32_t def, int32_t min, int32_t max) {
  if (!key || !candidate || !target || strcasecmp(key, candidate) != 0) return 0;
  // Numbers that do not fit 32 bits are out of range too.
  bool fits = value >= INT32_MIN && value <= INT32_MAX;
  uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(value));
  bool in_range = fits && u >= static_cast<uint32_t>(min) && u <= static_cast<uint32_t>(max);
  *target = in_range ? static_cast<int32_t>(value) : def;
  return 1;
}

void LookupNamedValue(int32_t* target, const char* name, int32_t def, const PDFChoiceList& list) {
  int32_t value = def;
  for (const PDFSettingChoice& c : list) {
    if (std::strcmp(c.firstName, name) == 0) value = c.firstValue;
    if (std::strcmp(c.secondName, name) == 0) value = c.secondValue;
  }
  *target = value;
}

const char* LookupValueName(int32_t value, const PDFChoiceList& list) {
  for (const PDFSettingChoice& c : list) {
    if (c.firstValue == value) return c.firstName;
    if (c.secondValue == value) return c.secondName;
  }
  return "";
}

void BuildColorNameTable(PDFChoiceList& list) {
  static constexpr PDFSettingChoice kColours[] = {
      {"Black", 0x000000, "Red", 0xFF0000},
      {"Green", 0x00FF00, "LightGreen", 0x99FF66},
      {"DarkGreen", 0x008800, "Blue", 0x0000FF},
      {"LightBlue", 0x6699FF, "DarkBlue", 0x000088},
      {"Grey", 0xCCCCCC, "LightGrey", 0x888888},
      {"DarkGrey", 0x333333, "Pink", 0xFF00CC},
      {"LightPink", 0xFF9999, "DarkPink", 0xFF0066},
      {"Brown", 0x883300, "LightBrown", 0x993300},
      {"DarkBrown", 0x993300, "Yellow", 0xFFFF00},
      {"LightYellow", 0xFFFF99, "Orange", 0xFF6600},
      {"LightOrange", 0xFFCC33, "Purple", 0x9900CC},
      {"LightPurple", 0x9900CC, "DarkPurple", 0x990066},
      {"Khaki", 0x666600, "Aqua", 0x339999},
  };
  list.insert(list.end(), std::begin(kColours), std::end(kColours));
}

void SetDefaultPDFSettings(PDFSettings* s) {
  if (!s) return;
  ForEachPdfRow([&](const SettingRow& k) {
    if (k.pdf.names == PdfNames::kPath)
      PathField(s, k)[0] = '\0';
    else if (std::strcmp(k.name, "PDFPageNumberingPosition") != 0)
      *Field(s, k) = k.value;
  });
  s->scale_divisor = 1;
  s->page.column_count = 1;
}

std::string ParsePDFSetting(const char* key, PDFSettings* s, const char* value) {
  if (!key || !s || !value || !*value) return "";
  const SettingRow* key_row = nullptr;
  ForEachPdfRow([&](const SettingRow& k) {
    if (strcasecmp(key, k.name) == 0) key_row = &k;
  });
  if (!key_row) return "";
  const SettingRow& k = *key_row;
  // The banner file is a path, whatever it looks like (also "0" or a
  // name that begins with digits).
  if (k.pdf.names == PdfNames::kPath) {
    std::snprintf(PathField(s, k), kPathSize, "%s", value);
    return "";
  }
  bool whole = false;
  const int64_t number = ReadNumber(value, &whole);
  // A bare "0x" changes nothing.
  if ((value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) && !value[2]) return ExpectedValue(k);
  if (!whole) {
    // Not a number: one of the key's names, else the key keeps its value
    // (a plain key) or takes its default.
    if (ApplyName(s, k, value)) return "";
    return ExpectedValue(k);
  }
  SetRangedSetting(key, k.name, Field(s, k), number, k.value, k.low, k.high);
  const bool fits = number >= INT32_MIN && number <= INT32_MAX;
  const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(number));
  if (!fits || u < static_cast<uint32_t>(k.low) || u > static_cast<uint32_t>(k.high))
    return ExpectedValue(k);
  return "";
}

namespace {

// "\n#\t" and the colour names, wrapped after 80 characters.
std::string ColourListText() {
  PDFChoiceList colours;
  BuildColorNameTable(colours);
  std::string out = "\n#\t";
  size_t mark = 0, sum = 0;
  for (const PDFSettingChoice& c : colours) {
    out += c.firstName;
    out += ", ";
    out += c.secondName;
    out += ", ";
    sum += out.size() - mark;
    mark = out.size();
    if (sum > 80) {
      out += "\n#\t";
      sum = 0;
    }
  }
  if (out.size() >= 2 && out.compare(out.size() - 2, 2, ", ") == 0) out.resize(out.size() - 2);
  out += "\n";
  return out;
}

// `named`: the value may be written by its name (a page size only when
// the whole page is that paper, since the name sets both sides).
void WriteKey(FILE* f, const SettingRow& k, int32_t v, bool named = true) {
  if (k.pdf.names == PdfNames::kNone) {
    std::fprintf(f, "%s %d # %s(%d - %d)\n", k.name, v, "Valid Range ", k.low, k.high);
    return;
  }
  PDFChoiceList names = ChoicesFor(k.pdf.names);
  const char* name = named ? LookupValueName(v, names) : "";
  if (k.pdf.names == PdfNames::kColour) {
    const char* tail = " as RGB values, also valid color names may be used - see color list above";
    if (*name)
      std::fprintf(f, "%s %s # %s(0x%06X - 0x%06X%s)\n", k.name, name, "Valid Range ",
                   static_cast<unsigned>(k.low), static_cast<unsigned>(k.high), tail);
    else
      std::fprintf(f, "%s %d # %s(0x%06X - 0x%06X%s)\n", k.name, v, "Valid Range ",
                   static_cast<unsigned>(k.low), static_cast<unsigned>(k.high), tail);
    return;
  }
  std::string tail = (k.pdf.names == PdfNames::kStyle ? " also valid style names may be used " : " also valid settings are ") +
                     JoinNames(names);
  if (*name)
    std::fprintf(f, "%s %s # %s(%d - %d%s)\n", k.name, name, "Valid Range ", k.low, k.high, tail.c_str());
  else
    std::fprintf(f, "%s %d # %s(%d - %d%s)\n", k.name, v, "Valid Range ", k.low, k.high, tail.c_str());
}

}  // namespace

void WritePDFSettingLine(FILE* file, const SettingRow& row, const PDFSettings& s) {
  if (!file || row.type != SettingType::kPdf) return;
  if (row.pdf.names == PdfNames::kPath)
    std::fprintf(file, "%s %s\n", row.name, PathField(const_cast<PDFSettings*>(&s), row));
  else if (row.pdf.names == PdfNames::kWidth || row.pdf.names == PdfNames::kHeight)
    WriteKey(file, row, *Field(&s, row), IsNamedPaper(s.page.PDFPageWidth, s.page.PDFPageHeight));
  else
    WriteKey(file, row, *Field(&s, row));
}

std::string PDFColourNamesComment() {
  return "\n# PDF Settings which use a RGB color can specify a colors by name, valid names are: " + ColourListText() +
         "\n";
}

std::vector<PDFSettingKeyText> ListPDFSettingKeys() {
  std::vector<PDFSettingKeyText> keys;
  // The defaults a run starts with (page numbers are off: the record is
  // cleared before the defaults are stored).
  PDFSettings defaults{};
  SetDefaultPDFSettings(&defaults);
  ForEachPdfRow([&](const SettingRow& k) {
    if (k.pdf.names == PdfNames::kPath) {
      keys.push_back({k.name, "Banner picture file"});
      return;
    }
    std::string values;
    if (k.pdf.names == PdfNames::kColour) {
      values = "Colour name (Black, Red, ...) or 0xRRGGBB";
    } else if (k.pdf.names != PdfNames::kNone) {
      values = "One of ";
      for (const PDFSettingChoice& c : ChoicesFor(k.pdf.names))
        values += std::string(values.size() > 7 ? "," : "") + c.firstName + "," + c.secondName;
      values += " or a number";
    } else {
      values = "Number " + std::to_string(k.low) + ".." + std::to_string(k.high);
    }
    keys.push_back({k.name, values + " (default " + std::to_string(*Field(&defaults, k)) + ")"});
  });
  return keys;
}
