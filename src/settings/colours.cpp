/*
 * Supplies the built-in report colours and lets themes, option arguments and the page header's
 * BODY tag replace them. Each record's rgb holds the report colours in cells 1 to 6 and the page
 * colours in cells 7 to 11, while the colours of the single report graphs sit in one working table
 * outside the records. Defaults have to come first: SetDefaultColours overwrites whatever
 * ApplyTheme and ReadBodyColours stored, and ResetGraphColourTable must fill the working table
 * before it is searched or written out. WriteGraphColourLines prints the graph colours in the same
 * argument order that the two option parsers take.
 */
#include "settings/colours.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/numbers.h"
#include "common/strings.h"
#include "settings/report_catalogue.h"

// The row index is the theme number, and ApplyTheme copies the six cells of a row to rgb[1] to
// rgb[6] in this order. Row 0 holds no colours of its own, as its cells are drawn afresh each time
// the theme is applied. Row 1 equals the non-streaming defaults in SetDefaultColours.
const int32_t ThemeColourTable[kThemeCount][6] = {
    {kRandomColour, kRandomColour, kRandomColour, kRandomColour, kRandomColour, kRandomColour},
    {0x999999, 0xCCCCCC, 0xF4F4F4, 0xCCCCCC, 0x99CCCC, 0x99CCCC},
    {0x99AACC, 0x888888, 0xFFFFFF, 0xDDDDDD, 0xD0C0B0, 0xA0B0C0},
    {0xA0A0A0, 0x808080, 0xFFFFFF, 0xDDDDDD, 0xD0D0D0, 0xB0B0B0},
    {0x3080C0, 0x90D0F0, 0xDFEFFF, 0xB0C0D0, 0xD0C0FF, 0x50A0F0},
    {0xFF0030, 0xFFC030, 0xFFFFEF, 0xDDDDAD, 0x80F030, 0xCCFFCC},
    {0xFAFAFA, 0xFFCFFF, 0xFFFFFF, 0xFFFFFF, 0xFFCFFF, 0xFAFAFA},
    {0xFAFAFA, 0x99CCFF, 0xCCCCFF, 0x99CCFF, 0x99CCFF, 0x3399CC},
    {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000},
};

// Built-in rows, in table order.
const GraphColourRow DefaultGraphColours[kDefaultGraphColourRows] = {
    {kReportVirtualHosts, 7, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportHourly, 2, 0x000000, 0xFF0000, 0xFFFF00, 0x8C8CF0},
    {kReportHourlyHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportDaily, 2, 0x000000, 0xFF0000, 0xFFFF00, 0x5A8CF0},
    {kReportRecentDaily, 2, 0x000000, 0xFF0000, 0xFFFF00, 0x5A8CF0},
    {kReportWeekly, 0, 0xFF9999, 0xCC6666, 0x990000, 0x770000},
    {kReportSunday, 2, 0x000000, 0xFF0000, 0xFFFF00, 0x9999FF},
    {kReportMonday, 2, 0x000000, 0xFF0000, 0xFFFF00, 0x9999FF},
    {kReportTuesday, 2, 0x000000, 0xFF0000, 0xFFFF00, 0x9999FF},
    {kReportWednesday, 2, 0x000000, 0xFF0000, 0xFFFF00, 0x9999FF},
    {kReportThursday, 2, 0x000000, 0xFF0000, 0xFFFF00, 0x9999FF},
    {kReportFriday, 2, 0x000000, 0xFF0000, 0xFFFF00, 0x9999FF},
    {kReportSaturday, 2, 0x000000, 0xFF0000, 0xFFFF00, 0x9999FF},
    {kReportMonthly, 0, 0xFF9999, 0xCC6666, 0x990000, 0x770000},
    {kReportTimeSlot, 2, 0x000000, 0xFF0000, 0xFFFF00, 0x8C8CF0},
    {kReportServerErrors, 3, 0xCCCCFF, 0x9999FF, 0x333366, 0x000077},
    {kReportServerErrorsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportFailedUrls, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportFailedUrlsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportBrokenLinkPages, 1, 0xFFFF99, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportExternalBrokenLinkPages, 1, 0xFFFF99, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportInternalBrokenLinkPages, 1, 0xFFFF99, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportFailedClips, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportFailedClipsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportPacketLossVsRate, 1, 0xFFFF99, 0xFFCC33, 0xCC9900, 0xD22896},
    {kReportVideoClips, 1, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {kReportVideoClipsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportAudioClips, 1, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {kReportAudioClipsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportClips, 1, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {kReportClipsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportLeastPlayedClips, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportEntryClips, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportEntryClipsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportClipProtocols, 1, 0xFFFF99, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportVideoCodecs, 3, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {kReportAudioCodecs, 3, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {kReportLiveVideoClips, 1, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {kReportLiveVideoClipsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportLiveAudioClips, 1, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {kReportLiveAudioClipsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportPages, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportPagesHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportPagesLeast, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportEntryPages, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportEntryPagesHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportExitPages, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportExitPagesHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportPagesAlt, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportDirectories, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportTopDirectories, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportTopDirectoriesHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportUrls, 1, 0xCCFFFF, 0x66CCCC, 0x003333, 0x006666},
    {kReportMeanPath, 1, 0xCCCCFF, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportKeyPagesTo, 1, 0xCCCCFF, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportKeyPagesFrom, 1, 0xCCCCFF, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportContentGroups, 1, 0x33F5C1, 0x00B87A, 0x33845B, 0x006451},
    {kReportContentGroupsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportUploads, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportUploadsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportDownloads, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportDownloadsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportFileTypes, 3, 0xFFFF99, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportMediaTypes, 3, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {kReportAudioContent, 1, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {kReportAudioContentHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportVideoContent, 1, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {kReportVideoContentHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportReferralUrls, 1, 0xFFFF99, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportReferralSites, 1, 0xFFFF99, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportReferralSitesHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportSearchEngines, 1, 0x3399FF, 0x0066CC, 0x33518E, 0x003366},
    {kReportSearchEnginesHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportSearchTerms, 1, 0xFFFF99, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportSearchTermsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportImpressions, 1, 0xFFFF99, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportImpressionsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportCampaigns, 1, 0xFFFF99, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportCampaignsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportBilling, 1, 0xFFFF99, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportVisitors, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportVisitorsUnlisted, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportVisitorsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportUsers, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportUsersHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportUsersUnlisted, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportSecondLevelDomains, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportCountries, 1, 0xFFFF66, 0xCCCC33, 0x999900, 0x666600},
    {kReportRegions, 9, 0xFFFF99, 0xFFCC33, 0xCC9900, 0x999933},
    {kReportOrganisations, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportPagesVisitedUnlisted, 8, 0x00FF99, 0x000066, 0x008E51, 0x00005F},
    {kReportKeyVisitors, 1, 0x3399FF, 0x0066CC, 0x33518E, 0x003366},
    {kReportCpuTypes, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportLanguages, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportRobots, 1, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {kReportRobotsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportMediaPlayers, 1, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {kReportMediaPlayersHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportPlayersVsOs, 6, 0xCCCCFF, 0x9999FF, 0x333366, 0x000077},
    {kReportBrowsers, 1, 0xCCCCFF, 0x9999FF, 0x333366, 0x000077},
    {kReportBrowsersHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportBrowsersVsOs, 6, 0xCCCCFF, 0x9999FF, 0x333366, 0x000077},
    {kReportOperatingSystems, 1, 0xCCCCFF, 0x9999FF, 0x333366, 0x000077},
    {kReportOperatingSystemsHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
    {kReportUnrecognisedAgents, 1, 0xCCCCFF, 0x9999FF, 0x333366, 0x000077},
    {kReportCirculation, 1, 0xFF9966, 0xCC6633, 0x993300, 0x006699},
    {kReportLoyalty, 1, 0x66CC66, 0x009966, 0x006633, 0x006699},
    {kReportTimeOnline, 1, 0xFFFF99, 0xFFCC33, 0xCC9900, 0x999933},
    // Ids no report has: kept so the table and its option answer as before.
    {149, 1, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {151, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {152, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {153, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {154, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {155, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {156, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {157, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {158, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {159, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E},
    {kReportLoadBalancing, 0, 0xAAC8E6, 0x3C5FBE, 0x141E3C, 0x1E3C5A},
    {kReportLoadBalancingHistory, 5, 0x9B9B9B, 0xFFFFFF, 0x000000, 0xC6C6CC},
};

namespace {

// The working graph-colour table, shared by every record and thread.
GraphColourRow graph_colour_table[kGraphColourRows + 1];
// Stands in for an id that has no table row, so that FindGraphColour needs no null result. It lies
// outside the table, so colours stored in it are not written out by WriteGraphColourLines.
GraphColourRow scratch_row = {0, 1, 0xCBD6E7, 0x83AEE2, 0x0D2D9B, 0x0A7D6E};

int32_t HexValue(const char* text) { return static_cast<int32_t>(ParseHex(text)); }

// Used for the graph type number, which is decimal, while the colours that follow it in the same
// option are hex.
int DigitValue(const char* text) { return ParseDecimal(text); }

// Takes the low eight bits of three rand() calls, one for each channel, so the result lies between
// 0 and 0xFFFFFF. The C library repeats the same sequence in each run unless srand is called with
// a different seed.
int32_t RandomColour() {
  return ((std::rand() & 0xFF) << 16) | ((std::rand() & 0xFF) << 8) | (std::rand() & 0xFF);
}


// The cast matters because isalnum is undefined for negative values, which a byte above 0x7F
// becomes where char is signed.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// First place where the name stands as a whole word in the text, ignoring case.
const char* FindWord(const char* text, const char* name) {
  size_t n = std::strlen(name);
  for (const char* p = text; *p; ++p) {
    if (strncasecmp(p, name, n) != 0) continue;
    // Without this test "link" would be found inside "alink" or "vlink". In "alink=#FF0000
    // link=#0000FF" the first hit has an 'a' before it and is passed over, and the second, after a
    // blank, is returned.
    if (p > text && IsWordChar(p[-1])) continue;
    // All n characters matched, so p[n] is at worst the terminating zero, which is no word
    // character; a name at the very end of the text therefore still counts.
    if (IsWordChar(p[n])) continue;
    return p;
  }
  return nullptr;
}

}  // namespace

// Scales the three channels separately, dropping fractions, and holds each within 0 to 255 so that
// none spills into its neighbour. For 50 and 0xFF0033, 255 becomes 127, 0 stays 0 and 51 becomes
// 25, giving 0x7F0019. At 200 percent a channel of 0x99 would reach 306 and is held at 255.
int32_t ScaleColour(int percentage, int32_t colour) {
  auto scale = [percentage](int32_t c) {
    // Widened to 64 bits before multiplying, so that a very large percentage cannot overflow ahead
    // of the clamp.
    int64_t v = static_cast<int64_t>(c) * percentage / 100;
    return static_cast<int32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  };
  return (scale((colour >> 16) & 0xFF) << 16) | (scale((colour >> 8) & 0xFF) << 8) | scale(colour & 0xFF);
}

// Fills rgb[1] to rgb[11] and the ten graph colours with their shades. AnalysisMode must already
// be set, because it picks the first six cells. The graph type colours and the working graph table
// have their own reset functions and are left alone.
void SetDefaultColours(SettingsRecord* r) {
  if (!r) return;
  // Copies exactly four characters and no terminating zero, so the tag is not to be read as a C
  // string on the strength of this line.
  std::memcpy(r->colour_tag, "-RGB", 4);
  static const int32_t kWeb[6] = {0x999999, 0xCCCCCC, 0xF4F4F4, 0xCCCCCC, 0x99CCCC, 0x99CCCC};
  static const int32_t kStreaming[6] = {0x0294FF, 0xC4C4C4, 0xF4F4F4, 0xF9CCFF, 0xC9FCFF, 0xCCDDEE};
  const int32_t* cells = r->AnalysisMode == kAnalysisModeStreaming ? kStreaming : kWeb;
  for (int i = 0; i < 6; ++i) r->rgb[1 + i] = cells[i];
  // Active (10) and visited (11) links as the default page header has them.
  static const int32_t kPage[5] = {0xFFFFFF, 0x000000, 0x0000FF, 0xFF0088, 0xFF0000};
  for (int i = 0; i < 5; ++i) r->rgb[7 + i] = kPage[i];
  static const int32_t kGraph[10] = {0xFF0033, 0xFF8C00, 0xFFCC33, 0x00CC33, 0x339999,
                                     0x00FFFF, 0x008CFF, 0x9999FF, 0xCC66CC, 0xFF99CC};
  for (int i = 0; i < 10; ++i) {
    r->graphrgb[i] = kGraph[i];
    // The shade is derived here only, at half the brightness of its colour; code that later
    // changes graphrgb has to recompute it to keep the pair matched.
    r->graphrgb_shade[i] = ScaleColour(50, kGraph[i]);
  }
}

void InitGraphTypeColours(GraphTypeColours* c) {
  if (!c) return;
  *c = {0x000000, 0xDDDDDD, 0xF0F0F0, 0xFFFFFF, 0x555555, 0x000000};
}

// Types count from 1 to 7 and index the array directly, so slot 0 is not touched. The two grid
// colours are set after the loop, which would otherwise put the common grid colour back.
void SetDefaultGraphTypeColours(SettingsRecord* r) {
  if (!r) return;
  for (int type = 1; type <= 7; ++type) InitGraphTypeColours(&r->graphtypecolor[type]);
  r->graphtypecolor[5].grid = 0x6E6E6E;
  r->graphtypecolor[7].grid = 0x141478;
}

// Restores the built-in rows and drops earlier graph colour options for all records at once, since
// they share the table. The row with id -1 placed behind the last built-in row is where searches
// and output stop.
void ResetGraphColourTable() {
  std::memcpy(graph_colour_table, DefaultGraphColours, sizeof DefaultGraphColours);
  graph_colour_table[kDefaultGraphColourRows] = {-1, 0, 0, 0, 0, 0};
}

// Searches the rows in order and returns the first with this id, as a pointer into the working
// table, so a write through it changes the table itself. For an id without a row it relabels and
// returns the scratch row, whose other fields keep their last values; the next such lookup reuses
// the same row.
GraphColourRow* FindGraphColour(int report_id) {
  // Two conditions end the walk: the -1 row in normal use, and the row limit if the table has no
  // such row, as before the first reset.
  for (GraphColourRow* row = graph_colour_table; row < graph_colour_table + kGraphColourRows && row->report_id != -1;
       ++row)
    if (row->report_id == report_id) return row;
  scratch_row.report_id = report_id;
  return &scratch_row;
}

// Replaces only rgb[1] to rgb[6], so the page and link colours stay as they were. A theme number
// outside the table leaves the record unchanged.
void ApplyTheme(SettingsRecord* r, int theme) {
  if (!r || theme < 0 || theme >= kThemeCount) return;
  for (int i = 0; i < 6; ++i) {
    int32_t c = ThemeColourTable[theme][i];
    // kRandomColour is a marker and not a colour, so it is swapped for a drawn value before
    // storing. Each cell makes its own draw, which gives the six cells of theme 0 independent
    // colours.
    r->rgb[1 + i] = c == kRandomColour ? RandomColour() : c;
  }
}

// Expects the report keyword at index + 1, four hex colours after it and then an optional style.
// Returns the report id, or a negative value when the keyword is absent or unknown.
int ParseGraphColourOption(int argc, const char* const* argv, int index) {
  if (!argv || index + 1 >= argc) return -1;
  int id = GetReportIdByKeyword(argv[index + 1]);
  // With fewer than four colours nothing is stored, yet the id is still returned: a result of 0 or
  // more says that the keyword was known, not that a row changed.
  if (id < 0 || index + 5 >= argc) return id;
  GraphColourRow* row = FindGraphColour(id);
  row->light = HexValue(argv[index + 2]);
  row->mid = HexValue(argv[index + 3]);
  row->shadow = HexValue(argv[index + 4]);
  row->background = HexValue(argv[index + 5]);
  // When the arguments end after the four colours, the row keeps the style it had.
  if (index + 6 < argc) row->style = HexValue(argv[index + 6]);
  return id;
}

void ParseGraphTypeColourOption(int argc, const char* const* argv, int index, SettingsRecord* r) {
  // Needs the type number and all six colours; a shorter list changes nothing, so a type is never
  // left half updated.
  if (!argv || !r || index + 7 >= argc) return;
  int type = DigitValue(argv[index + 1]);
  if (type < 1 || type > 7) return;
  GraphTypeColours& c = r->graphtypecolor[type];
  c.label = HexValue(argv[index + 2]);
  c.grid = HexValue(argv[index + 3]);
  c.base = HexValue(argv[index + 4]);
  c.border_high = HexValue(argv[index + 5]);
  c.border_low = HexValue(argv[index + 6]);
  c.border = HexValue(argv[index + 7]);
}

// Writes the working table as it stands, with any option changes in it, followed by the record's
// seven graph types. The record also decides which keywords GetActiveReportKeyword yields, and
// rows without one are left out.
void WriteGraphColourLines(FILE* file, const SettingsRecord& record) {
  if (!file) return;
  std::fputs("\n# These are the colors for each reports graph.\n", file);
  std::fputs(
      "#graphcolor NAME BarColors-light,mid,shadow, background, graph-style "
      "(0=V-bars,1=H-Bars,2=Line,3=Pie-Charts,5=3D-History,6=3D-VBar)\n",
      file);
  for (const GraphColourRow* row = graph_colour_table;
       row < graph_colour_table + kGraphColourRows && row->report_id != -1; ++row) {
    // A light colour of -1 marks a row that is not to be written.
    if (row->light == -1) continue;
    const char* keyword = GetActiveReportKeyword(record, row->report_id);
    if (!keyword) continue;
    // The casts match %x, which takes an unsigned argument. Padding to six digits keeps leading
    // zeros, so 0x003333 is written as 003333.
    std::fprintf(file, "graphcolor %s %06x %06x %06x %06x %d\n", keyword, static_cast<unsigned>(row->light),
                 static_cast<unsigned>(row->mid), static_cast<unsigned>(row->shadow),
                 static_cast<unsigned>(row->background), row->style);
  }
  std::fputs("\n# These are the colors for each graphs type in this order.\n", file);
  std::fputs("# V-bars,H-Bars,Line,Pie-Charts,3D-History,3D-VBar,Scatter-Chart\n", file);
  std::fputs("# graphtypecolor num label grid base borderhi borderlo border\n", file);
  for (int type = 1; type <= 7; ++type) {
    const GraphTypeColours& c = record.graphtypecolor[type];
    std::fprintf(file, "graphtypecolor %d %06x %06x %06x %06x %06x %06x\n", type, static_cast<unsigned>(c.label),
                 static_cast<unsigned>(c.grid), static_cast<unsigned>(c.base), static_cast<unsigned>(c.border_high),
                 static_cast<unsigned>(c.border_low), static_cast<unsigned>(c.border));
  }
}

int32_t ParseColourValue(const char* text) {
  if (!text) return 0;
  // A '#' anywhere in the text wins over colour words, and hex digits count only after one.
  // Otherwise the first word of the list found anywhere in the text decides, so "bgcolor=darkred"
  // gives 0xFF0000. Null text and unknown names give 0, which is black.
  if (const char* hash = std::strchr(text, '#')) return HexValue(hash + 1);
  static const struct {
    const char* word;
    int32_t colour;
  } kWords[] = {{"white", 0xFFFFFF}, {"black", 0x000000}, {"red", 0xFF0000}, {"green", 0x00FF00}, {"blue", 0x0000FF}};
  for (const auto& w : kWords)
    if (StrFindNoCase(text, w.word)) return w.colour;
  return 0;
}

// Takes the page colours from the BODY tag of the record's own page header. An attribute that the
// tag lacks leaves its cell as it was, so the defaults should already be in place.
void ReadBodyColours(SettingsRecord* r) {
  if (!r || !r->htmlhead[0]) return;
  const char* body = StrFindNoCase(r->htmlhead, "<BODY");
  if (!body) return;
  char tag[513];
  size_t n = 0;
  // Copies the tag without its '>' so that the later searches cannot run on into the page text. At
  // most 512 characters are kept, and attributes beyond them are not seen.
  while (n < sizeof tag - 1 && body[n] && body[n] != '>') {
    tag[n] = body[n];
    ++n;
  }
  tag[n] = '\0';
  // The order is that of rgb[7] to rgb[11], so the two must change together.
  static const char* const kNames[] = {"bgcolor", "text", "link", "alink", "vlink"};
  for (int i = 0; i < 5; ++i) {
    const char* at = FindWord(tag, kNames[i]);
    if (!at) continue;
    // Only this attribute's own value, up to the next blank.
    char value[513];
    // Cutting at the blank matters because ParseColourValue looks for '#' first. In "text=black
    // link=#0000FF" the uncut text would give the text colour 0x0000FF; cut to "text=black" it
    // gives 0.
    size_t len = std::strcspn(at, " \t\r\n");
    std::snprintf(value, sizeof value, "%.*s", static_cast<int>(len), at);
    r->rgb[7 + i] = ParseColourValue(value);
  }
}
