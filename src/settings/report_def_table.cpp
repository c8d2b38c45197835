// Report definitions: report id -> column layout, title and key-column
// label (language string numbers). Lookups stop at the first row with
// title 0 and take the first row of an id; the comment gives the English texts.

#include "settings/report_definitions.h"

const ReportDefinition ReportDefinitionTable[kReportDefinitionRows + 1] = {
    // report id, layout tag, title string, key-column label string
    /*   0 */ {0, "virt", 125, 249},  // Virtual Hosts / Virtual Host
    /*   1 */ {3, "hour", 60, 402},  // Hourly / Time
    /*   2 */ {4, "hr3d", 61, 402},  // Hourly History / Time
    /*   3 */ {5, "days", 62, 410},  // Daily / Date
    /*   4 */ {6, "rday", 63, 410},  // Recent Days / Date
    /*   5 */ {7, "week", 64, 408},  // Weekly / Day
    /*   6 */ {9, "hour", 118, 402},  // Sunday Transmission / Time
    /*   7 */ {10, "hour", 119, 402},  // Monday Transmission / Time
    /*   8 */ {11, "hour", 120, 402},  // Tuesday Transmission / Time
    /*   9 */ {12, "hour", 121, 402},  // Wednesday Transmission / Time
    /*  10 */ {13, "hour", 122, 402},  // Thursday Transmission / Time
    /*  11 */ {14, "hour", 123, 402},  // Friday Transmission / Time
    /*  12 */ {15, "hour", 124, 402},  // Saturday Transmission / Time
    /*  13 */ {16, "mont", 65, 411},  // Monthly / Month
    /*  14 */ {20, "ertr", 66, 247},  // Server Errors / Server Error
    /*  15 */ {21, "ertr", 67, 247},  // Server Errors History / Server Error
    /*  16 */ {22, "errs", 68, 248},  // Failed URLs / Failed URL
    /*  17 */ {23, "errs", 69, 248},  // Failed URLs History / Failed URL
    /*  18 */ {24, "pcbl", 141, 231},  // Pages Containing Broken Links / Page
    /*  19 */ {25, "pcbl", 155, 231},  // External Pages Containing Broken Links / Page
    /*  20 */ {26, "pcbl", 156, 231},  // Internal Pages Containing Broken Links / Page
    /*  21 */ {17, "tslo", 161, 334},  // Timeslot Analysis / Time Stamp
    /*  22 */ {28, "errs", 163, 317},  // Failed Clips / Clip
    /*  23 */ {29, "errs", 164, 317},  // Failed Clips History / Clip
    /*  24 */ {30, "pcbl", 165, 231},  // Pages Referencing Invalid Clips / Page
    /*  25 */ {27, "cmce", 162, 317},  // Top Error Codes per Clip / Clip
    /*  26 */ {31, "cpak", 166, 317},  // Average Packet Loss per Clip / Clip
    /*  27 */ {32, "cpvr", 167, 345},  // Packet Loss vs Transfer Rate / Transfer Rate
    /*  28 */ {33, "cbuf", 168, 317},  // Average Seconds Buffered per Clip / Clip
    /*  29 */ {34, "cqua", 169, 317},  // Highest Quality Clips / Clip
    /*  30 */ {35, "cqua", 170, 317},  // Lowest Quality Clips / Clip
    /*  31 */ {37, "clip", 171, 315},  // Most Popular Video Clips / Video Clip
    /*  32 */ {38, "clip", 172, 315},  // Most Popular Video Clips History / Video Clip
    /*  33 */ {39, "Avvt", 173, 315},  // Video Clip Viewing Times / Video Clip
    /*  34 */ {40, "Avvr", 174, 315},  // Video Clip Transfer Rates / Video Clip
    /*  35 */ {41, "clip", 175, 316},  // Most Popular Audio Clips / Audio Clip
    /*  36 */ {42, "clip", 176, 316},  // Most Popular Audio Clips History / Audio Clip
    /*  37 */ {43, "Aalt", 177, 316},  // Audio Clip Listening Times / Audio Clip
    /*  38 */ {44, "Aalr", 178, 316},  // Audio Clip Transfer Rates / Audio Clip
    /*  39 */ {62, "cmcc", 193, 317},  // Max Concurrent Connections per Clip / Clip
    /*  40 */ {45, "clip", 179, 315},  // Most Popular Live Video Clips / Video Clip
    /*  41 */ {46, "clip", 180, 315},  // Most Popular Live Video Clips History / Video Clip
    /*  42 */ {47, "Lvvt", 181, 315},  // Live Video Clip Viewing Times / Video Clip
    /*  43 */ {48, "Lvvr", 182, 315},  // Live Video Clip Transfer Rates / Video Clip
    /*  44 */ {49, "clip", 183, 316},  // Most Popular Live Audio Clips / Audio Clip
    /*  45 */ {50, "clip", 184, 316},  // Most Popular Live Audio Clips History / Audio Clip
    /*  46 */ {51, "Lalt", 185, 316},  // Live Audio Clip Listening Times / Audio Clip
    /*  47 */ {52, "Lalr", 186, 316},  // Live Audio Clip Transfer Rates / Audio Clip
    /*  48 */ {53, "cmcc", 193, 317},  // Max Concurrent Connections per Clip / Clip
    /*  49 */ {56, "clip", 187, 317},  // Most Popular Clips / Clip
    /*  50 */ {57, "clip", 188, 317},  // Most Popular Clips History / Clip
    /*  51 */ {58, "clip", 189, 317},  // Least Played Clips / Clip
    /*  52 */ {59, "tope", 190, 317},  // First Entry Clips / Clip
    /*  53 */ {60, "tope", 191, 317},  // First Entry Clips History / Clip
    /*  54 */ {61, "cper", 192, 317},  // Percentage Streamed per Clip / Clip
    /*  55 */ {63, "caff", 194, 317},  // Average Forwards per Clip / Clip
    /*  56 */ {64, "carw", 195, 317},  // Average Rewinds per Clip / Clip
    /*  57 */ {65, "cunp", 196, 317},  // Uninterrupted Plays per Clip / Clip
    /*  58 */ {66, "cpro", 197, 293},  // Protocols Used To Transfer Clips / Protocols
    /*  59 */ {67, "code", 198, 337},  // Most Utilized Video Codecs / Video Codec
    /*  60 */ {68, "code", 199, 336},  // Most Utilized Audio Codecs / Audio Codec
    /*  61 */ {126, "cpu_", 201, 338},  // Most Popular CPU Types / CPU Type
    /*  62 */ {127, "lang", 202, 339},  // Most Popular Languages / Langage
    /*  63 */ {70, "page", 70, 232},  // Pages / Pages
    /*  64 */ {71, "pagh", 71, 232},  // Pages History / Pages
    /*  65 */ {72, "page", 138, 296},  // Pages Least Visited / Pages Least Visited
    /*  66 */ {73, "tope", 72, 232},  // Entry Pages / Pages
    /*  67 */ {74, "tope", 73, 232},  // Entry Pages History / Pages
    /*  68 */ {75, "topx", 74, 232},  // Exit Pages / Pages
    /*  69 */ {76, "topx", 75, 232},  // Exit Pages History / Pages
    /*  70 */ {77, "page", 70, 232},  // Pages / Pages
    /*  71 */ {78, "dirs", 76, 218},  // Directories / Directory
    /*  72 */ {79, "dirs", 77, 218},  // Top Level Directories / Directory
    /*  73 */ {80, "dirs", 78, 218},  // Top Level Directories History / Directory
    /*  74 */ {81, "file", 79, 210},  // URLs / Files
    /*  75 */ {82, "mean", 80, 253},  // Mean Paths / Mean Path
    /*  76 */ {83, "kpag", 140, 298},  // Routes to Key Pages / Key Pages
    /*  77 */ {84, "kpaf", 154, 310},  // Routes from Key Pages / Key Pages
    /*  78 */ {85, "grou", 81, 272},  // Content Groups / Content Group
    /*  79 */ {86, "grou", 82, 272},  // Content Groups History / Content Group
    /*  80 */ {89, "down", 83, 209},  // File Downloads / File
    /*  81 */ {90, "down", 84, 209},  // File Downloads History / File
    /*  82 */ {91, "type", 85, 246},  // File Types / File Type
    /*  83 */ {97, "clie", 86, 223},  // Visitors / Visitor
    /*  84 */ {99, "clih", 88, 223},  // Visitors History / Visitor
    /*  85 */ {100, "usre", 89, 273},  // Authenticated Users / Authenticated User
    /*  86 */ {101, "usrh", 90, 273},  // Authenticated Users History / Authenticated User
    /*  87 */ {103, "orgs", 91, 240},  // Domains / Domain
    /*  88 */ {104, "regs", 92, 237},  // Countries / Country
    /*  89 */ {105, "regs", 93, 238},  // World Regions / Region
    /*  90 */ {106, "orgs", 94, 241},  // Organizations / Organization
    /*  91 */ {108, "kvis", 139, 297},  // Pages Viewed by Key Visitors / Key Visitors
    /*  92 */ {110, "refe", 97, 250},  // Referrals / URL
    /*  93 */ {111, "refe", 98, 236},  // Referral Sites / Referral
    /*  94 */ {112, "refh", 99, 236},  // Referral Sites History / Referral
    /*  95 */ {113, "seng", 100, 256},  // Search Engines / Search Engine
    /*  96 */ {114, "seng", 142, 256},  // Search Engines History / Search Engine
    /*  97 */ {115, "srch", 101, 255},  // Search Terms / Search Term
    /*  98 */ {116, "srch", 143, 255},  // Search Terms History / Search Term
    /*  99 */ {118, "down", 113, 258},  // Audio Content / Audio Content
    /* 100 */ {119, "down", 148, 258},  // Audio Content History / Audio Content
    /* 101 */ {120, "down", 114, 259},  // Video Content / Video Content
    /* 102 */ {121, "down", 149, 259},  // Video Content History / Video Content
    /* 103 */ {92, "type", 115, 260},  // Media Types / Media Type
    /* 104 */ {66, "prot", 117, 293},  // Protocol Summary / Protocols
    /* 105 */ {123, "mpla", 112, 257},  // Media Players / Media Player
    /* 106 */ {124, "mpla", 147, 257},  // Media Players History / Media Player
    /* 107 */ {125, "bros", 200, 257},  // Media Players vs Operating Systems / Media Player
    /* 108 */ {126, "type", 103, 338},  // Browsers / Operating Systems / CPU Type
    /* 109 */ {127, "type", 103, 339},  // Browsers / Operating Systems / Langage
    /* 110 */ {128, "brow", 102, 251},  // Browsers / Browser
    /* 111 */ {129, "brow", 144, 251},  // Browsers History / Browser
    /* 112 */ {130, "bros", 103, 251},  // Browsers / Operating Systems / Browser
    /* 113 */ {131, "oper", 104, 252},  // Operating Systems / Operating System
    /* 114 */ {132, "oper", 145, 252},  // Operating Systems History / Operating System
    /* 115 */ {133, "rbot", 96, 254},  // Robots / Robot
    /* 116 */ {134, "rbot", 146, 254},  // Robots History / Robot
    /* 117 */ {135, "urag", 152, 306},  // Unrecognized Agents / Unrecognized Agent
    /* 118 */ {137, "adds", 107, 274},  // Impressions / Advertisement Name
    /* 119 */ {138, "addh", 108, 274},  // Impressions History / Advertisement Name
    /* 120 */ {139, "adcs", 109, 274},  // Campaigns / Advertisement Name
    /* 121 */ {140, "adch", 110, 274},  // Campaigns History / Advertisement Name
    /* 122 */ {95, "bill", 203, 352},  // Customer Billing Statement / Billing
    /* 123 */ {142, "loya", 111, 226},  // Circulation Frequency / Frequency
    /* 124 */ {143, "loya", 105, 208},  // Loyalty / Sessions
    /* 125 */ {144, "loya", 106, 271},  // Time Online / Time Online
    /* 126 */ {146, "clus", 150, 305},  // Load Balancing / Server Name
    /* 127 */ {147, "clus", 151, 305},  // Load Balancing History / Server Name
    {0, "none", 0, 0},  // end row
};
