// What happens around a run: the written-files list is started before it,
// and after it the report is zipped, the logs compressed, report and logs
// uploaded and the notification mail sent, as the settings ask.
#pragma once

#include <cstddef>

// Starts the written-files list; then the pre-download step when it is on.
// Its result, else 0.
int PreProcessReport();
// The pre-download step transfers nothing: the process status.
int PreDownloadLogs(const char* location);

// Post-processing after a run (skipped when `stopped`); stops the
// written-files list. Returns the process status.
int PostProcessReport(int stopped);

// The zip name of an output path: tokens expanded and the file name's
// extension (from its last '.') replaced by ".zip"; a path that already holds
// ".zip" is itself the name. False when the file name has no '.' or the
// name does not fit.
bool MakeZipName(const char* output_path, char* out, size_t size);

// Zips every written file, newest first, into the zip of the output path
// (the name copied to zip_name); with delete_zipped each file that went into
// the archive is deleted. The result of closing the archive, or 0 without
// an archive (empty list, no zip name); -1 when it cannot be created.
int ZipWrittenFiles(const char* output_path, char* zip_name, size_t zip_name_size,
                    int delete_zipped);

// Refills the written-files list with every file of the output path's folder
// (settings files left out): upload mode 2.
void CollectReportFolderFiles(const char* output_path);

// The notification mail of the settings. The result of SendSmtpMail.
int SendNotificationMail();
