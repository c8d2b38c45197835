// Helpers shared by every test executable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

struct QuickSortRecord;

namespace testsupport {

// The per-process scratch folder: HOME points here and it is the current
// folder while the tests run (the program writes debug_log.txt there).
const std::string& ScratchDir();

// A fresh folder below the scratch folder, removed with its contents when
// the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

bool WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
void RemoveTree(const std::string& path);
// The names in a folder (without "." and ".."), ending in `suffix` when one
// is given, sorted.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& suffix = "");

struct RunResult {
  int exit_code = -1;
  std::string out;  // standard output and standard error together
};

// Runs the real xvltx binary with the given arguments in `cwd` (the scratch
// folder when empty), VLTXHOME pointing at the shipped home folder unless
// `env` overrides it ("NAME=value" entries).
RunResult RunXvltx(const std::vector<std::string>& args, const std::string& cwd = "",
                   const std::vector<std::string>& env = {});

// Runs any program with an argument vector and returns its output.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd = "",
                     const std::vector<std::string>& env = {}, const std::string& input = "");

// For a test that runs the program as an unprivileged account. As root:
// through setpriv as nobody (65534), with the program and the home folder
// copied into `folder` (a folder every account may enter), since the build
// may lie in a private folder that account cannot reach. Otherwise the
// program and the home folder as they are. `argv` receives the start of the
// command line, `home` the folder to give as VLTXHOME. False, with `why`,
// when the account cannot be switched or the copy failed.
struct UnprivilegedRun {
  std::vector<std::string> argv;
  std::string home;
};
bool PrepareUnprivilegedRun(const std::string& folder, UnprivilegedRun* run, std::string* why);

// The bytes of a PDF with its streams decoded (qpdf), for tests that look
// for operators; empty when qpdf fails.
std::string ReadPdfDecoded(const std::string& path);

// True when every byte of text is part of a well-formed UTF-8 character.
bool IsValidUtf8(const char* text, size_t len);
// Characters (well-formed sequences, or single stray bytes) in text.
size_t Utf8CharCount(const char* text, size_t len);

// QuickSort's pivot step through the record's callback: moves the median of
// the three elements to `dest`; NULL or the abort pointer.
void* QuickSortMedian3(char* dest, char* a, char* b, char* c, const QuickSortRecord* record);

// A date text in the date order as the time value of 00:00 of that day; 0
// when the text is unusable.
int32_t ParseDateToSeconds(const char* text);

// The entries of the schedule list.
int CountSchedules();

// Threads of this process running under the name (as top and ps show it).
int ThreadsNamed(const std::string& name);

// A TCP port on 127.0.0.1 that was free a moment ago.
uint16_t FreePort();

// The hit total of the first domain block of a statistics database; -1 when
// it cannot be read.
long StoredHits(const std::string& path);

// Keeps the hooks a layer has registered and registers them again when it
// goes away, so that a test can register its own record through the layer's
// one entry point: LayerHooksScope<RegisterCommonLayerHooks,
// RegisteredCommonLayerHooks> hooks; hooks.Register(record).
template <auto RegisterFn, auto RegisteredFn>
class LayerHooksScope {
 public:
  using Hooks = std::decay_t<decltype(RegisteredFn())>;
  LayerHooksScope() : saved_(RegisteredFn()) {}
  ~LayerHooksScope() { RegisterFn(saved_); }
  LayerHooksScope(const LayerHooksScope&) = delete;
  LayerHooksScope& operator=(const LayerHooksScope&) = delete;
  // The record found when the scope began, to start a changed copy from.
  const Hooks& saved() const { return saved_; }
  void Register(const Hooks& hooks) const { RegisterFn(hooks); }

 private:
  Hooks saved_;
};

}  // namespace testsupport
