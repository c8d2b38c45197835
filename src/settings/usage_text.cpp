#include "settings/usage_text.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/status.h"
#include "settings/pdf_settings.h"

const char* const UsageText[kUsageEntries] = {
    "--------------------- Veltrax Analzyer AMBREL EDITION ------------------------\n",
    "-h                   Show this command syntax overview\n",
    "-l FILE              Add a log file or a wildcard of log files to process\n"
     "-l ftp://URL         Add a log file from an FTP server (ftp://user:pass@host/path/file)\n"
     "-l http://URL        Add a log file from an HTTP server\n",
    "-r FILE              Reset every option to its default and load the settings file\n"
     "-settingsfile FILE   Same as -r\n",
    "-includesettings F   Read the settings file over the current settings (path tokens allowed)\n",
    "-saveprefs FILE      Save the current settings into a settings file\n",
    "-q                   Quiet, show no progress\n",
    "-q1                  Show only the most important messages\n",
    "-ver                 Show the version and exit\n",
    "-debugarg            Log every option given, and write debug_log.txt\n",
    "-debug               Write diagnostics to debug_log.txt\n",
    "-debugprint          Write diagnostics to debug_log.txt and to the screen\n",
    "-searchfor TEXT      Search for this text in every URL ...\n",
    "-replacewith TEXT    ... and replace it with this text\n",
    "-checkschedule       Run the first due schedule\n",
    "-runschedule N       Run schedule number N and exit\n",
    "NOTE: quote wildcards (\"*.log\") so that the shell does not expand them\n",
    "\n"
     "--------- General Report Style Options\n",
    "-d or -o or -out X   Write the report to the path X (for example report/index.html)\n"
    "                     A folder (existing, ending in /, or a new name without an extension)\n"
    "                     takes index.html (report.pdf, .rtf, .csv, .xls) inside it; without\n"
    "                     -reportformat the extension (.pdf .rtf .csv .xls .html) picks the format;\n"
    "                     an extension of another format than -reportformat's is refused\n",
    "-summary_template X  Use X as the HTML summary page template\n",
    "-reportformat X      Choose a new output format, (html,pdf,rtf,comma,excel) or (1..5)\n",
    "-imageformat X       Write graphs as (gif,jpeg,png,bmp) or (0..3), none for no graphs\n",
    "-language X          Report language by name or number (0=English ... 9=Japanese)\n",
    "-footer_label        Repeat the column headings below every table\n",
    "-report_title X      Title of the report\n",
    "-theme X             Use color theme X (0=random,1=default,2=basic,3=grey,4=blue,5=wild,6=blan,7=ice)\n",
    "-shadow              Draw shadows on graphs\n",
    "-headingonleft       Main column on the left of tables\n",
    "-headingonright      Main column on the right of tables\n",
    "-style X             Graph style (2d,3d) or (0..1)\n",
    "-webpalette          Use the 256 color web palette in images\n",
    "-wider               Draw wider graphs\n",
    "-corporate_look      Use the corporate graph style\n",
    "-allimagesoff        Turn every graph off\n",
    "-allhistoriesoff     Turn every history report off\n",
    "-graphtypecolor N C1 C2 C3 C4 C5 C6 Set the colors of one graph type\n",
    "                     N: 1=V-bars 2=H-bars 3=Line 4=Pie 5=3D-History 6=3D-VBar 7=Scatter\n"
     "                     C1..C6: label grid base borderhigh borderlow border (hex RRGGBB)\n"
     "                     example: -graphtypecolor 1 000000 DDDDDD F0F0F0 FFFFFF 555555 000000\n",
    "-graphcolor NAME L M S B [T] Set the graph colors of one report\n",
    "                     L M S B: light, mid, shadow and background colors (hex RRGGBB)\n"
     "                     T: graph style (0=V-bars,1=H-Bars,2=Line,3=Pie,5=3D-History,6=3D-VBar)\n",
    "\n"
     "--------- Database Options\n",
    "-database_active     Save the statistics database\n",
    "-database_file X     Path of the statistics database\n",
    "-database_no_report  Write no report after the database\n",
    "-database_excluded   Do not read the database into the report\n",
    "\n"
     "--------- HTML Options\n",
    "-html_font X         Font list of HTML reports (default, none)\n",
    "-html_fontsize X     HTML font size\n",
    "-html_frames         Write a framed HTML report\n",
    "-html_quickindex     Put the report index on every page\n",
    "-head FILE           Put the HTML of FILE before every page\n",
    "-foot FILE           Put the HTML of FILE after every page\n",
    "\n"
     "--------- Analysis Options\n",
    "-sdate X             Start date of the analysed period (MM/DD/YYYY, YYYY/MM/DD, 1/Mar/2026)\n",
    "-edate X             End date of the analysed period, read as -sdate whatever the logs use\n",
    "-start_date X        Start date as YYYY/MM/DD\n",
    "-end_date X          End date as YYYY/MM/DD\n",
    "-alldates            Analyse every date\n",
    "-time_adjust X       Seconds (or [-]hh:mm:ss) added to every log time\n",
    "-forcedateformat X   Date order of the logs (0=auto,1=DD/MM/YY,2=MM/DD/YY,3=YY/MM/DD)\n",
    "-ignorezerobyte      Ignore hits that transferred no bytes\n",
    "-ignorerobots        Ignore hits of robots\n",
    "-ignoreself          Ignore referrals from the analysed site\n",
    "-ignorecase          Compare names without case\n",
    "-ignoreusernames     Tell visitors by address only\n",
    "-ignorebookmark      Ignore bookmark and file:// referrals\n",
    "-ignoreipvhosts      Ignore virtual hosts given as IP addresses\n",
    "-siteurl X           URL of the analysed site\n",
    "-indexfile X         Default file names of the server, comma separated\n",
    "-page.ext X          Extensions of pages, comma separated (.html,.htm)\n",
    "-download.ext X      Extensions of downloads, comma separated\n",
    "-audio.ext X         Extensions of audio files, comma separated\n",
    "-video.ext X         Extensions of video files, comma separated\n",
    "                     +page.ext X, +download.ext X ... add one extension to the list\n",
    "-usecgi              Keep the parameters of URLs\n",
    "-retain_variable     Keep the URL parameters of -retain_varlist\n",
    "-retain_varlist X    URL parameters to keep, comma separated\n",
    "-filterIn TYPE KEY   Add an include data input filter;\n",
    "                     TYPE: url,visitor,client,agent,referral,stat,vhost,cookie,username,method\n"
     "                     KEY: a wildcard pattern; a leading - makes it an exclude filter\n",
    "-filterexIn TYPE KEY Add an exclude data input filter\n",
    "-sort X              Sort all by [name | byte | hits | page]\n",
    "-sessiontime X       Minutes without a hit that end a session (1..127)\n",
    "-dollar X            Money per million bytes\n",
    "-cookievar X         Cookie variable that identifies visitors\n",
    "-urlsessionvar X     URL variable that identifies sessions\n",
    "-sessionhistoryoff   Turn the session reports off\n",
    "\n"
     "--------- Group Mapping Options\n",
    "-orgmap PATTERN=NAME Name the organization of matching hosts\n",
    "\n"
     "--------- Virtual Host Options\n",
    "-multimonths         One report per month\n",
    "-multiweeks          One report per week\n",
    "-multivhosts         One report per virtual host\n",
    "-multidomains        One report per log file\n",
    "-multitopdirs        One report per top level directory\n",
    "-multitop2dirs       One report per second level directory\n",
    "-multiclients        One report per client\n",
    "-multicustomdirs     One report per custom directory\n",
    "-multireport_path X  Custom directory roots\n",
    "-sequencedir         Write the reports into numbered folders\n",
    "-vdsortby            Sort the virtual host list in order of [name | byte | hits | page | date] or (0..5)\n",
    "-editpath PATTERN=PATH Write the reports of matching virtual hosts into PATH\n",
    "-vhostmap PATTERN=NAME Join matching virtual hosts under one name\n",
    "-weekstartday X      First day of the week (0=Sunday .. 6=Saturday)\n",
    "\n"
     "--------- Network Options\n",
    "+dns or -dnson       Turn reverse DNS lookups on\n",
    "-dnsCache            Resolve addresses from the DNS cache only\n",
    "-dnsAmount X         Greatest number of lookups at a time (0..10000)\n",
    "-dnr_ttl X           Seconds after which a lookup times out\n",
    "-dnr_expire X        Days a resolved address stays in the cache\n",
    "-dnrfile X           Path of the DNS cache file\n",
    "-dns_server X        DNS server to ask\n",
    "-dns_timeout X       Seconds to wait for the DNS server (0..3600, 0 the system's)\n",
    "-dns_retries X       Tries per lookup (0..99, 0 the system's)\n",
    "-ftp_passive         Use passive FTP transfers\n",
    "-remotetitle         Fetch page titles over the network\n",
    "\n"
     "--------- Old Report Summary Options\n",
    "-timestat            Show the processing time lines\n",
    "-notimestat          Hide the processing time lines\n",
    "-bandwidth           Show the bandwidth lines\n",
    "-nobandwidth         Hide the bandwidth lines\n",
    "-headtitle           Show the log name in the report header\n",
    "-noheadtitle         Hide the log name in the report header\n",
    "-server_bandwidth X  Server bandwidth in bits per second\n",
    "\n"
     "--------- Pre and Post Processing Options\n",
    "-post_zipreport      Zip the report after the run\n",
    "-postproc_deletereport Delete the report after zipping or upload\n",
    "-post_compresslog    Compress the logs after the run\n",
    "-postproc_deletelog  Delete the logs after compression or upload\n",
    "\n"
     "--------- Email Options\n",
    "-post_emailon        Send a notification mail after the run\n",
    "-post_email X        Recipient of the mail\n",
    "-post_emailfrom X    Sender of the mail\n",
    "-post_emailsub X     Subject of the mail\n",
    "-post_emailsmtp X    SMTP server\n",
    "-post_emailmsg X     Text of the mail (\\n for a new line)\n",
};

namespace {

// The options the list above leaves out, grouped. A row with a null option
// is a section heading.
struct UsageRow {
  const char* option;
  const char* text;
};

// An empty option continues the row above it.
constexpr UsageRow kMoreOptions[] = {
    {nullptr, "Version and Output Options"},
    {"-V or --version", "Show the version and exit (same as -ver)"},
    {"-q2", "Show progress again after -q or -q1"},
    {"-nogui", "Accepted and ignored (the crontab line passes it)"},
    {nullptr, "Server and Scheduler Options"},
    {"-http [PORT]", "Serve the settings page, the reports and the query interface on 127.0.0.1 (port 800; 1..65535)"},
    {"-nohttp", "Do not start the HTTP server"},
    {"-server or -daemon", "As the first option: serve the remote console (needs -remoteloginon)"},
    {"-remoteloginon", "Allow the remote console (its password: remotelogin_passwd in a settings file, or XVLTX_CONSOLE_PASSWORD)"},
    {"-remotelogin_port N", "Port of the remote console (911)"},
    {"-remotelogin_address ADDR", "Address the remote console listens on (127.0.0.1)"},
    {"-enablecron", "Install the crontab line that runs -checkschedule every two minutes"},
    {"-crontab_program PATH", "The crontab program (/usr/bin/crontab)"},
    {"-realtimeinterval N", "Read the logs again every N seconds and rewrite the report"},
    {"-proxy_server HOST", "Proxy for logs read over HTTP and FTP (host:port)"},
    {"-proxy_username X", "User name at the proxy"},
    {"-proxy_password X", "Password at the proxy (better in a settings file: arguments are seen by every account)"},
    {nullptr, "Log Layout and Conversion Options"},
    {"-usecustomformat", "Read the logs in the user-defined layout of the custom_ options"},
    {"-custom_seperator N", "Field separator of the user-defined layout, as a character"},
    {"", "code: 9 tab, 32 blank, 44 comma, 59 semicolon, 124 |"},
    {"-custom_dataIndex I C", "Column C (from 1; 0 none) of the user-defined layout holds"},
    {"", "item I: 0 date, 1 time, 2 status, 3 client, 4 destination,"},
    {"", "5 request line (method, URL, protocol), 6 user agent,"},
    {"", "7 bytes sent, 8 bytes received, 9 duration, 10 referrer,"},
    {"", "11 user, 12 virtual host, 13 method, 14 protocol, 15 port,"},
    {"", "16 cookie (one option per item)"},
    {"-custom_dateformat N", "How the date column is written: 0 no date; 1, 2 or 3 any"},
    {"", "date with a month name or number (Fri 07 Mar 1997,"},
    {"", "07/Mar/1997, 03/07/97: month first); 4 DD/MM/YY;"},
    {"", "5 YYYY-MM-DD; 6 Thu Aug  1 10:32:18 1996; 7 Unix time"},
    {"", "(seconds); 8 [06/Aug/2000:14:59:29 -0400], date and time"},
    {"-custom_timeformat N", "How the time column is written: 0 no time (or the time of"},
    {"", "date format 8); 1 HH:MM:SS; 2 1:40 PM; 3 the time of the"},
    {"", "Unix time of date format 7"},
    {"", "example: lines such as"},
    {"", "2024-03-07,10:32:18,10.0.0.1,\"GET / HTTP/1.0\",200"},
    {"", "read with -usecustomformat -custom_seperator 44"},
    {"", "-custom_dataIndex 0 1 -custom_dataIndex 1 2"},
    {"", "-custom_dataIndex 3 3 -custom_dataIndex 5 4"},
    {"", "-custom_dataIndex 2 5 -custom_dateformat 5 -custom_timeformat 1"},
    {"-convert2gzip", "Compress the logs named before it with gzip, delete them and exit"},
    {"-convert2bzip", "Compress the logs named before it with bzip2, delete them and exit"},
    {"-convert_to_w3c [FILE]", "Also write the hits read as a W3C extended log"},
    {"-convert_to_streaming FILE", "Save the settings, set up for streaming-server logs, into FILE"},
    {nullptr, "More Post Processing Options"},
    {"-postproc_rarchive", "Same as -post_zipreport"},
    {"-postproc_larchive", "Same as -post_compresslog"},
    {"-post_upreport", "Upload the report by FTP after the run"},
    {"-post_uploadreportdir", "Upload every file of the report folder"},
    {"-post_reportloc URL", "Where the report goes (ftp://user:pass@host/path/)"},
    {"-post_delreport", "Same as -postproc_deletereport"},
    {"-post_uplog", "Upload the logs by FTP after the run"},
    {"-post_logloc URL", "Where the logs go (ftp://user:pass@host/path/)"},
    {"-post_emailattachreport", "Attach the zipped report to the mail"},
    {nullptr, "Short Forms and Aliases"},
    {"-p or -prefsfile FILE", "Read a settings file over the current settings"},
    {"-log or -input X", "Same as -l"},
    {"-quiet", "Same as -q"},
    {"-help or --help or -?", "Same as -h"},
    {"-ad", "Same as -alldates"},
    {"-graphstyle X", "Same as -style"},
    {"-noshadow", "Draw no shadows on graphs"},
    {"-acceptzerobyte or -includezero", "Count hits that transferred no bytes"},
    {"-nohistories", "Same as -allhistoriesoff"},
    {"-nosessionhistory", "Same as -sessionhistoryoff"},
    {"-filterurl KEY", "Same as -filterIn url KEY"},
    {"-filtersite or -filterclient or -filterhost KEY", "Same as -filterIn visitor KEY"},
    {"-filtersource or -filterbrowser KEY", "Same as -filterIn agent KEY"},
    {"-filterreferral or -filterreferal KEY", "Same as -filterIn referral KEY"},
    {"-daemontime N", "Same as -realtimeinterval"},
};

std::string UsageLine(const std::string& option, const std::string& text) {
  // The option in 20 columns, as the list above has it.
  std::string line = option;
  line.append(line.size() < 20 ? 20 - line.size() : 0, ' ');
  return line + " " + text + "\n";
}

std::vector<std::string> BuildUsageLines() {
  std::vector<std::string> lines(UsageText, UsageText + kUsageEntries);
  for (const UsageRow& row : kMoreOptions) {
    if (!row.option)
      lines.push_back(std::string("\n--------- ") + row.text + "\n");
    else
      lines.push_back(UsageLine(row.option, row.text));
  }
  lines.push_back("\n--------- PDF Options (also PDF... lines of a settings file)\n");
  for (const PDFSettingKeyText& key : ListPDFSettingKeys())
    lines.push_back(UsageLine("-" + key.name + " X", key.values));
  lines.push_back(
      "\n"
      "Many options are best placed in a settings file, one option per line,\n"
      "whose first line begins with \"#Vel\" (-saveprefs writes\n"
      "\"#Veltrax Riruzero 5.0.1 settings file, written by xvltx\"); load it with -r FILE.\n"
      "\n"
      "Exit status: 0 every log read and every file written; 1 unknown option or bad\n"
      "option value, an output that would replace a log, settings file not read or\n"
      "home folder not found; 2 a log missing, unreadable, damaged or not recognised,\n"
      "or no log given; 3 an output folder or report file not written, or a step\n"
      "after the run (zip, compress, delete, upload, mail) failed; 4 statistics\n"
      "database not loaded, saved or locked; 5 crontab program failed; 6 run stopped\n"
      "otherwise (out of memory); 130, 143 a run stopped by SIGINT, SIGTERM (a server\n"
      "of -http or -server stopped so ends with 0).\n");
  for (int i = 0; i < 3; ++i) lines.push_back("\n");
  return lines;
}

constexpr EnvironmentEntry kEnvironment[] = {
    {"VLTXHOME", "The home folder: VTXSettings.txt, Languages/, Templates/. Without it the program looks in "
                 "../share/xvltx/ beside itself."},
    {"VLTX_PASSWORD_KEY", "Key that scrambles passwords stored in settings files."},
    {"XVLTX_ACCESS_TOKEN", "Access token of the HTTP server (-http); else the access_token line of a settings "
                           "file, else a new random token at each start. Never given on the command line."},
    {"XVLTX_CONSOLE_PASSWORD", "Password of the remote console (-server); else the remotelogin_passwd line of a "
                               "settings file. Never given on the command line."},
    {"XVLTX_THREADS", "Threads a run uses, a whole number from 1 to 64 (default: one per processor)."},
    {"XVLTX_PHASES", "When set (and not 0), a run ends by printing to standard error how its time went: the CPU "
                     "and wall seconds of reading and parsing, preparing, classifying and counting the hits, "
                     "post-calculation, the pages and graphs and the database."},
    {"HOME", "Holds the schedules, the transcript and the default DNS cache file (.vtx45.dnr.cache)."},
    {"TMPDIR", "Folder of temporary files (/tmp when unset)."},
};

// The README's table of exit statuses, for the manual page.
constexpr ExitStatusEntry kExitStatuses[] = {
    {"0", "Every log was read and every report file and the database were written."},
    {"1", "An unknown option (also one that only begins like a real one), a stray one-character word, an "
          "option without its value or with a value it cannot take or out of its range, a settings file could "
          "not be read, no home folder; an output path that would replace a log; the access token is too weak "
          "or given on the command line; the console's password is the built-in one."},
    {"2", "A log is missing, unreadable, a folder or FIFO, damaged or has no line recognised; a log cut short "
          "while it was read; a pattern matches no log; no log given or left; or the run analysed no hit (no "
          "line recognised, every hit outside the date range or filtered out): no report is written and an "
          "earlier one stays as it was. A damaged log keeps the statistics database from being saved."},
    {"3", "The output folder or a report file could not be written (full disk, I/O error, a file-size limit), "
          "a report format wrote nothing, or the front pages hold no report; -http or -server cannot listen on "
          "its address; a step after the run failed: the report could not be zipped, uploaded or mailed, or "
          "the logs compressed, deleted or uploaded."},
    {"4", "The statistics database could not be loaded (damaged, or holding impossible values; it is then "
          "left untouched), saved (it stays as it was) or locked."},
    {"5", "-enablecron: the crontab program failed or is missing."},
    {"6", "The run stopped for another reason: out of memory on any of its threads (the database stays as "
          "it was)."},
    {"130, 143", "Interrupted by SIGINT or SIGTERM: the run removes its temporary pages, the database's .tmp, "
                 "its lock files and a report folder it made; an earlier report stays as it was."},
};

struct ManualExample {
  const char* text;
  const char* command;
};

constexpr ManualExample kManualExamples[] = {
    {"Analyse a log into a report folder, then open report/index.html:",
     "xvltx access.log -o report/index.html"},
    {"One PDF document of every log a pattern names (quoted, so that the program expands it):",
     "xvltx \"logs/*.log\" -reportformat pdf -o report.pdf"},
    {"Save the settings of a run, and start later runs from them:",
     "xvltx access.log -o report/index.html -saveprefs site.vxs\nxvltx -r site.vxs access.log"},
    {"Add each day's hits to a statistics database and write the report of everything it holds:",
     "xvltx access.log -database_active -database_file stats/site.vdb -o report/index.html"},
    {"Serve the settings page, the reports and the query interface on 127.0.0.1, reading the logs the "
     "pattern names at each run; the server prints the address to open:",
     "xvltx -http 8080 \"/var/log/nginx/access.log*\" -o report/index.html"},
    {"Run saved schedules (~/.schedule.txt) from cron: the line installed names the program by its "
     "absolute path and is printed:",
     "xvltx -enablecron"},
};

struct UsageTable {
  std::vector<std::string> lines;
  std::vector<const char*> pointers;
  UsageTable() : lines(BuildUsageLines()) {
    for (const std::string& line : lines) pointers.push_back(line.c_str());
  }
};

const UsageTable& Usage() {
  static const UsageTable table;
  return table;
}

// Text for a man page line: backslashes and minus signs escaped, and no
// line that starts like a request.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

}  // namespace

const std::vector<ExitStatusEntry>& ExitStatusTable() {
  static const std::vector<ExitStatusEntry> entries(std::begin(kExitStatuses), std::end(kExitStatuses));
  return entries;
}

const std::vector<EnvironmentEntry>& EnvironmentVariables() {
  static const std::vector<EnvironmentEntry> entries(std::begin(kEnvironment), std::end(kEnvironment));
  return entries;
}

const char* const* GetUsageLines(int* count) {
  const UsageTable& table = Usage();
  if (count) *count = static_cast<int>(table.pointers.size());
  return table.pointers.data();
}

void PrintUsageText() {
  std::fputs(kUsageSynopsis, stdout);
  for (const std::string& entry : Usage().lines) std::fputs(entry.c_str(), stdout);
}

bool SplitUsageLine(const std::string& line, std::string* option, std::string* text) {
  if (line.empty() || (line[0] != '-' && line[0] != '+') || line.rfind("---", 0) == 0) return false;
  if (line.size() > 21 && line[20] == ' ' && line[21] != ' ') {
    *option = line.substr(0, 20);
    *text = line.substr(21);
  } else {
    // A longer option: its description starts at the first capitalised word.
    size_t at = 0;
    for (size_t i = 1; i + 1 < line.size(); ++i)
      if (line[i - 1] == ' ' && line[i] >= 'A' && line[i] <= 'Z' && line[i + 1] >= 'a' && line[i + 1] <= 'z') {
        at = i;
        break;
      }
    if (at == 0) return false;
    *option = line.substr(0, at);
    *text = line.substr(at);
  }
  while (!option->empty() && option->back() == ' ') option->pop_back();
  while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
  return true;
}

std::string FormatManualPage() {
  std::string page;
  page += ".TH XVLTX 1 \"\" \"xvltx " + std::string(kProductVersion) + "\" \"User Commands\"\n";
  page += ".SH NAME\nxvltx \\- web\\-server log analyser\n";
  page += ".SH SYNOPSIS\n.B xvltx\n[\\fIoptions\\fR] \\fIlog\\fR...\n";
  page += ".SH DESCRIPTION\n"
          "Reads access logs of web, proxy and streaming servers (plain, gzip, bzip2 or zip),\n"
          "recognises their format, counts who visited what, when and from where, and writes\n"
          "reports as HTML pages, PDF, RTF, Excel or comma\\-separated text.\n"
          "Options take a leading \\- or + and are the same on the command line and in\n"
          "settings files; bare words are logs.\n"
          "Progress is shown in place on a terminal and as plain lines elsewhere;\n"
          "every failure is told once on standard error as\n"
          "\\fBxvltx: what: file: reason\\fR; a run ends with one summary line.\n";
  page += ".SH OPTIONS\n";
  // Every line of the overview, in its order: sections, options, notes.
  bool in_note = false;
  for (const std::string& entry : Usage().lines) {
    size_t start = 0;
    while (start < entry.size()) {
      size_t end = entry.find('\n', start);
      if (end == std::string::npos) end = entry.size();
      std::string line = entry.substr(start, end - start);
      start = end + 1;
      if (line.empty() || line.rfind("------------", 0) == 0) {
        in_note = false;
        continue;
      }
      std::string option, text;
      if (line.rfind("--------- ", 0) == 0) {
        page += ".SS \"" + Roff(line.substr(10)) + "\"\n";
        in_note = false;
      } else if (SplitUsageLine(line, &option, &text)) {
        page += ".TP\n\\fB" + Roff(option) + "\\fR\n" + Roff(text) + "\n";
        in_note = false;
      } else if (line[0] == ' ') {
        size_t first = line.find_first_not_of(' ');
        page += ".br\n" + Roff(line.substr(first)) + "\n";
      } else {
        if (!in_note) page += ".PP\n";
        page += Roff(line) + "\n";
        in_note = true;
      }
    }
  }
  page += ".SH ENVIRONMENT\n";
  for (const EnvironmentEntry& entry : EnvironmentVariables())
    page += std::string(".TP\n.B ") + entry.name + "\n" + Roff(entry.text) + "\n";
  page += ".SH FILES\n.TP\n.I debug_log.txt\nWritten in the current folder with \\-debug.\n";
  page += ".SH EXIT STATUS\n"
          "Every failure is told once on standard error; the first one decides the status.\n";
  for (const ExitStatusEntry& entry : ExitStatusTable())
    page += std::string(".TP\n.B ") + entry.status + "\n" + Roff(entry.text) + "\n";
  page += ".SH EXAMPLES\n";
  for (const ManualExample& example : kManualExamples)
    page += ".PP\n" + Roff(example.text) + "\n.PP\n.RS\n.nf\n" + Roff(example.command) + "\n.fi\n.RE\n";
  page += ".SH SEE ALSO\n.BR crontab (1),\n.BR cron (8),\n.BR gzip (1),\n.BR bzip2 (1);\n"
          "the README in share/doc/xvltx/ of the installation.\n";
  return page;
}
