// /savesettings.cgi: the settings page's form applied to the working
// settings, each pair as an option from the web.
#pragma once

#include <string>

// The name=value pairs of the query part, each applied as a web option; a
// path that leaves the start folders is set back. A value the command line
// would refuse, a secret taken from settings files only and an option the
// web may not use (files written elsewhere, the debug log) are refused, the
// setting kept. message is the line the answer shows (HTML): what was
// saved, or what was refused and why. False when something was refused.
bool SaveSettings(const char* query, std::string& message);
