// Secrets given on the command line: every local account reads a process's
// arguments (ps, /proc/PID/cmdline), so they are taken out of them before
// any other work. Process-wide state of this unit: the warnings still to be
// told (written by ProtectArgvSecrets, read by TellArgvSecrets, both on the
// main thread).
#pragma once

// Wipes every secret value in the arguments: a password option's value
// whole, the password part of an address. The program goes on with copies
// (argv's pointers are changed to them); the bytes every account can read
// become '*'. The console password is refused (status 1) and its option and
// value are taken out of the command line. Call first thing in main.
void ProtectArgvSecrets(int argc, char** argv);

// Tells one warning per option whose secret was wiped (after the options
// are read, so that -q is known).
void TellArgvSecrets();
