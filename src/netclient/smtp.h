// The notification mail: one SMTP conversation per recipient, without
// authentication, optionally with the zipped report attached.
#pragma once

// Port of the SMTP server (25). Process-wide.
extern int gSmtpPort;

// Sender used when the sender setting is empty (a setting with a default).

inline constexpr const char* kDefaultMailSubjectLine = "SUBJECT: Veltrax Post Process Notify\r\n";
inline constexpr const char* kDefaultMailBody = "Veltrax Notification";
inline constexpr const char* kMailBoundary = "__DORVANE_VELTRAX_EMAILER__";

// Largest zip attached; a larger one is left out with a note in the mail.
inline constexpr long long kMaxMailAttachment = 64LL * 1024 * 1024;

// Sends the mail to every address of the comma-separated list (a leading
// "mailto:" dropped). With `attach` set the zip at `zip_path` goes along
// when it exists, else the body gets a note that no report was attached.
// 0 when every recipient took the mail; 1 when no server is set, its name
// does not resolve or no socket can be made; 2 when a connection fails (the
// recipients after it get no mail); 3 when a server refused a mail or an
// address is unusable (the other recipients still get theirs).
int SendSmtpMail(const char* recipients, const char* sender, const char* subject,
                 const char* body, const char* server, int attach, const char* zip_path);
