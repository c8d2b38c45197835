#include "engine/classify_seams.h"

#include "settings/lang_strings.h"

const char* ClassifyOperatingSystem(const char* /*agent*/, int* family, int* code) {
  if (family) *family = 4;
  if (code) *code = 0;
  return "Unknown";
}

int ClassifyBrowser(char* out, size_t size, const char* /*agent*/) {
  if (out && size) out[0] = 0;
  return 0;
}

const char* FindRobotAgent(const char* /*agent*/, int* number) {
  if (number) *number = 0;
  return nullptr;
}

int ClassifyMediaPlayer(char* out, size_t size, const char* /*agent*/) {
  if (out && size) out[0] = 0;
  return 0;
}

char* ExtractSearchPhrase(char* /*out*/, size_t /*size*/, const char* /*referrer*/, const char* /*query*/) {
  return nullptr;
}

const char* StatusCodeMessageId(int status) {
  static const struct {
    int code;
    int text;
  } kTexts[] = {{201, 471}, {202, 472}, {204, 473}, {206, 474}, {301, 475}, {302, 476}, {331, 490},
                {332, 491}, {350, 492}, {400, 478}, {401, 479}, {403, 480}, {404, 481}, {405, 482},
                {406, 483}, {407, 484}, {408, 485}, {415, 506}, {421, 493}, {425, 494}, {426, 495},
                {450, 496}, {451, 497}, {452, 498}, {453, 507}, {500, 486}, {501, 487}, {502, 488},
                {503, 489}, {504, 499}, {530, 500}, {532, 501}, {550, 502}, {551, 503}, {552, 504},
                {553, 505}};
  int id = 470;
  for (const auto& t : kTexts)
    if (t.code == status) id = t.text;
  const char* text = GetLangString(id);
  if (!text || !text[0]) text = GetEnglishLangString(id);
  if (!text || !text[0]) text = GetLangString(470);
  return text ? text : "Incomplete/Undefined (0)";
}

void ResolveNewClients(DomainStats* /*domain*/) {}

int PostProcessDomain(DomainStats* /*domain*/, int /*serverKind*/) { return 0; }
