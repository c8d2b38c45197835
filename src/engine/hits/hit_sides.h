// A hit's two sides as the producer (AddHit) hands them to their consumers:
// the URL side (URL, page, download and error lists, and the referrer
// lists) and the client side (the client and its session, the agents, and
// the lists counted with the session known). Each consumer counts its
// group of lists on the thread engine/hits/hit_pipeline.h's kCountingTable names
// for the pass's mode; a side carries what its lists need, so that it can
// be counted on a thread of its own.
#pragma once

#include <cstdint>

struct DomainStats;
struct LogEntry;
struct StatList;

// What the client side of a hit (its referrer, session, agent and the lists
// counted with the session known) needs from the rest of the hit. Entries the rest
// counted are named by their position in their list, which stays while logs
// are read, so the client side can run on a thread of its own.
struct HitClientSide {
  DomainStats* domain;
  LogEntry* entry;          // the line itself; null when counted on another thread
  int64_t bytes;
  int64_t bytesIn;
  int32_t time;
  int32_t mask;             // before the session is known
  int32_t status;
  // Filled in by the URL side:
  int32_t pageCode;         // hash of the page entry, 0 none
  int32_t pagePosition;     // -1 for none, as for the positions below
  int32_t urlPosition;
  int32_t errorPosition;
  StatList* pageList;       // pages, downloads or uploads
  bool setsTimeout;         // only a hit with a URL entry sets the time-out
  bool entryPage;           // the page may be the entry page of a session
  bool brokenLink;          // a 404 with a URL entry: its referrer links to nothing
  // Filled in by the URL side, which counts the referrer lists too (their
  // session counts are added by the client side, later when apart):
  int32_t referPosition;    // -1 for none
  int32_t rsitePosition;
  uint32_t referCursor;     // hash of the referrer entry, 0 none
  // From the reading thread:
  int32_t errorStatus;      // the status of an error hit, else 0
  int32_t sessionTimeout;   // the clip's duration for a media hit, else 0
  bool isMedia;
  bool tail;                // the hour was valid: clusters and lookups follow
  uint8_t agentKind;        // HitAgentKind
  bool tracksClip;          // a streaming clip whose events join client and page
  int32_t agentCode;
  const char* os;           // fixed texts of the definitions, or null
  uint32_t osHash;          // HashitName of each name, worked out as the hit is prepared
  int32_t osCode;
  const char* agentName;    // browser, robot, player or unrecognised agent
  uint32_t agentHash;
  uint8_t referKind;        // HitReferrerKind
  bool referInternal;
  int16_t logFormat;        // the format of its log, for a clip's events
  const char* referName;    // the referrer list's name of a named referrer
  uint32_t referHash;       // also of "[BOOKMARKED]" and "[NO REFERRAL]"
  const char* referSite;    // its site, when the domain counts referring sites
  uint32_t referSiteHash;
  const char* clientKey;
  uint32_t clientHash;
  const char* destination;
  const char* protocol;
};

enum HitReferrerKind : uint8_t { kReferNone, kReferBookmark, kReferNamed, kReferMissing };
enum HitAgentKind : uint8_t { kAgentNone, kAgentBrowser, kAgentRobot, kAgentPlayer, kAgentUnrecognised };

// What the URL lists (URLs, pages, downloads, errors) count of a hit; they
// fill in the entries they counted and pass the client side on.
struct HitUrlSide {
  HitClientSide client;
  const char* url;          // null when the hit counts no URL
  uint32_t urlHash;
  int32_t urlMask;
  StatList* pageList;       // the list of the URL's kind, if any
  uint8_t kind;             // the kind set on new entries
  bool isPage;
  bool referralsCounted;
  bool external;            // the visit came from outside the site
};

// What the batch that carries a hit to a stage thread knows of its names.
// Each pointer is where the stage keeps the entry position of one name of
// the batch (see FindOrAddStatAt): -1 until the name is first looked up,
// shared by every hit of the batch with that name. Null: looked up.
struct HitBatchNames {
  int32_t* url = nullptr;
  int32_t* refer = nullptr;
  int32_t* rsite = nullptr;
  int32_t* client = nullptr;
  // The entry of the URL entry's name in the page list last counted with
  // that URL name.
  int32_t* page = nullptr;
  StatList** pageList = nullptr;
};

// Counts the URL side of a hit (engine/count_url_side.cpp): the URL lists
// and the referrer lists, filling in the client side's positions. `names`
// is the batch's, on the URL thread; null on the reading thread.
void CountHitUrlLists(HitUrlSide& hit, const HitBatchNames* names = nullptr);

// Counts the client side of a hit (engine/count_client_side.cpp). On the
// client thread the page and session counts it adds to entries of the other
// lists are kept and added when the reading ends (AddPageLater). Returns the
// hit's mask as the session left it (kCountNewSession, kCountPage), for the
// lists the reading thread counts after it.
int CountHitClientSide(const HitClientSide& hit, const HitBatchNames* names = nullptr);

// True when the run's settings let the client side of hits be counted on a
// thread of its own: nothing else of a hit reads the client list then, and
// the lists counted after the client side (clusters, lookups) are off.
bool ClientSideMayRunApart();
