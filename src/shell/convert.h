// The command-line log conversions.
#pragma once

// Compress every input log (the uncompressed file deleted after success).
// 1 when logs were converted, 0 when the list was empty.
int ConvertLogsToGzip();
int ConvertLogsToBzip2();
