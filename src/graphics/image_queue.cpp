#include "graphics/image_queue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <system_error>
#include <thread>
#include <vector>

#include "graphics/graph_files.h"

namespace {

// Images waiting at most: each holds its pixels until written.
constexpr size_t kQueuedImages = 16;

struct QueuedImage {
  FILE* file;
  RasterImage* image;
  int type;
  std::string path;
};

struct ImageWriter {
  std::vector<std::thread> threads;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<QueuedImage> queue;
  // Paths of the images being written now.
  std::vector<std::string> writing;
  // Paths of the graph files opened and not yet queued; the report thread
  // alone uses it.
  std::unordered_map<FILE*, std::string> opened;
  bool stop = false;

  // The threads are started and joined by the report thread alone.
  bool Running() const { return !threads.empty(); }

  bool Holds(const char* path) const {
    for (const QueuedImage& q : queue)
      if (q.path == path) return true;
    for (const std::string& w : writing)
      if (w == path) return true;
    return false;
  }
};

ImageWriter Writer;

// Takes the first queued image and writes it with the lock released; the
// queue must not be empty.
void WriteFirstQueued(std::unique_lock<std::mutex>& hold) {
  QueuedImage next = std::move(Writer.queue.front());
  Writer.queue.pop_front();
  Writer.writing.push_back(next.path);
  hold.unlock();
  WriteGraphImageFile(next.file, next.image, next.type);
  hold.lock();
  // Forgotten only when written: a path in neither list has its file closed.
  Writer.writing.erase(std::find(Writer.writing.begin(), Writer.writing.end(), next.path));
  Writer.changed.notify_all();
}

void WriterThread() {
  std::unique_lock<std::mutex> hold(Writer.lock);
  for (;;) {
    Writer.changed.wait(hold, [] { return Writer.stop || !Writer.queue.empty(); });
    if (Writer.queue.empty()) return;  // stopped with nothing left
    WriteFirstQueued(hold);
  }
}

}  // namespace

void StartImageWriter(int threads) {
  if (Writer.Running()) return;
  Writer.stop = false;
  for (int i = 0; i < threads; ++i) {
    try {
      Writer.threads.emplace_back(WriterThread);
    } catch (const std::system_error&) {
      break;
    }
  }
}

void FinishImageWriter() {
  if (!Writer.Running()) return;
  {
    std::unique_lock<std::mutex> hold(Writer.lock);
    // The report thread has nothing else left to do: it writes images too.
    while (!Writer.queue.empty()) WriteFirstQueued(hold);
    Writer.stop = true;
  }
  Writer.changed.notify_all();
  for (std::thread& t : Writer.threads) t.join();
  Writer.threads.clear();
  Writer.opened.clear();
}

void WaitForImageFile(const char* path) {
  if (!Writer.Running() || !path) return;
  std::unique_lock<std::mutex> hold(Writer.lock);
  Writer.changed.wait(hold, [path] { return !Writer.Holds(path); });
}

void NoteImageFile(FILE* file, const char* path) {
  if (Writer.Running() && file && path) Writer.opened[file] = path;
}

void ForgetImageFile(FILE* file) { Writer.opened.erase(file); }

void WriteGraphImageLater(FILE* file, RasterImage* image, int imageType) {
  auto noted = Writer.Running() && file ? Writer.opened.find(file) : Writer.opened.end();
  if (noted == Writer.opened.end()) {
    WriteGraphImageFile(file, image, imageType);
    return;
  }
  std::string path = std::move(noted->second);
  Writer.opened.erase(noted);
  std::unique_lock<std::mutex> hold(Writer.lock);
  // A full queue is worked off here rather than waited for.
  while (Writer.queue.size() >= kQueuedImages) WriteFirstQueued(hold);
  Writer.queue.push_back(QueuedImage{file, image, imageType, std::move(path)});
  hold.unlock();
  Writer.changed.notify_all();
}
