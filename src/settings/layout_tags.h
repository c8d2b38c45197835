// Layout tags: the four-character code that names a report's column layout
// and, through it, how the report writers sort, draw and tabulate it.
#pragma once

#include <cstdint>

// Four characters as one number, first character most significant.
constexpr uint32_t LayoutTag(const char (&s)[5]) {
  // The parameter type fits a literal of four characters plus its NUL, so a shorter or longer one
  // does not compile. Going through unsigned char keeps a byte above 0x7F from sign-extending over
  // its neighbours where char is signed, and widening to 32 bits first keeps the shift by 24 out
  // of int's sign bit. For example "days" (0x64, 0x61, 0x79, 0x73) becomes 0x64617973.
  return (static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[3]));
}

// A real code, 0x6E6F6E65, and not zero: a zero-initialised tag does not compare equal to it.
constexpr uint32_t kLayoutNone = LayoutTag("none");          // unknown tags
constexpr uint32_t kLayoutNormal = LayoutTag("norm");
constexpr uint32_t kLayoutVirtualHosts = LayoutTag("virt");  // no column layout
constexpr uint32_t kLayoutProtocols = LayoutTag("prot");     // no column layout
constexpr uint32_t kLayoutDays = LayoutTag("days");
constexpr uint32_t kLayoutRecentDays = LayoutTag("rday");
constexpr uint32_t kLayoutMonths = LayoutTag("mont");
constexpr uint32_t kLayoutHours = LayoutTag("hour");
// Digits count as characters like the letters: '3' goes in as 0x33, giving 0x68723364.
constexpr uint32_t kLayoutHourHistory = LayoutTag("hr3d");
constexpr uint32_t kLayoutWeekdayHours = LayoutTag("wday");
constexpr uint32_t kLayoutWeek = LayoutTag("week");
constexpr uint32_t kLayoutTimeSlots = LayoutTag("tslo");
constexpr uint32_t kLayoutDirectories = LayoutTag("dirs");
constexpr uint32_t kLayoutTypes = LayoutTag("type");
constexpr uint32_t kLayoutRobots = LayoutTag("rbot");
constexpr uint32_t kLayoutRegions = LayoutTag("regs");
// The three client tags share "cli" and differ only in the lowest byte: 'e' 0x65, 's' 0x73, 'h'
// 0x68. A comparison therefore needs all 32 bits.
constexpr uint32_t kLayoutClients = LayoutTag("clie");
constexpr uint32_t kLayoutClientSessions = LayoutTag("clis");
constexpr uint32_t kLayoutClientHistory = LayoutTag("clih");
// Spelled "usre"; the order of the letters is part of the number, so "user" would give a different
// tag.
constexpr uint32_t kLayoutUsers = LayoutTag("usre");
constexpr uint32_t kLayoutUserSessions = LayoutTag("usrs");
constexpr uint32_t kLayoutUserHistory = LayoutTag("usrh");
constexpr uint32_t kLayoutFiles = LayoutTag("file");
constexpr uint32_t kLayoutMediaPlayers = LayoutTag("mpla");
constexpr uint32_t kLayoutBrowsers = LayoutTag("brow");
constexpr uint32_t kLayoutBrowsersVsOs = LayoutTag("bros");
constexpr uint32_t kLayoutOperatingSystems = LayoutTag("oper");
constexpr uint32_t kLayoutReferrals = LayoutTag("refe");
constexpr uint32_t kLayoutOrganisations = LayoutTag("orgs");
// Easily confused with "errs" on the next line: 0x65727472 here against 0x65727273 there.
constexpr uint32_t kLayoutServerErrors = LayoutTag("ertr");
constexpr uint32_t kLayoutErrors = LayoutTag("errs");
constexpr uint32_t kLayoutReferralHistory = LayoutTag("refh");
constexpr uint32_t kLayoutSearchTerms = LayoutTag("srch");
constexpr uint32_t kLayoutSearchEngines = LayoutTag("seng");
constexpr uint32_t kLayoutPages = LayoutTag("page");
constexpr uint32_t kLayoutEntryPages = LayoutTag("tope");
constexpr uint32_t kLayoutExitPages = LayoutTag("topx");
constexpr uint32_t kLayoutPageHistory = LayoutTag("pagh");
constexpr uint32_t kLayoutDownloads = LayoutTag("down");
constexpr uint32_t kLayoutMeanPath = LayoutTag("mean");
constexpr uint32_t kLayoutGroups = LayoutTag("grou");
constexpr uint32_t kLayoutLoyalty = LayoutTag("loya");
// The third letter parts adverts ('d') from campaigns ('c'), and the fourth parts the plain layout
// ('s') from its history ('h'): "adds" is 0x61646473, "adch" is 0x61646368.
constexpr uint32_t kLayoutAdverts = LayoutTag("adds");
constexpr uint32_t kLayoutAdvertHistory = LayoutTag("addh");
constexpr uint32_t kLayoutCampaigns = LayoutTag("adcs");
constexpr uint32_t kLayoutCampaignHistory = LayoutTag("adch");
constexpr uint32_t kLayoutKeyVisitors = LayoutTag("kvis");
constexpr uint32_t kLayoutKeyPagesTo = LayoutTag("kpag");
constexpr uint32_t kLayoutKeyPagesFrom = LayoutTag("kpaf");
constexpr uint32_t kLayoutClusters = LayoutTag("clus");
constexpr uint32_t kLayoutBrokenLinks = LayoutTag("pcbl");
constexpr uint32_t kLayoutFailedRequests = LayoutTag("flrq");
constexpr uint32_t kLayoutUnrecognisedAgents = LayoutTag("urag");
constexpr uint32_t kLayoutClipPacketLoss = LayoutTag("cpak");
constexpr uint32_t kLayoutPacketLossVsRate = LayoutTag("cpvr");
constexpr uint32_t kLayoutClipBuffering = LayoutTag("cbuf");
constexpr uint32_t kLayoutClipQuality = LayoutTag("cqua");
constexpr uint32_t kLayoutClips = LayoutTag("clip");
// Case counts in this group. The capital first letter is 'L' for the live layouts and 'A' for the
// others, so "Aalt" is 0x41616C74 and "Lalt" 0x4C616C74; a lower-case "aalt" would match neither.
constexpr uint32_t kLayoutAudioListening = LayoutTag("Aalt");
constexpr uint32_t kLayoutLiveAudioListening = LayoutTag("Lalt");
constexpr uint32_t kLayoutVideoViewing = LayoutTag("Avvt");
constexpr uint32_t kLayoutLiveVideoViewing = LayoutTag("Lvvt");
// The rate tags repeat the four above with a final 'r' in place of 't'.
constexpr uint32_t kLayoutAudioRates = LayoutTag("Aalr");
constexpr uint32_t kLayoutLiveAudioRates = LayoutTag("Lalr");
constexpr uint32_t kLayoutVideoRates = LayoutTag("Avvr");
constexpr uint32_t kLayoutLiveVideoRates = LayoutTag("Lvvr");
constexpr uint32_t kLayoutClipPercent = LayoutTag("cper");
constexpr uint32_t kLayoutConcurrentConnections = LayoutTag("cmcc");
constexpr uint32_t kLayoutClipForwards = LayoutTag("caff");
constexpr uint32_t kLayoutClipRewinds = LayoutTag("carw");
constexpr uint32_t kLayoutUninterruptedPlays = LayoutTag("cunp");
constexpr uint32_t kLayoutClipProtocols = LayoutTag("cpro");
constexpr uint32_t kLayoutCodecs = LayoutTag("code");
// The underscore fills the fourth place, since a three-letter literal would not fit LayoutTag's
// parameter.
constexpr uint32_t kLayoutCpuTypes = LayoutTag("cpu_");
constexpr uint32_t kLayoutLanguages = LayoutTag("lang");
// One letter away from "cmcc", the concurrent connections tag: only the last byte differs, 0x65
// against 0x63.
constexpr uint32_t kLayoutClipErrorCodes = LayoutTag("cmce");
constexpr uint32_t kLayoutBilling = LayoutTag("bill");
