// /savesettings.cgi: the settings page's form applied to the working
// settings, each pair as an option from the web.
#pragma once

#include <string>

// The name=value pairs of the query part, each applied as a web option; a
// path that leaves the start folders is set back. message is the line the
// answer shows (HTML): what was saved, or what was refused and why. False
// when something was refused.
bool SaveSettings(const char* query, std::string& message);
