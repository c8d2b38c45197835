// Uploading the files of a run (report files, the report zip, the input
// logs) to FTP servers, and downloading one remote file.
#pragma once

struct FtpConnection;

// Uploads one file; 1 done, 0 stopped (process status set), -1 the local
// file cannot be opened, -3 the file was not (or not wholly) sent.
int FtpUploadFile(FtpConnection* conn, const char* local, const char* remote);

// Uploads every written file below `folder` to the same place below
// `remote_folder`; the number of files wholly sent, or -1 (a local file that
// cannot be opened, or a stop).
int FtpUploadWrittenFiles(FtpConnection* conn, const char* location, const char* folder,
                          const char* remote_folder, int delete_sent);

// The report upload: 1 when the server cannot be reached, 3 when no zip name
// can be formed from the output path, 4 when a file was not (wholly) sent,
// else 0.
int FtpUploadReport(const char* location, int delete_sent, int zip, const char* output_path);

// The log upload: 2 when there are no logs, 1 when the server cannot be
// reached, 4 when a log was not (wholly) sent, else 0.
int FtpUploadLogs(const char* location, int delete_sent, int compressed, const char* const* logs,
                  int count);
