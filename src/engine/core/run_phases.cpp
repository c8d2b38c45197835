/*
 * Measures where a run's CPU time, wall time and memory go, and prints a table at its end.
 * BeginRunPhases installs a SIGPROF handler and a CPU-time timer; each tick adds one sample to the
 * phase of the interrupted thread. SetRunPhase closes one phase of the run and opens the next,
 * NoteThreadCpu collects thread totals, and EndRunPhases stops the timer and turns sample counts
 * into seconds. All of them share Clock and do nothing while its on flag is false.
 */
#include "engine/core/run_phases.h"

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>


namespace {

// CPU time between samples: some 500 samples per CPU second, each costing a
// few microseconds.
constexpr long kSampleMicroseconds = 2000;

// Indexed by ReadingThread, so the order must follow that enum.
const char* const kThreadNames[kReadingThreads] = {
    "run's own", "read-ahead", "block workers", "URL thread", "client thread", "counting threads",
};

// Indexed by RunPhase; the empty first name belongs to kPhaseNone, which TakeSample never charges.
const char* const kPhaseNames[kRunPhases] = {
    "", "read and parse", "prepare", "classify", "count", "post-calculation", "pages and graphs", "database", "other",
};

// The sampling state; the run's thread writes all but the samples, which
// the signal handler adds to on whatever thread it interrupts.
struct PhaseClock {
  int wanted = -1;  // XVLTX_PHASES was set (-1: not looked at yet)
  bool on = false;
  // Atomic because the signal handler may read it on another thread while the run's thread changes
  // it.
  std::atomic<uint8_t> runPhase{kPhaseOther};
  std::atomic<long> samples[kRunPhases] = {};
  double wall[kRunPhases] = {};
  // The process's peak resident size when each phase last ended, its
  // resident size and the allocator's bytes in use then (KiB).
  long peakAtEnd[kRunPhases] = {};
  long residentAtEnd[kRunPhases] = {};
  long heapAtEnd[kRunPhases] = {};
  double since = 0;  // when the run's phase began
  double cpuStart = 0;
  double wallStart = 0;
  struct sigaction previous {};
  // CPU seconds of the threads of each role, their count and the most of one.
  std::mutex threadLock;
  double threadCpu[kReadingThreads] = {};
  double threadMost[kReadingThreads] = {};
  int threads[kReadingThreads] = {};
  double runThreadStart = 0;
};

PhaseClock Clock;

double WallSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// User plus system time of the whole process, all threads together.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The second field of statm is the resident size in pages: with 4096-byte pages, 1000 pages give
// 1000 * 4 = 4000 KiB. A failed read gives 0.
long ResidentKiB() {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Large blocks that the allocator maps on their own are not part of uordblks, so hblkhd is added.
long HeapInUseKiB() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

// Runs inside a signal, on whatever thread was interrupted, so it takes no lock and allocates
// nothing. A thread without a phase, or with a value beyond the table, is charged to the run's
// phase, which also keeps the index in range.
void TakeSample(int) {
  uint8_t phase = RunPhaseOfThread;
  if (phase == kPhaseNone || phase >= kRunPhases) phase = Clock.runPhase.load(std::memory_order_relaxed);
  Clock.samples[phase].fetch_add(1, std::memory_order_relaxed);
}

// ITIMER_PROF counts down only while the process uses CPU, so waiting threads produce no samples.
// Zero disarms the timer.
void SetTimer(long microseconds) {
  itimerval timer{};
  timer.it_interval.tv_usec = microseconds;
  timer.it_value.tv_usec = microseconds;
  setitimer(ITIMER_PROF, &timer, nullptr);
}

}  // namespace

void BeginRunPhases() {
  if (Clock.wanted < 0) {
    const char* text = getenv("XVLTX_PHASES");
    // Unset, empty and exactly "0" mean off; anything else, even "00", means on.
    Clock.wanted = text && text[0] && !(text[0] == '0' && !text[1]);
  }
  if (!Clock.wanted || Clock.on) return;
  for (auto& s : Clock.samples) s.store(0);
  for (double& w : Clock.wall) w = 0;
  for (int p = 0; p < kRunPhases; ++p) Clock.peakAtEnd[p] = Clock.residentAtEnd[p] = Clock.heapAtEnd[p] = 0;
  for (int r = 0; r < kReadingThreads; ++r) Clock.threadCpu[r] = Clock.threadMost[r] = Clock.threads[r] = 0;
  // Must run on the run's own thread, since NoteThreadCpu later subtracts this value from that
  // thread's clock.
  Clock.runThreadStart = ThreadCpuSeconds();
  struct sigaction action {};
  action.sa_handler = TakeSample;
  // System calls interrupted by a sample are resumed where the system allows it, instead of
  // failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  // The handler has to be in place before the timer starts, because an unhandled SIGPROF ends the
  // process.
  if (sigaction(SIGPROF, &action, &Clock.previous) != 0) return;
  Clock.on = true;
  Clock.wallStart = Clock.since = WallSeconds();
  Clock.cpuStart = CpuSeconds();
  Clock.runPhase = kPhaseOther;
  SetTimer(kSampleMicroseconds);
}

void NoteThreadCpu(ReadingThread role) {
  if (!Clock.on) return;
  double cpu = ThreadCpuSeconds();
  if (role == kThreadRun) cpu -= Clock.runThreadStart;
  std::lock_guard<std::mutex> hold(Clock.threadLock);
  Clock.threadCpu[role] += cpu;
  if (cpu > Clock.threadMost[role]) Clock.threadMost[role] = cpu;
  ++Clock.threads[role];
}

// Charges the time since the last change to the phase that ends. A phase entered twice adds up its
// wall time, but its memory figures are those of its latest end.
void SetRunPhase(RunPhase phase) {
  if (!Clock.on) return;
  const double now = WallSeconds();
  const uint8_t ending = Clock.runPhase.load();
  Clock.wall[ending] += now - Clock.since;
  Clock.peakAtEnd[ending] = PeakResidentKiB();
  Clock.residentAtEnd[ending] = ResidentKiB();
  Clock.heapAtEnd[ending] = HeapInUseKiB();
  Clock.since = now;
  Clock.runPhase = phase;
}

bool RunPhasesOn() { return Clock.on; }

void EndRunPhases() {
  if (!Clock.on) return;
  // The timer stops before the old handler returns, or a late signal could meet the default action
  // and end the process.
  SetTimer(0);
  // Closes the phase still running; this has to come before the on flag is cleared, as SetRunPhase
  // would ignore it afterwards.
  SetRunPhase(kPhaseOther);
  sigaction(SIGPROF, &Clock.previous, nullptr);
  Clock.on = false;
  const double wall = WallSeconds() - Clock.wallStart;
  const double cpu = CpuSeconds() - Clock.cpuStart;
  // Each phase gets its share of the measured CPU time: 250 of 1000 samples in a run of 2.0 CPU
  // seconds give 0.5 s.
  long total = 0;
  for (const auto& s : Clock.samples) total += s.load();
  // The samples share out the CPU time the process was charged.
  auto cpuOf = [&](long samples) { return total > 0 ? cpu * static_cast<double>(samples) / total : 0.0; };
  // Memory as each phase ended: the peak so far (which phase raised it),
  // what was resident and what the allocator had handed out.
  auto mib = [](long kib) { return static_cast<double>(kib) / 1024.0; };
  // A peak of 0 means the phase never ended in this run, so its memory columns stay blank.
  auto memory = [&](int p) {
    if (Clock.peakAtEnd[p] == 0) {
      fprintf(stderr, "\n");
      return;
    }
    fprintf(stderr, " %10.1f %10.1f %8.1f\n", mib(Clock.peakAtEnd[p]), mib(Clock.residentAtEnd[p]),
            mib(Clock.heapAtEnd[p]));
  };
  fprintf(stderr, "\nphase                     wall s    CPU s   (%ld samples)   peak MiB   resident   heap MiB (at its end)\n", total);
  long reading = 0;
  // These four phases overlap on several threads, so each shows CPU time only; their common wall
  // time is kept under kPhaseRead.
  for (int p = kPhaseRead; p <= kPhaseCount; ++p) {
    reading += Clock.samples[p].load();
    fprintf(stderr, "%-24s %7s %8.2f\n", kPhaseNames[p], "", cpuOf(Clock.samples[p].load()));
  }
  fprintf(stderr, "%-24s %7.2f %8.2f %14s", "reading, the four above", Clock.wall[kPhaseRead], cpuOf(reading), "");
  memory(kPhaseRead);
  for (int p = kPhasePostCalc; p < kRunPhases; ++p) {
    fprintf(stderr, "%-24s %7.2f %8.2f %14s", kPhaseNames[p], Clock.wall[p], cpuOf(Clock.samples[p].load()), "");
    memory(p);
  }
  fprintf(stderr, "%-24s %7.2f %8.2f %14s", "run", wall, cpu, "");
  fprintf(stderr, " %10.1f\n", mib(PeakResidentKiB()));
  fprintf(stderr, "threads of the reading: CPU s (threads, the most of one)\n");
  for (int r = 0; r < kReadingThreads; ++r)
    if (Clock.threads[r] > 0)
      fprintf(stderr, "  %-22s %8.2f (%d, %.2f)\n", kThreadNames[r], Clock.threadCpu[r], Clock.threads[r],
              Clock.threadMost[r]);
}
