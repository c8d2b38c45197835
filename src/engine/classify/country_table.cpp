// The country table: top-level domain, language string of the country name
// and world region, in alphabetical order of the two-letter domains with the
// generic domains in their places and the newer ones last.
#include "engine/classify/classify.h"

const CountryRow CountryTable[kCountryRows + 1] = {
    {"ad", 514, 7},  // Andorra
    {"ae", 515, 3},  // United Arab Emirates
    {"af", 516, 3},  // Afghanistan
    {"ag", 517, 4},  // Antigua
    {"ai", 518, 4},  // Anguilla
    {"al", 519, 7},  // Albania
    {"am", 520, 3},  // Armenia
    {"an", 521, 7},  // Netherlands
    {"ao", 522, 1},  // Angola
    {"aq", 523, 2},  // Antarctica
    {"ar", 524, 5},  // Argentina
    {"arpa", 525, 4},  // Adv Proj Res Agency
    {"as", 526, 6},  // American Samoa
    {"at", 527, 7},  // Austria
    {"au", 528, 6},  // Australia
    {"aw", 529, 4},  // Aruba
    {"az", 530, 3},  // Azerbaijan
    {"ba", 531, 7},  // Bosnia Herzegovina
    {"bb", 532, 4},  // Barbados
    {"bd", 533, 3},  // Bangladesh
    {"be", 534, 7},  // Belgium
    {"bf", 535, 1},  // Burkina Faso
    {"bg", 536, 7},  // Bulgaria
    {"bh", 537, 3},  // Bahrain
    {"bi", 538, 1},  // Burundi
    {"bj", 539, 1},  // Benin
    {"bm", 540, 4},  // Bermuda
    {"bn", 541, 3},  // Brunei
    {"bo", 542, 5},  // Bolivia
    {"br", 543, 5},  // Brazil
    {"bs", 544, 4},  // Bahamas
    {"bt", 545, 3},  // Bhutan
    {"bv", 546, 7},  // Bouvet Island
    {"bw", 547, 1},  // Botswana
    {"by", 548, 7},  // Belarus
    {"by", 549, 7},  // Byelorussian
    {"bz", 550, 4},  // Belize
    {"ca", 551, 4},  // Canada
    {"cc", 552, 3},  // Cocos Islands
    {"cd", 553, 1},  // Congo
    {"cf", 554, 1},  // Central African Republic
    {"cg", 553, 1},  // Congo
    {"ch", 555, 7},  // Switzerland
    {"ci", 556, 1},  // Cote d'Ivoire
    {"ck", 557, 6},  // Cook Islands
    {"cl", 558, 5},  // Chile
    {"cm", 559, 1},  // Cameroon
    {"cn", 560, 3},  // China
    {"co", 561, 5},  // Colombia
    {"com", 761, 4},  // US Commercial
    {"cr", 562, 4},  // Costa Rica
    {"cs", 563, 7},  // Czechoslovakia
    {"cu", 564, 4},  // Cuba
    {"cv", 565, 1},  // Cape Verde
    {"cx", 566, 6},  // Christmas Island
    {"cy", 567, 3},  // Cyprus
    {"cz", 568, 7},  // Czech Republic
    {"de", 569, 7},  // Germany
    {"dj", 570, 1},  // Djibouti
    {"dk", 571, 7},  // Denmark
    {"dm", 572, 4},  // Dominica
    {"do", 573, 4},  // Dominican Republic
    {"dz", 574, 1},  // Algeria
    {"ec", 575, 5},  // Ecuador
    {"edu", 576, 4},  // US Educational
    {"ee", 577, 7},  // Estonia
    {"eg", 578, 1},  // Egypt
    {"eh", 579, 1},  // Western Sahara
    {"er", 580, 1},  // Eritrea
    {"es", 581, 7},  // Spain
    {"et", 582, 1},  // Ethiopia
    {"fi", 583, 7},  // Finland
    {"fj", 584, 6},  // Fiji
    {"fk", 585, 5},  // Falkland Islands
    {"fm", 586, 6},  // Micronesia
    {"fo", 587, 7},  // Faroe Islands
    {"fr", 588, 7},  // France
    {"fx", 589, 7},  // France Metropolitan
    {"ga", 590, 1},  // Gabon
    {"gb", 591, 7},  // United Kingdom
    {"gd", 592, 4},  // Grenada
    {"ge", 593, 3},  // Georgia
    {"gf", 594, 5},  // French Guiana
    {"gh", 595, 1},  // Ghana
    {"gi", 596, 7},  // Gibraltar
    {"gl", 597, 4},  // Greenland
    {"gm", 598, 1},  // Gambia
    {"gn", 599, 1},  // Guinea
    {"gov", 600, 4},  // US Government
    {"gp", 601, 4},  // Guadeloupe
    {"gq", 602, 1},  // Equatorial Guinea
    {"gr", 603, 7},  // Greece
    {"gs", 604, 5},  // South Georgia & Sandwich Islands
    {"gt", 605, 4},  // Guatemala
    {"gu", 606, 6},  // Guam
    {"gw", 607, 1},  // Guinea-Bissau
    {"gy", 608, 5},  // Guyana
    {"hk", 609, 3},  // Hong Kong
    {"hm", 610, 1},  // Heard & McDonald Is
    {"hn", 611, 4},  // Honduras
    {"hr", 612, 7},  // Croatia
    {"ht", 613, 4},  // Haiti
    {"hu", 614, 7},  // Hungary
    {"id", 615, 3},  // Indonesia
    {"ie", 616, 7},  // Ireland
    {"il", 617, 3},  // Israel
    {"in", 618, 3},  // India
    {"int", 619, 0},  // International
    {"io", 620, 0},  // British Indian Ocean Terr
    {"iq", 621, 3},  // Iraq
    {"ir", 622, 3},  // Iran
    {"is", 623, 7},  // Iceland
    {"it", 624, 7},  // Italy
    {"jm", 625, 4},  // Jamaica
    {"jo", 626, 3},  // Jordan
    {"jp", 627, 3},  // Japan
    {"ke", 628, 1},  // Kenya
    {"kg", 629, 3},  // Kyrgyzstan
    {"kh", 630, 3},  // Cambodia
    {"ki", 631, 6},  // Kiribati
    {"km", 632, 1},  // Comoros
    {"kn", 633, 4},  // Saint Kitts and Nevis
    {"kp", 634, 3},  // Korea
    {"kr", 634, 3},  // Korea
    {"kw", 635, 3},  // Kuwait
    {"ky", 636, 4},  // Cayman Islands
    {"kz", 637, 3},  // Kazakhstan
    {"la", 638, 3},  // Laos
    {"lb", 639, 3},  // Lebanon
    {"lc", 640, 4},  // Saint Lucia
    {"li", 641, 7},  // Liechtenstein
    {"lk", 642, 3},  // Sri Lanka
    {"lr", 643, 1},  // Liberia
    {"ls", 644, 1},  // Lesotho
    {"lt", 645, 7},  // Lithuania
    {"lu", 646, 7},  // Luxembourg
    {"lv", 647, 7},  // Latvia
    {"ly", 648, 1},  // Libya
    {"ma", 649, 1},  // Morocco
    {"mc", 650, 7},  // Monaco
    {"md", 651, 7},  // Moldova
    {"mg", 652, 1},  // Madagascar
    {"mh", 653, 6},  // Marshall Is
    {"mil", 762, 4},  // US Dept of Defense
    {"mk", 654, 7},  // Macedonia
    {"ml", 655, 1},  // Mali
    {"mm", 656, 3},  // Myanmar
    {"mn", 657, 3},  // Mongolia
    {"mo", 658, 3},  // Macau
    {"mp", 659, 6},  // Northern Mariana Is
    {"mq", 660, 4},  // Martinique
    {"mr", 661, 1},  // Mauritania
    {"ms", 662, 4},  // Montserrat
    {"mt", 663, 7},  // Malta
    {"mu", 664, 1},  // Mauritius
    {"mv", 665, 3},  // Maldives
    {"mw", 666, 1},  // Malawi
    {"mx", 667, 4},  // Mexico
    {"my", 668, 3},  // Malaysia
    {"mz", 669, 1},  // Mozambique
    {"na", 670, 1},  // Namibia
    {"nato", 671, 7},  // NATO
    {"nc", 672, 6},  // New Caledonia
    {"ne", 673, 1},  // Niger
    {"net", 763, 4},  // Network
    {"nf", 674, 6},  // Norfolk Island
    {"ng", 675, 1},  // Nigeria
    {"ni", 676, 4},  // Nicaragua
    {"nl", 677, 7},  // Netherlands
    {"no", 678, 7},  // Norway
    {"np", 679, 3},  // Nepal
    {"nr", 680, 6},  // Nauru
    {"nt", 681, 0},  // Neutral Zone
    {"nu", 682, 6},  // Niue
    {"nz", 683, 6},  // New Zealand
    {"om", 684, 3},  // Oman
    {"org", 685, 4},  // US Organization
    {"pa", 686, 4},  // Panama
    {"pe", 687, 5},  // Peru
    {"pf", 688, 6},  // French Polynesia
    {"pg", 689, 6},  // Papua New Guinea
    {"ph", 690, 3},  // Philippines
    {"pk", 691, 3},  // Pakistan
    {"pl", 692, 7},  // Poland
    {"pm", 693, 4},  // St Pierre and Miquelon
    {"pn", 694, 6},  // Pitcairn
    {"pr", 695, 4},  // Puerto Rico
    {"pt", 696, 7},  // Portugal
    {"pw", 697, 6},  // Palau
    {"py", 698, 5},  // Paraguay
    {"qa", 699, 3},  // Qatar
    {"re", 700, 1},  // Reunion
    {"ro", 701, 7},  // Romania
    {"ru", 702, 7},  // Russia
    {"rw", 703, 1},  // Rwanda
    {"sa", 704, 3},  // Saudi Arabia
    {"sb", 705, 6},  // Solomon Islands
    {"sc", 706, 1},  // Seychelles
    {"sd", 707, 1},  // Sudan
    {"se", 708, 7},  // Sweden
    {"sg", 709, 3},  // Singapore
    {"sh", 710, 1},  // St Helena
    {"si", 711, 7},  // Slovenia
    {"sj", 712, 7},  // Svalbard
    {"sk", 713, 7},  // Slovakia
    {"sl", 714, 1},  // Sierra Leone
    {"sm", 715, 7},  // San Marino
    {"sn", 716, 1},  // Senegal
    {"so", 717, 1},  // Somalia
    {"sr", 718, 5},  // Suriname
    {"st", 719, 1},  // Sao Tome and Principe
    {"su", 720, 3},  // Soviet Union
    {"sv", 721, 4},  // El Salvador
    {"sy", 722, 3},  // Syria
    {"sz", 723, 1},  // Swaziland
    {"tc", 724, 4},  // Turks and Caicos Islands
    {"td", 725, 1},  // Chad
    {"tf", 726, 1},  // French Southern Territories
    {"tg", 727, 1},  // Togo
    {"th", 728, 3},  // Thailand
    {"tj", 729, 3},  // Tajikistan
    {"tk", 730, 6},  // Tokelau
    {"tm", 731, 3},  // Turkmenistan
    {"tn", 732, 1},  // Tunisia
    {"to", 733, 6},  // Tonga
    {"tp", 734, 6},  // East Timor
    {"tr", 735, 3},  // Turkey
    {"tt", 736, 5},  // Trinidad and Tobago
    {"tv", 737, 6},  // Tuvalu
    {"tw", 738, 3},  // Taiwan
    {"tz", 739, 1},  // Tanzania
    {"ua", 740, 7},  // Ukraine
    {"ug", 741, 1},  // Uganda
    {"uk", 591, 7},  // United Kingdom
    {"um", 742, 4},  // US Minor Outlying Islands
    {"us", 743, 4},  // USA
    {"uy", 744, 5},  // Uruguay
    {"uz", 745, 3},  // Uzbekistan
    {"va", 746, 7},  // Vatican City
    {"vc", 747, 4},  // Saint Vincent & Grenadines
    {"ve", 748, 5},  // Venezuela
    {"vg", 749, 4},  // Virgin Islands (Br)
    {"vi", 750, 4},  // Virgin Islands (US)
    {"vn", 751, 3},  // Vietnam
    {"vu", 752, 6},  // Vanuatu
    {"wf", 753, 6},  // Wallis and Futuna Islands
    {"ws", 754, 6},  // Samoa
    {"ye", 755, 3},  // Yemen
    {"yt", 756, 1},  // Mayotte
    {"yu", 764, 7},  // Yugoslavia
    {"za", 757, 1},  // South Africa
    {"zm", 758, 1},  // Zambia
    {"zr", 759, 1},  // Zaire
    {"zw", 760, 1},  // Zimbabwe
    {"biz", 765, 4},  // Business Organizations
    {"name", 766, 4},  // Personal
    {"muse", 767, 4},  // Museums
    {"pro", 768, 4},  // Professionals
    {"aero", 769, 4},  // Aviation
    {"coop", 770, 4},  // Cooperatives
    {"info", 771, 4},  // General Information
    {"", 0, 0},
};
