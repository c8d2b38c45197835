// The driver of a fuzz target when no fuzzing engine is linked in: it runs
// every file of the corpus folders given, then a fixed number of inputs made
// from them by seeded mutations, so that `make test` runs the same inputs on
// every machine. A crash, a sanitizer report or an input that takes too long
// leaves the input in "<target>.crash" of the current folder.
//
//   fuzz_<target> [--runs N] [--seed S] [--seconds T] folder-or-file...
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// An undefined-behaviour report ends in abort(), so that the input is kept
// as for any other crash (the environment's options still apply).
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:abort_on_error=1:print_stacktrace=1"; }
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Defined by the sanitizer runtime only: a build without sanitizers has no
// such hook and catches the fatal signals itself.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace {

constexpr size_t kMaxInput = 1 << 17;

// The input being run, for the crash handlers.
const uint8_t* gCurrent = nullptr;
size_t gCurrentSize = 0;
char gCrashName[512] = "fuzz.crash";

// Async-signal safe: only open, write and close.
void SaveCurrentInput() {
  if (!gCurrent) return;
  const int fd = ::open(gCrashName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  while (done < gCurrentSize) {
    const ssize_t n = ::write(fd, gCurrent + done, gCurrentSize - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  static const char kSaved[] = "\nfuzz driver: the failing input is in ";
  ssize_t ignored = ::write(2, kSaved, sizeof kSaved - 1);
  ignored = ::write(2, gCrashName, strlen(gCrashName));
  ignored = ::write(2, "\n", 1);
  (void)ignored;
}

void OnDeath() { SaveCurrentInput(); }

void OnAlarm(int) {
  static const char kSlow[] = "\nfuzz driver: an input ran too long\n";
  ssize_t ignored = ::write(2, kSlow, sizeof kSlow - 1);
  (void)ignored;
  SaveCurrentInput();
  _exit(3);
}

void OnAbort(int sig) {
  SaveCurrentInput();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Bytes the parsers split and compare on, and numbers at the edges of the
// widths the loaders read.
const uint8_t kBytes[] = {' ', '\t', '"', '[', ']', '\n', '\r', ',', '|', '#', ':', '/', '-', '%', '&', '?',
                          '=', ';', '0', '9', '.', '!', '\\', 0x00, 0x7f, 0x80, 0xff};
const uint32_t kNumbers[] = {0, 1, 2, 0x7f, 0x80, 0xff, 0x100, 0x7fff, 0x8000, 0xffff, 0x10000,
                             0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff};

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : rng_(seed) {}

  std::vector<uint8_t> Make(const std::vector<std::vector<uint8_t>>& corpus) {
    std::vector<uint8_t> data = corpus[Below(corpus.size())];
    const size_t steps = 1 + Below(4);
    for (size_t i = 0; i < steps; ++i) Step(data, corpus);
    if (data.size() > kMaxInput) data.resize(kMaxInput);
    return data;
  }

 private:
  size_t Below(size_t n) { return n ? static_cast<size_t>(rng_() % n) : 0; }

  void Step(std::vector<uint8_t>& d, const std::vector<std::vector<uint8_t>>& corpus) {
    const size_t at = Below(d.size() + 1);
    switch (Below(9)) {
      case 0:  // flip a bit
        if (!d.empty()) d[Below(d.size())] ^= static_cast<uint8_t>(1u << Below(8));
        break;
      case 1:  // any byte
        if (!d.empty()) d[Below(d.size())] = static_cast<uint8_t>(rng_());
        break;
      case 2:  // a byte that matters to a parser, replacing one
        if (!d.empty()) d[Below(d.size())] = kBytes[Below(sizeof kBytes)];
        break;
      case 3:  // inserted
        d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), kBytes[Below(sizeof kBytes)]);
        break;
      case 4: {  // a piece taken out
        const size_t n = std::min(d.size() - at, 1 + Below(16));
        d.erase(d.begin() + static_cast<std::ptrdiff_t>(at), d.begin() + static_cast<std::ptrdiff_t>(at + n));
        break;
      }
      case 5: {  // a piece repeated, many times now and then
        if (d.empty()) break;
        const size_t from = Below(d.size());
        const size_t n = std::min(d.size() - from, 1 + Below(64));
        const std::vector<uint8_t> piece(d.begin() + static_cast<std::ptrdiff_t>(from),
                                         d.begin() + static_cast<std::ptrdiff_t>(from + n));
        const size_t times = Below(8) == 0 ? 1 + Below(400) : 1;
        for (size_t t = 0; t < times && d.size() < kMaxInput; ++t)
          d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
        break;
      }
      case 6: {  // a big-endian number written over the bytes
        const uint32_t v = kNumbers[Below(std::size(kNumbers))] + static_cast<uint32_t>(Below(3)) - 1u;
        for (int i = 0; i < 4 && at + static_cast<size_t>(i) < d.size(); ++i)
          d[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
        break;
      }
      case 7: {  // a piece of another input
        const std::vector<uint8_t>& other = corpus[Below(corpus.size())];
        if (other.empty()) break;
        const size_t from = Below(other.size());
        const size_t n = std::min(other.size() - from, 1 + Below(256));
        d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                 other.begin() + static_cast<std::ptrdiff_t>(from + n));
        break;
      }
      default:  // cut short
        d.resize(at);
        break;
    }
  }

  std::mt19937_64 rng_;
};

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void RunOne(const std::vector<uint8_t>& input, unsigned seconds) {
  // A copy of its own size, so that a read past the end is caught.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[input.size() ? input.size() : 1]);
  if (!input.empty()) std::memcpy(copy.get(), input.data(), input.size());
  gCurrent = copy.get();
  gCurrentSize = input.size();
  alarm(seconds);
  LLVMFuzzerTestOneInput(copy.get(), input.size());
  alarm(0);
  gCurrent = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  size_t runs = 0;
  uint64_t seed = 1;
  unsigned seconds = 20;
  std::vector<std::filesystem::path> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--seconds" && i + 1 < argc) {
      seconds = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      paths.emplace_back(arg);
    }
  }
  std::snprintf(gCrashName, sizeof gCrashName, "%s.crash",
                std::filesystem::path(argv[0]).filename().string().c_str());
  signal(SIGALRM, OnAlarm);
  // The address sanitizer reports faults itself (and calls OnDeath); an
  // abort (an assertion, an undefined-behaviour report) comes here, and so
  // does every fault when no sanitizer is linked in.
  signal(SIGABRT, OnAbort);
  if (__sanitizer_set_death_callback) {
    __sanitizer_set_death_callback(OnDeath);
  } else {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(sig, OnAbort);
  }

  std::vector<std::filesystem::path> files;
  for (const auto& path : paths) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.push_back(path);
    }
  }
  // Directory order differs between machines; the mutations must not.
  std::sort(files.begin(), files.end());
  std::vector<std::vector<uint8_t>> corpus;
  for (const auto& file : files) {
    std::vector<uint8_t> data;
    if (!ReadFile(file, &data)) {
      std::fprintf(stderr, "fuzz driver: cannot read %s\n", file.c_str());
      return 2;
    }
    corpus.push_back(std::move(data));
  }
  if (corpus.empty()) {
    std::fprintf(stderr, "fuzz driver: no inputs given\n");
    return 2;
  }
  for (const auto& input : corpus) RunOne(input, seconds);
  Mutator mutator(seed);
  for (size_t i = 0; i < runs; ++i) RunOne(mutator.Make(corpus), seconds);
  std::printf("%zu corpus inputs and %zu mutations run\n", corpus.size(), runs);
  return 0;
}
